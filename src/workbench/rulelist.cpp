#include "rulelist.h"

#include "namerules.h"
#include "renamerows.h"

#include "platform/textcodec.h"

#include <QCollator>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <memory>
#include <numeric>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

// Whether each code unit of `text` is a whole character by itself: ASCII but a CR before a LF,
// Latin below the combining marks, CJK, kana and full-width forms without the combining sound
// marks. Most names are, and need no grapheme finder.
bool unitsAreCharacters(QStringView text)
{
    char16_t previous = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x300) {
            if (u == u'\n' && previous == u'\r')
                return false;
        } else if (!((u >= 0x3000 && u <= 0x3029) || (u >= 0x3030 && u <= 0x3098) ||
                     (u >= 0x309b && u <= 0x30ff) || (u >= 0x4e00 && u <= 0x9fff) ||
                     (u >= 0xff01 && u <= 0xff9d))) {
            return false;
        }
        previous = u;
    }
    return true;
}

// Where each whole character starts, and the text's end: what a user counts as one character
// (a surrogate pair, a kana with its sound mark) is never cut.
QList<qsizetype> characterBounds(QStringView text)
{
    QList<qsizetype> bounds{0};
    if (text.isEmpty())
        return bounds;
    if (unitsAreCharacters(text)) {
        bounds.resize(text.size() + 1);
        std::iota(bounds.begin(), bounds.end(), 0);
        return bounds;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        bounds.append(at);
    return bounds;
}

// The place `position` characters from the start, or from the end, within the text.
qsizetype placeOf(QStringView text, int position, bool fromEnd)
{
    if (unitsAreCharacters(text)) {
        const qsizetype at = std::clamp<qsizetype>(position, 0, text.size());
        return fromEnd ? text.size() - at : at;
    }
    const QList<qsizetype> bounds = characterBounds(text);
    const qsizetype characters = bounds.size() - 1;
    const qsizetype at = std::clamp<qsizetype>(position, 0, characters);
    return bounds[fromEnd ? characters - at : at];
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char16_t upperAscii(char16_t u)
{
    return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u;
}

char16_t lowerAscii(char16_t u)
{
    return u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u;
}

// A name being made, kept from name to name so that a preview allocates only for the names it
// returns; appends without QString's checks of sharing.
class Text
{
public:
    qsizetype size() const { return m_size; }
    void clear() { m_size = 0; }
    void truncate(qsizetype size) { m_size = std::min(m_size, size); }
    operator QStringView() const { return QStringView(m_data.get(), m_size); }
    // Room for `count` more units at the end, to be written in place.
    char16_t *extend(qsizetype count)
    {
        if (m_size + count > m_capacity)
            grow(m_size + count);
        char16_t *const at = m_data.get() + m_size;
        m_size += count;
        return at;
    }
    Text &operator+=(QStringView text)
    {
        std::copy_n(text.utf16(), text.size(), extend(text.size()));
        return *this;
    }
    Text &operator+=(QChar c)
    {
        *extend(1) = c.unicode();
        return *this;
    }

private:
    void grow(qsizetype least)
    {
        const qsizetype capacity = std::max<qsizetype>({least, 2 * m_capacity, 128});
        std::unique_ptr<char16_t[]> data(new char16_t[size_t(capacity)]);
        std::copy_n(m_data.get(), m_size, data.get());
        m_data = std::move(data);
        m_capacity = capacity;
    }

    std::unique_ptr<char16_t[]> m_data;
    qsizetype m_size = 0;
    qsizetype m_capacity = 0;
};

// The rules write into `out` after what it holds.

void appendInserted(QStringView text, const ListRule &rule, Text &out)
{
    const qsizetype at = placeOf(text, rule.position, rule.fromEnd);
    out += text.first(at);
    out += rule.text;
    out += text.sliced(at);
}

void appendRemoved(QStringView text, const ListRule &rule, Text &out)
{
    const bool units = unitsAreCharacters(text);
    const QList<qsizetype> bounds = units ? QList<qsizetype>() : characterBounds(text);
    const qsizetype characters = units ? text.size() : bounds.size() - 1;
    const auto bound = [&](qsizetype character) {
        return units ? character : bounds[character];
    };
    const qsizetype count = std::clamp<qsizetype>(rule.count, 0, characters);
    // From the end, the range ends `position` characters before it.
    qsizetype first = std::clamp<qsizetype>(rule.position, 0, characters);
    qsizetype last = std::min(first + count, characters);
    if (rule.fromEnd) {
        last = characters - first;
        first = std::max<qsizetype>(0, last - count);
    }
    out += text.first(bound(first));
    out += text.sliced(bound(last));
}

// The replacement of one match: $1..$9 and ${name} give what it captured, $$ a "$"; any other
// "$" stays as it is.
void appendExpanded(const QString &replacement, const QRegularExpressionMatch &match, Text &out)
{
    const QStringView with = replacement;
    qsizetype done = 0;
    for (qsizetype i = 0; i + 1 < with.size(); ++i) {
        if (with[i] != u'$')
            continue;
        const QChar next = with[i + 1];
        if (next == u'$') {
            out += with.sliced(done, i + 1 - done);
            done = i + 2;
            ++i;
        } else if (next >= u'1' && next <= u'9') {
            out += with.sliced(done, i - done);
            out += match.capturedView(next.unicode() - u'0');
            done = i + 2;
            ++i;
        } else if (next == u'{') {
            const qsizetype close = with.indexOf(u'}', i + 2);
            if (close < 0)
                continue;
            out += with.sliced(done, i - done);
            out += match.capturedView(with.sliced(i + 2, close - i - 2));
            done = close + 1;
            i = close;
        }
    }
    out += with.sliced(done);
}

// The ASCII character `c` stands for in a case-blind match: its lower case, and k and s for the
// Kelvin sign and the long s; 0 for any other.
char16_t foldedAscii(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return lowerAscii(u);
    return u == u'\u212a' ? u'k' : u == u'\u017f' ? u's' : 0;
}

// Whether `text` holds the ASCII `part` in any case.
bool containsFolded(QStringView text, QStringView part)
{
    for (qsizetype at = 0; at + part.size() <= text.size(); ++at) {
        qsizetype i = 0;
        while (i < part.size() && foldedAscii(text[at + i]) == lowerAscii(part[i].unicode()))
            ++i;
        if (i == part.size())
            return true;
    }
    return false;
}

// Text that every match of the rule's find starts with, of characters that match only
// themselves and their other case (k and s also the Kelvin sign and the long s); empty where the
// find does not tell.
QString leadingText(const ListRule &rule)
{
    const auto plain = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
               u == u'_' || u == u'-' || u == u' ';
    };
    if (!rule.regex && rule.caseSensitive)
        return rule.find;
    // An alternative need not start alike.
    if (rule.regex && rule.find.contains(u'|'))
        return {};
    qsizetype end = 0;
    while (end < rule.find.size() && plain(rule.find[end]))
        ++end;
    // A quantifier may leave out the character before it.
    if (rule.regex && end > 0 && end < rule.find.size() &&
        QStringView(u"?*+{").contains(rule.find[end]))
        --end;
    return rule.find.first(end);
}

// An expression matches no text that is not whole UTF-16. In a name that holds lone surrogates
// (bytes kept from a name that is not UTF-8, or a Windows name's own), each stands in the
// expression's subject as one character of plane 15's private use area, U+F0000 plus its offset
// from U+D800, and is put back after; where the name or the rule already holds such a
// character, nothing stands in and nothing matches.
constexpr char32_t standInBase = 0xF0000;

bool holdsStandIns(QStringView text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            if (code >= standInBase && code < standInBase + 0x800)
                return true;
        }
    }
    return false;
}

