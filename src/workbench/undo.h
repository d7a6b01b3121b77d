#pragma once

#include "platform/filesystem.h"
#include "workbench/reporter.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace torvane {

// The message when the log to undo is not there.
inline constexpr QStringView missingLogMessage = u"Ther is no Rename.log\r\n Undo is Failure";

// An entry whose file could not be renamed back; it stays in the log.
struct UndoLeft
{
    QString name;       // the file's current name
    QString formerPath; // what the log says it was
    FsResult result;
};

struct UndoResult
{
    bool logRead = false; // the log was there and was a rename log
    QStringList restored; // former names given back
    QList<UndoLeft> left; // entries kept in the log
    bool logDeleted = false;
};

// Renames every file of `folder` that `log` records back to its former name, and deletes the
// log once nothing is left in it. Only former names inside `folder` are used. Renames back never
// replace a file and are tried again while any of them succeeds, so their order does not
// matter. Entries that cannot be restored stay in the log, and the user is told.
UndoResult undoRenames(const QString &folder, const QString &log, Reporter &reporter);

struct LogDeletion
{
    QStringList deleted;
    QList<UndoLeft> failed; // name and why; formerPath unused
};

// Deletes the logs among `names` in `folder`, the last first. Names not of log form are left
// alone; a log that cannot be deleted does not stop the others.
LogDeletion deleteLogs(const QString &folder, const QStringList &names, Reporter &reporter);

} // namespace torvane
