/*
 * Rewrites file names inside link attribute values (href, src, background, srcset) when those
 * values use percent escapes or character references, which a plain text search would miss. addTo
 * finds the values on a line. decode copies each escaped value into one shared decoded buffer and
 * keeps, for every unit, the span of the line it came from, so replaceInValues can run the
 * NameReplacer once over all of them. Each replacement is written back through appendInForm in the
 * escape style that styleOf reads from the original value. The resulting changes are merged with
 * the plain pass's edits before the line is rebuilt. The member buffers are reset at the start of
 * each addTo call and reused across lines.
 */
#include "linkrepair/linkforms.h"

#include <algorithm>

namespace torvane {

namespace {

// The value of an ASCII hex digit in either case, or -1 for any other character.
int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The byte of "%HH" at `at`, or -1.
int percentByte(QStringView text, qsizetype at)
{
    // Both digits must lie inside the text: with "%4" at the end, at + 2 equals the size and
    // nothing is read.
    if (at + 2 >= text.size() || text[at] != u'%')
        return -1;
    const int high = hexValue(text[at + 1]);
    const int low = hexValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

struct Decoded
{
    char32_t c = 0;
    qsizetype length = 0; // units of the escape; 0 when there is none
};

// A UTF-8 sequence of percent escapes at `at`; only well-formed sequences count.
Decoded percentAt(QStringView text, qsizetype at)
{
    const int lead = percentByte(text, at);
    if (lead < 0)
        return {};
    // An ASCII byte is a character on its own, e.g. "%41" gives 'A' with length 3.
    if (lead < 0x80)
        return {char32_t(lead), 3};
    int more = 0;
    char32_t c = 0;
    int low = 0x80, high = 0xBF; // bounds of the second byte
    // Lead bytes C0, C1 and F5 to FF never start a sequence; the tightened second-byte bounds
    // reject overlong forms (after E0 or F0), surrogates (after ED) and values past U+10FFFF
    // (after F4).
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        c = char32_t(lead & 0x1F);
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        c = char32_t(lead & 0x0F);
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        c = char32_t(lead & 0x07);
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {};
    }
    // Each continuation byte adds six bits: "%C3%A9" gives 0x03 << 6 | 0x29 = 0xE9 with length 6;
    // one missing or out-of-range byte makes the whole sequence plain text.
    for (int k = 1; k <= more; ++k) {
        const int b = percentByte(text, at + 3 * k);
        if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF))
            return {};
        c = c << 6 | char32_t(b & 0x3F);
    }
    return {c, 3 * (more + 1)};
}

constexpr struct
{
    char16_t c;
    const char16_t *name;
} namedReferences[] = {
    {u'&', u"amp"}, {u'<', u"lt"}, {u'>', u"gt"}, {u'"', u"quot"}, {u'\'', u"apos"}};

// A character reference ending in ";" at `at`; unknown names are text.
Decoded referenceAt(QStringView text, qsizetype at, qsizetype to)
{
    // `to` bounds the reference so it never runs past the end of its value.
    if (text[at] != u'&' || at + 1 >= to)
        return {};
    if (text[at + 1] == u'#') {
        const bool hex = at + 2 < to && (text[at + 2] == u'x' || text[at + 2] == u'X');
        qsizetype i = at + (hex ? 3 : 2);
        const qsizetype digitsAt = i;
        char32_t c = 0;
        // At most seven digits are read; an eighth leaves `i` on a digit, not ";", and the
        // reference is refused, as are "&#0;", values above U+10FFFF and surrogates. "&#x41;"
        // gives 'A' with length 6.
        for (; i < to && i - digitsAt < 7; ++i) {
            // Decimal digits must be ASCII, since isDigit alone also accepts other scripts'
            // digits.
            const int d = hex                                        ? hexValue(text[i])
                          : (text[i].isDigit() && text[i] < u'\x80') ? text[i].unicode() - u'0'
                                                                     : -1;
            if (d < 0)
                break;
            c = c * (hex ? 16 : 10) + char32_t(d);
        }
        if (i == digitsAt || i >= to || text[i] != u';' || c == 0 || c > 0x10FFFF ||
            QChar::isSurrogate(c))
            return {};
        return {c, i + 1 - at};
    }
    // Only these five names are known; the bound check keeps the closing ";" before `to`.
    for (const auto &named : namedReferences) {
        const QStringView name(named.name);
        if (at + 2 + name.size() <= to && text.sliced(at + 1, name.size()) == name &&
            text[at + 1 + name.size()] == u';')
            return {named.c, name.size() + 2};
    }
    return {};
}

