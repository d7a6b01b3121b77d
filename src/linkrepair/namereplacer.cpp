#include "linkrepair/namereplacer.h"

#include <QChar>

#include <algorithm>
#include <deque>
#include <map>
#include <unordered_map>

namespace torvane {

namespace {

// Simple case folding of every BMP unit; surrogates stay as they are.
const char16_t *bmpFoldTable()
{
    static const std::vector<char16_t> table = [] {
        std::vector<char16_t> t(0x10000);
        for (char32_t u = 0; u < 0x10000; ++u) {
            const char32_t f = QChar::isSurrogate(u) ? u : QChar::toCaseFolded(u);
            t[u] = f < 0x10000 ? char16_t(f) : char16_t(u);
        }
        return t;
    }();
    return table.data();
}

// Case-folds unit by unit, keeping the length, so that positions in the folded text are
// positions in the text.
void appendFolded(std::u16string_view text, std::u16string &out)
{
    const char16_t *table = bmpFoldTable();
    const size_t n = text.size();
    const size_t at = out.size();
    out.resize(at + n);
    const char16_t *in = text.data();
    char16_t *o = out.data() + at;
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = in[i];
        if ((u & 0xF800) != 0xD800) {
            o[i] = table[u];
            continue;
        }
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(u, in[i + 1]));
            const bool keepsSize = QChar::requiresSurrogates(f);
            o[i] = keepsSize ? QChar::highSurrogate(f) : u;
            o[i + 1] = keepsSize ? QChar::lowSurrogate(f) : in[i + 1];
            ++i;
            continue;
        }
        o[i] = u;
    }
}

std::u16string folded(QStringView text)
{
    std::u16string out;
    appendFolded(
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size())),
        out);
    return out;
}

} // namespace

bool continuesFileName(char32_t c)
{
    if (c < 0x80) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u'-' || c == u'.' || c == u'~';
    }
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

namespace {

// How far the whole-name rule looks beside a name: blanks between a tag or a srcset comma and a
// name, and the digits of a srcset descriptor.
constexpr qsizetype maxBlanks = 4;
constexpr qsizetype maxNumber = 6;

// A unit is -1 off the line.
bool isBlank(int u)
{
    return u == ' ' || u == '\t' || u == '\f';
}

bool isLineBreak(int u)
{
    // A NUL, which no file name holds, joins separate texts searched at once.
    return u == '\n' || u == '\r' || u == 0;
}

bool isQuote(int u)
{
    return u == '"' || u == '\'';
}

bool isDigit(int u)
{
    return u >= '0' && u <= '9';
}

int foldedAscii(int u)
{
    return u >= 'A' && u <= 'Z' ? u | 0x20 : u;
}

// What stands before a name.
enum class Opening {
    None,   // something that may belong to the same name
    Line,   // the start of the line, or a line feed inside it
    Quote,  // " or ', as around an attribute value
    Slash,  // "/" or "\", between folders in a path
    Equals, // an attribute value without quotes, or a value in a query
    Url,    // url( of CSS
    Text,   // ">" and up to maxBlanks blanks: visible text after a tag
    List,   // "," and 1 to maxBlanks blanks: the next candidate of a srcset
};

// What stands after a name.
enum class Closing {
    None,
    Line,       // the end of the line, or a line feed inside it
    Quote,      // " or '
    Mark,       // "?", "#", "<" or ">", or up to maxBlanks blanks and "<"
    Paren,      // ")"
    Blank,      // a blank not followed by one of the above
    Descriptor, // blanks, a number and "w" or "x", as in a srcset
};

template<typename Unit> Opening openingBefore(Unit &&unitAt, qsizetype start)
{
    const int u = unitAt(start - 1);
    if (u < 0 || isLineBreak(u))
        return Opening::Line;
    if (isQuote(u))
        return Opening::Quote;
    if (u == '/' || u == '\\')
        return Opening::Slash;
    if (u == '=')
        return Opening::Equals;
    if (u == '>')
        return Opening::Text;
    if (u == '(') {
        if (foldedAscii(unitAt(start - 2)) != 'l' || foldedAscii(unitAt(start - 3)) != 'r' ||
            foldedAscii(unitAt(start - 4)) != 'u')
            return Opening::None;
        // Not the end of a longer word such as "myurl(".
        const int w = unitAt(start - 5);
        return w < 0 || (w < 0x80 && !continuesFileName(char32_t(w))) ? Opening::Url
                                                                      : Opening::None;
    }
    if (!isBlank(u))
        return Opening::None;
    qsizetype blanks = 1;
    while (blanks < maxBlanks && isBlank(unitAt(start - blanks - 1)))
        ++blanks;
    const int v = unitAt(start - blanks - 1);
    return v == '>' ? Opening::Text : v == ',' ? Opening::List : Opening::None;
}

// A srcset descriptor from `at`: a number, "w" or "x", then what ends a descriptor.
template<typename Unit> bool isDescriptor(Unit &&unitAt, qsizetype at)
{
    qsizetype length = 0;
    while (length < maxNumber && isDigit(unitAt(at + length)))
        ++length;
    if (length == 0)
        return false;
    if (unitAt(at + length) == '.') {
        const qsizetype point = ++length;
        while (length < maxNumber && isDigit(unitAt(at + length)))
            ++length;
        if (length == point)
            return false;
    }
    const int letter = unitAt(at + length);
    if (letter != 'w' && letter != 'x')
        return false;
    const int next = unitAt(at + length + 1);
    return next < 0 || next == ',' || isQuote(next) || isBlank(next) || isLineBreak(next);
}

template<typename Unit> Closing closingAfter(Unit &&unitAt, qsizetype end)
{
    const int u = unitAt(end);
    if (u < 0 || isLineBreak(u))
        return Closing::Line;
    if (isQuote(u))
        return Closing::Quote;
    if (u == '?' || u == '#' || u == '<' || u == '>')
        return Closing::Mark;
    if (u == ')')
        return Closing::Paren;
    if (!isBlank(u))
        return Closing::None;
    qsizetype blanks = 1;
    while (blanks < maxBlanks && isBlank(unitAt(end + blanks)))
        ++blanks;
    const int v = unitAt(end + blanks);
    if (v == '<')
        return Closing::Mark;
    if (isDescriptor(unitAt, end + blanks))
        return Closing::Descriptor;
    return Closing::Blank;
}

} // namespace

