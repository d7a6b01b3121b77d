#include "siterepair.h"

#include <QFileInfo>
#include <QSet>

namespace torvane {

qint64 SiteRepair::hits() const
{
    qint64 total = 0;
    for (const PageRepair &page : pages)
        total += page.result.hits;
    return total;
}

SiteRepair fixPages(const QStringList &pages, const QStringList &currentPaths,
                    const QStringList &formerNames, const PageProgress &progress)
{
    SiteRepair repair;
    const QList<NamePair> pairs = linkPairs(currentPaths, formerNames);
    QSet<QString> done;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (progress && !progress(i, pages.size())) {
            repair.notReached = pages.mid(i);
            break;
        }
        const QString &page = pages[i];
        // A second run over the same file would make its repaired text the backup, and the page
        // as it was would be lost.
        const QString file = QFileInfo(page).canonicalFilePath();
        if (!file.isEmpty() && done.contains(file))
            continue;
        done.insert(file);
        repair.pages.append({page, fixLinks(page, pairs)});
    }
    return repair;
}

} // namespace torvane