// Whether the characters before the "=" at `equals` name a link attribute, in any letter case.
bool isLinkAttribute(QStringView line, qsizetype equals)
{
    // Or-ing 0x20 lowers ASCII capitals, so "HREF=" matches; the word must end right at the "="
    // with no space between, and any attribute ending in one of these words, such as "data-src",
    // counts too.
    const auto endsWith = [&](QStringView word) {
        if (equals < word.size())
            return false;
        for (qsizetype k = 0; k < word.size(); ++k) {
            if ((line[equals - word.size() + k].unicode() | 0x20) != word[k].unicode())
                return false;
        }
        return true;
    };
    // A srcset lists names as src does, each with its descriptor.
    return endsWith(u"href") || endsWith(u"src") || endsWith(u"background") || endsWith(u"srcset");
}

// Where a value written without quotes stops.
bool endsUnquotedValue(QChar c)
{
    return c == u'>' || c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// Row 0 holds lowercase digits and row 1 uppercase, indexed by the case found in the value.
const char16_t hexDigits[2][17] = {u"0123456789abcdef", u"0123456789ABCDEF"};

} // namespace

LinkForms::LinkForms(const QList<NamePair> &pairs) : m_pairs(pairs) {}

LinkForms::~LinkForms() = default;

void LinkForms::addTo(QStringView line, const NameReplacer &plain, NameReplacer::LineResult &result)
{
    // Without either escape character this pass has nothing to do and the plain result stands.
    if (!line.contains(u'%') && !line.contains(u'&'))
        return;
    // The replacer is built on first use and kept for later lines.
    if (!m_replacer)
        m_replacer = std::make_unique<NameReplacer>(m_pairs);

    m_texts.resize(0); // keeps the buffer, as clear() would not
    m_changes.clear();
    m_rows.clear();
    m_decoded.resize(0);
    m_spans.clear();
    m_values.clear();
    // A value after a link attribute skips leading spaces and tabs; a quoted value runs to its
    // matching quote or the line's end, an unquoted one to whitespace or ">".
    for (qsizetype eq = line.indexOf(u'='); eq >= 0; eq = line.indexOf(u'=', eq + 1)) {
        if (!isLinkAttribute(line, eq))
            continue;
        qsizetype from = eq + 1;
        while (from < line.size() && (line[from] == u' ' || line[from] == u'\t'))
            ++from;
        qsizetype to = from;
        QChar quote;
        if (from < line.size() && (line[from] == u'"' || line[from] == u'\'')) {
            quote = line[from];
            const qsizetype close = line.indexOf(line[from], from + 1);
            ++from;
            to = close < 0 ? line.size() : close;
        } else {
            while (to < line.size() && !endsUnquotedValue(line[to]))
                ++to;
        }
        addValue(line, from, to, quote);
        // The search resumes after the value, so an "=" inside it, as in a query string, is not
        // taken for another attribute.
        eq = std::max(eq, to - 1);
    }
    if (!m_values.empty())
        replaceInValues(line, result.edits);
    // No hits were kept from the escaped values, so the plain pass's result is left untouched.
    if (m_rows.empty())
        return;

    // Each pair counts once for the line, whichever pass found it.
    if (result.hits > 0)
        m_rows.insert(m_rows.end(), plain.hitRows().begin(), plain.hitRows().end());
    // Plain rows are joined only when the plain pass hit; sorting and dropping duplicates gives
    // the number of distinct pairs.
    std::sort(m_rows.begin(), m_rows.end());
    result.hits = int(std::unique(m_rows.begin(), m_rows.end()) - m_rows.begin());
    if (m_changes.empty())
        return;

    m_merged.clear();
    size_t p = 0;
    // Both lists are ordered by position and never overlap, because replaceInValues drops any
    // change touching a plain edit, so one merge keeps the order the rebuild below needs.
    for (const Change &change : m_changes) {
        while (p < result.edits.size() && result.edits[p].begin < change.begin)
            m_merged.push_back(result.edits[p++]);
        m_merged.push_back({change.begin, change.end,
                            QStringView(m_texts).sliced(change.textAt, change.textLength)});
    }
    m_merged.insert(m_merged.end(), result.edits.begin() + qsizetype(p), result.edits.end());
    std::swap(result.edits, m_merged);

    // The text between edits is copied as written and each edit's range is replaced by its text.
    m_line.resize(0);
    qsizetype copied = 0;
    for (const NameReplacer::Edit &edit : result.edits) {
        m_line += line.sliced(copied, edit.begin - copied);
        m_line += edit.text;
        copied = edit.end;
    }
    m_line += line.sliced(copied);
    result.text = m_line;
    result.changed = true;
}

