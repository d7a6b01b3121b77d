#include "linkrepair/namereplacer.h"

#include <QChar>

#include <algorithm>
#include <deque>
#include <functional>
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
// name, and the digits of a srcset descriptor. Bounded, so that a replacement only changes what
// stands near it.
constexpr qsizetype maxBlanks = 4;
constexpr qsizetype maxNumber = 6;
constexpr qsizetype contextBefore = maxBlanks + 1;
constexpr qsizetype contextAfter = maxBlanks + maxNumber + 2;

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

// Whether every look of the whole-name rule that reaches this unit at the edge of a replaced name
// stops at it with the same answer: a unit that continues a word, but no digit, which a srcset
// descriptor after blanks reads on. (A look for url( never reaches into a replaced name: a name
// directly followed by those letters is not whole.)
bool stopsTheRule(char16_t u)
{
    return continuesFileName(u) && !isDigit(u);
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
        m_rows.push_back({it->second, pair.current.toStdU16String(), folded(pair.current)});
    }

    // The trie, with ordered children while it is built.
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
        m_maxLength = std::max(m_maxLength, qsizetype(names[p].size()));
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

    // Failure links breadth first; ASCII transitions become complete (a DFA), the rest follow
    // failure links while scanning.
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

    // Units that some name holds after its first.
    std::vector<uint64_t> inner(0x10000 / 64, 0);
    for (const std::u16string &name : names) {
        for (size_t i = 1; i < name.size(); ++i)
            inner[name[i] / 64] |= uint64_t(1) << (name[i] % 64);
    }
    for (Row &r : m_rows)
        r.inert = isInert(r, names[size_t(r.pattern)], inner);
}

