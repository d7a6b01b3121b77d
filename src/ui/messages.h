#pragma once

#include <QCoreApplication>
#include <QString>

namespace torvane {

struct FsResult;
struct LinkRepairResult;
struct LogDeletion;
struct RenameRunResult;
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

    // The link-repair window: no log in the folder, no page, the count of places repaired, the
    // links the page's encoding kept from being repaired, and why a page was left as it was.
    static QString noRenameLog();
    static QString fileLost();
    static QString repaired(const LinkRepairResult &result);
    static QString linksLeftOut(const LinkRepairResult &result);
    static QString linkRepairFailure(const LinkRepairResult &result);
};

} // namespace torvane
