#include "textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

namespace torvane {

namespace {

constexpr auto strictFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

bool isUtf8Name(const QByteArray &upper)
{
    return upper == "UTF-8" || upper == "UTF8";
}

// Names that pages use for encodings whose everyday form is a superset (as browsers read them).
QByteArray platformName(const QByteArray &upper)
{
    if (upper == "SHIFT_JIS" || upper == "SHIFT-JIS" || upper == "SJIS" || upper == "X-SJIS" ||
        upper == "MS_KANJI" || upper == "CSSHIFTJIS" || upper == "WINDOWS-31J")
        return "CP932";
    if (upper == "ISO-8859-1" || upper == "LATIN1" || upper == "US-ASCII" || upper == "ASCII")
        return "WINDOWS-1252";
    return upper;
}

// Bytes of a UTF-16 or UTF-32 code unit; 0 for other encodings. Qt's own converters for these
// let unpaired surrogates and a cut last unit through without an error.
int wideUnitSize(const QByteArray &name)
{
    if (name.startsWith("UTF-16"))
        return 2;
    if (name.startsWith("UTF-32"))
        return 4;
    return 0;
}

} // namespace

TextCodec TextCodec::system()
{
    if (auto codec = forName(systemCodeSetName()))
        return *codec;
    return TextCodec("UTF-8", true);
}

std::optional<TextCodec> TextCodec::forName(const QByteArray &name)
{
    const QByteArray upper = name.trimmed().toUpper();
    if (upper.isEmpty())
        return std::nullopt;
    if (isUtf8Name(upper))
        return TextCodec("UTF-8", true);
    const QByteArray platform = platformName(upper);
    // "Locale" and "System" are Qt's words for whatever the system uses, not an encoding.
    if (QStringConverter::encodingForName(platform.constData()) == QStringConverter::System)
        return std::nullopt;
    if (wideUnitSize(platform)) {
        if (!QStringDecoder(platform.constData(), strictFlags).isValid())
            return std::nullopt;
        return TextCodec(platform, false);
    }
    if (!converterKnows(platform))
        return std::nullopt;
    return TextCodec(platform, false, converterSwapsPcControls(platform));
}

std::optional<QString> TextCodec::decode(QByteArrayView bytes) const
{
    if (m_utf8) {
        QStringDecoder decoder(QStringConverter::Utf8, strictFlags);
        QString text = decoder(bytes);
        if (decoder.hasError())
            return std::nullopt;
        return text;
    }
    const int unit = wideUnitSize(m_name);
    if (!unit)
        return converterDecode(bytes);
    if (bytes.size() % unit != 0)
        return std::nullopt;
    QStringDecoder decoder(m_name.constData(), strictFlags);
    QString text = decoder(bytes);
    if (decoder.hasError() || !QStringView(text).isValidUtf16())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> TextCodec::encode(QStringView text) const
{
    if (m_utf8) {
        QStringEncoder encoder(QStringConverter::Utf8, strictFlags);
        QByteArray bytes = encoder(text);
        if (encoder.hasError())
            return std::nullopt;
        return bytes;
    }
    std::optional<QByteArray> bytes;
    if (wideUnitSize(m_name)) {
        QStringEncoder encoder(m_name.constData(), strictFlags);
        bytes = encoder(text);
        if (encoder.hasError())
            return std::nullopt;
    } else {
        bytes = converterEncode(text);
        if (!bytes)
            return std::nullopt;
    }
    // Some paths write what the encoding lacks without an error: a lone surrogate (UTF-16),
    // a one-way mapping, a dropped character. Reading the bytes back finds each.
    if (decode(*bytes) != text)
        return std::nullopt;
    return bytes;
}

bool TextCodec::canEncode(QStringView text) const
{
    if (m_utf8)
        return text.isValidUtf16();
    const bool printableAscii = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F;
    });
    // Every byte encoding of a system locale holds printable ASCII as it is.
    if (printableAscii && !wideUnitSize(m_name))
        return true;
    return encode(text).has_value();
}

} // namespace torvane
