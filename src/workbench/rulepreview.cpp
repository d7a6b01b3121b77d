#include "rulepreview.h"

#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <system_error>
#include <thread>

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

QString previewName(const QStringList &names, qsizetype row, NameRule rule,
                    ExtensionRule extensionRule, const RuleTexts &texts, const RuleList &list,
                    const std::vector<RuleFile> &files, const std::vector<qsizetype> &positions,
                    RuleList::Workspace &space)
{
    static const RuleFile none;
    const size_t at = size_t(row);
    const QString name = newName(names[row], row, rule, extensionRule, texts);
    return list.apply(name, at < files.size() ? files[at] : none,
                      at < positions.size() ? positions[at] : row, space);
}

QList<PreviewRow> previewRows(const QStringList &names, NameRule rule, ExtensionRule extensionRule,
                              const RuleTexts &texts, const RuleList &list,
                              const std::vector<RuleFile> &files,
                              const std::vector<qsizetype> &positions)
{
    if (list.isEmpty() || list.invalidRule() >= 0)
        return previewRows(names, rule, extensionRule, texts);
    QList<PreviewRow> rows(names.size());
    PreviewRow *const made = rows.data();
    const auto make = [&](qsizetype from, qsizetype to) {
        RuleList::Workspace space;
        for (qsizetype i = from; i < to; ++i)
            made[i].newName =
                previewName(names, i, rule, extensionRule, texts, list, files, positions, space);
    };
    // Each row is made from its own name alone: the rows are shared out among the cores, each
    // core a stretch of its own.
    constexpr qsizetype leastRows = 10'000;
    const qsizetype parts = std::clamp<qsizetype>(
        std::min<qsizetype>(QThread::idealThreadCount(), names.size() / leastRows), 1, 8);
    const qsizetype step = (names.size() + parts - 1) / parts;
    std::vector<std::thread> helpers;
    for (qsizetype part = 1; part < parts; ++part) {
        const qsizetype from = part * step;
        const qsizetype to = std::min(names.size(), from + step);
        try {
            helpers.emplace_back(make, from, to);
        } catch (const std::system_error &) {
            make(from, to);
        }
    }
    make(0, std::min(names.size(), step));
    for (std::thread &helper : helpers)
        helper.join();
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
