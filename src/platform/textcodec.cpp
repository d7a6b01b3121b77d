#include "textcodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

using namespace Qt::StringLiterals;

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

// The length of the valid UTF-8 sequence at the start of `s` (of `n` bytes), or 0: no overlong
// form, no surrogate, nothing past U+10FFFF.
int utf8SequenceLength(const uchar *s, qsizetype n)
{
    const uchar lead = s[0];
    int length = 0;
    uchar low = 0x80;
    uchar high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (n < length || s[1] < low || s[1] > high)
        return 0;
    for (int i = 2; i < length; ++i) {
        if (s[i] < 0x80 || s[i] > 0xBF)
            return 0;
    }
    return length;
}

// The kept byte a unit stands for, or -1.
int keptByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF ? int(unit - 0xDC00) : -1;
}

bool isLoneSurrogate(QStringView text, qsizetype i)
{
    const QChar c = text[i];
    if (c.isHighSurrogate())
        return i + 1 == text.size() || !text[i + 1].isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text[i - 1].isHighSurrogate();
    return false;
}

} // namespace

QString decodeUtf8KeepingBytes(QByteArrayView bytes)
{
    // Most names are ASCII, whose quickest decoding is Latin-1's.
    uchar high = 0;
    for (const char c : bytes)
        high |= uchar(c);
    if (high < 0x80)
        return QString::fromLatin1(bytes);
    // Nearly every other name is valid UTF-8; Qt's decoder is the fast way for those, but it
    // drops a byte-order mark in front, which is part of a name.
    if (bytes.isValidUtf8() && !bytes.startsWith("\xef\xbb\xbf"))
        return QString::fromUtf8(bytes);
    QString text;
    text.reserve(bytes.size());
    const auto *s = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (s[i] < 0x80) {
            text.append(QLatin1Char(char(s[i++])));
            continue;
        }
        const int length = utf8SequenceLength(s + i, n - i);
        if (length == 0) {
            text.append(QChar(char16_t(0xDC00 + s[i++])));
            continue;
        }
        char32_t code = s[i] & (0xFF >> (length + 1));
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (s[i + k] & 0x3F);
        text.append(QStringView(QChar::fromUcs4(code)));
        i += length;
    }
    return text;
}

QByteArray encodeUtf8KeepingBytes(QStringView text)
{
    if (!holdsKeptBytes(text))
        return text.toUtf8();
    QByteArray bytes;
    bytes.reserve(text.size() * 3);
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = keptByte(text[i].unicode());
        if (byte < 0 || !isLoneSurrogate(text, i))
            continue;
        bytes += text.sliced(start, i - start).toUtf8();
        bytes += char(byte);
        start = i + 1;
    }
    bytes += text.sliced(start).toUtf8();
    return bytes;
}

bool isWholeText(QStringView text)
{
    const char16_t *p = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    const __m128i mask = _mm_set1_epi16(short(0xF800));
    const __m128i surrogate = _mm_set1_epi16(short(0xD800));
    for (; i + 8 <= n; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(v, mask), surrogate)) != 0)
            return text.isValidUtf16();
    }
#endif
    for (; i < n; ++i) {
        if ((p[i] & 0xF800) == 0xD800)
            return text.isValidUtf16();
    }
    return true;
}

bool holdsKeptBytes(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (keptByte(text[i].unicode()) >= 0 && isLoneSurrogate(text, i))
            return true;
    }
    return false;
}

QString showKeptBytes(const QString &text)
{
    if (isWholeText(text))
        return text;
    QString shown;
    shown.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isLoneSurrogate(text, i)) {
            shown.append(text[i]);
            continue;
        }
        const char16_t unit = text[i].unicode();
        if (const int byte = keptByte(unit); byte >= 0)
            shown += u"\\x"_s + QString::number(byte, 16).toUpper();
        else
            shown += u"\\u"_s + QString::number(unit, 16).toUpper();
    }
    return shown;
}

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

TextCodec TextCodec::keepingBytes() const
{
    TextCodec codec = *this;
    codec.m_keepBytes = m_utf8;
    return codec;
}

std::optional<QString> TextCodec::decode(QByteArrayView bytes) const
{
    if (m_keepBytes)
        return decodeUtf8KeepingBytes(bytes);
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
    if (m_keepBytes && !isWholeText(text)) {
        // Kept bytes that would read back as something else (two that make a character when
        // put side by side) are no text this codec holds.
        QByteArray bytes = encodeUtf8KeepingBytes(text);
        if (decodeUtf8KeepingBytes(bytes) != text)
            return std::nullopt;
        return bytes;
    }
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
    // Kept bytes are left to encode(), which finds those that would read back otherwise.
    if (m_utf8 && !m_keepBytes)
        return isWholeText(text);
    if (m_utf8 && isWholeText(text))
        return true;
    const bool printableAscii = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() >= 0x20 && c.unicode() < 0x7F;
    });
    // Every byte encoding of a system locale holds printable ASCII as it is.
    if (printableAscii && !wideUnitSize(m_name))
        return true;
    return encode(text).has_value();
}

} // namespace torvane