bool LinkForms::decode(QStringView line, qsizetype from, qsizetype to)
{
    bool escaped = false;
    // m_spans gets one entry for each unit appended to m_decoded, so every decoded position maps
    // back to the written range it came from.
    for (qsizetype at = from; at < to;) {
        Decoded d;
        // line.first(to) keeps a percent sequence from reaching past the value.
        if (line[at] == u'%')
            d = percentAt(line.first(to), at);
        else if (line[at] == u'&')
            d = referenceAt(line, at, to);
        if (d.length == 0) {
            m_decoded += line[at];
            m_spans.push_back({at, at + 1});
            ++at;
            continue;
        }
        escaped = true;
        // A character past U+FFFF takes two units, each mapped to the whole escape.
        if (QChar::requiresSurrogates(d.c)) {
            m_decoded += QChar(QChar::highSurrogate(d.c));
            m_decoded += QChar(QChar::lowSurrogate(d.c));
            m_spans.push_back({at, at + d.length});
        } else {
            m_decoded += QChar(char16_t(d.c));
        }
        m_spans.push_back({at, at + d.length});
        at += d.length;
    }
    return escaped;
}

void LinkForms::addValue(QStringView line, qsizetype from, qsizetype to, QChar quote)
{
    const QStringView written = line.sliced(from, to - from);
    if (!written.contains(u'%') && !written.contains(u'&'))
        return;
    // Values are laid one after another in m_decoded; decodedAt lets a value without escapes be
    // taken back out.
    const qsizetype decodedAt = m_decoded.size();
    // A NUL, which no file name holds, bounds names as the ends of a value do.
    if (!m_values.empty()) {
        m_decoded += QChar(u'\0');
        // The separator gets an empty span at the value's start.
        m_spans.push_back({from, from});
    }
    // A value without escapes is the plain pass's alone.
    if (!decode(line, from, to)) {
        // Truncating also drops the separator just added, keeping m_spans exactly as long as
        // m_decoded.
        m_decoded.truncate(decodedAt);
        m_spans.resize(size_t(decodedAt));
        return;
    }
    // decodedEnd marks where this value's decoded text ends and is used to find the value an edit
    // falls in.
    m_values.push_back({from, to, m_decoded.size(), quote});
}

