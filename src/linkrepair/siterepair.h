#pragma once

#include "linkrepair/linkrewriter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace torvane {

// One page of a repair over several pages.
struct PageRepair
{
    QString page; // as chosen
    LinkRepairResult result;
};

struct [[nodiscard]] SiteRepair
{
    QList<PageRepair> pages;     // in the order chosen, each file once
    QStringList notReached = {}; // pages left as they were because the repair was cancelled
    qint64 hits() const;         // over every page
};

// Told before each page how many of the chosen pages are done; returns false to stop there.
using PageProgress = std::function<bool(qint64 done, qint64 total)>;

// Repairs each page with the same pairs, as fixLinks repairs one: each keeps its own backup, and
// a page that fails is left as it was while the others go on. A file reached a second time
// (chosen again, or through a link) is repaired once only. Cancelled, it stops between two
// pages: each page is either repaired whole or left as it was.
SiteRepair fixPages(const QStringList &pages, const QStringList &currentPaths,
                    const QStringList &formerNames, const PageProgress &progress = {});

} // namespace torvane
