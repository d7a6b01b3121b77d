#include "textforms.h"

#include "readings/kanjireadings.h"
#include "workbench/renamerows.h"

namespace torvane {

namespace {

// Full-width forms whose ASCII form no name may hold ("/"), or Windows refuses in names: they are
// what makes such a name portable, so the width conversions keep them.
bool keepsFullWidth(char16_t u)
{
    if (u < 0xFF01 || u > 0xFF5E)
        return false;
    const char16_t narrow = char16_t(u - fullWidthOffset);
    return narrow == u'/' || refusedByWindows(narrow);
}

// The ASCII forms of the full-width characters, U+FF01..U+FF5E, the signs U+FFE0..U+FFE6 and
// the ideographic blank: the Unicode data tags each "wide" and names its narrow form.
QString halfWidth(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.decompositionTag() == QChar::Wide && !keepsFullWidth(c.unicode()))
            out += c.decomposition();
        else
            out += c;
    }
    return out;
}

// NFKC, but for the full-width characters keepsFullWidth keeps: the text between them is
// normalized piece by piece.
QString compatibilityForm(QStringView text)
{
    QString out;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !keepsFullWidth(text.at(i).unicode()))
            continue;
        out += text.sliced(start, i - start).toString().normalized(QString::NormalizationForm_KC);
        if (i < text.size())
            out += text.at(i);
        start = i + 1;
    }
    return out;
}

constexpr char16_t firstHalfWidthKana = 0xFF61; // ｡, then ｢｣､･ and the kana to ﾟ
constexpr char16_t lastHalfWidthKana = 0xFF9F;
constexpr char16_t combiningVoiced = 0x3099;     // the marks as the half-width ones decompose
constexpr char16_t combiningSemiVoiced = 0x309A; // to; U+309B and U+309C are their own forms

// `kana` and the sound mark `mark` (combiningVoiced or combiningSemiVoiced) as one character
// where Unicode has one (か and the mark to が); null where it has none.
QChar withSoundMark(QChar kana, char16_t mark)
{
    const QChar pair[] = {kana, QChar(mark)};
    const QString joined = QString(pair, 2).normalized(QString::NormalizationForm_C);
    return joined.size() == 1 ? joined.front() : QChar();
}

QString fullWidthKana(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < firstHalfWidthKana || c.unicode() > lastHalfWidthKana) {
            out += c;
            continue;
        }
        const QString wide = c.decomposition(); // tagged "narrow": the full-width character
        const char16_t w = wide.isEmpty() ? c.unicode() : wide.front().unicode();
        if (w != combiningVoiced && w != combiningSemiVoiced) {
            out += wide.isEmpty() ? QString(c) : wide;
            continue;
        }
        // A sound mark joins the kana before it where Unicode has the joined kana (ｶﾞ to ガ);
        // anywhere else it stays a mark of its own (゛), not one that lands on the next glyph.
        if (!out.isEmpty()) {
            if (const QChar joined = withSoundMark(out.back(), w); !joined.isNull()) {
                out.back() = joined;
                continue;
            }
        }
        out += QChar(char16_t(w + 2));
    }
    return out;
}

// Hiragana ぁ..ゖ and the iteration marks ゝゞ sit 0x60 below their katakana.
constexpr char16_t kanaDistance = 0x60;

bool isHiraganaLetter(char16_t u)
{
    return (u >= 0x3041 && u <= 0x3096) || u == 0x309D || u == 0x309E;
}

bool isKatakanaLetter(char16_t u)
{
    return (u >= 0x30A1 && u <= 0x30F6) || u == 0x30FD || u == 0x30FE;
}

QString otherKana(QStringView text, bool toKatakana)
{
    QString out = text.toString();
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (toKatakana && isHiraganaLetter(u))
            c = QChar(char16_t(u + kanaDistance));
        else if (!toKatakana && isKatakanaLetter(u))
            c = QChar(char16_t(u - kanaDistance));
    }
    return out;
}

