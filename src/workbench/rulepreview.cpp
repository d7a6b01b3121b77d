#include "rulepreview.h"

#include <QFileInfo>

#include <algorithm>

namespace torvane {

bool readsFileDetails(const std::vector<ListRule> &rules)
{
    return std::any_of(rules.begin(), rules.end(), [](const ListRule &rule) {
        if (!rule.enabled)
            return false;
        if (rule.kind == ListRuleKind::Number)
            return rule.order == NumberOrder::Modified || rule.order == NumberOrder::Size;
        return rule.kind == ListRuleKind::Template && rule.text.contains(u"{modified:");
    });
}

std::vector<RuleFile> ruleFiles(const QString &folder, const QStringList &names, bool details)
{
    const QString folderName = QFileInfo(folder).fileName();
    std::vector<RuleFile> files(size_t(names.size()), RuleFile{folderName, {}, 0});
    if (!details)
        return files;
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QFileInfo info(prefix + names[i]);
        files[size_t(i)].modified = info.lastModified();
        files[size_t(i)].size = info.size();
    }
    return files;
}

QList<PreviewRow> previewRows(const QStringList &names, NameRule rule, ExtensionRule extensionRule,
                              const RuleTexts &texts, const RuleList &list,
                              const std::vector<RuleFile> &files,
                              const std::vector<qsizetype> &positions)
{
    QList<PreviewRow> rows = previewRows(names, rule, extensionRule, texts);
    if (list.isEmpty() || list.invalidRule() >= 0)
        return rows;
    static const RuleFile none;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const size_t at = size_t(i);
        const qsizetype counted = at < positions.size() ? positions[at] : i;
        QString &name = rows[i].newName;
        name = list.apply(name, at < files.size() ? files[at] : none, counted);
    }
    return rows;
}

void applyHandEdits(QList<PreviewRow> &rows, const QStringList &names, const HandEdits &edits)
{
    if (edits.isEmpty())
        return;
    for (qsizetype i = 0; i < rows.size() && i < names.size(); ++i) {
        const auto edit = edits.constFind(names[i]);
        if (edit == edits.constEnd())
            continue;
        rows[i].newName = *edit;
        rows[i].edited = true;
    }
}

} // namespace torvane
