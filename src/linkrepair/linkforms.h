#pragma once

#include "linkrepair/namereplacer.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <memory>
#include <vector>

namespace torvane {

// Former names in link values written as pages write them: percent-escaped UTF-8 (%E5%86%99,
// %20) and character references (&amp; &lt; &gt; &quot; &apos; &#NNN; &#xHHH;). The values of
// href=, src= and background= (any letter case; quoted with " or ', or unquoted up to a blank or
// ">") that hold such an escape are decoded and the pairs act on them as on plain text; each
// replaced stretch comes back in the form it was found in:
// - a character of a kind (each ASCII character is a kind, all non-ASCII characters one kind)
//   takes the escape that kind had in the stretch replaced, else elsewhere in the value, else
//   stays plain; percent escapes of non-ASCII characters are UTF-8, whatever the page's
//   encoding;
// - "%", "#" and "?" are percent-escaped in a value holding percent escapes, "&" becomes &amp; in
//   one holding references, so that the value reads back as the current name; a character that
//   would end the value (its quote; unquoted, a blank, ">" or a quote) is percent-escaped in a
//   value holding percent escapes, else written as a reference;
// - hex digits keep the letter case found (upper when none was seen), &#x keeps its "x" or "X".
// Where a change meets one of the plain pass's, the plain one wins: a name found as written is
// the plain pass's, also one that only looks escaped.
class LinkForms
{
public:
    explicit LinkForms(const QList<NamePair> &pairs);
    ~LinkForms();

    // Adds the changes in the escaped values of `line` to `result`, the plain pass's result for
    // that line from `plain`: its edits (kept in line order), its text, and its hits, each pair
    // counting once for the line. A line without "%" or "&" costs one look.
    void addTo(QStringView line, const NameReplacer &plain, NameReplacer::LineResult &result);

private:
    // How each kind of character was written in a stretch of a value.
    struct Style
    {
        enum Escape : char { Unseen, Plain, Percent, Decimal, Hex, Named };
        std::array<Escape, 129> kinds{}; // ASCII characters, then every non-ASCII one
        int percentUpper = -1;           // -1: no hex letter seen
        int hexUpper = -1;
        QChar hexMark = u'x';
        bool hasHex = false;
        bool hasPercent = false;
        bool hasReference = false;
    };
    struct Span
    {
        qsizetype begin; // in the line
        qsizetype end;
    };
    struct Change
    {
        qsizetype begin;
        qsizetype end;
        qsizetype textAt; // in m_texts
        qsizetype textLength;
    };

    struct Value
    {
        qsizetype from; // in the line
        qsizetype to;
        qsizetype decodedEnd; // in m_decoded
        QChar quote;          // NUL when unquoted
    };

    bool decode(QStringView line, qsizetype from, qsizetype to);
    void addValue(QStringView line, qsizetype from, qsizetype to, QChar quote);
    void replaceInValues(QStringView line, const std::vector<NameReplacer::Edit> &plainEdits);
    Style styleOf(QStringView line, qsizetype from, qsizetype to) const;
    void appendInForm(char32_t c, const Style &stretch, const Style &value, QChar quote);

    QList<NamePair> m_pairs;
    std::unique_ptr<NameReplacer> m_replacer; // made at the first line that may need it

    // Scratch reused from line to line.
    QString m_decoded;         // the line's escaped link values, decoded
    std::vector<Span> m_spans; // per unit of m_decoded
    std::vector<Value> m_values;
    QString m_texts;
    std::vector<Change> m_changes;
    std::vector<int> m_rows;
    std::vector<NameReplacer::Edit> m_merged;
    QString m_line;
};

} // namespace torvane