QString withStandIns(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate()) {
            const char32_t code = standInBase + (c.unicode() - 0xD800);
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += c;
        }
    }
    return out;
}

void appendPutBack(QStringView text, Text &out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            const char32_t code = QChar::surrogateToUcs4(text[i], text[i + 1]);
            if (code >= standInBase && code < standInBase + 0x800) {
                out += QChar(char16_t(0xD800 + (code - standInBase)));
                ++i;
                continue;
            }
        }
        out += text[i];
    }
}

void appendReplaced(QStringView text, const ListRule &rule, const QRegularExpression &expression,
                    QStringView leading, Qt::CaseSensitivity leadingCase, Text &out)
{
    if (!isWholeText(text)) {
        if (holdsStandIns(text) || holdsStandIns(rule.find) || holdsStandIns(rule.replacement)) {
            out += text;
            return;
        }
        Text made;
        appendReplaced(withStandIns(text), rule, expression, leading, leadingCase, made);
        appendPutBack(made, out);
        return;
    }
    // Most names of a folder hold the find's text once or not at all: no match is looked for
    // where its leading text is not.
    const auto mayMatch = [&](qsizetype from) {
        if (leading.isEmpty())
            return true;
        if (leadingCase == Qt::CaseSensitive)
            return text.sliced(from).contains(leading);
        return containsFolded(text.sliced(from), leading);
    };
    if (!mayMatch(0)) {
        out += text;
        return;
    }
    const auto replacement = [&](const QRegularExpressionMatch &match) {
        if (rule.regex)
            appendExpanded(rule.replacement, match, out);
        else
            out += rule.replacement;
    };
    QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch()) {
        out += text;
        return;
    }
    const qsizetype mark = out.size();
    qsizetype done = 0;
    while (true) {
        out += text.sliced(done, match.capturedStart() - done);
        replacement(match);
        done = match.capturedEnd();
        if (rule.firstOnly)
            break;
        // After an empty match the iterator knows how to step on; after another, the next
        // match starts where it ended.
        if (match.capturedLength() == 0) {
            out.truncate(mark);
            done = 0;
            QRegularExpressionMatchIterator matches = expression.globalMatch(text);
            while (matches.hasNext()) {
                const QRegularExpressionMatch each = matches.next();
                out += text.sliced(done, each.capturedStart() - done);
                replacement(each);
                done = each.capturedEnd();
            }
            break;
        }
        if (!mayMatch(done))
            break;
        match = expression.match(text, done);
        if (!match.hasMatch())
            break;
    }
    out += text.sliced(done);
}

