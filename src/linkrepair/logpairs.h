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
// the files `fileNames` of `folder`. A file the log has no entry for gives no pair; neither does
// an entry without a former name.
LinkPairs pairsFromLatestLog(const QString &folder, const QStringList &fileNames,
                             const QStringList &logNames);

} // namespace torvane
