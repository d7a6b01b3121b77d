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
    return c ? m_asciiNext[size_t(state) * size_t(m_asciiWidth) + c] : 0;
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

int NameReplacer::Segment::unitAt(qsizetype x) const
{
    if (x >= 0 && x < size())
        return text[size_t(x)];
    const qsizetype lineIndex = x < 0 ? begin + x : end + (x - size());
    return lineIndex >= 0 && lineIndex < qsizetype(line.size()) ? int(line[size_t(lineIndex)]) : -1;
}

void NameReplacer::Segment::foldedRange(qsizetype from, qsizetype to, std::u16string &out) const
{
    out.clear();
    if (from < 0) {
        const qsizetype upTo = std::min<qsizetype>(0, to);
        appendFolded(line.substr(size_t(begin + from), size_t(upTo - from)), out);
    }
    if (to > 0 && from < size()) {
        const qsizetype a = std::max<qsizetype>(0, from), b = std::min(size(), to);
        out.append(std::u16string_view(folded).substr(size_t(a), size_t(b - a)));
    }
    if (to > size()) {
        const qsizetype a = std::max(from, size());
        appendFolded(line.substr(size_t(end + (a - size())), size_t(to - a)), out);
    }
}

bool NameReplacer::isWholeName(const Segment &s, qsizetype start, qsizetype end) const
{
    const int first = s.unitAt(start);
    const int before = s.unitAt(start - 1);
    const int last = s.unitAt(end - 1);
    const int after = s.unitAt(end);
    // Never half of a surrogate pair.
    if (before >= 0 && QChar::isHighSurrogate(char16_t(before)) &&
        QChar::isLowSurrogate(char16_t(first)))
        return false;
    if (after >= 0 && QChar::isHighSurrogate(char16_t(last)) &&
        QChar::isLowSurrogate(char16_t(after)))
        return false;

    if (before >= 0) {
        char32_t c = char16_t(before);
        const int high = s.unitAt(start - 2);
        if (QChar::isLowSurrogate(c) && high >= 0 && QChar::isHighSurrogate(char16_t(high)))
            c = QChar::surrogateToUcs4(char16_t(high), char16_t(before));
        if (continuesFileName(c))
            return false;
    }
    if (after >= 0) {
        char32_t c = char16_t(after);
        const int low = s.unitAt(end + 1);
        if (QChar::isHighSurrogate(c) && low >= 0 && QChar::isLowSurrogate(char16_t(low)))
            c = QChar::surrogateToUcs4(char16_t(after), char16_t(low));
        if (continuesFileName(c))
            return false;
    }
    return true;
}

void NameReplacer::pushLaterRows(int pattern, int afterRow)
{
    const std::vector<int> &rows = m_patterns[size_t(pattern)].rows;
    for (auto it = std::upper_bound(rows.begin(), rows.end(), afterRow); it != rows.end(); ++it) {
        m_pending.push_back(*it);
        std::push_heap(m_pending.begin(), m_pending.end(), std::greater<>());
    }
}

// Runs the pairs in row order over one segment, starting from the rows already in m_pending.
// A bounded segment gives up (returns false) when a name that a replacement brought about
// reaches past its ends; the caller then runs the whole line as one segment.
bool NameReplacer::runSegment(Segment &s, bool bounded)
{
    const qsizetype before = bounded ? s.begin : 0;
    const qsizetype afterEnd = bounded ? s.line.size() - s.end : 0;
    int lastRow = -1;
    while (!m_pending.empty()) {
        std::pop_heap(m_pending.begin(), m_pending.end(), std::greater<>());
        const int row = m_pending.back();
        m_pending.pop_back();
        if (row == lastRow)
            continue;
        lastRow = row;
        const Row &r = m_rows[size_t(row)];
        const qsizetype length = m_patterns[size_t(r.pattern)].length;

        // Occurrences in the text as it is before this row, left to right, none overlapping.
        m_occurrences.clear();
        qsizetype free = 0;
        scan(s.folded, [&](qsizetype end, int pattern) {
            const qsizetype start = end - length;
            if (pattern == r.pattern && start >= free && isWholeName(s, start, end)) {
                m_occurrences.push_back(start);
                free = end;
            }
        });
        if (m_occurrences.empty())
            continue;
        m_hitRows.push_back(row);

        std::u16string &text = m_buildText;
        std::u16string &foldedText = m_buildFolded;
        text.clear();
        foldedText.clear();
        m_insertions.clear();
        const std::u16string_view oldText = s.text, oldFolded = s.folded;
        size_t from = 0;
        for (const qsizetype start : m_occurrences) {
            text.append(oldText.substr(from, size_t(start) - from));
            foldedText.append(oldFolded.substr(from, size_t(start) - from));
            const qsizetype at = qsizetype(text.size());
            m_insertions.push_back({at, at + qsizetype(r.current.size())});
            text.append(r.current);
            foldedText.append(r.foldedCurrent);
            from = size_t(start + length);
        }
        text.append(oldText.substr(from));
        foldedText.append(oldFolded.substr(from));
        std::swap(s.text, text);
        std::swap(s.folded, foldedText);

        // A later pair's name can now stand where text was inserted or beside it: look again
        // there, context of the longest name on both sides.
        const qsizetype lowest = -before;
        const qsizetype highest = s.size() + afterEnd;
        qsizetype i = 0;
        while (i < qsizetype(m_insertions.size())) {
            const qsizetype windowStart =
                std::max(lowest, m_insertions[size_t(i)].start - m_maxLength - 1);
            qsizetype windowEnd = std::min(highest, m_insertions[size_t(i)].end + m_maxLength + 1);
            for (++i; i < qsizetype(m_insertions.size()) &&
                      m_insertions[size_t(i)].start - m_maxLength - 1 <= windowEnd;
                 ++i)
                windowEnd = std::min(highest, m_insertions[size_t(i)].end + m_maxLength + 1);
            s.foldedRange(windowStart, windowEnd, m_window);
            bool escapes = false;
            scan(m_window, [&](qsizetype end, int pattern) {
                const std::vector<int> &rows = m_patterns[size_t(pattern)].rows;
                if (escapes || rows.back() <= row)
                    return;
                const qsizetype matchEnd = windowStart + end;
                const qsizetype matchStart = matchEnd - m_patterns[size_t(pattern)].length;
                if (!isWholeName(s, matchStart, matchEnd))
                    return;
                if (matchStart < 0 || matchEnd > s.size()) {
                    escapes = true;
                    return;
                }
                pushLaterRows(pattern, row);
            });
            if (escapes)
                return false;
        }
    }
    return true;
}

