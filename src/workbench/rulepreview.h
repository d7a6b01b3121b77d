#pragma once

#include "workbench/namerules.h"
#include "workbench/rulelist.h"

#include <QHash>

#include <vector>

namespace torvane {

// The new names the user typed in the preview or took from a list, by the file's current name.
// Rules no longer touch such a row.
using HandEdits = QHash<QString, QString>;

// Whether a rule of `rules` reads the files' times or sizes, which costs a look at every file.
bool readsFileDetails(const std::vector<ListRule> &rules);

// What the rule list knows of each file of `names` in `folder`: the folder's name, and the times
// and sizes where `details` (a file that cannot be looked at has none).
std::vector<RuleFile> ruleFiles(const QString &folder, const QStringList &names, bool details);

// The tags of `kinds` of each file of `names` in `folder`, into `files` (ruleFiles of them), read
// as the window reads them (TagReading); the caller waits.
void readTags(const QString &folder, const QStringList &names, MediaKinds kinds,
              std::vector<RuleFile> &files);

// The preview of the listing `names`: the option rule's names, each then made over by `list`,
// counted at `positions` (countingPositions; empty: the listing's order). Where the list cannot
// be used or has no rule, these are the option rule's rows.
QList<PreviewRow> previewRows(const QStringList &names, NameRule rule, ExtensionRule extensionRule,
                              const RuleTexts &texts, const RuleList &list,
                              const std::vector<RuleFile> &files,
                              const std::vector<qsizetype> &positions);

// The new name previewRows gives row `row`, applied with `space`.
QString previewName(const QStringList &names, qsizetype row, NameRule rule,
                    ExtensionRule extensionRule, const RuleTexts &texts, const RuleList &list,
                    const std::vector<RuleFile> &files, const std::vector<qsizetype> &positions,
                    RuleList::Workspace &space);

// Gives the rows whose file `edits` names the name chosen, and marks them edited.
void applyHandEdits(QList<PreviewRow> &rows, const QStringList &names, const HandEdits &edits);

} // namespace torvane