// Whether case mapping leaves the character as it is (kanji, kana, digits): no case letter, no
// mapping of its own.
bool keepsCase(QChar c)
{
    const QChar::Category category = c.category();
    return category != QChar::Letter_Uppercase && category != QChar::Letter_Lowercase &&
           category != QChar::Letter_Titlecase && c.toUpper() == c && c.toLower() == c;
}

bool isWordCharacter(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80)
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
               u == u'\'';
    return c.isLetterOrNumber() || c.isMark() || u == u'\u2019';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

void appendTitle(QStringView text, Text &out)
{
    bool wordStart = true;
    if (isAscii(text)) {
        char16_t *to = out.extend(text.size());
        for (const QChar c : text) {
            const bool inWord = isWordCharacter(c);
            *to++ = wordStart ? upperAscii(c.unicode()) : lowerAscii(c.unicode());
            wordStart = !inWord;
        }
        return;
    }
    if (unitsAreCharacters(text)) {
        for (const QChar c : text) {
            const bool inWord = isWordCharacter(c);
            const char16_t u = c.unicode();
            if (!inWord || (u >= 0x80 && keepsCase(c)))
                out += c;
            else if (u < 0x80)
                out += QChar(wordStart ? upperAscii(u) : lowerAscii(u));
            else
                out += wordStart ? upperText(QStringView(&c, 1)) : lowerText(QStringView(&c, 1));
            wordStart = !inWord;
        }
        return;
    }
    const QList<qsizetype> bounds = characterBounds(text);
    for (qsizetype i = 0; i + 1 < bounds.size(); ++i) {
        const QStringView character = text.sliced(bounds[i], bounds[i + 1] - bounds[i]);
        const bool inWord = isWordCharacter(character.front());
        if (inWord)
            out += wordStart ? upperText(character) : lowerText(character);
        else
            out += character;
        wordStart = !inWord;
    }
}

void appendCased(QStringView text, CaseStyle style, Text &out)
{
    if (style == CaseStyle::Title) {
        appendTitle(text, out);
        return;
    }
    if (!isAscii(text)) {
        out += style == CaseStyle::Upper   ? upperText(text)
               : style == CaseStyle::Lower ? lowerText(text)
                                           : capText(text);
        return;
    }
    char16_t *const to = out.extend(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const bool upper = style == CaseStyle::Upper || (style == CaseStyle::Capital && i == 0);
        to[i] = upper ? upperAscii(u) : lowerAscii(u);
    }
}

// What \s matches in a Unicode expression.
bool isSpace(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0d) || u == 0x20 || u == 0x85 || u == 0xa0 || u == 0x1680 ||
           u == 0x180e || (u >= 0x2000 && u <= 0x200a) || u == 0x2028 || u == 0x2029 ||
           u == 0x202f || u == 0x205f || u == 0x3000;
}

qsizetype spacesBefore(QStringView text, qsizetype end)
{
    qsizetype at = end;
    while (at > 0 && isSpace(text[at - 1]))
        --at;
    return end - at;
}

// Where "(" of a "(digits)" that ends at `end` stands; -1: none. Digits of any script count.
qsizetype numberBefore(QStringView text, qsizetype end)
{
    if (end < 3 || text[end - 1] != u')')
        return -1;
    qsizetype at = end - 1;
    while (at > 0) {
        if (text[at - 1].isDigit()) {
            --at;
        } else if (at > 1 && text[at - 1].isLowSurrogate() && text[at - 2].isHighSurrogate() &&
                   QChar::isDigit(QChar::surrogateToUcs4(text[at - 2], text[at - 1]))) {
            at -= 2;
        } else {
            break;
        }
    }
    return at < end - 1 && at > 0 && text[at - 1] == u'(' ? at - 1 : -1;
}

