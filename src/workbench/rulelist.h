#pragma once

#include <QRegularExpression>
#include <QString>

#include <vector>

namespace torvane {

// The rules a user adds after the option buttons' rule. Each acts on a part of the name the
// earlier rules made, split as the option rules split it: the name part before the first dot,
// the extension part after it.
enum class RulePart { Name, Extension, Whole };

enum class ListRuleKind { Replace, Insert, Remove, Case, Tidy };

enum class CaseStyle { Upper, Lower, Capital, Title };

struct ListRule
{
    ListRuleKind kind = ListRuleKind::Replace;
    RulePart part = RulePart::Name;
    bool enabled = true;

    // Replace: `find` as plain text or a regular expression; in `replacement` of an expression,
    // $1..$9 and ${name} stand for what the match captured, $$ for a "$".
    QString find;
    QString replacement;
    bool regex = false;
    bool caseSensitive = true;
    bool firstOnly = false;

    // Insert `text` at `position`, or Remove `count` characters from `position`; counted in
    // whole characters, from the start or (fromEnd) back from the end.
    QString text;
    int position = 0;
    int count = 0;
    bool fromEnd = false;

    CaseStyle style = CaseStyle::Upper;
};

// A rule list made ready once per change: regular expressions compiled, the first rule that
// cannot be used found. An unusable list changes no name.
class RuleList
{
public:
    RuleList() = default;
    explicit RuleList(std::vector<ListRule> rules);

    bool isEmpty() const { return m_rules.empty(); }
    // The first rule that cannot be used (-1: none) and why, in the expression's own words.
    qsizetype invalidRule() const { return m_invalidRule; }
    QString error() const { return m_error; }
    // Where in the rule's expression the error lies, in code units.
    qsizetype errorOffset() const { return m_errorOffset; }

    // `name` with every enabled rule applied in order; `name` itself where the list cannot be
    // used.
    QString apply(const QString &name) const;

private:
    struct Ready
    {
        ListRule rule;
        QRegularExpression expression; // Replace only
    };
    std::vector<Ready> m_rules;
    qsizetype m_invalidRule = -1;
    QString m_error;
    qsizetype m_errorOffset = -1;
};

// The pieces of the rules, for the rules and their tests.
QString titleText(QStringView text);
// Blanks at the ends and repeated ones inside, and a copy mark at the end (" (2)",
// " - コピー", " - Copy") taken away.
QString tidyText(QStringView text);

} // namespace torvane