void LinkForms::replaceInValues(QStringView line, const std::vector<NameReplacer::Edit> &plainEdits)
{
    // One search over all escaped values of the line.
    const NameReplacer::LineResult decoded = m_replacer->apply(m_decoded);
    if (decoded.hits == 0)
        return;

    bool kept = decoded.edits.empty();
    size_t plainAt = 0;
    size_t value = 0;
    size_t styled = m_values.size();
    Style whole;
    for (const NameReplacer::Edit &edit : decoded.edits) {
        // Edits arrive in order, so the value index only moves forward; an edit starting at a
        // value's decodedEnd belongs to that value.
        while (edit.begin > m_values[value].decodedEnd)
            ++value;
        const Value &v = m_values[value];
        // An edit starting at the value's end is an insertion there and maps to `to`; an empty
        // edit ends where it begins.
        const qsizetype begin =
            edit.begin < v.decodedEnd ? m_spans[size_t(edit.begin)].begin : v.to;
        const qsizetype end = edit.end > edit.begin ? m_spans[size_t(edit.end - 1)].end : begin;
        // A change overlapping or touching a plain edit is dropped, so no range of the line is
        // changed twice.
        while (plainAt < plainEdits.size() && plainEdits[plainAt].end < begin)
            ++plainAt;
        if (plainAt < plainEdits.size() && plainEdits[plainAt].begin <= end)
            continue; // the plain pass changed this stretch or one touching it
        kept = true;
        // The whole value's style is read once per value, not once per edit.
        if (styled != value) {
            whole = styleOf(line, v.from, v.to);
            styled = value;
        }
        // The replaced stretch's own writing is preferred, and the whole value's is used for
        // characters the stretch lacks.
        const Style stretch = styleOf(line, begin, end);
        const qsizetype textAt = m_texts.size();
        const QStringView text = edit.text;
        // The replacement is re-encoded one code point at a time, with surrogate pairs joined
        // first.
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                ++i;
            }
            appendInForm(c, stretch, whole, v.quote);
        }
        m_changes.push_back({begin, end, textAt, m_texts.size() - textAt});
    }
    // Rows are taken when some change stood, or when there were hits but no edits at all;
    // otherwise every hit was the plain pass's.
    if (kept)
        m_rows.assign(m_replacer->hitRows().begin(), m_replacer->hitRows().end());
}

LinkForms::Style LinkForms::styleOf(QStringView line, qsizetype from, qsizetype to) const
{
    Style style;
    // A case is set only while still negative, by the first letter among the written characters;
    // digits alone leave it unset.
    const auto noteCase = [](int &upper, QStringView digits) {
        for (const QChar d : digits) {
            if (upper < 0 && d.isLetter())
                upper = d.isUpper() ? 1 : 0;
        }
    };
    for (qsizetype at = from; at < to;) {
        Decoded d;
        Style::Escape how = Style::Plain;
        if (line[at] == u'%') {
            d = percentAt(line.first(to), at);
            how = Style::Percent;
        } else if (line[at] == u'&') {
            d = referenceAt(line, at, to);
            // The characters after "&" tell Decimal, Hex or Named; a reference that does not parse
            // becomes Plain below.
            how = at + 1 < to && line[at + 1] == u'#' ? Style::Decimal : Style::Named;
            if (how == Style::Decimal && at + 2 < to &&
                (line[at + 2] == u'x' || line[at + 2] == u'X'))
                how = Style::Hex;
        }
        // Unescaped, a surrogate pair is read as one character of length 2.
        if (d.length == 0) {
            d = {line[at].unicode(), 1};
            if (line[at].isHighSurrogate() && at + 1 < to && line[at + 1].isLowSurrogate())
                d = {QChar::surrogateToUcs4(line[at], line[at + 1]), 2};
            how = Style::Plain;
        }
        const QStringView written = line.sliced(at, d.length);
        if (how == Style::Percent) {
            style.hasPercent = true;
            noteCase(style.percentUpper, written);
        } else if (how == Style::Hex) {
            style.hasReference = true;
            if (!style.hasHex)
                style.hexMark = written[2];
            style.hasHex = true;
            noteCase(style.hexUpper, written.sliced(3));
        } else if (how != Style::Plain) {
            style.hasReference = true;
        }
        // Each ASCII character records only the first way it was written, and all non-ASCII
        // characters share slot 128, so a value holding "%C3%A9" has later non-ASCII replacements
        // percent-escaped too.
        Style::Escape &kind = style.kinds[d.c < 0x80 ? d.c : 128];
        if (kind == Style::Unseen)
            kind = how;
        at += d.length;
    }
    return style;
}

