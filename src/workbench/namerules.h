#pragma once

#include "workbench/previewrow.h"

#include <QString>
#include <QStringList>

namespace torvane {

// The name rules, numbered as the rule buttons are. 2 and 3 have no button that can be chosen.
enum class NameRule {
    Upper = 0,
    Lower = 1,
    ExtensionUpper = 2,
    ExtensionLower = 3,
    Number = 4,
    NewExtension = 5,
    Prefix = 6,
    DropFirst = 7,
    Capital = 8,
};
enum class ExtensionRule { Upper = 0, Lower = 1, Capital = 2 };

// Whether the rule leaves every name as it is: the rules no button chooses.
constexpr bool keepsNames(NameRule rule)
{
    return rule == NameRule::ExtensionUpper || rule == NameRule::ExtensionLower;
}

struct RuleTexts
{
    QString newExtension; // rule 5
    QString prefix;       // rule 6
};

// Case mappings on whole characters: a character is what the user sees as one (a surrogate pair,
// a kana with its combining sound mark), never a byte or a code unit.
QString upperText(QStringView text);
QString lowerText(QStringView text);
// The first character upper-cased, the rest lower-cased; empty text stays empty.
QString capText(QStringView text);
QString dropFirstCharacter(QStringView text);

// The running number of the file at `index`: index + 1 with at least five digits.
QString runningNumber(qsizetype index);

// The new name of the file at `index` of the listing. The name part is the text before the first
// dot, the extension part all the text after it. A name without a dot has no extension part and
// gets no dot, except under NewExtension.
QString newName(QStringView fileName, qsizetype index, NameRule rule, ExtensionRule extensionRule,
                const RuleTexts &texts);

// The new name of every file of a listing, in listing order.
QStringList previewNames(const QStringList &fileNames, NameRule rule, ExtensionRule extensionRule,
                         const RuleTexts &texts);
// The same as the preview's rows: each ticked, none marked.
QList<PreviewRow> previewRows(const QStringList &fileNames, NameRule rule,
                              ExtensionRule extensionRule, const RuleTexts &texts);

} // namespace torvane