NameReplacer::LineResult NameReplacer::apply(QStringView text)
{
    LineResult result;
    result.text = text;
    if (m_rows.empty() || text.isEmpty())
        return result;
    const std::u16string_view line(reinterpret_cast<const char16_t *>(text.utf16()),
                                   size_t(text.size()));
    Segment &s = m_segment;
    s.line = line;
    m_matches.clear();
    {
        // Whole names of the line as it is: a segment without text reads the line itself.
        s.begin = 0;
        s.end = 0;
        s.text.clear();
        scanFolding(line, [&](qsizetype end, int pattern) {
            const qsizetype start = end - m_patterns[size_t(pattern)].length;
            if (isWholeName(s, start, end))
                m_matches.push_back({start, end, pattern});
        });
    }
    if (m_matches.empty())
        return result;
    std::sort(m_matches.begin(), m_matches.end(),
              [](const Match &a, const Match &b) { return a.start < b.start; });

    // Names further apart than the longest name cannot meet, whatever the replacements: each
    // cluster of nearby names is worked on alone, with the rest of the line as context.
    m_hitRows.clear();
    m_out.clear();
    bool changed = false;
    bool escaped = false;
    size_t copied = 0;
    size_t m = 0;
    while (m < m_matches.size()) {
        const qsizetype begin = m_matches[m].start;
        qsizetype end = m_matches[m].end;
        m_pending.clear();
        for (; m < m_matches.size() && m_matches[m].start - end <= m_maxLength; ++m) {
            end = std::max(end, m_matches[m].end);
            pushLaterRows(m_matches[m].pattern, -1);
        }
        s.begin = begin;
        s.end = end;
        s.text.assign(line.substr(size_t(begin), size_t(end - begin)));
        s.folded.clear();
        appendFolded(line.substr(size_t(begin), size_t(end - begin)), s.folded);
        if (!runSegment(s, true)) {
            escaped = true;
            break;
        }
        if (std::u16string_view(s.text) != line.substr(size_t(begin), size_t(end - begin))) {
            changed = true;
            m_out.append(line.substr(copied, size_t(begin) - copied));
            m_out.append(s.text);
            copied = size_t(end);
        }
    }

    if (escaped) {
        m_hitRows.clear();
        m_pending.clear();
        for (const Match &match : m_matches)
            pushLaterRows(match.pattern, -1);
        s.begin = 0;
        s.end = qsizetype(line.size());
        s.text.assign(line);
        s.folded.clear();
        appendFolded(line, s.folded);
        runSegment(s, false);
        changed = std::u16string_view(s.text) != line;
        m_out.swap(s.text);
        copied = line.size();
    }

    std::sort(m_hitRows.begin(), m_hitRows.end());
    result.hits = int(std::unique(m_hitRows.begin(), m_hitRows.end()) - m_hitRows.begin());
    result.changed = changed;
    if (changed) {
        m_out.append(line.substr(copied));
        result.text = QStringView(m_out.data(), qsizetype(m_out.size()));
    }
    return result;
}

} // namespace torvane