void LinkForms::appendInForm(char32_t c, const Style &stretch, const Style &value, QChar quote)
{
    const size_t kind = c < 0x80 ? c : 128;
    // The stretch's recorded writing wins, then the value's.
    Style::Escape how =
        stretch.kinds[kind] != Style::Unseen ? stretch.kinds[kind] : value.kinds[kind];
    // An escape character must be escaped, or the value would read differently; so must the
    // characters that end a path in a value written as a URL.
    if (how == Style::Unseen || how == Style::Plain) {
        // In a percent-escaped value a bare "%", "#" or "?" would read as an escape, fragment or
        // query, and a bare "&" would start a reference; the quote, or in an unquoted value a
        // space, tab, ">" or quote, would end the value.
        if ((c == u'%' || c == u'#' || c == u'?') && value.hasPercent)
            how = Style::Percent;
        else if (c == u'&' && value.hasReference)
            how = Style::Named;
        else if (quote.isNull() ? c == u' ' || c == u'\t' || c == u'>' || c == u'"' || c == u'\''
                                : c == quote.unicode())
            how = value.hasPercent ? Style::Percent : Style::Named;
    }
    // The case comes from the stretch, then the value, and is upper when neither showed a letter.
    const auto upper = [](int found, int fallback) {
        return found >= 0 ? found : fallback >= 0 ? fallback : 1;
    };
    switch (how) {
    case Style::Percent: {
        const char16_t *digits = hexDigits[upper(stretch.percentUpper, value.percentUpper)];
        const auto put = [&](uint byte) {
            m_texts += u'%';
            m_texts += QChar(digits[byte >> 4]);
            m_texts += QChar(digits[byte & 0xF]);
        };
        // UTF-8, whatever the page's encoding.
        if (c < 0x80) {
            put(c);
        } else if (c < 0x800) {
            // For a two-byte character, é (U+E9) gives 0xC0 | 3 and 0x80 | 0x29, written "%C3%A9".
            put(0xC0 | c >> 6);
            put(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            put(0xE0 | c >> 12);
            put(0x80 | (c >> 6 & 0x3F));
            put(0x80 | (c & 0x3F));
        } else {
            put(0xF0 | c >> 18);
            put(0x80 | (c >> 12 & 0x3F));
            put(0x80 | (c >> 6 & 0x3F));
            put(0x80 | (c & 0x3F));
        }
        return;
    }
    case Style::Named:
        // Only the five named characters have a name; any other falls through to a decimal
        // reference, e.g. a space becomes "&#32;".
        for (const auto &named : namedReferences) {
            if (named.c == c) {
                m_texts += u'&';
                m_texts += QStringView(named.name);
                m_texts += u';';
                return;
            }
        }
        [[fallthrough]];
    case Style::Decimal:
        m_texts += u"&#" + QString::number(uint(c)) + u';';
        return;
    case Style::Hex: {
        const bool up = upper(stretch.hexUpper, value.hexUpper);
        // The "x" or "X" follows the stretch when it held a hex reference, otherwise the value.
        const QChar mark = stretch.hasHex ? stretch.hexMark : value.hexMark;
        QString digits = QString::number(uint(c), 16);
        if (up)
            digits = digits.toUpper();
        m_texts += u"&#" + QString(mark) + digits + u';';
        return;
    }
    case Style::Unseen:
    case Style::Plain:
        break;
    }
    // Plain characters go in as they are, a character past U+FFFF as a surrogate pair.
    if (QChar::requiresSurrogates(c)) {
        m_texts += QChar(QChar::highSurrogate(c));
        m_texts += QChar(QChar::lowSurrogate(c));
    } else {
        m_texts += QChar(char16_t(c));
    }
}

} // namespace torvane
