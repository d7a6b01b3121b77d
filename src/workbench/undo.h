#pragma once

#include "platform/filesystem.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace torvane {

class SnapshotCache;

// An entry whose file could not be renamed back; it stays in the log.
struct UndoLeft
{
    QString name;       // the file's current name
    QString formerPath; // what the log says it was
    FsResult result;
};

// What an undo did; the window tells the user from it.
struct [[nodiscard]] UndoResult
{
    enum Status {
        Done,             // every entry was looked at; `left` holds those that stay
        NoLog,            // no log there, or a file of that name that is no rename log
        LogUnreadable,    // the log could not be read (`problem`)
        FolderUnreadable, // the folder could not be listed (`problem`)
    };
    Status status = NoLog;
    QString log; // the log's full path
    FsResult problem;
    QStringList restored; // former names given back
    QList<UndoLeft> left; // entries kept in the log
    FsResult kept;        // whether the log could be cut down to the entries left
    bool logDeleted = false;
};

// Told, before each rename back, how many are done of how many; returns false to stop there.
using UndoProgress = std::function<bool(qint64 done, qint64 total)>;

// Renames every file of `folder` that `log` records back to its former name, and deletes the
// log once nothing is left in it. Only former names inside `folder` are used. Renames back never
// replace a file and are tried again while any of them succeeds, so their order does not
// matter. Entries that cannot be restored stay in the log; stopped through `progress`, the
// entries not yet restored stay, each with ECANCELED. With `readings`, the folder's files are
// taken from its reading while the folder is unchanged since, as the window's listing has them.
UndoResult undoRenames(const QString &folder, const QString &log, const UndoProgress &progress = {},
                       const std::shared_ptr<SnapshotCache> &readings = {});

// Undoes the latest run in `folder`: the log with the highest number among `logNames`.
UndoResult undoLatestRun(const QString &folder, const QStringList &logNames,
                         const UndoProgress &progress = {},
                         const std::shared_ptr<SnapshotCache> &readings = {});

struct [[nodiscard]] LogDeletion
{
    QStringList deleted;
    QList<UndoLeft> failed; // name and why; formerPath unused
};

// Deletes the logs among `names` in `folder`, the last first. Names not of log form are left
// alone; a log that cannot be deleted does not stop the others.
LogDeletion deleteLogs(const QString &folder, const QStringList &names);

} // namespace torvane