// Where the copy mark at the end of `text` starts with the blanks before it, as
// \s*(?:\(\d+\)|-\s*(?:コピー|Copy)(?:\s*\(\d+\))?)$ would find it (Copy in any case); -1: none.
// Every name is looked at, so no expression: this is the leftmost start of such a match.
qsizetype copyMarkStart(QStringView text)
{
    if (text.isEmpty())
        return -1;
    const char16_t last = text.back().unicode();
    if (last != u')' && last != u'ー' && last != u'y' && last != u'Y')
        return -1;
    qsizetype start = -1;
    qsizetype wordEnd = text.size();
    if (last == u')') {
        const qsizetype open = numberBefore(text, text.size());
        if (open < 0)
            return -1;
        start = open - spacesBefore(text, open);
        wordEnd = start;
    }
    qsizetype word = -1;
    if (wordEnd >= 3 && text.sliced(wordEnd - 3, 3) == u"コピー") {
        word = wordEnd - 3;
    } else if (wordEnd >= 4) {
        const QStringView copy = text.sliced(wordEnd - 4, 4);
        if (lowerAscii(copy[0].unicode()) == u'c' && lowerAscii(copy[1].unicode()) == u'o' &&
            lowerAscii(copy[2].unicode()) == u'p' && lowerAscii(copy[3].unicode()) == u'y')
            word = wordEnd - 4;
    }
    if (word >= 0) {
        const qsizetype dash = word - spacesBefore(text, word) - 1;
        if (dash >= 0 && text[dash] == u'-') {
            const qsizetype from = dash - spacesBefore(text, dash);
            start = start < 0 ? from : std::min(start, from);
        }
    }
    return start;
}

void appendTidy(QStringView text, Text &out)
{
    const qsizetype mark = out.size();
    qsizetype at = 0;
    while (at < text.size()) {
        while (at < text.size() && isBlank(text[at]))
            ++at;
        qsizetype end = at;
        while (end < text.size() && !isBlank(text[end]))
            ++end;
        if (end == at)
            break;
        if (out.size() > mark)
            out += u' ';
        out += text.sliced(at, end - at);
        at = end;
    }
    // Only a mark after something: a name that is all mark stays.
    if (const qsizetype start = copyMarkStart(QStringView(out).sliced(mark)); start > 0)
        out.truncate(mark + start);
}

// The number `value` with at least `width` digits.
void writePadded(qint64 value, int width, QString &out)
{
    char16_t digits[24];
    qsizetype count = 0;
    quint64 left = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        digits[count++] = char16_t(u'0' + left % 10);
        left /= 10;
    } while (left != 0);
    const qsizetype zeros = std::max<qsizetype>(0, width - count);
    out.resize((value < 0 ? 1 : 0) + zeros + count);
    QChar *to = out.data();
    if (value < 0)
        *to++ = u'-';
    to = std::fill_n(to, zeros, QChar(u'0'));
    while (count > 0)
        *to++ = QChar(digits[--count]);
}

void appendNumbered(QStringView text, const ListRule &rule, QStringView number, Text &out)
{
    switch (rule.place) {
    case NumberPlace::Replace:
        out += number;
        return;
    case NumberPlace::Before:
        out += number;
        out += text;
        return;
    case NumberPlace::After:
        out += text;
        out += number;
        return;
    case NumberPlace::Token: {
        qsizetype done = 0;
        for (qsizetype at = text.indexOf(u"{n}"); at >= 0; at = text.indexOf(u"{n}", done)) {
            out += text.sliced(done, at - done);
            out += number;
            done = at + 3;
        }
        out += text.sliced(done);
        return;
    }
    }
    out += text;
}

// A name split as the option rules split it: the part before the first dot, the part after it.
struct NameParts
{
    QStringView name;
    QStringView extension;
    bool dotted = false;
};

NameParts partsOf(QStringView name)
{
    const qsizetype dot = name.indexOf(u'.');
    if (dot < 0)
        return {name, {}, false};
    return {name.first(dot), name.sliced(dot + 1), true};
}

// The buffers a thread makes names in, kept from name to name: each rule reads the one and
// writes the other.
struct Buffers
{
    Text made[2];
    QString number;
};

