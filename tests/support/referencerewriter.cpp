/*
 * Rewrites former file names to current ones in the lines of a page that hold link text, and
 * compares rewritten pages. referenceReplace finds case-folded occurrences of each pair's former
 * name and keeps only those that isWhole accepts, judging the neighbours with before and after.
 * referenceRewrite splits the page with linesOf, decodes each line with the page's detected
 * encoding, rewrites it and encodes it back. sameAsReference accepts two results whose differing
 * lines decode to the same text.
 */
#include "referencerewriter.h"

#include "linkrepair/linkrewriter.h"
#include "linkrepair/pageencoding.h"

#include <QRegularExpression>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\f';
}

// What stands before an occurrence.
enum class Before { Name, LineStart, Quote, Slash, Equals, Url, Text, List };

Before before(QStringView line, qsizetype start)
{
    const QStringView head = line.first(start);
    // An empty head, or a CR, LF or NUL just before, counts as the start of a line.
    if (head.isEmpty() || head.back() == u'\n' || head.back() == u'\r' || head.back() == QChar(0))
        return Before::LineStart;
    const QChar c = head.back();
    if (c == u'"' || c == u'\'')
        return Before::Quote;
    if (c == u'/' || c == u'\\')
        return Before::Slash;
    if (c == u'=')
        return Before::Equals;
    if (c == u'>')
        return Before::Text;
    // "url(" counts only when what precedes it cannot continue a file name: "url(" alone or after
    // a space gives Url, while "aurl(" or any non-ASCII character before it gives Name.
    if (head.endsWith(u"url(", Qt::CaseInsensitive)) {
        const QStringView word = head.chopped(4);
        const bool alone = word.isEmpty() || (word.back().unicode() < 0x80 &&
                                              !continuesFileName(word.back().unicode()));
        return alone ? Before::Url : Before::Name;
    }
    // One to four blanks after ">" (visible text) or "," (the next candidate of a srcset).
    qsizetype blanks = 0;
    while (blanks < head.size() && isBlank(head[head.size() - 1 - blanks]))
        ++blanks;
    // Zero blanks, more than four, or blanks reaching back to the line's start all give Name; for
    // example, ",  a.png" has two blanks after "," and gives List.
    if (blanks == 0 || blanks > 4 || blanks == head.size())
        return Before::Name;
    const QChar mark = head[head.size() - 1 - blanks];
    return mark == u'>' ? Before::Text : mark == u',' ? Before::List : Before::Name;
}

// What stands after an occurrence.
enum class After { Name, LineEnd, Quote, Mark, Paren, Blank, Descriptor };

