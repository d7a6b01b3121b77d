#pragma once

#include "platform/filesystem.h"
#include "workbench/previewrow.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace torvane {

// A listed file paired with its preview row.
struct RenameRow
{
    QString formerName;
    QString newName;
    bool ticked = true;
};

// The same, of names held elsewhere.
struct RenameRowView
{
    const QString &formerName;
    const QString &newName;
    bool ticked;
};

enum class LogMode { Off, On };

// Told, before each rename, how many of the run's renames are done of how many; returns false to
// stop the run there. A run stopped so ends as one stopped by a failure, with ECANCELED.
using RunProgress = std::function<bool(qint64 done, qint64 total)>;

struct RenameFailure
{
    QString formerName;
    FsResult result;
};

// What a run did; the window tells the user from it.
struct [[nodiscard]] RenameRunResult
{
    bool started = false; // false when listing and preview differ in length: nothing was done
    QStringList renamed;  // former names of the files that now have their new names
    QList<RenameFailure> failures;
    // A failure that ended the run: the folder is gone, read-only or full, or the log cannot
    // be written. Rows after it were not handled.
    std::optional<RenameFailure> stoppedBy;
    QString logPath;  // the log holding an entry for each renamed file; empty when none
    FsResult logSync; // whether the log reached the disk at the end
};

struct ConflictMarks;
class NameConflicts;
class SnapshotCache;

// What a run may take over from the window that shows its preview.
struct RunReuse
{
    RunReuse();
    RunReuse(std::shared_ptr<SnapshotCache> readings, std::unique_ptr<NameConflicts> check,
             std::unique_ptr<ConflictMarks> checkMarks = {});
    RunReuse(RunReuse &&) noexcept;
    ~RunReuse();

    // Readings of the folder: the preview's, while the folder is unchanged since.
    std::shared_ptr<SnapshotCache> cache;
    // The preview's conflict check. Made of that reading and the run's listing, the plan uses
    // it as it is; else it is made anew of the run's reading, in the memory it has. Let go once
    // the run is planned: at a million files it holds some 80 MB.
    std::unique_ptr<NameConflicts> conflicts;
    // The marks of that check's last call, where it was of the very rows and log mode the run is
    // given: a plan made of that reading takes them as they are instead of checking again.
    std::unique_ptr<ConflictMarks> marks;
};

// Renames each ticked file of `listing` to the new name of the preview row at the same place.
// Does nothing when the two differ in length.
RenameRunResult runRenames(const QString &folder, const QStringList &listing,
                           const QList<PreviewRow> &preview, LogMode log,
                           const RunProgress &progress = {}, RunReuse reuse = {});

// Renames each ticked row's file in `folder` (a clean absolute path), never replacing a file.
// A row whose new name another ticked row's file has is renamed once that file has moved away;
// rows whose names go round (a to b, b to a) pass one file through a temporary name. Of rows
// with one new name the first in listing order takes it. With the log on, each rename's entry
// (new full path = former full path; for the step into a temporary name, that name's path) is in
// a new rename log, on the disk, before the rename. Entries of renames that did not happen are
// taken back; a cycle cut short keeps the entry of its first file's step into the temporary
// name, which Undo passes by once that file has its own name again. Entries
// are written and synced on a second thread while earlier rows are renamed. A failed row does not
// stop the run; a failure of the whole folder does.
RenameRunResult runRenames(const QString &folder, const QList<RenameRow> &rows, LogMode log,
                           const RunProgress &progress = {});

// The temporary name in which the `n`th cycle of a run holds its first file, and whether a name
// is of that form (Undo knows such an entry by it).
QString cycleTempName(qsizetype n);
bool isCycleTempName(QStringView name);

// A file the run leaves alone as a rename log: its name holds "rename" in any letter case and
// ends in "log".
bool isSkippedAsLog(QStringView formerName);

} // namespace torvane
