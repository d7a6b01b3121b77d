#include "linkrepair/pageencoding.h"

#include <cstring>

namespace torvane {

namespace {

constexpr qsizetype metaSearchLength = 1024;

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c;
}

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// `lowerNeedle` in `text` from `from`, ASCII letters in any case; -1 when absent.
qsizetype findAsciiCaseless(QByteArrayView text, QByteArrayView lowerNeedle, qsizetype from)
{
    for (qsizetype i = from; i + lowerNeedle.size() <= text.size(); ++i) {
        qsizetype k = 0;
        while (k < lowerNeedle.size() && asciiLower(text[i + k]) == lowerNeedle[k])
            ++k;
        if (k == lowerNeedle.size())
            return i;
    }
    return -1;
}

// Whether the encoding writes line ends, "=" and the letters of the link markers as the ASCII
// bytes, so that lines can be split and marker lines found in the raw bytes.
bool isAsciiCompatible(const TextCodec &codec)
{
    static const QByteArray probe = "\r\n=abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    const auto encoded = codec.encode(QString::fromLatin1(probe));
    return encoded && *encoded == probe;
}

TextCodec utf8()
{
    return *TextCodec::forName("UTF-8");
}

} // namespace

QByteArray declaredCharset(QByteArrayView head)
{
    qsizetype at = 0;
    while ((at = findAsciiCaseless(head, "<meta", at)) >= 0) {
        at += 5;
        if (at >= head.size() || !(isAsciiSpace(head[at]) || head[at] == '/'))
            continue;
        qsizetype tagEnd = head.indexOf('>', at);
        if (tagEnd < 0)
            tagEnd = head.size();
        const QByteArrayView tag = head.sliced(at, tagEnd - at);
        qsizetype c = 0;
        while ((c = findAsciiCaseless(tag, "charset", c)) >= 0) {
            c += 7;
            qsizetype k = c;
            while (k < tag.size() && isAsciiSpace(tag[k]))
                ++k;
            if (k >= tag.size() || tag[k] != '=')
                continue;
            ++k;
            while (k < tag.size() && (isAsciiSpace(tag[k]) || tag[k] == '"' || tag[k] == '\''))
                ++k;
            qsizetype e = k;
            while (e < tag.size() && !isAsciiSpace(tag[e]) && !std::strchr("\"';/>", tag[e]))
                ++e;
            if (e > k)
                return tag.sliced(k, e - k).toByteArray();
        }
        at = tagEnd;
    }
    return {};
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *s = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        // Runs of ASCII eight bytes at a time.
        if (i + 8 <= n) {
            uint64_t word;
            std::memcpy(&word, s + i, 8);
            if (!(word & 0x8080808080808080ull)) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int extra;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            if (c == 0xE0)
                low = 0xA0; // no overlong forms
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F; // nothing past U+10FFFF
        } else {
            return false;
        }
        if (i + extra >= n)
            return false;
        if (s[i + 1] < low || s[i + 1] > high)
            return false;
        for (int k = 2; k <= extra; ++k) {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

PageEncoding pageEncoding(QByteArrayView page, const TextCodec &fallback)
{
    if (page.startsWith("\xEF\xBB\xBF"))
        return {utf8(), 3, 1, false};
    if (page.startsWith("\xFF\xFE")) {
        if (const auto codec = TextCodec::forName("UTF-16LE"))
            return {*codec, 2, 2, false};
    }
    if (page.startsWith("\xFE\xFF")) {
        if (const auto codec = TextCodec::forName("UTF-16BE"))
            return {*codec, 2, 2, true};
    }
    const QByteArray declared =
        declaredCharset(page.first(std::min(page.size(), metaSearchLength)));
    if (!declared.isEmpty()) {
        // A name the platform does not know, or one such as UTF-16 that an ASCII meta tag
        // cannot truly be written in, is passed over.
        if (const auto codec = TextCodec::forName(declared); codec && isAsciiCompatible(*codec))
            return {*codec, 0, 1, false};
    }
    if (isValidUtf8(page))
        return {utf8(), 0, 1, false};
    return {fallback, 0, 1, false};
}

} // namespace torvane