NameReplacer::NameReplacer(const QList<NamePair> &pairs)
{
    std::unordered_map<std::u16string, int> patternOf;
    std::vector<std::u16string> names;
    for (const NamePair &pair : pairs) {
        if (pair.former.isEmpty() || pair.current.isEmpty())
            continue;
        std::u16string name = folded(pair.former);
        auto it = patternOf.find(name);
        if (it == patternOf.end()) {
            it = patternOf.emplace(name, int(m_patterns.size())).first;
            m_patterns.push_back({int(name.size()), {}});
            names.push_back(name);
        }
        m_patterns[size_t(it->second)].rows.push_back(int(m_rows.size()));
        m_rows.push_back({it->second, pair.current.toStdU16String()});
    }

    // The goto function: a trie of the folded names, with ordered children while it is built.
    std::vector<std::map<char16_t, int>> children(1);
    m_nodes.resize(1);
    m_nonAsciiUnits.assign(0x10000 / 64, 0);
    for (size_t p = 0; p < names.size(); ++p) {
        int node = 0;
        if (names[p][0] < 0x80)
            m_asciiStartsName[names[p][0]] = true;
        for (const char16_t u : names[p]) {
            if (u < 0x80) {
                if (!m_asciiClass[u])
                    m_asciiClass[u] = uint8_t(m_asciiWidth++);
            } else {
                m_nonAsciiUnits[u / 64] |= uint64_t(1) << (u % 64);
            }
            auto it = children[size_t(node)].find(u);
            if (it == children[size_t(node)].end()) {
                const int next = int(m_nodes.size());
                m_nodes.emplace_back();
                children.emplace_back();
                it = children[size_t(node)].emplace(u, next).first;
            }
            node = it->second;
        }
        m_nodes[size_t(node)].pattern = int(p);
    }

    const char16_t *table = bmpFoldTable();
    for (char16_t u = 0; u < 0x80; ++u)
        m_asciiMayStartName[u] = table[u] < 0x80 && m_asciiStartsName[table[u]];

    for (size_t n = 0; n < m_nodes.size(); ++n) {
        m_nodes[n].edgeBegin = int(m_edges.size());
        for (const auto &[u, child] : children[n]) {
            if (u >= 0x80)
                m_edges.emplace_back(u, child);
        }
        m_nodes[n].edgeCount = int(m_edges.size()) - m_nodes[n].edgeBegin;
    }

    // Failure and output links breadth first (Aho-Corasick), so a node's failure node is done
    // before it; ASCII transitions become complete (a DFA), the rest follow failure links while
    // scanning.
    const size_t width = size_t(m_asciiWidth);
    m_asciiNext.assign(m_nodes.size() * width, 0);
    m_endsName.assign(m_nodes.size() / 64 + 1, 0);
    std::deque<int> queue;
    for (const auto &[u, child] : children[0]) {
        if (u < 0x80)
            m_asciiNext[m_asciiClass[u]] = child;
        m_nodes[size_t(child)].fail = 0;
        queue.push_back(child);
    }
    while (!queue.empty()) {
        const int node = queue.front();
        queue.pop_front();
        Node &self = m_nodes[size_t(node)];
        self.output = self.pattern >= 0 ? node : m_nodes[size_t(self.fail)].output;
        if (self.output >= 0)
            m_endsName[size_t(node) / 64] |= uint64_t(1) << (node % 64);
        // Where this node has no child, it goes where its failure node goes.
        std::copy_n(m_asciiNext.begin() + ptrdiff_t(size_t(self.fail) * width), width,
                    m_asciiNext.begin() + ptrdiff_t(size_t(node) * width));
        for (const auto &[u, child] : children[size_t(node)]) {
            if (u < 0x80)
                m_asciiNext[size_t(node) * width + m_asciiClass[u]] = child;
        }
        for (const auto &[u, child] : children[size_t(node)]) {
            m_nodes[size_t(child)].fail = node == 0 ? 0 : step(self.fail, u);
            queue.push_back(child);
        }
    }
    // Half the size keeps the table in the cache for the usual number of names.
    if (m_nodes.size() <= 0xFFFF) {
        m_asciiNextSmall.assign(m_asciiNext.begin(), m_asciiNext.end());
        m_asciiNext.clear();
        m_asciiNext.shrink_to_fit();
    }
}

