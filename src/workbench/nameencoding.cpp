#include "nameencoding.h"

#include "platform/textcodec.h"

#include <algorithm>
#include <array>

using namespace Qt::StringLiterals;

namespace torvane {

namespace {

constexpr std::array<QStringView, 6> encodingWords{u"guess",       u"cp932",  u"euc-jp",
                                                   u"iso-2022-jp", u"latin1", u"utf8-twice"};

// Windows-1252's characters for the bytes 0x80..0x9F; 0 where it has none (a reading as
// Latin-1 gives those bytes the C1 control of the same value).
constexpr char16_t windows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Nothing where the platform lacks the encoding: then it repairs no name.
const std::optional<TextCodec> &codecFor(NameEncoding encoding)
{
    static const auto cp932 = TextCodec::forName("CP932");
    static const auto eucJp = TextCodec::forName("EUC-JP");
    static const auto iso2022Jp = TextCodec::forName("ISO-2022-JP");
    static const auto latin1 = TextCodec::forName("ISO-8859-1");
    switch (encoding) {
    case NameEncoding::EucJp:
        return eucJp;
    case NameEncoding::Iso2022Jp:
        return iso2022Jp;
    case NameEncoding::Latin1:
        return latin1;
    default:
        return cp932;
    }
}

// The bytes that a reading as Windows-1252 (or Latin-1) made `text` of; nothing where a
// character is neither's.
std::optional<QByteArray> windows1252Bytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x100) {
            bytes += char(u);
            continue;
        }
        const auto *end = std::end(windows1252High);
        const auto *found = std::find(std::begin(windows1252High), end, u);
        if (found == end)
            return std::nullopt;
        bytes += char(0x80 + (found - std::begin(windows1252High)));
    }
    return bytes;
}

// How much a repaired name looks like a name: kana, kanji and full-width forms most, accented
// Latin letters some; controls, private use and half-width katakana (the usual look of bytes
// read in the wrong Japanese encoding) count against it.
int plausibility(QStringView text)
{
    int score = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            continue;
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xFF01 && u <= 0xFF5E))
            score += 2;
        else if (u >= 0xC0 && u <= 0xFF && u != 0xD7 && u != 0xF7)
            score += 1;
        else if (u < 0xA0 || (u >= 0xE000 && u <= 0xF8FF))
            score -= 5;
        else
            score -= 1;
    }
    return score;
}

// Some converters read bytes they have no character for as C1 controls, which no name holds.
std::optional<QString> withoutC1(std::optional<QString> text)
{
    if (text && std::any_of(text->cbegin(), text->cend(),
                            [](QChar c) { return c.unicode() >= 0x80 && c.unicode() <= 0x9F; }))
        return std::nullopt;
    return text;
}

// The text its bytes make in `from`, where it shows that encoding's mistake.
std::optional<QString> repairedAnyhow(QStringView text, NameEncoding from)
{
    switch (from) {
    case NameEncoding::Guess:
        return std::nullopt;
    case NameEncoding::Cp932:
    case NameEncoding::EucJp:
    case NameEncoding::Latin1:
        if (!holdsKeptBytes(text) || !codecFor(from))
            return std::nullopt;
        return codecFor(from)->decode(encodeUtf8KeepingBytes(text));
    case NameEncoding::Iso2022Jp:
        if (!text.contains(u'\x1b') || !text.isValidUtf16() || !codecFor(from))
            return std::nullopt;
        return codecFor(from)->decode(text.toUtf8());
    case NameEncoding::Utf8Twice: {
        const auto bytes = windows1252Bytes(text);
        if (!bytes || !bytes->isValidUtf8())
            return std::nullopt;
        QString once = QString::fromUtf8(*bytes);
        if (once == text)
            return std::nullopt;
        return once;
    }
    }
    return std::nullopt;
}

} // namespace

QString nameEncodingWord(NameEncoding encoding)
{
    return encodingWords[size_t(encoding)].toString();
}

std::optional<NameEncoding> nameEncodingFromWord(QStringView word)
{
    const QString lower = word.trimmed().toString().toLower();
    const auto found = std::find(encodingWords.begin(), encodingWords.end(), lower);
    if (found != encodingWords.end())
        return NameEncoding(found - encodingWords.begin());
    if (lower == u"shift_jis" || lower == u"shift-jis" || lower == u"sjis")
        return NameEncoding::Cp932;
    if (lower == u"iso-8859-1" || lower == u"windows-1252")
        return NameEncoding::Latin1;
    return std::nullopt;
}

std::optional<QString> repairedEncoding(QStringView text, NameEncoding from)
{
    return withoutC1(repairedAnyhow(text, from));
}

std::vector<EncodingFit> encodingFits(const QStringList &names)
{
    std::vector<EncodingFit> fits;
    for (const NameEncoding encoding : guessedEncodings) {
        EncodingFit fit;
        fit.encoding = encoding;
        for (const QString &name : names) {
            if (const auto repaired = repairedEncoding(name, encoding)) {
                ++fit.repaired;
                fit.plausibility += plausibility(*repaired);
                if (fit.sample.isEmpty())
                    fit.sample = *repaired;
            } else if (holdsKeptBytes(name)) {
                ++fit.unread;
            }
        }
        fits.push_back(fit);
    }
    std::stable_sort(fits.begin(), fits.end(), [](const EncodingFit &a, const EncodingFit &b) {
        const qsizetype netA = a.repaired - a.unread;
        const qsizetype netB = b.repaired - b.unread;
        if (netA != netB)
            return netA > netB;
        return a.plausibility > b.plausibility;
    });
    return fits;
}

NameEncoding bestFit(const std::vector<EncodingFit> &fits)
{
    return !fits.empty() && fits.front().repaired > 0 ? fits.front().encoding : NameEncoding::Guess;
}

} // namespace torvane
