#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace torvane {

struct NamePair
{
    QString former;  // a file's former name, without folder
    QString current; // the name the file has now
};

// Whether a character continues a word of a file name: letters, digits, "_", "-", ".", "~", and
// non-ASCII letters, digits and marks.
bool continuesFileName(char32_t c);

// Replaces former file names by current ones in lines of text. Each occurrence of a former name,
// in any letter case, that stands as a whole name in the line as read becomes the current name
// of the first row naming it, and is not looked at again: pairs from one run name each file's
// own rename, so with a -> b and b -> a a link to a goes to b and one to b to a, whatever the row
// order. Where two names overlap, the earlier row's wins, then the one further left. One search
// over the line finds every former name at once, so the cost hardly grows with the number of
// pairs.
//
// The search is an Aho-Corasick automaton over the case-folded former names: a trie of the names
// is its goto function; each node's failure link leads to the node of the longest proper suffix
// of its text that is also in the trie, and its output link to the nearest node on that chain
// that ends a name, so that every name ending at a position is reported. On ASCII units the goto
// and failure transitions are folded into one full table (a DFA, m_asciiNext); non-ASCII units
// take the trie's own edges and follow failure links while scanning.
class NameReplacer
{
public:
    // Pairs whose former or current name is empty are left out.
    explicit NameReplacer(const QList<NamePair> &pairs);

    bool isEmpty() const { return m_rows.empty(); }

    // One changed stretch of the line: units [begin, end) of the line as it was became `text`.
    struct Edit
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        QStringView text;
    };
    struct LineResult
    {
        int hits = 0;         // pairs that found their former name
        bool changed = false; // whether the text differs (a pair may put back the very same text)
        QStringView text;     // the line as changed; valid until the next call
        // The changes in line order, none touching text that stayed as it was; valid until the
        // next call. Put into the line's own bytes, they change nothing else.
        std::vector<Edit> edits;
    };
    LineResult apply(QStringView line);
    // The rows that hit in the last apply(), ascending.
    const std::vector<int> &hitRows() const { return m_hitRows; }

private:
    // A node of the automaton: a prefix of one or more names.
    struct Node
    {
        int fail = 0;      // failure link: the longest proper suffix that is a node too
        int output = -1;   // output link: itself or the nearest failure-chain node ending a name
        int pattern = -1;  // the name that ends here
        int edgeBegin = 0; // goto edges on non-ASCII units, in m_edges
        int edgeCount = 0;
    };
    struct Pattern
    {
        int length = 0;
        std::vector<int> rows; // ascending
    };
    struct Row
    {
        int pattern = 0;
        std::u16string current;
    };
    struct Match
    {
        qsizetype start;
        qsizetype end;
        int row; // the first row naming it
    };

    int stepNonAscii(int state, char16_t unit) const;
    int step(int state, char16_t folded) const;
    template<typename F> void scanFolding(std::u16string_view text, F &&onMatch) const;
    template<typename Unit> static bool isWholeName(Unit &&unitAt, qsizetype start, qsizetype end);

    std::vector<Row> m_rows;
    std::vector<Pattern> m_patterns;
    std::vector<Node> m_nodes;
    std::vector<std::pair<char16_t, int>> m_edges;
    std::vector<int> m_asciiNext; // full transitions on ASCII classes: node * m_asciiWidth + class
    std::vector<uint16_t> m_asciiNextSmall; // the same, when every node number fits
    uint8_t m_asciiClass[128] = {};
    bool m_asciiStartsName[128] = {};   // by folded unit
    bool m_asciiMayStartName[128] = {}; // by unit before folding
    int m_asciiWidth = 1;
    std::vector<uint64_t> m_nonAsciiUnits; // bit set of the non-ASCII units that names hold
    std::vector<uint64_t> m_endsName;      // bit set of the nodes with an output

    // Scratch reused from line to line.
    std::u16string_view m_line;
    std::u16string m_out;
    std::vector<Match> m_matches;
    std::vector<bool> m_taken; // units of the line that a replaced name covers
    std::vector<int> m_hitRows;
};

} // namespace torvane
