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

// The Windows code pages leave some bytes without a character; ICU's tables give those bytes
// the C1 control of the same value instead. No defined byte of these pages is a C1 control.
bool isWindowsCodePage(const char *converterName)
{
    return converterName && qstrnicmp(converterName, "windows-125", 11) == 0;
}

bool holdsC1Control(QStringView text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            return true;
    }
    return false;
}

// ICU's Shift_JIS tables follow IBM's PC convention for three control codes: the bytes 0x1A,
// 0x1C and 0x7F are read as U+001C, U+007F and U+001A. Windows, and everyone else, read each
// as itself.
bool swapsPcControls(const char *name)
{
    QStringDecoder decoder(name, strictFlags);
    const QString text = decoder(QByteArrayView("\x1a\x1c\x7f", 3));
    return text == u"\x1c\x7f\x1a";
}

void permuteControls(QString &text, char16_t a, char16_t b, char16_t c)
{
    // a -> b -> c -> a
    if (!text.contains(QChar(a)) && !text.contains(QChar(b)) && !text.contains(QChar(c)))
        return;
    for (QChar &ch : text) {
        if (ch == QChar(a))
            ch = QChar(b);
        else if (ch == QChar(b))
            ch = QChar(c);
        else if (ch == QChar(c))
            ch = QChar(a);
    }
}

// ISO-2022-JP may end a line in JIS-Roman, but text must end in ASCII: the bytes that follow
// are read as ASCII.
bool endsInJisRoman(const char *converterName, const QByteArray &bytes)
{
    if (!converterName || qstrnicmp(converterName, "ISO-2022-JP", 11) != 0)
        return false;
    const qsizetype at = bytes.lastIndexOf("\x1b(");
    return at >= 0 && at + 2 < bytes.size() && bytes[at + 2] != 'B';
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
    if (!QStringDecoder(platform.constData(), strictFlags).isValid() ||
        !QStringEncoder(platform.constData(), strictFlags).isValid())
        return std::nullopt;
    return TextCodec(platform, false, swapsPcControls(platform.constData()));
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
    if (unit && bytes.size() % unit != 0)
        return std::nullopt;
    QStringDecoder decoder(m_name.constData(), strictFlags);
    QString text = decoder(bytes);
    if (decoder.hasError() || (unit && !QStringView(text).isValidUtf16()) ||
        (isWindowsCodePage(decoder.name()) && holdsC1Control(text)))
        return std::nullopt;
    if (m_pcControls)
        permuteControls(text, u'\x1c', u'\x1a', u'\x7f');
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
    QString input = text.toString();
    if (m_pcControls)
        permuteControls(input, u'\x1a', u'\x1c', u'\x7f');
    QByteArray bytes;
    if (wideUnitSize(m_name)) {
        QStringEncoder encoder(m_name.constData(), strictFlags);
        bytes = encoder(input);
        if (encoder.hasError())
            return std::nullopt;
    } else {
        // Qt never tells ICU that the text has ended, so a stateful encoder (ISO-2022-JP, UTF-7)
        // keeps back its shift to the initial state or its last bits. A line end makes it give
        // them; the line end is taken off again.
        QStringEncoder encoder(m_name.constData(), strictFlags);
        bytes = encoder(input + u'\n');
        const QByteArray lineEnd = QStringEncoder(m_name.constData(), strictFlags)(u"\n");
        if (encoder.hasError() || lineEnd.isEmpty() || !bytes.endsWith(lineEnd))
            return std::nullopt;
        bytes.chop(lineEnd.size());
        if (endsInJisRoman(encoder.name(), bytes))
            bytes += "\x1b(B";
    }
    // Some paths write what the encoding lacks without an error: a lone surrogate (UTF-16),
    // a one-way mapping, a dropped character. Reading the bytes back finds each.
    if (decode(bytes) != text)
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