// One collator a thread: it sets itself up on its first comparison.
const QCollator &naturalCollator()
{
    static thread_local const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

// Runs of ASCII digits are numbers; full-width digits count as text.
bool isNaturalDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The natural order made once a sort: each name's first runs as numbers (text by its rank among
// the texts as the collator orders them, digits by their value), so that most comparisons are
// of numbers; names alike in those runs are compared in full.
class NaturalOrder
{
public:
    explicit NaturalOrder(const QStringList &names);
    // Where each name comes in natural order; alike names keep the listing's.
    std::vector<qsizetype> positions();

private:
    static constexpr int headRuns = 2;
    // A run past the digits a key holds, and every run after it: the names are compared in full.
    static constexpr quint64 unknown = ~quint64(0);
    enum Start : quint8 { Empty, Text, Digits };
    struct Head
    {
        quint64 runs[headRuns] = {}; // 0: no such run
        quint32 row = 0;
        Start start = Empty;
    };
    bool less(const Head &a, const Head &b) const;

    const QStringList &m_names;
    std::vector<Head> m_heads;
};

NaturalOrder::NaturalOrder(const QStringList &names) : m_names(names)
{
    m_heads.resize(size_t(names.size()));
    QHash<QStringView, quint32> ids;
    std::vector<QStringView> texts;
    // Names of one folder mostly repeat the text of the name before, run for run.
    QStringView before[headRuns];
    quint32 beforeId[headRuns] = {};
    for (qsizetype n = 0; n < names.size(); ++n) {
        const QStringView name = names[n];
        Head &head = m_heads[size_t(n)];
        head.row = quint32(n);
        if (name.isEmpty())
            continue;
        head.start = isNaturalDigit(name[0]) ? Digits : Text;
        qsizetype at = 0;
        for (int r = 0; r < headRuns && at < name.size(); ++r) {
            const bool digits = isNaturalDigit(name[at]);
            qsizetype end = at + 1;
            while (end < name.size() && isNaturalDigit(name[end]) == digits)
                ++end;
            const QStringView run = name.sliced(at, end - at);
            at = end;
            if (digits) {
                qsizetype zeros = 0;
                while (zeros + 1 < run.size() && run[zeros] == u'0')
                    ++zeros;
                // Without leading zeros, more digits make a larger number.
                if (run.size() - zeros > 19) {
                    std::fill(head.runs + r, head.runs + headRuns, unknown);
                    break;
                }
                quint64 value = 0;
                for (const QChar digit : run.sliced(zeros))
                    value = value * 10 + quint64(digit.unicode() - u'0');
                head.runs[r] = value + 1;
                continue;
            }
            if (run != before[r]) {
                const auto known = ids.constFind(run);
                if (known != ids.constEnd()) {
                    beforeId[r] = *known;
                } else {
                    beforeId[r] = quint32(texts.size());
                    ids.insert(run, beforeId[r]);
                    texts.push_back(run);
                }
                before[r] = run;
            }
            head.runs[r] = beforeId[r] + 1;
        }
    }

    // Texts the collator finds alike share a rank.
    const QCollator &collator = naturalCollator();
    std::vector<quint32> order(texts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](quint32 a, quint32 b) {
        return naturalCollator().compare(texts[a], texts[b]) < 0;
    });
    std::vector<quint64> rank(texts.size());
    for (size_t i = 1; i < order.size(); ++i) {
        const bool alike = collator.compare(texts[order[i - 1]], texts[order[i]]) == 0;
        rank[order[i]] = rank[order[i - 1]] + (alike ? 0 : 1);
    }
    for (Head &head : m_heads) {
        for (int r = head.start == Text ? 0 : 1; r < headRuns; r += 2) {
            if (head.runs[r] != 0 && head.runs[r] != unknown)
                head.runs[r] = rank[head.runs[r] - 1] + 1;
        }
    }
}

bool NaturalOrder::less(const Head &a, const Head &b) const
{
    // Runs of one kind stand at the same places in names that start alike.
    if (a.start == b.start || a.start == Empty || b.start == Empty) {
        for (int r = 0; r < headRuns; ++r) {
            if (a.runs[r] != b.runs[r])
                return a.runs[r] < b.runs[r];
        }
    }
    return naturalLess(m_names[a.row], m_names[b.row]);
}

std::vector<qsizetype> NaturalOrder::positions()
{
    std::stable_sort(m_heads.begin(), m_heads.end(),
                     [this](const Head &a, const Head &b) { return less(a, b); });
    std::vector<qsizetype> positions(m_heads.size());
    for (size_t i = 0; i < m_heads.size(); ++i)
        positions[m_heads[i].row] = qsizetype(i);
    return positions;
}

} // namespace

bool repairsEncoding(const std::vector<ListRule> &rules)
{
    return std::any_of(rules.begin(), rules.end(), [](const ListRule &rule) {
        return rule.kind == ListRuleKind::Convert && rule.form == ConvertForm::FixEncoding;
    });
}

