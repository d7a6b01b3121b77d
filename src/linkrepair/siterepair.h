#pragma once

#include "linkrepair/linkrewriter.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace torvane {

// One page of a repair over several pages.
struct PageRepair
{
    QString page; // as chosen
    LinkRepairResult result;
};

struct SiteRepair
{
    QList<PageRepair> pages; // in the order chosen, each file once
    qint64 hits() const;     // over every page
};

// Repairs each page with the same pairs, as fixLinks repairs one: each keeps its own backup, and
// a page that fails is left as it was while the others go on. A file reached a second time
// (chosen again, or through a link) is repaired once only.
SiteRepair fixPages(const QStringList &pages, const QStringList &currentPaths,
                    const QStringList &formerNames);

} // namespace torvane
