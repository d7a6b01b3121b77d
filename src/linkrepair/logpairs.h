#pragma once

#include "platform/filesystem.h"

#include <QString>
#include <QStringList>

namespace torvane {

// Name pairs of a folder: each renamed file's current full path beside its former name.
struct [[nodiscard]] LinkPairs
{
    QStringList currentPaths;
    QStringList formerNames;
    QString log;      // the log read
    FsResult problem; // why it could not be read
};

// The pairs that the folder's latest rename log (the highest-numbered of `logNames`) records for
// the files `fileNames` of `folder`, as `folder` spells their paths. A file the log has no entry
// for gives no pair; neither does an entry without a former name. The run may have gone through
// another spelling of the folder (a link to it, another letter case where names ignore it): then
// the entries are read through that spelling, found by the folder's identity.
LinkPairs pairsFromLatestLog(const QString &folder, const QStringList &fileNames,
                             const QStringList &logNames);

} // namespace torvane