int NameReplacer::stepNonAscii(int state, char16_t unit) const
{
    if (!(m_nonAsciiUnits[unit / 64] & (uint64_t(1) << (unit % 64))))
        return 0;
    for (;;) {
        const Node &node = m_nodes[size_t(state)];
        const auto begin = m_edges.begin() + node.edgeBegin;
        const auto end = begin + node.edgeCount;
        const auto it = std::lower_bound(
            begin, end, unit, [](const auto &edge, char16_t u) { return edge.first < u; });
        if (it != end && it->first == unit)
            return it->second;
        if (state == 0)
            return 0;
        state = node.fail;
    }
}

Q_ALWAYS_INLINE int NameReplacer::step(int state, char16_t u) const
{
    if (u >= 0x80)
        return stepNonAscii(state, u);
    const uint8_t c = m_asciiClass[u];
    if (!c)
        return 0;
    const size_t at = size_t(state) * size_t(m_asciiWidth) + c;
    return m_asciiNextSmall.empty() ? m_asciiNext[at] : int(m_asciiNextSmall[at]);
}

// Calls onMatch(end, pattern) for every occurrence of every name in the text, in any letter
// case, by increasing end: the automaton takes one step a unit and walks the output links of the
// node it reaches.
template<typename F> void NameReplacer::scanFolding(std::u16string_view text, F &&onMatch) const
{
    const char16_t *table = bmpFoldTable();
    int state = 0;
    const char16_t *data = text.data();
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        if (state == 0) {
            while (i < n && data[i] < 0x80 && !m_asciiMayStartName[data[i]])
                ++i;
            if (i == n)
                break;
        }
        const char16_t u = data[i];
        char16_t units[2] = {table[u], 0};
        int count = 1;
        if ((u & 0xF800) == 0xD800) {
            units[0] = u;
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(data[i + 1])) {
                const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(u, data[i + 1]));
                const bool keepsSize = QChar::requiresSurrogates(f);
                units[0] = keepsSize ? QChar::highSurrogate(f) : u;
                units[1] = keepsSize ? QChar::lowSurrogate(f) : data[i + 1];
                count = 2;
            }
        }
        const size_t first = i;
        i += size_t(count - 1);
        for (int k = 0; k < count; ++k) {
            state = step(state, units[k]);
            if (!(m_endsName[size_t(state) / 64] & (uint64_t(1) << (state % 64))))
                continue;
            for (int out = m_nodes[size_t(state)].output; out >= 0;
                 out = m_nodes[size_t(m_nodes[size_t(out)].fail)].output)
                onMatch(qsizetype(first + 1 + size_t(k)), m_nodes[size_t(out)].pattern);
        }
    }
}