// Latin letters that carry no separable accent, spelled as ASCII writes them.
QStringView spelledOut(char32_t c)
{
    switch (c) {
    case U'ß':
        return u"ss";
    case U'ẞ':
        return u"SS";
    case U'æ':
        return u"ae";
    case U'Æ':
        return u"AE";
    case U'œ':
        return u"oe";
    case U'Œ':
        return u"OE";
    case U'ø':
        return u"o";
    case U'Ø':
        return u"O";
    case U'đ':
    case U'ð':
        return u"d";
    case U'Đ':
    case U'Ð':
        return u"D";
    case U'ł':
        return u"l";
    case U'Ł':
        return u"L";
    case U'ħ':
        return u"h";
    case U'Ħ':
        return u"H";
    case U'ı':
        return u"i";
    case U'þ':
        return u"th";
    case U'Þ':
        return u"TH";
    default:
        return {};
    }
}

bool isMark(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
           category == QChar::Mark_Enclosing;
}

// A Latin letter loses its accents, whether they are part of it (é) or follow it as marks (e and
// U+0301, as a Mac writes it); compatibility forms (ｅ, ﬁ) become plain letters. Marks on other
// scripts' letters stay: the sound mark of が is no accent.
QString withoutAccents(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool afterLatin = false;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t c =
            text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()
                ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                : text.at(i).unicode();
        const QStringView unit = text.sliced(i, QChar::requiresSurrogates(c) ? 2 : 1);
        i += unit.size();
        if (isMark(c)) {
            if (!afterLatin)
                out += unit;
            continue;
        }
        afterLatin = QChar::script(c) == QChar::Script_Latin;
        if (!afterLatin) {
            out += unit;
            continue;
        }
        if (const QStringView spelled = spelledOut(c); !spelled.isEmpty()) {
            out += spelled;
            continue;
        }
        const QString plain = unit.toString().normalized(QString::NormalizationForm_KD);
        for (const QChar p : plain) {
            if (!isMark(p.unicode()))
                out += p;
        }
    }
    return out;
}

// The Hepburn spelling of each hiragana from ぁ (U+3041) to ゖ (U+3096). The small vowels and
// ya, yu, yo join the kana before them where they can (digraph); っ is empty: it doubles the
// consonant after it.
constexpr std::array<std::u16string_view, 0x3097 - 0x3041> hepburn{
    u"a",  u"a",  u"i",  u"i",  u"u",  u"u",  u"e",   u"e",  u"o",  u"o",   u"ka", u"ga", u"ki",
    u"gi", u"ku", u"gu", u"ke", u"ge", u"ko", u"go",  u"sa", u"za", u"shi", u"ji", u"su", u"zu",
    u"se", u"ze", u"so", u"zo", u"ta", u"da", u"chi", u"ji", u"",   u"tsu", u"zu", u"te", u"de",
    u"to", u"do", u"na", u"ni", u"nu", u"ne", u"no",  u"ha", u"ba", u"pa",  u"hi", u"bi", u"pi",
    u"fu", u"bu", u"pu", u"he", u"be", u"pe", u"ho",  u"bo", u"po", u"ma",  u"mi", u"mu", u"me",
    u"mo", u"ya", u"ya", u"yu", u"yu", u"yo", u"yo",  u"ra", u"ri", u"ru",  u"re", u"ro", u"wa",
    u"wa", u"i",  u"e",  u"o",  u"n",  u"vu", u"ka",  u"ke"};

bool isSmallVowelOrY(char16_t c)
{
    return QStringView(u"ぁぃぅぇぉゃゅょ").contains(QChar(c));
}

// A kana and the small kana after it as one sound: きゃ kya, しゃ sha, ちょ cho, じゅ ju,
// ふぁ fa, てぃ ti, ヴィ vi.
QString digraph(std::u16string_view first, char16_t small)
{
    const std::u16string_view vowel = hepburn[size_t(small - 0x3041)];
    QString base = QString::fromUtf16(first.data(), qsizetype(first.size()));
    if (base.isEmpty())
        return QString::fromUtf16(vowel.data(), qsizetype(vowel.size()));
    const bool y = small == u'ゃ' || small == u'ゅ' || small == u'ょ';
    // shi, chi, ji drop their i before ya, yu, yo (sha, cha, ja); ki, ni... take a y (kya).
    if (y && (base == u"shi" || base == u"chi" || base == u"ji"))
        return base.chopped(1) + QStringView(vowel).sliced(1);
    if (y && base.endsWith(u'i'))
        return base.chopped(1) + QStringView(vowel);
    // fu, vu, tsu and the others take the small vowel's sound in place of their own: fa, vi.
    if (!y && (base == u"fu" || base == u"vu" || base == u"tsu"))
        return base.chopped(1) + QStringView(vowel);
    if (!y && (base == u"te" || base == u"de") && small == u'ぃ')
        return base.chopped(1) + u'i';
    if (!y && (base == u"shi" || base == u"ji" || base == u"chi") && small == u'ぇ')
        return base.chopped(1) + u'e';
    // Any other pair: each as it stands.
    return base + QStringView(vowel);
}