std::vector<ListRule> withEncodingGuessed(std::vector<ListRule> rules, NameEncoding guess)
{
    for (ListRule &rule : rules) {
        if (rule.kind == ListRuleKind::Convert && rule.form == ConvertForm::FixEncoding &&
            rule.encoding == NameEncoding::Guess)
            rule.encoding = guess;
    }
    return rules;
}

namespace {

// A tag's value as part of a name: a "/" or a control character, which a name cannot hold or
// should not, becomes "_".
void appendTagText(const QString &value, Text &out)
{
    for (const QChar c : value)
        out += c == u'/' || c.category() == QChar::Other_Control ? u'_' : c;
}

} // namespace

QString RuleList::tagValue(const Piece &piece, const RuleFile &file, ValueLack &lack)
{
    const auto lacks = [&lack](ValueLack what) {
        lack = std::max(lack, what);
    };
    if (!file.tags) {
        lacks(ValueLack::Unread);
        return {};
    }
    const MediaTags &tags = *file.tags;
    QString value;
    switch (piece.kind) {
    case Piece::Taken:
        value = (tags.taken.isValid() ? tags.taken : file.modified).toString(piece.text);
        if (!tags.taken.isValid() && !file.modified.isValid())
            value.clear();
        break;
    case Piece::Camera:
        value = tags.camera();
        break;
    case Piece::Make:
        value = tags.make;
        break;
    case Piece::Lens:
        value = tags.lens;
        break;
    case Piece::Title:
        value = tags.title;
        break;
    case Piece::Artist:
        value = tags.artist;
        break;
    case Piece::Album:
        value = tags.album;
        break;
    case Piece::Track:
        if (tags.track > 0)
            value = u"%1"_s.arg(tags.track, 2, 10, QChar(u'0'));
        break;
    case Piece::Disc:
        if (tags.disc > 0)
            value = QString::number(tags.disc);
        break;
    case Piece::Year:
        if (tags.year > 0)
            value = QString::number(tags.year);
        break;
    default:
        break;
    }
    if (value.isEmpty())
        lacks(ValueLack::Missing);
    return value;
}

MediaKinds mediaKindsRead(const std::vector<ListRule> &rules)
{
    MediaKinds kinds;
    for (const ListRule &rule : rules) {
        if (!rule.enabled)
            continue;
        if (rule.kind == ListRuleKind::Number && rule.order == NumberOrder::Taken)
            kinds |= MediaKind::Photo;
        if (rule.kind != ListRuleKind::Template)
            continue;
        for (const QStringView token : {u"{taken:", u"{camera}", u"{make}", u"{lens}"})
            if (rule.text.contains(token))
                kinds |= MediaKind::Photo;
        for (const QStringView token :
             {u"{title}", u"{artist}", u"{album}", u"{track}", u"{disc}", u"{year}"})
            if (rule.text.contains(token))
                kinds |= MediaKind::Music;
    }
    return kinds;
}

RuleList::RuleList(std::vector<ListRule> rules)
{
    static std::atomic<quint64> lists = 0;
    m_serial = ++lists;
    m_maker = QThread::currentThreadId();
    static const QRegularExpression token(
        u"\\{(name|ext|n|folder|camera|make|lens|title|artist|album|track|disc|year|"
        u"(modified|taken):([^}]*))\\}"_s);
    static const QHash<QString, Piece::Kind> kinds{
        {u"name"_s, Piece::Name},     {u"ext"_s, Piece::Extension},
        {u"n"_s, Piece::Count},       {u"folder"_s, Piece::Folder},
        {u"camera"_s, Piece::Camera}, {u"make"_s, Piece::Make},
        {u"lens"_s, Piece::Lens},     {u"title"_s, Piece::Title},
        {u"artist"_s, Piece::Artist}, {u"album"_s, Piece::Album},
        {u"track"_s, Piece::Track},   {u"disc"_s, Piece::Disc},
        {u"year"_s, Piece::Year},     {u"modified"_s, Piece::Modified},
        {u"taken"_s, Piece::Taken}};
    m_rules.reserve(rules.size());
    for (ListRule &rule : rules) {
        Ready ready{std::move(rule), {}, {}, Qt::CaseSensitive, {}};
        const ListRule &r = ready.rule;
        m_enabled += r.enabled ? 1 : 0;
        if (r.enabled && r.kind == ListRuleKind::Number) {
            m_counts = true;
            if (m_number < 0)
                m_number = qsizetype(m_rules.size());
        }
        if (r.enabled && r.kind == ListRuleKind::Replace && !r.find.isEmpty()) {
            QRegularExpression::PatternOptions options =
                QRegularExpression::UseUnicodePropertiesOption;
            if (!r.caseSensitive)
                options |= QRegularExpression::CaseInsensitiveOption;
            ready.expression.setPattern(r.regex ? r.find : QRegularExpression::escape(r.find));
            ready.expression.setPatternOptions(options);
            if (!ready.expression.isValid() && m_invalidRule < 0) {
                m_invalidRule = qsizetype(m_rules.size());
                m_error = ready.expression.errorString();
                m_errorOffset = ready.expression.patternErrorOffset();
            }
            ready.expression.optimize();
            ready.leading = leadingText(r);
            ready.leadingCase = r.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        }
        if (r.kind == ListRuleKind::Template) {
            // A token it does not know stays as written.
            qsizetype done = 0;
            QRegularExpressionMatchIterator tokens = token.globalMatch(r.text);
            while (tokens.hasNext()) {
                const QRegularExpressionMatch match = tokens.next();
                if (match.capturedStart() > done)
                    ready.pieces.push_back(
                        {Piece::Text, r.text.sliced(done, match.capturedStart() - done)});
                const bool dated = match.capturedLength(2) > 0;
                ready.pieces.push_back({kinds.value(match.captured(dated ? 2 : 1)),
                                        dated ? match.captured(3) : QString()});
                done = match.capturedEnd();
            }
            if (done < r.text.size())
                ready.pieces.push_back({Piece::Text, r.text.sliced(done)});
            const auto counts = [](const Piece &piece) {
                return piece.kind == Piece::Count;
            };
            if (r.enabled && std::any_of(ready.pieces.begin(), ready.pieces.end(), counts))
                m_counts = true;
        }
        m_rules.push_back(std::move(ready));
    }
}

