#pragma once

#include <QCoreApplication>
#include <QString>

namespace torvane {

struct FsResult;
struct RowConflict;
struct LinkRepairResult;
struct LogDeletion;
struct RenameRunResult;
struct SiteRepair;
struct UndoResult;

// Every text the windows show about what the core did, made in one place and through Qt's
// translation tools. An empty text means there is nothing to tell.
class Messages
{
    Q_DECLARE_TR_FUNCTIONS(Messages)

public:
    // Why a file operation failed, in words.
    static QString reason(const FsResult &result);

    static QString renameRun(const RenameRunResult &result);
    static QString undo(const UndoResult &result);
    static QString logDeletion(const LogDeletion &result);
    static QString logUnreadable(const QString &log, const FsResult &problem);

    // Why the run would refuse a row of the preview, and how many rows it would refuse.
    static QString conflict(const RowConflict &conflict);
    static QString conflictCount(qsizetype rows);
    // The same count where each row is printed with its reason (the command line).
    static QString refusedRowCount(qsizetype rows);
    // The romaji form without the dictionary of kanji's readings in `folder`.
    static QString noKanjiDictionary(const QString &folder);
    // Why a name is marked as one other systems refuse or mangle, and what repairs it.
    static QString awkwardName();
    // Why a name shows "\\xE9" and the like.
    static QString keptBytes();
    // For the status line: the folder typed could not be opened.
    static QString folderNotOpened(const QString &folder, const FsResult &result);

    // The link-repair window: no log in the folder, no page, the count of places repaired, the
    // links the page's encoding kept from being repaired, and why a page was left as it was.
    static QString noRenameLog();
    static QString fileLost();
    static QString repaired(const LinkRepairResult &result);
    static QString linksLeftOut(const LinkRepairResult &result);
    static QString linkRepairFailure(const LinkRepairResult &result);
    // A run over several pages: the places repaired on all of them, then the pages left as they
    // were and why, then each page's links its encoding kept from being repaired.
    static QString pagesRepaired(const SiteRepair &repair);
    // Only the count of places repaired on every page.
    static QString totalRepaired(const SiteRepair &repair);
    // The page box with several pages chosen.
    static QString chosenPages(const QStringList &pages);

private:
    static QString placesRepaired(qint64 hits);
    // Which step left the page as it was, naming its file; the reason comes apart.
    static QString failedStep(const LinkRepairResult &result);
};

} // namespace torvane