// Whether [start, end) stands as a whole name, `unitAt` giving the units around it (-1 where
// there are none): what stands before it and after it must end a file name in link text, so
// that a longer name holding it (with blanks, "(", "+" or "," in it) is left alone. Both sides
// are ASCII or the line's ends, so a surrogate pair is never split.
template<typename Unit>
bool NameReplacer::isWholeName(Unit &&unitAt, qsizetype start, qsizetype end)
{
    const Opening opening = openingBefore(unitAt, start);
    if (opening == Opening::None)
        return false;
    switch (closingAfter(unitAt, end)) {
    case Closing::None:
        return false;
    case Closing::Line:
    case Closing::Mark:
        return opening != Opening::List;
    case Closing::Quote:
        // In "it's a.jpg" the apostrophe belongs to the value.
        return opening != Opening::List &&
               (opening != Opening::Quote || unitAt(start - 1) == unitAt(end));
    case Closing::Paren:
        // Only url(...) without quotes ends at ")"; in a quoted value it may be the name's own.
        return opening == Opening::Url || opening == Opening::Slash;
    case Closing::Blank:
        // A value without quotes ends at a blank; elsewhere a blank may be the name's own.
        return opening == Opening::Equals;
    case Closing::Descriptor:
        return true;
    }
    return false;
}

NameReplacer::LineResult NameReplacer::apply(QStringView text)
{
    LineResult result;
    result.text = text;
    m_hitRows.clear();
    if (m_rows.empty() || text.isEmpty())
        return result;
    m_line =
        std::u16string_view(reinterpret_cast<const char16_t *>(text.utf16()), size_t(text.size()));

    m_matches.clear();
    const auto lineUnit = [&](qsizetype i) {
        return i >= 0 && i < qsizetype(m_line.size()) ? int(m_line[size_t(i)]) : -1;
    };
    scanFolding(m_line, [&](qsizetype end, int pattern) {
        const qsizetype start = end - m_patterns[size_t(pattern)].length;
        if (isWholeName(lineUnit, start, end))
            m_matches.push_back({start, end, m_patterns[size_t(pattern)].rows.front()});
    });
    if (m_matches.empty())
        return result;
    const auto byStart = [](const Match &a, const Match &b) {
        return a.start != b.start ? a.start < b.start : a.row < b.row;
    };
    std::sort(m_matches.begin(), m_matches.end(), byStart);

    // Where names overlap, the earlier row takes its names first, each from the left, and a
    // later one only where no name it overlaps was taken. Names apart are all taken.
    bool overlap = false;
    for (size_t m = 1; m < m_matches.size() && !overlap; ++m)
        overlap = m_matches[m].start < m_matches[m - 1].end;
    if (overlap) {
        std::sort(m_matches.begin(), m_matches.end(), [](const Match &a, const Match &b) {
            return a.row != b.row ? a.row < b.row : a.start < b.start;
        });
        m_taken.assign(m_line.size(), false);
        size_t kept = 0;
        for (const Match &match : m_matches) {
            const auto from = m_taken.begin() + ptrdiff_t(match.start);
            const auto to = m_taken.begin() + ptrdiff_t(match.end);
            if (std::find(from, to, true) != to)
                continue;
            std::fill(from, to, true);
            m_matches[kept++] = match;
        }
        m_matches.resize(kept);
        std::sort(m_matches.begin(), m_matches.end(), byStart);
    }

    m_out.clear();
    size_t copied = 0;
    for (const Match &match : m_matches) {
        m_hitRows.push_back(match.row);
        const std::u16string &current = m_rows[size_t(match.row)].current;
        const std::u16string_view before =
            m_line.substr(size_t(match.start), size_t(match.end - match.start));
        // A name that already has its current spelling still counts, but changes nothing.
        if (before == current)
            continue;
        m_out.append(m_line.substr(copied, size_t(match.start) - copied));
        m_out.append(current);
        copied = size_t(match.end);
        // The edit leaves out what the two spellings share at either end, so that the bytes of
        // the page stay as they were wherever the text does; never half of a surrogate pair.
        size_t head = 0;
        while (head < before.size() && head < current.size() && before[head] == current[head])
            ++head;
        size_t tail = 0;
        while (tail < before.size() - head && tail < current.size() - head &&
               before[before.size() - 1 - tail] == current[current.size() - 1 - tail])
            ++tail;
        if (head > 0 && QChar::isHighSurrogate(before[head - 1]))
            --head;
        if (tail > 0 && QChar::isLowSurrogate(before[before.size() - tail]))
            --tail;
        result.edits.push_back(
            {match.start + qsizetype(head), match.end - qsizetype(tail),
             QStringView(current.data() + head, qsizetype(current.size() - head - tail))});
    }
    std::sort(m_hitRows.begin(), m_hitRows.end());
    m_hitRows.erase(std::unique(m_hitRows.begin(), m_hitRows.end()), m_hitRows.end());
    result.hits = int(m_hitRows.size());
    result.changed = !result.edits.empty();
    if (result.changed) {
        m_out.append(m_line.substr(copied));
        result.text = QStringView(m_out.data(), qsizetype(m_out.size()));
    }
    return result;
}

} // namespace torvane