After after(QStringView line, qsizetype end)
{
    const QStringView tail = line.sliced(end);
    if (tail.isEmpty() || tail.front() == u'\n' || tail.front() == u'\r' ||
        tail.front() == QChar(0))
        return After::LineEnd;
    const QChar c = tail.front();
    if (c == u'"' || c == u'\'')
        return After::Quote;
    if (c == u'?' || c == u'#' || c == u'<' || c == u'>')
        return After::Mark;
    if (c == u')')
        return After::Paren;
    if (!isBlank(c))
        return After::Name;
    qsizetype blanks = 0;
    while (blanks < tail.size() && isBlank(tail[blanks]))
        ++blanks;
    // Five or more blanks count as a plain Blank, with no descriptor or tag looked for past them.
    if (blanks > 4)
        return After::Blank;
    if (tail.sliced(blanks).startsWith(u'<'))
        return After::Mark;
    // A srcset descriptor: a number of at most six characters, "w" or "x", and its end.
    static const QRegularExpression descriptor(
        uR"((?=[0-9.]{1,6}[wx])[0-9]+(?:\.[0-9]+)?[wx](?:[,"' \t\f\r\n\x{0}]|\z))"_s);
    // The lookahead keeps the number and its suffix within six characters: " 640w," matches, while
    // " 1234567w" does not and gives Blank.
    if (descriptor
            .match(tail, blanks, QRegularExpression::NormalMatch,
                   QRegularExpression::AnchorAtOffsetMatchOption)
            .hasMatch())
        return After::Descriptor;
    return After::Blank;
}

// An occurrence is whole where what stands before it and after it cannot belong to the same
// file name in link text.
bool isWhole(const QString &line, qsizetype start, qsizetype end)
{
    const After a = after(line, end);
    switch (before(line, start)) {
    case Before::Name:
        return false;
    case Before::List:
        // After a srcset comma, only a following descriptor makes a whole candidate.
        return a == After::Descriptor;
    case Before::Quote:
        // A quote on both sides must be the same character: "a.png" is whole, 'a.png" is not.
        return a == After::LineEnd || a == After::Mark || a == After::Descriptor ||
               (a == After::Quote && line[start - 1] == line[end]);
    case Before::Equals:
        // Only after = may a blank end the name, as in an unquoted attribute value.
        return a == After::LineEnd || a == After::Quote || a == After::Mark || a == After::Blank ||
               a == After::Descriptor;
    case Before::Url:
    case Before::Slash:
        return a == After::LineEnd || a == After::Quote || a == After::Mark || a == After::Paren ||
               a == After::Descriptor;
    case Before::LineStart:
    case Before::Text:
        return a == After::LineEnd || a == After::Quote || a == After::Mark ||
               a == After::Descriptor;
    }
    return false;
}

// The text unit at `at` of a page whose units are `size` bytes.
char16_t unitAt(QByteArrayView page, qsizetype at, const PageEncoding &encoding)
{
    // One-byte units are taken as their byte value, 0 to 255; two-byte units join both bytes in
    // the page's byte order, so 0x00 0x41 big-endian gives 0x0041.
    if (encoding.unitSize == 1)
        return char16_t(uchar(page[at]));
    const auto b0 = char16_t(uchar(page[at]));
    const auto b1 = char16_t(uchar(page[at + 1]));
    return encoding.bigEndian ? char16_t(b0 << 8 | b1) : char16_t(b1 << 8 | b0);
}

} // namespace

int referenceReplace(QString &line, const QList<NamePair> &pairs)
{
    const QString read = line;
    const QString folded = read.toCaseFolded();
    // Units already claimed by an earlier pair; a later pair's occurrence that overlaps them is
    // skipped, so earlier pairs win.
    std::vector<bool> taken(size_t(read.size()), false);
    struct Replacement
    {
        qsizetype start;
        qsizetype length;
        QString current;
    };
    QList<Replacement> replacements;
    int hits = 0;
    for (const NamePair &pair : pairs) {
        if (pair.former.isEmpty() || pair.current.isEmpty())
            continue;
        const QString former = pair.former.toCaseFolded();
        bool hit = false;
        for (qsizetype from = 0;;) {
            const qsizetype at = folded.indexOf(former, from);
            if (at < 0)
                break;
            const auto begin = taken.begin() + at;
            const auto end = begin + former.size();
            if (isWhole(read, at, at + former.size()) && std::find(begin, end, true) == end) {
                std::fill(begin, end, true);
                replacements.append({at, former.size(), pair.current});
                hit = true;
                from = at + former.size();
            } else {
                // A rejected occurrence moves the search on by one unit, so an overlapping later
                // occurrence is still tried.
                from = at + 1;
            }
        }
        // hits counts pairs that matched at least once, not occurrences: a name found three times
        // adds 1.
        hits += hit ? 1 : 0;
    }
    // Replacements are applied from the last start back to the first, so each one leaves the
    // offsets of those before it valid.
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.start > b.start; });
    for (const Replacement &r : replacements)
        line.replace(r.start, r.length, r.current);
    return hits;
}