QString romaji(QStringView text)
{
    // Full-width kana, so that the dictionary sees words as they are written; words with kanji
    // then as their readings, where the dictionary is there (else they stay).
    QString fullWidth = fullWidthKana(text);
    if (holdsKanji(fullWidth)) {
        if (const KanjiReadings *readings = installedKanjiReadings())
            fullWidth = readings->read(fullWidth);
    }
    // One script: hiragana, each sound mark a Mac writes apart joined to its kana (other text is
    // left as it is); long-vowel marks kept.
    const QString hiragana = otherKana(fullWidth, false);
    const auto isKana = [](char16_t c) {
        return c >= 0x3041 && c <= 0x3096;
    };
    QString kana;
    kana.reserve(hiragana.size());
    for (qsizetype i = 0; i < hiragana.size(); ++i) {
        const char16_t next = i + 1 < hiragana.size() ? hiragana.at(i + 1).unicode() : 0;
        const QChar joined = isKana(hiragana.at(i).unicode()) &&
                                     (next == combiningVoiced || next == combiningSemiVoiced)
                                 ? withSoundMark(hiragana.at(i), next)
                                 : QChar();
        if (joined.isNull()) {
            kana += hiragana.at(i);
        } else {
            kana += joined;
            ++i;
        }
    }
    QString out;
    out.reserve(kana.size() * 2);
    bool afterKana = false;
    bool doubled = false; // after っ
    for (qsizetype i = 0; i < kana.size(); ++i) {
        const char16_t c = kana.at(i).unicode();
        // A long vowel is written once, as on a passport.
        if (c == u'ー' && afterKana)
            continue;
        afterKana = isKana(c);
        if (!afterKana) {
            doubled = false;
            out += kana.at(i);
            continue;
        }
        if (c == u'っ') {
            doubled = true;
            continue;
        }
        const std::u16string_view own = hepburn[size_t(c - 0x3041)];
        QString sound;
        if (i + 1 < kana.size() && isSmallVowelOrY(kana.at(i + 1).unicode()) &&
            !isSmallVowelOrY(c)) {
            sound = digraph(own, kana.at(i + 1).unicode());
            ++i;
        } else {
            sound = QString::fromUtf16(own.data(), qsizetype(own.size()));
        }
        // ん before a vowel or y is marked off: かんい (kan'i) is not かに (kani).
        if (c == u'ん' && i + 1 < kana.size() && isKana(kana.at(i + 1).unicode())) {
            const std::u16string_view next = hepburn[size_t(kana.at(i + 1).unicode() - 0x3041)];
            if (!next.empty() && QStringView(u"aiueoy").contains(QChar(next.front())))
                sound += u'\'';
        }
        // っ doubles the consonant that follows; before ch it is a t (matcha).
        if (doubled && !QStringView(u"aiueon").contains(sound.front()))
            out += sound.startsWith(u"ch") ? QChar(u't') : sound.front();
        doubled = false;
        out += sound;
    }
    return out;
}

} // namespace

QString convertedText(QStringView text, ConvertForm form)
{
    switch (form) {
    case ConvertForm::Portable:
        return portableName(text);
    case ConvertForm::Nfc:
        return text.toString().normalized(QString::NormalizationForm_C);
    case ConvertForm::Nfkc:
        return compatibilityForm(text);
    case ConvertForm::HalfWidth:
        return halfWidth(text);
    case ConvertForm::FullWidthKana:
        return fullWidthKana(text);
    case ConvertForm::Katakana:
        return otherKana(text, true);
    case ConvertForm::Hiragana:
        // Half-width katakana have no hiragana of their own width: they take the full width.
        return otherKana(fullWidthKana(text), false);
    case ConvertForm::Ascii:
        return withoutAccents(text);
    case ConvertForm::Romaji:
        return romaji(text);
    case ConvertForm::FixEncoding:
        break;
    }
    return text.toString();
}

} // namespace torvane