// Whether putting in this row's current name can never make a name stand where none stood: no
// name lies within it, none begins within it and runs on past its end, none runs into it from
// before (that name would hold its first unit after its own first), and the units at both ends
// of either name stop every look of the whole-name rule alike, so that no name beside it changes
// whether it stands whole.
bool NameReplacer::isInert(const Row &r, const std::u16string &former,
                           const std::vector<uint64_t> &inner) const
{
    const std::u16string &current = r.foldedCurrent;
    int state = 0;
    for (const char16_t u : current) {
        state = step(state, u);
        if (m_endsName[size_t(state) / 64] & (uint64_t(1) << (state % 64)))
            return false;
    }
    if (state != 0)
        return false;
    if (inner[current.front() / 64] & (uint64_t(1) << (current.front() % 64)))
        return false;
    const std::u16string_view was = former, now = r.current;
    return stopsTheRule(was.front()) && stopsTheRule(was.back()) && stopsTheRule(now.front()) &&
           stopsTheRule(now.back());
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

// Calls onMatch(end, pattern) for every occurrence of every name in folded text, by increasing
// end.
template<typename F> void NameReplacer::scan(std::u16string_view text, F &&onMatch) const
{
    int state = 0;
    const char16_t *data = text.data();
    const size_t n = text.size();
    for (size_t i = 0; i < n; ++i) {
        if (state == 0) {
            // Most text starts no name: pass over it without walking the automaton.
            while (i < n && data[i] < 0x80 && !m_asciiStartsName[data[i]])
                ++i;
            if (i == n)
                break;
        }
        state = step(state, data[i]);
        if (!(m_endsName[size_t(state) / 64] & (uint64_t(1) << (state % 64))))
            continue;
        for (int out = m_nodes[size_t(state)].output; out >= 0;
             out = m_nodes[size_t(m_nodes[size_t(out)].fail)].output)
            onMatch(qsizetype(i + 1), m_nodes[size_t(out)].pattern);
    }
}

// The same over text as it is, folding each character on the way.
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

int NameReplacer::aliveCluster(int cluster) const
{
    while (m_clusters[size_t(cluster)].mergedInto >= 0)
        cluster = m_clusters[size_t(cluster)].mergedInto;
    return cluster;
}

int NameReplacer::previousAlive(int cluster) const
{
    for (--cluster; cluster >= 0; --cluster) {
        if (m_clusters[size_t(cluster)].mergedInto < 0)
            return cluster;
    }
    return -1;
}

int NameReplacer::nextAlive(int cluster) const
{
    for (++cluster; cluster < m_clusterCount; ++cluster) {
        if (m_clusters[size_t(cluster)].mergedInto < 0)
            return cluster;
    }
    return -1;
}

int NameReplacer::unitNear(const Cluster &c, qsizetype x) const
{
    const qsizetype size = qsizetype(c.text.size());
    if (x >= 0 && x < size)
        return c.text[size_t(x)];
    const qsizetype at = x < 0 ? c.begin + x : c.end + (x - size);
    return at >= 0 && at < qsizetype(m_line.size()) ? int(m_line[size_t(at)]) : -1;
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

void NameReplacer::pushLaterRows(int pattern, int afterRow, int cluster)
{
    const std::vector<int> &rows = m_patterns[size_t(pattern)].rows;
    for (auto it = std::upper_bound(rows.begin(), rows.end(), afterRow); it != rows.end(); ++it) {
        m_pending.push_back(uint64_t(*it) << 32 | uint32_t(cluster));
        std::push_heap(m_pending.begin(), m_pending.end(), std::greater<>());
    }
}

void NameReplacer::addCluster(qsizetype begin, qsizetype end)
{
    if (m_clusters.size() <= size_t(m_clusterCount))
        m_clusters.emplace_back();
    Cluster &c = m_clusters[size_t(m_clusterCount++)];
    c.begin = begin;
    c.end = end;
    c.mergedInto = -1;
    c.text.assign(m_line.substr(size_t(begin), size_t(end - begin)));
    c.folded.clear();
    appendFolded(c.text, c.folded);
}

// One row over one cluster: every whole occurrence of its former name in the text as it is
// before this row, left to right, none overlapping, is replaced by the current name.
bool NameReplacer::replaceInCluster(int cluster, int row)
{
    Cluster &c = m_clusters[size_t(cluster)];
    const Row &r = m_rows[size_t(row)];
    const qsizetype length = m_patterns[size_t(r.pattern)].length;
    const auto unitAt = [&](qsizetype x) {
        return unitNear(c, x);
    };

    m_occurrences.clear();
    qsizetype free = 0;
    scan(c.folded, [&](qsizetype end, int pattern) {
        const qsizetype start = end - length;
        if (pattern == r.pattern && start >= free && isWholeName(unitAt, start, end)) {
            m_occurrences.push_back(start);
            free = end;
        }
    });
    if (m_occurrences.empty())
        return false;

    m_buildText.clear();
    m_buildFolded.clear();
    const std::u16string_view text = c.text, folded = c.folded;
    size_t from = 0;
    for (const qsizetype start : m_occurrences) {
        m_buildText.append(text.substr(from, size_t(start) - from));
        m_buildFolded.append(folded.substr(from, size_t(start) - from));
        const qsizetype at = qsizetype(m_buildText.size());
        m_insertions.push_back({cluster, at, at + qsizetype(r.current.size())});
        m_buildText.append(r.current);
        m_buildFolded.append(r.foldedCurrent);
        from = size_t(start + length);
    }
    m_buildText.append(text.substr(from));
    m_buildFolded.append(folded.substr(from));
    std::swap(c.text, m_buildText);
    std::swap(c.folded, m_buildFolded);
    return true;
}

// The line as it is now, from `from` to `to` relative to the start of an alive cluster's text,
// as far as the line reaches: folded units in m_window, the units themselves in m_windowRaw,
// where they lie in m_windowPieces. *windowStart gets the relative position of the first unit.
void NameReplacer::buildWindow(int cluster, qsizetype from, qsizetype to, qsizetype *windowStart)
{
    m_window.clear();
    m_windowRaw.clear();
    m_windowPieces.clear();
    const Cluster &c = m_clusters[size_t(cluster)];
    const auto add = [&](std::u16string_view raw, std::u16string_view folded, int owner,
                         qsizetype offset) {
        if (raw.empty())
            return;
        if (owner >= 0)
            m_window.append(folded);
        else
            appendFolded(raw, m_window);
        m_windowPieces.push_back({owner, offset, qsizetype(m_windowRaw.size())});
        m_windowRaw.append(raw);
    };

    // Left of the cluster, collected from the cluster outwards, then laid down in order.
    std::vector<Piece> &left = m_leftPieces;
    left.clear();
    qsizetype need = -std::min<qsizetype>(from, 0);
    qsizetype got = 0;
    for (int k = cluster; need > 0;) {
        const int previous = previousAlive(k);
        const qsizetype gapBegin = previous >= 0 ? m_clusters[size_t(previous)].end : 0;
        const qsizetype gapEnd = m_clusters[size_t(k)].begin;
        const qsizetype fromGap = std::min(need, gapEnd - gapBegin);
        if (fromGap > 0)
            left.push_back({-1, gapEnd - fromGap, fromGap});
        need -= fromGap;
        got += fromGap;
        if (need == 0 || previous < 0)
            break;
        const qsizetype size = qsizetype(m_clusters[size_t(previous)].text.size());
        const qsizetype fromText = std::min(need, size);
        left.push_back({previous, size - fromText, fromText});
        need -= fromText;
        got += fromText;
        k = previous;
    }
    *windowStart = from >= 0 ? from : -got;
    for (auto it = left.rbegin(); it != left.rend(); ++it) {
        const Piece &p = *it;
        if (p.owner < 0) {
            add(m_line.substr(size_t(p.offset), size_t(p.length)), {}, -1, p.offset);
        } else {
            const Cluster &o = m_clusters[size_t(p.owner)];
            add(std::u16string_view(o.text).substr(size_t(p.offset), size_t(p.length)),
                std::u16string_view(o.folded).substr(size_t(p.offset), size_t(p.length)), p.owner,
                p.offset);
        }
    }

    const qsizetype size = qsizetype(c.text.size());
    const qsizetype a = std::max<qsizetype>(from, 0), b = std::min(to, size);
    if (b > a)
        add(std::u16string_view(c.text).substr(size_t(a), size_t(b - a)),
            std::u16string_view(c.folded).substr(size_t(a), size_t(b - a)), cluster, a);

    need = to - std::max(from, size);
    for (int k = cluster; need > 0;) {
        const int next = nextAlive(k);
        const qsizetype gapBegin = m_clusters[size_t(k)].end;
        const qsizetype gapEnd =
            next >= 0 ? m_clusters[size_t(next)].begin : qsizetype(m_line.size());
        const qsizetype fromGap = std::min(need, gapEnd - gapBegin);
        if (fromGap > 0)
            add(m_line.substr(size_t(gapBegin), size_t(fromGap)), {}, -1, gapBegin);
        need -= fromGap;
        if (need == 0 || next < 0)
            break;
        const Cluster &o = m_clusters[size_t(next)];
        const qsizetype fromText = std::min(need, qsizetype(o.text.size()));
        add(std::u16string_view(o.text).substr(0, size_t(fromText)),
            std::u16string_view(o.folded).substr(0, size_t(fromText)), next, 0);
        need -= fromText;
        k = next;
    }
}

NameReplacer::Place NameReplacer::placeInWindow(qsizetype index) const
{
    auto piece = m_windowPieces.begin();
    while (piece + 1 != m_windowPieces.end() && (piece + 1)->windowIndex <= index)
        ++piece;
    return {piece->owner, piece->offset + (index - piece->windowIndex)};
}

int NameReplacer::clusterInWindow(qsizetype from, qsizetype to) const
{
    int found = -1;
    for (size_t k = 0; k < m_windowPieces.size(); ++k) {
        const WindowPiece &piece = m_windowPieces[k];
        const qsizetype pieceEnd = k + 1 < m_windowPieces.size() ? m_windowPieces[k + 1].windowIndex
                                                                 : qsizetype(m_windowRaw.size());
        if (piece.owner < 0 || pieceEnd <= from || piece.windowIndex > to)
            continue;
        if (found >= 0 && found != piece.owner)
            return -2;
        found = piece.owner;
    }
    return found;
}

// A later row's name can now stand where text was put in, or beside it, and a name whose
// whole-name test reads the inserted text may stand whole or not any more. Looks around every
// insertion of this row in the line as it now is. A whole name within one cluster, whose test read
// nothing of another, is queued there; otherwise the clusters and gaps that the name and its test
// cover are joined into one, so that the test reads the line as it is, and the look starts
// again. Returns false when nothing had to be joined.
bool NameReplacer::lookAroundInsertions(int row)
{
    const qsizetype margin = m_maxLength + contextBefore + contextAfter + 1;
    for (const Insertion &insertion : m_insertions) {
        qsizetype windowStart = 0;
        buildWindow(insertion.cluster, insertion.start - margin, insertion.end + margin,
                    &windowStart);
        const qsizetype insStart = insertion.start - windowStart;
        const qsizetype insEnd = insertion.end - windowStart;
        const qsizetype size = qsizetype(m_windowRaw.size());
        qsizetype readFirst = 0, readLast = 0;
        const auto unitAt = [&](qsizetype i) {
            readFirst = std::min(readFirst, i);
            readLast = std::max(readLast, i);
            return i >= 0 && i < size ? int(m_windowRaw[size_t(i)]) : -1;
        };
        qsizetype joinBegin = -1, joinEnd = -1;
        scan(m_window, [&](qsizetype end, int pattern) {
            const std::vector<int> &rows = m_patterns[size_t(pattern)].rows;
            if (joinBegin >= 0 || rows.back() <= row)
                return;
            const qsizetype start = end - m_patterns[size_t(pattern)].length;
            if (end + contextAfter <= insStart || start - contextBefore >= insEnd)
                return;
            readFirst = start;
            readLast = end - 1;
            const bool whole = isWholeName(unitAt, start, end);
            if (readLast < insStart || readFirst >= insEnd)
                return;
            const Place first = placeInWindow(start);
            const Place last = placeInWindow(end - 1);
            const int holder =
                first.cluster >= 0 && first.cluster == last.cluster ? first.cluster : -1;
            const qsizetype seenFirst = std::max<qsizetype>(readFirst, 0);
            const qsizetype seenLast = std::min(readLast, size - 1);
            if (holder >= 0 && clusterInWindow(seenFirst, seenLast) == holder) {
                if (whole)
                    pushLaterRows(pattern, row, holder);
                return;
            }
            // Outside every cluster a name is only looked at again around a later insertion.
            if (!whole && holder < 0)
                return;
            const Place from = placeInWindow(seenFirst);
            const Place to = placeInWindow(seenLast);
            joinBegin = from.cluster >= 0 ? m_clusters[size_t(from.cluster)].begin : from.offset;
            joinEnd = to.cluster >= 0 ? m_clusters[size_t(to.cluster)].end : to.offset + 1;
            // The insertion's cluster is among those joined.
            if (whole)
                pushLaterRows(pattern, row, insertion.cluster);
        });
        if (joinBegin >= 0) {
            mergeClusters(joinBegin, joinEnd);
            return true;
        }
    }
    return false;
}

// Joins every alive cluster that [lineBegin, lineEnd) (in the line as it was) overlaps or
// touches, with the unchanged text between them, into the leftmost one.
void NameReplacer::mergeClusters(qsizetype lineBegin, qsizetype lineEnd)
{
    int first = -1, last = -1;
    for (int k = 0; k < m_clusterCount; ++k) {
        const Cluster &c = m_clusters[size_t(k)];
        if (c.mergedInto >= 0 || c.end < lineBegin || c.begin > lineEnd)
            continue;
        if (first < 0)
            first = k;
        last = k;
    }
    Q_ASSERT(first >= 0); // the range always touches the cluster of the insertion
    Cluster &into = m_clusters[size_t(first)];
    const qsizetype begin = std::min(lineBegin, into.begin);
    const qsizetype end = std::max(lineEnd, m_clusters[size_t(last)].end);

    // New offsets of the texts being joined, for the insertions that point into them.
    m_buildText.assign(m_line.substr(size_t(begin), size_t(into.begin - begin)));
    m_buildFolded.clear();
    appendFolded(m_buildText, m_buildFolded);
    qsizetype lineAt = into.begin;
    for (int k = first; k <= last; ++k) {
        Cluster &c = m_clusters[size_t(k)];
        if (c.mergedInto >= 0)
            continue;
        const std::u16string_view gap = m_line.substr(size_t(lineAt), size_t(c.begin - lineAt));
        m_buildText.append(gap);
        appendFolded(gap, m_buildFolded);
        const qsizetype shift = qsizetype(m_buildText.size());
        for (Insertion &insertion : m_insertions) {
            if (insertion.cluster == k) {
                insertion.cluster = first;
                insertion.start += shift;
                insertion.end += shift;
            }
        }
        m_buildText.append(c.text);
        m_buildFolded.append(c.folded);
        lineAt = c.end;
        if (k != first)
            c.mergedInto = first;
    }
    const std::u16string_view tail = m_line.substr(size_t(lineAt), size_t(end - lineAt));
    m_buildText.append(tail);
    appendFolded(tail, m_buildFolded);
    into.begin = begin;
    into.end = end;
    std::swap(into.text, m_buildText);
    std::swap(into.folded, m_buildFolded);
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
            m_matches.push_back({start, end, pattern});
    });
    if (m_matches.empty())
        return result;
    std::sort(m_matches.begin(), m_matches.end(),
              [](const Match &a, const Match &b) { return a.start < b.start; });

    // Names that overlap or touch form one cluster; every other cluster is worked on alone,
    // all of them row by row together, so that looking around a replacement always sees the
    // line as it is at that row.
    m_clusterCount = 0;
    m_pending.clear();
    for (size_t m = 0; m < m_matches.size();) {
        const qsizetype begin = m_matches[m].start;
        qsizetype end = m_matches[m].end;
        const size_t first = m;
        for (; m < m_matches.size() && m_matches[m].start <= end; ++m)
            end = std::max(end, m_matches[m].end);
        addCluster(begin, end);
        for (size_t k = first; k < m; ++k)
            pushLaterRows(m_matches[k].pattern, -1, m_clusterCount - 1);
    }

    while (!m_pending.empty()) {
        const int row = int(m_pending.front() >> 32);
        m_rowClusters.clear();
        while (!m_pending.empty() && int(m_pending.front() >> 32) == row) {
            m_rowClusters.push_back(aliveCluster(int(m_pending.front() & 0xFFFFFFFFu)));
            std::pop_heap(m_pending.begin(), m_pending.end(), std::greater<>());
            m_pending.pop_back();
        }
        std::sort(m_rowClusters.begin(), m_rowClusters.end());
        m_rowClusters.erase(std::unique(m_rowClusters.begin(), m_rowClusters.end()),
                            m_rowClusters.end());

        m_insertions.clear();
        bool hit = false;
        for (const int cluster : m_rowClusters)
            hit = replaceInCluster(cluster, row) || hit;
        if (!hit)
            continue;
        m_hitRows.push_back(row);
        if (m_rows[size_t(row)].inert)
            continue;
        while (lookAroundInsertions(row)) {
        }
    }

    bool changed = false;
    m_out.clear();
    m_editTexts.clear();
    size_t copied = 0;
    for (int k = 0; k < m_clusterCount; ++k) {
        const Cluster &c = m_clusters[size_t(k)];
        if (c.mergedInto >= 0)
            continue;
        const std::u16string_view before = m_line.substr(size_t(c.begin), size_t(c.end - c.begin));
        std::u16string_view after = c.text;
        if (after == before)
            continue;
        changed = true;
        m_out.append(m_line.substr(copied, size_t(c.begin) - copied));
        const size_t editAt = m_out.size();
        m_out.append(after);
        copied = size_t(c.end);
        // A cluster that took in its neighbours also holds the text between them, unchanged.
        size_t head = 0;
        while (head < before.size() && head < after.size() && before[head] == after[head])
            ++head;
        size_t tail = 0;
        while (tail < before.size() - head && tail < after.size() - head &&
               before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
            ++tail;
        // Never half of a surrogate pair.
        if (head > 0 && QChar::isHighSurrogate(before[head - 1]))
            --head;
        if (tail > 0 && QChar::isLowSurrogate(before[before.size() - tail]))
            --tail;
        result.edits.push_back({c.begin + qsizetype(head), c.end - qsizetype(tail), {}});
        m_editTexts.push_back({qsizetype(editAt + head), qsizetype(after.size() - head - tail)});
    }

    result.hits = int(m_hitRows.size());
    result.changed = changed;
    if (changed) {
        m_out.append(m_line.substr(copied));
        result.text = QStringView(m_out.data(), qsizetype(m_out.size()));
        for (size_t e = 0; e < result.edits.size(); ++e)
            result.edits[e].text = result.text.sliced(m_editTexts[e].first, m_editTexts[e].second);
    }
    return result;
}

} // namespace torvane