namespace {

struct Line
{
    qsizetype begin; // the line's text
    qsizetype end;
    qsizetype next; // past its line end
};

// Lines split at CR LF, CR or LF units, after the byte-order mark.
QList<Line> linesOf(QByteArrayView page, const PageEncoding &encoding)
{
    QList<Line> lines;
    const qsizetype unit = encoding.unitSize;
    qsizetype at = encoding.bomSize;
    while (at < page.size()) {
        // The line runs to the next CR or LF unit; a CR LF pair ends it as one.
        qsizetype end = at;
        while (end + unit <= page.size() && unitAt(page, end, encoding) != u'\r' &&
               unitAt(page, end, encoding) != u'\n')
            end += unit;
        // A partial unit at the end, such as an odd last byte of UTF-16, is kept in the line's
        // text.
        if (end + unit > page.size())
            end = page.size();
        qsizetype next = end;
        if (end < page.size()) {
            next = end + unit;
            if (unitAt(page, end, encoding) == u'\r' && next + unit <= page.size() &&
                unitAt(page, next, encoding) == u'\n')
                next += unit;
        }
        // For example, the one-byte page "ab\r\nc" gives {0, 2, 4} and {4, 5, 5}.
        lines.append({at, end, next});
        at = next;
    }
    return lines;
}

} // namespace

ReferencePage referenceRewrite(QByteArrayView page, const QList<NamePair> &pairs,
                               const TextCodec &fallback)
{
    const PageEncoding encoding = pageEncoding(page, fallback);
    QList<NamePair> usable;
    for (const NamePair &pair : pairs) {
        // Pairs whose current name the page's codec cannot encode are dropped before any line is
        // touched.
        if (!pair.former.isEmpty() && !pair.current.isEmpty() &&
            encoding.codec.encode(pair.current))
            usable.append(pair);
    }
    ReferencePage out;
    // The byte-order mark is copied unchanged, and the lines are rebuilt after it.
    out.bytes = page.first(encoding.bomSize).toByteArray();
    for (const Line &l : linesOf(page, encoding)) {
        const QByteArrayView raw = page.sliced(l.begin, l.end - l.begin);
        QByteArray line = raw.toByteArray();
        // Lines that fail to decode, or that hold no link marker, pass through byte for byte.
        if (const auto text = encoding.codec.decode(raw); text && holdsLinkMarker(*text)) {
            QString changed = *text;
            const int hits = referenceReplace(changed, usable);
            if (hits > 0 && changed != *text) {
                // If the changed text cannot be encoded, the line keeps its bytes and its hits are
                // dropped; hits that left the text unchanged, as when a name replaces itself,
                // still count below.
                if (const auto bytes = encoding.codec.encode(changed)) {
                    line = *bytes;
                    out.hits += hits;
                }
            } else {
                out.hits += hits;
            }
        }
        out.bytes += line;
        out.bytes += page.sliced(l.end, l.next - l.end);
    }
    return out;
}

bool sameAsReference(QByteArrayView ours, QByteArrayView reference, QByteArrayView page,
                     const TextCodec &fallback)
{
    if (ours == reference)
        return true;
    // Both results are split by the encoding detected in the original page.
    const PageEncoding encoding = pageEncoding(page, fallback);
    const QList<Line> a = linesOf(ours, encoding);
    const QList<Line> b = linesOf(reference, encoding);
    if (a.size() != b.size() || ours.first(encoding.bomSize) != reference.first(encoding.bomSize))
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QByteArrayView x = ours.sliced(a[i].begin, a[i].next - a[i].begin);
        const QByteArrayView y = reference.sliced(b[i].begin, b[i].next - b[i].begin);
        // Lines are compared with their line ends; differing bytes are accepted only when both
        // lines decode, and to the same text.
        if (x == y)
            continue;
        const auto tx = encoding.codec.decode(x);
        if (!tx || tx != encoding.codec.decode(y))
            return false;
    }
    return true;
}
