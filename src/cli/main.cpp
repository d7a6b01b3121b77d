#include "cli/commandline.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"
#include "torvane_version.h"
#include "ui/language.h"
#include "ui/messages.h"
#include "workbench/conflicts.h"
#include "workbench/filetypes.h"
#include "workbench/folderlisting.h"
#include "workbench/undo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace torvane;

namespace {

// The exit statuses.
constexpr int allDone = 0;
constexpr int someLeft = 1;
constexpr int badInput = 2;

void write(FILE *to, const QString &text)
{
    if (text.isEmpty())
        return;
    const QByteArray bytes = (text.endsWith(u'\n') ? text : text + u'\n').toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), to);
}

int refuse(const QString &why)
{
    write(stderr, u"torvane-cli: "_s + why);
    return badInput;
}

// One row of what the command showed or did.
struct Row
{
    QString current;
    QString newName;
    QString status; // for scripts: the same words in every language
    QString reason;
};

// Prints the rows, and the command's own message after them.
void report(const CommandLine &line, const QString &folder, const QList<Row> &rows,
            const QString &message, const QString &log, int exitStatus)
{
    if (line.json) {
        QJsonArray array;
        for (const Row &row : rows)
            array.append(QJsonObject{{u"current"_s, row.current},
                                     {u"new"_s, row.newName},
                                     {u"status"_s, row.status},
                                     {u"reason"_s, row.reason}});
        static const char *const commands[] = {"help", "preview", "run", "undo"};
        QJsonObject document{{u"command"_s, QString::fromLatin1(commands[int(line.command)])},
                             {u"folder"_s, QDir::toNativeSeparators(folder)},
                             {u"rows"_s, array},
                             {u"exit"_s, exitStatus}};
        if (!log.isEmpty())
            document.insert(u"log"_s, QDir::toNativeSeparators(log));
        if (!message.isEmpty())
            document.insert(u"message"_s, message);
        write(stdout, QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
        return;
    }
    for (const Row &row : rows) {
        QString out = row.newName.isNull() ? row.current : row.current + u" -> "_s + row.newName;
        if (!row.reason.isEmpty())
            out += u"  ["_s + row.reason + u']';
        write(stdout, out);
    }
    write(stdout, message);
}

// The listing, preview and check of the folder, as the window makes them.
struct Preview
{
    FolderListing listing;
    QList<PreviewRow> rows;
    std::unique_ptr<NameConflicts> conflicts;
    ConflictMarks marks;
};

// The reason a marked row gets, and the word for what it is.
Row previewRow(const QString &current, const PreviewRow &row, const RowConflict &mark)
{
    Row made{current, row.newName, {}, Messages::conflict(mark)};
    if (refuses(mark.reason))
        made.status = u"refused"_s;
    else if (mark.reason == Conflict::KeptAsLog)
        made.status = u"kept"_s;
    else if (row.newName == current)
        made.status = u"same"_s;
    else
        made.status = mark.reason == Conflict::Hidden ? u"warning"_s : u"rename"_s;
    return made;
}

int previewOrRun(const CommandLine &line, const QString &folder)
{
    const auto cache = std::make_shared<SnapshotCache>();
    Preview preview{
        FolderListing(patternForType(line.type), HiddenFiles::Include, {}, cache), {}, {}, {}};
    const FsResult opened = preview.listing.setFolder(folder);
    const std::shared_ptr<const FolderSnapshot> snapshot = preview.listing.snapshot();
    if (!opened || !snapshot)
        return refuse(Messages::folderNotOpened(folder, opened));
    const QStringList &names = preview.listing.names();

    preview.rows = ruleRows(preview.listing.folder(), names, line.rules);
    const LogMode log = line.log ? LogMode::On : LogMode::Off;
    preview.conflicts = std::make_unique<NameConflicts>(preview.listing.folder(), snapshot->names,
                                                        snapshot->others, names, snapshot->naming);
    preview.marks = preview.conflicts->check(preview.rows, log);

    QList<Row> rows;
    rows.reserve(names.size());
    for (qsizetype i = 0; i < names.size(); ++i)
        rows.append(previewRow(names[i], preview.rows[i], preview.marks.at(i)));

    if (line.command == CliCommand::Preview) {
        const qsizetype refused = preview.marks.refused();
        const int status = refused > 0 ? someLeft : allDone;
        report(line, folder, rows, refused > 0 ? Messages::conflictCount(refused) : QString(), {},
               status);
        return status;
    }

    const RenameRunResult result = runRenames(preview.listing.folder(), names, preview.rows, log,
                                              {}, {cache, std::move(preview.conflicts)});
    if (!result.started)
        return refuse(Messages::renameRun(result));
    if (result.stoppedBy && result.renamed.isEmpty())
        return refuse(Messages::renameRun(result));
    // What became of each row.
    const QSet<QString> renamed(result.renamed.cbegin(), result.renamed.cend());
    QHash<QString, FsResult> failed;
    for (const RenameFailure &failure : result.failures)
        failed.insert(failure.formerName, failure.result);
    if (result.stoppedBy)
        failed.insert(result.stoppedBy->formerName, result.stoppedBy->result);
    bool left = preview.marks.refused() > 0 || !failed.isEmpty();
    for (Row &row : rows) {
        if (renamed.contains(row.current)) {
            row.status = u"renamed"_s;
        } else if (row.status == u"refused") {
            // The run tells these among its failures; the check says why.
            continue;
        } else if (const auto failure = failed.constFind(row.current); failure != failed.cend()) {
            row.status = u"failed"_s;
            row.reason = Messages::reason(*failure);
        } else if (row.status == u"rename" || row.status == u"warning") {
            // Not reached: the run stopped before it.
            row.status = u"not-done"_s;
            left = true;
        }
    }
    const int status = left ? someLeft : allDone;
    report(line, folder, rows, Messages::renameRun(result), result.logPath, status);
    return status;
}

int undo(const CommandLine &line, const QString &folder)
{
    const auto cache = std::make_shared<SnapshotCache>();
    FolderListing logs(
        u"Rename*.log"_s, HiddenFiles::Exclude, [](QStringView name) { return isLogName(name); },
        cache);
    const FsResult opened = logs.setFolder(folder);
    if (!opened)
        return refuse(Messages::folderNotOpened(folder, opened));
    const QString latest = latestLog(logs.names());
    if (latest.isEmpty())
        return refuse(Messages::undo(UndoResult{}));
    // The names the files have now, by the names they get back, read before the log goes.
    QHash<QString, QString> currentNames;
    {
        RenameLog log(QDir(logs.folder()).filePath(latest));
        for (const IniPair &entry : log.entries())
            currentNames.insert(QFileInfo(entry.value).fileName(), QFileInfo(entry.key).fileName());
    }
    const UndoResult result = undoLatestRun(logs.folder(), logs.names(), {}, cache);
    if (result.status != UndoResult::Done)
        return refuse(Messages::undo(result));
    QList<Row> rows;
    for (const QString &former : result.restored)
        rows.append({currentNames.value(former), former, u"restored"_s, {}});
    for (const UndoLeft &left : result.left)
        rows.append({left.name, QFileInfo(left.formerPath).fileName(), u"left"_s,
                     Messages::reason(left.result)});
    const int status = result.left.isEmpty() ? allDone : someLeft;
    report(line, folder, rows, Messages::undo(result), result.log, status);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The window's name: its presets are found under it.
    QCoreApplication::setApplicationName(u"torvane"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(TORVANE_VERSION));
    const auto translation = translationFor(QLocale::system());
    if (translation)
        QCoreApplication::installTranslator(translation.get());

    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const CommandLineRead read = readCommandLine(arguments);
    if (!read.line) {
        write(stderr, u"torvane-cli: "_s + read.error);
        write(stderr, QCoreApplication::translate("torvane-cli",
                                                  "torvane-cli --help で使い方を示します。"));
        return badInput;
    }
    const CommandLine &line = *read.line;
    if (line.command == CliCommand::Help) {
        write(stdout, usageText());
        return allDone;
    }
    // A relative folder is taken from where the program was started.
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(line.folder));
    if (!QFileInfo(folder).isDir())
        return refuse(QCoreApplication::translate("torvane-cli", "フォルダーがありません: %1")
                          .arg(QDir::toNativeSeparators(folder)));
    return line.command == CliCommand::Undo ? undo(line, folder) : previewOrRun(line, folder);
}