NumberOrder RuleList::numberOrder() const
{
    return m_number < 0 ? NumberOrder::Listing : m_rules[size_t(m_number)].rule.order;
}

void RuleList::writeCount(qsizetype counted, QString &out) const
{
    if (m_number < 0) {
        writePadded(counted + 1, 5, out);
        return;
    }
    const ListRule &number = m_rules[size_t(m_number)].rule;
    writePadded(qint64(number.start) + qint64(number.step) * counted, number.width, out);
}

struct RuleList::Workspace::Data
{
    Buffers buffers;
    ValueLack lack = ValueLack::None;
    quint64 serial = 0; // the list its expressions were copied from
    std::vector<QRegularExpression> expressions;
};

RuleList::Workspace::Workspace() : d(std::make_unique<Data>()) {}

ValueLack RuleList::Workspace::lack() const
{
    return d->lack;
}

RuleList::Workspace::~Workspace() = default;

const QRegularExpression &RuleList::expressionFor(size_t rule, Workspace &space) const
{
    // A match takes the expression's lock and counts its users: a thread other than the one that
    // made the list matches with copies of its own, so that the cores do not wait on each other.
    if (QThread::currentThreadId() == m_maker)
        return m_rules[rule].expression;
    Workspace::Data &own = *space.d;
    if (own.serial != m_serial) {
        own.expressions.clear();
        for (const Ready &ready : m_rules) {
            QRegularExpression copy(ready.expression.pattern(), ready.expression.patternOptions());
            if (!copy.pattern().isEmpty())
                copy.optimize();
            own.expressions.push_back(std::move(copy));
        }
        own.serial = m_serial;
    }
    return own.expressions[rule];
}

QString RuleList::apply(const QString &name, const RuleFile &file, qsizetype counted) const
{
    if (m_invalidRule >= 0 || m_enabled == 0)
        return name;
    Workspace space;
    return apply(name, file, counted, space);
}

