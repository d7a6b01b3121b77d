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

// Replaces former file names by current ones in lines of text. The pairs act in row order on the
// line as changed so far: each pair replaces every occurrence of its former name, in any letter
// case, that stands as a whole name, scanning on behind each insertion. One search over the line
// finds every former name at once, so the cost hardly grows with the number of pairs. Names
// close together form clusters that are changed in place; all clusters go through the rows
// together, so that a name a replacement brings about beside it is found in the line as it is at
// that row, and the cost stays linear in the length of the line.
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
    struct Node
    {
        int fail = 0;
        int output = -1;   // this node or the nearest node on its failure chain ending a name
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
        std::u16string foldedCurrent;
        bool inert = false; // putting in the current name never brings about another name
    };
    struct Match
    {
        qsizetype start;
        qsizetype end;
        int pattern;
    };
    // A stretch of the line around names close together, worked on as it changes. Between
    // clusters the line stays as it was, at least one character wide.
    struct Cluster
    {
        qsizetype begin = 0; // in the line as it was
        qsizetype end = 0;
        std::u16string text;
        std::u16string folded;
        int mergedInto = -1; // the cluster that took this one in, or -1
    };
    struct Insertion
    {
        int cluster;
        qsizetype start;
        qsizetype end;
    };
    // Where a unit of a window lies now: in a cluster's text, or (cluster -1) in the unchanged
    // line.
    struct Place
    {
        int cluster;
        qsizetype offset;
    };
    struct WindowPiece
    {
        int owner; // a cluster, or -1 for the unchanged line
        qsizetype offset;
        qsizetype windowIndex;
    };
    struct Piece
    {
        int owner; // a cluster, or -1 for the unchanged line
        qsizetype offset;
        qsizetype length;
    };

    int stepNonAscii(int state, char16_t unit) const;
    int step(int state, char16_t folded) const;
    template<typename F> void scan(std::u16string_view folded, F &&onMatch) const;
    template<typename F> void scanFolding(std::u16string_view text, F &&onMatch) const;
    bool isInert(const Row &row, const std::u16string &former,
                 const std::vector<uint64_t> &inner) const;
    int aliveCluster(int cluster) const;
    int previousAlive(int cluster) const;
    int nextAlive(int cluster) const;
    // The unit at x, relative to the start of a cluster's text, reaching into the unchanged
    // line around it; -1 off the line.
    int unitNear(const Cluster &cluster, qsizetype x) const;
    template<typename Unit> static bool isWholeName(Unit &&unitAt, qsizetype start, qsizetype end);
    void addCluster(qsizetype begin, qsizetype end);
    bool replaceInCluster(int cluster, int row);
    void buildWindow(int cluster, qsizetype from, qsizetype to, qsizetype *windowStart);
    Place placeInWindow(qsizetype index) const;
    // The one cluster that units `from` to `to` of the window touch: -1 for none, -2 for more.
    int clusterInWindow(qsizetype from, qsizetype to) const;
    bool lookAroundInsertions(int row);
    void mergeClusters(qsizetype lineBegin, qsizetype lineEnd);
    void pushLaterRows(int pattern, int afterRow, int cluster);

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
    qsizetype m_maxLength = 0;

    // Scratch reused from line to line.
    std::u16string_view m_line;
    std::vector<Cluster> m_clusters; // in the order of the line; entries reused
    int m_clusterCount = 0;
    std::u16string m_window;
    std::u16string m_windowRaw;
    std::vector<WindowPiece> m_windowPieces;
    std::vector<Piece> m_leftPieces;
    std::u16string m_buildText;
    std::u16string m_buildFolded;
    std::u16string m_out;
    std::vector<std::pair<qsizetype, qsizetype>> m_editTexts; // where each edit's text is in m_out
    std::vector<Match> m_matches;
    std::vector<qsizetype> m_occurrences;
    std::vector<Insertion> m_insertions;
    std::vector<uint64_t> m_pending; // min-heap of (row, cluster) still to try
    std::vector<int> m_rowClusters;
    std::vector<int> m_hitRows;
};

} // namespace torvane