QString RuleList::apply(const QString &name, const RuleFile &file, qsizetype counted,
                        Workspace &space) const
{
    space.d->lack = ValueLack::None;
    if (m_invalidRule >= 0 || m_enabled == 0)
        return name;
    Buffers &buffers = space.d->buffers;
    if (m_counts)
        writeCount(counted, buffers.number);
    const QStringView number = buffers.number;
    // Each rule reads the name so far and writes the next into the other buffer.
    QStringView current = name;
    int next = 0;
    for (const Ready &ready : m_rules) {
        const ListRule &rule = ready.rule;
        if (!rule.enabled)
            continue;
        Text &out = buffers.made[next];
        out.clear();
        const NameParts parts = partsOf(current);
        const auto make = [&](QStringView text) {
            switch (rule.kind) {
            case ListRuleKind::Template:
                for (const Piece &piece : ready.pieces) {
                    switch (piece.kind) {
                    case Piece::Text:
                        out += piece.text;
                        break;
                    case Piece::Name:
                        out += parts.name;
                        break;
                    case Piece::Extension:
                        out += parts.extension;
                        break;
                    case Piece::Count:
                        out += number;
                        break;
                    case Piece::Folder:
                        out += file.folder;
                        break;
                    case Piece::Modified:
                        out += file.modified.toString(piece.text);
                        break;
                    default:
                        appendTagText(tagValue(piece, file, space.d->lack), out);
                        break;
                    }
                }
                return;
            case ListRuleKind::Number:
                appendNumbered(text, rule, number, out);
                return;
            case ListRuleKind::Replace:
                if (rule.find.isEmpty())
                    out += text;
                else
                    appendReplaced(text, rule,
                                   expressionFor(size_t(&ready - m_rules.data()), space),
                                   ready.leading, ready.leadingCase, out);
                return;
            case ListRuleKind::Insert:
                appendInserted(text, rule, out);
                return;
            case ListRuleKind::Remove:
                appendRemoved(text, rule, out);
                return;
            case ListRuleKind::Case:
                appendCased(text, rule.style, out);
                return;
            case ListRuleKind::Tidy:
                appendTidy(text, out);
                return;
            case ListRuleKind::Convert:
                if (rule.form != ConvertForm::FixEncoding)
                    out += convertedText(text, rule.form);
                else if (const auto repaired = repairedEncoding(text, rule.encoding))
                    out += *repaired;
                else
                    out += text;
                return;
            }
            out += text;
        };
        if (rule.part == RulePart::Whole) {
            make(current);
        } else if (rule.part == RulePart::Name) {
            make(parts.name);
            if (parts.dotted) {
                out += u'.';
                out += parts.extension;
            }
        } else {
            // An extension the rule empties takes its dot with it; one made for a name without
            // a dot brings one; an empty one left empty ("name.") keeps it.
            out += parts.name;
            out += u'.';
            const qsizetype dot = out.size();
            make(parts.extension);
            if (out.size() == dot && !(parts.dotted && parts.extension.isEmpty()))
                out.truncate(dot - 1);
        }
        current = out;
        next = 1 - next;
    }
    return current.toString();
}

bool naturalLess(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digitsA = isNaturalDigit(a[i]);
        const bool digitsB = isNaturalDigit(b[j]);
        qsizetype endA = i;
        while (endA < a.size() && isNaturalDigit(a[endA]) == digitsA)
            ++endA;
        qsizetype endB = j;
        while (endB < b.size() && isNaturalDigit(b[endB]) == digitsB)
            ++endB;
        QStringView runA = a.sliced(i, endA - i);
        QStringView runB = b.sliced(j, endB - j);
        if (digitsA && digitsB) {
            while (runA.size() > 1 && runA.front() == u'0')
                runA = runA.sliced(1);
            while (runB.size() > 1 && runB.front() == u'0')
                runB = runB.sliced(1);
            if (runA.size() != runB.size())
                return runA.size() < runB.size();
            if (const int c = runA.compare(runB); c != 0)
                return c < 0;
        } else if (runA != runB) {
            // Names of one folder share most of their text: the collator only where it differs.
            if (const int c = naturalCollator().compare(runA, runB); c != 0)
                return c < 0;
        }
        i = endA;
        j = endB;
    }
    return a.size() - i < b.size() - j;
}

std::vector<qsizetype> countingPositions(const QStringList &names,
                                         const std::vector<RuleFile> &files, NumberOrder order)
{
    if (order == NumberOrder::Natural)
        return NaturalOrder(names).positions();
    std::vector<qsizetype> rows(size_t(names.size()));
    std::iota(rows.begin(), rows.end(), 0);
    static const RuleFile none;
    const auto file = [&](qsizetype row) -> const RuleFile & {
        return size_t(row) < files.size() ? files[size_t(row)] : none;
    };
    switch (order) {
    case NumberOrder::Listing:
    case NumberOrder::Natural:
        break;
    case NumberOrder::Modified:
        std::stable_sort(rows.begin(), rows.end(), [&](qsizetype a, qsizetype b) {
            return file(a).modified < file(b).modified;
        });
        break;
    case NumberOrder::Size:
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return file(a).size < file(b).size; });
        break;
    case NumberOrder::Taken: {
        const auto taken = [&](qsizetype row) {
            const RuleFile &f = file(row);
            return f.tags && f.tags->taken.isValid() ? f.tags->taken : f.modified;
        };
        std::stable_sort(rows.begin(), rows.end(),
                         [&](qsizetype a, qsizetype b) { return taken(a) < taken(b); });
        break;
    }
    }
    std::vector<qsizetype> positions(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        positions[size_t(rows[i])] = qsizetype(i);
    return positions;
}

QString titleText(QStringView text)
{
    Text out;
    appendTitle(text, out);
    return QStringView(out).toString();
}

QString tidyText(QStringView text)
{
    Text out;
    appendTidy(text, out);
    return QStringView(out).toString();
}

} // namespace torvane
