#include "cli/commandline.h"
#include "linkrepair/logpairs.h"
#include "linkrepair/siterepair.h"
#include "platform/filesystem.h"
#include "platform/terminal.h"
#include "platform/textcodec.h"
#include "readings/kanjireadings.h"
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
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>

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

// What the core is told before each step of a run, an undo or a repair: stops once the user
// pressed Ctrl+C, where Cancel would stop; on a terminal, the count on stderr for a long one.
class Progress
{
    Q_DISABLE_COPY_MOVE(Progress)

public:
    explicit Progress(QString label) : m_label(std::move(label)), m_drawn(isTerminal(stderr))
    {
        catchInterrupt();
        m_clock.start();
    }
    ~Progress() { clear(); }

    std::function<bool(qint64, qint64)> callback()
    {
        return [this](qint64 done, qint64 total) {
            return step(done, total);
        };
    }

    // Takes the line away, before what the command prints next.
    void clear()
    {
        if (m_width > 0)
            std::fprintf(stderr, "\r%*s\r", m_width, "");
        m_width = 0;
    }

private:
    bool step(qint64 done, qint64 total)
    {
        if (interrupted())
            return false;
        // A quick command draws nothing; a long one a few times a second.
        if (!m_drawn || m_clock.elapsed() < m_next)
            return true;
        m_next = m_clock.elapsed() + 200;
        const QByteArray line =
            (m_label + u' ' + QString::number(done) + u" / "_s + QString::number(total))
                .toLocal8Bit();
        std::fprintf(stderr, "\r%s", line.constData());
        m_width = std::max(m_width, int(line.size()));
        return true;
    }

    QString m_label;
    bool m_drawn;
    QElapsedTimer m_clock;
    qint64 m_next = 500;
    int m_width = 0;
};

// One row of what the command showed or did.
struct Row
{
    QString current;
    QString newName;
    QString status; // for scripts: the same words in every language
    QString reason;
    qint64 links = -1; // repair-links: the places repaired on the page
};

// The rows of a report, made one at a time: a run of a hundred thousand files need not hold a
// second copy of every name.
struct Rows
{
    qsizetype count = 0;
    std::function<Row(qsizetype)> at;
};

Rows rowsOf(const QList<Row> &rows)
{
    return {rows.size(), [&rows](qsizetype i) {
                return rows[i];
            }};
}

// Prints the rows, and the command's own message after them.
void report(const CommandLine &line, const QString &folder, const Rows &rows,
            const QString &message, const QString &log, int exitStatus)
{
    if (line.json) {
        QJsonArray array;
        for (qsizetype i = 0; i < rows.count; ++i) {
            const Row row = rows.at(i);
            if (line.command == CliCommand::RepairLinks)
                array.append(QJsonObject{{u"page"_s, row.current},
                                         {u"links"_s, row.links},
                                         {u"status"_s, row.status},
                                         {u"reason"_s, row.reason}});
            else
                array.append(QJsonObject{{u"current"_s, showKeptBytes(row.current)},
                                         {u"new"_s, showKeptBytes(row.newName)},
                                         {u"status"_s, row.status},
                                         {u"reason"_s, row.reason}});
        }
        static const char *const commands[] = {"help", "preview", "run", "undo", "repair-links"};
        QJsonObject document{{u"command"_s, QString::fromLatin1(commands[int(line.command)])},
                             {u"folder"_s, showKeptBytes(QDir::toNativeSeparators(folder))},
                             {u"rows"_s, array},
                             {u"exit"_s, exitStatus}};
        if (!log.isEmpty())
            document.insert(u"log"_s, showKeptBytes(QDir::toNativeSeparators(log)));
        if (!message.isEmpty())
            document.insert(u"message"_s, message);
        write(stdout, QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Indented)));
        return;
    }
    // Written a piece at a time, not a line at a time: a hundred thousand rows are common.
    QString out;
    for (qsizetype i = 0; i < rows.count; ++i) {
        const Row row = rows.at(i);
        // Bytes of a name that are not UTF-8 are shown as the window shows them ("\\xE9").
        out += showKeptBytes(row.current);
        if (!row.newName.isNull())
            out += u" -> "_s + showKeptBytes(row.newName);
        if (!row.reason.isEmpty())
            out += u"  ["_s + QString(row.reason).replace(u'\n', u' ') + u']';
        out += u'\n';
        if (out.size() > 1 << 16) {
            write(stdout, out);
            out.resize(0); // keeps its room
        }
    }
    write(stdout, out + message);
}

// The listing, preview and check of the folder, as the window makes them.
struct Preview
{
    FolderListing listing;
    QList<PreviewRow> rows;
    std::unique_ptr<NameConflicts> conflicts;
    ConflictMarks marks;
};

// The word for what the preview makes of a row.
QString previewStatus(const QString &current, const PreviewRow &row, const RowConflict &mark)
{
    if (refuses(mark.reason))
        return u"refused"_s;
    if (mark.reason == Conflict::KeptAsLog)
        return u"kept"_s;
    if (row.newName == current)
        return u"same"_s;
    return warns(mark.reason) ? u"warning"_s : u"rename"_s;
}

bool toRename(const QString &status)
{
    return status == u"rename" || status == u"warning";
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

    // Kanji without their readings would stay: said once, before the rows.
    const bool romaji = std::any_of(line.rules.cbegin(), line.rules.cend(), [](const ListRule &r) {
        return r.enabled && r.kind == ListRuleKind::Convert && r.form == ConvertForm::Romaji;
    });
    if (romaji && !installedKanjiReadings())
        write(stderr, u"torvane-cli: "_s + Messages::noKanjiDictionary(kanjiDictionaryFolder()));
    preview.rows = ruleRows(preview.listing.folder(), names, line.rules);
    const LogMode log = line.log ? LogMode::On : LogMode::Off;
    preview.conflicts = std::make_unique<NameConflicts>(preview.listing.folder(), snapshot->names,
                                                        snapshot->others, names, snapshot->naming);
    preview.marks = preview.conflicts->check(preview.rows, log);

    // The row as the preview shows it, with the reason a marked row gets.
    const auto previewed = [&](qsizetype i) {
        const RowConflict &mark = preview.marks.at(i);
        return Row{names[i], preview.rows[i].newName,
                   previewStatus(names[i], preview.rows[i], mark), Messages::conflict(mark)};
    };

    if (line.command == CliCommand::Preview) {
        const qsizetype refused = preview.marks.refused();
        const int status = refused > 0 ? someLeft : allDone;
        report(line, folder, {names.size(), previewed},
               refused > 0 ? Messages::refusedRowCount(refused) : QString(), {}, status);
        return status;
    }

    qsizetype planned = 0;
    for (qsizetype i = 0; i < names.size(); ++i)
        planned += toRename(previewStatus(names[i], preview.rows[i], preview.marks.at(i)));
    Progress progress(QCoreApplication::translate("torvane-cli", "名前を変えています…"));
    const RenameRunResult result = runRenames(
        preview.listing.folder(), names, preview.rows, log, progress.callback(),
        {cache, std::move(preview.conflicts), std::make_unique<ConflictMarks>(preview.marks)});
    progress.clear();
    const bool stopped = result.stoppedBy && result.stoppedBy->result.code == ECANCELED;
    if (!result.started || (result.stoppedBy && !stopped && result.renamed.isEmpty()))
        return refuse(Messages::renameRun(result));
    // What became of each row. Where the run renamed as many files as the rows it was to
    // rename and nothing failed, those are the ones: no set of a hundred thousand names.
    const bool allRenamed =
        result.failures.isEmpty() && !result.stoppedBy && planned == result.renamed.size();
    QSet<QString> renamed;
    if (!allRenamed)
        renamed = QSet<QString>(result.renamed.cbegin(), result.renamed.cend());
    QHash<QString, FsResult> failed;
    for (const RenameFailure &failure : result.failures)
        failed.insert(failure.formerName, failure.result);
    // Stopped by the user, the row it stopped at is one not reached.
    if (result.stoppedBy && !stopped)
        failed.insert(result.stoppedBy->formerName, result.stoppedBy->result);
    const auto outcome = [&](qsizetype i) {
        Row row = previewed(i);
        if (allRenamed ? toRename(row.status) : renamed.contains(row.current)) {
            row.status = u"renamed"_s;
        } else if (row.status == u"refused") {
            // The run tells these among its failures; the check says why.
        } else if (const auto failure = failed.constFind(row.current); failure != failed.cend()) {
            row.status = u"failed"_s;
            row.reason = Messages::reason(*failure);
        } else if (toRename(row.status)) {
            row.status = u"not-done"_s;
            row.reason = QCoreApplication::translate(
                "torvane-cli", "ここに来る前に止めたので、名前はそのままです");
        }
        return row;
    };
    bool left = preview.marks.refused() > 0 || !failed.isEmpty() || stopped;
    for (qsizetype i = 0; !allRenamed && !left && i < names.size(); ++i)
        left = outcome(i).status == u"not-done";
    const int status = left ? someLeft : allDone;
    report(line, folder, {names.size(), outcome}, Messages::renameRun(result), result.logPath,
           status);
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
    Progress progress(QCoreApplication::translate("torvane-cli", "元に戻しています…"));
    const UndoResult result =
        undoLatestRun(logs.folder(), logs.names(), progress.callback(), cache);
    progress.clear();
    if (result.status != UndoResult::Done)
        return refuse(Messages::undo(result));
    QList<Row> rows;
    for (const QString &former : result.restored)
        rows.append({currentNames.value(former), former, u"restored"_s, {}});
    for (const UndoLeft &left : result.left)
        rows.append({left.name, QFileInfo(left.formerPath).fileName(), u"left"_s,
                     Messages::reason(left.result)});
    const int status = result.left.isEmpty() ? allDone : someLeft;
    report(line, folder, rowsOf(rows), Messages::undo(result), result.log, status);
    return status;
}

int repairLinks(const CommandLine &line, const QString &folder)
{
    // Every page is there before any is touched: a wrong path changes nothing.
    QStringList pages;
    for (const QString &given : line.pages) {
        const QString page = QDir::cleanPath(QDir::current().absoluteFilePath(given));
        if (!isOrdinaryFile(page))
            return refuse(QCoreApplication::translate("torvane-cli", "ページがありません: %1")
                              .arg(QDir::toNativeSeparators(page)));
        pages.append(page);
    }
    // The folder and its logs as the link-repair window lists them.
    const auto cache = std::make_shared<SnapshotCache>();
    FolderListing files(u"*.*"_s, HiddenFiles::Include, {}, cache);
    FolderListing logs(
        u"rename*.log"_s, HiddenFiles::Exclude, [](QStringView name) { return isLogName(name); },
        cache);
    if (const FsResult opened = files.setFolder(folder); !opened)
        return refuse(Messages::folderNotOpened(folder, opened));
    if (const FsResult opened = logs.setFolder(folder); !opened)
        return refuse(Messages::folderNotOpened(folder, opened));
    if (logs.count() == 0)
        return refuse(Messages::noRenameLog());
    const LinkPairs pairs = pairsFromLatestLog(files.folder(), files.names(), logs.names());
    if (!pairs.problem)
        return refuse(Messages::logUnreadable(pairs.log, pairs.problem));

    Progress progress(QCoreApplication::translate("torvane-cli", "リンクを直しています…"));
    const SiteRepair repair =
        fixPages(pages, pairs.currentPaths, pairs.formerNames, progress.callback());
    progress.clear();
    QList<Row> rows;
    bool left = !repair.notReached.isEmpty();
    for (const PageRepair &page : repair.pages) {
        const QString path = QDir::toNativeSeparators(page.page);
        if (page.result.ok()) {
            QString said = Messages::repaired(page.result);
            if (const QString out = Messages::linksLeftOut(page.result); !out.isEmpty())
                said += u' ' + out;
            rows.append({path, {}, u"repaired"_s, said, page.result.hits});
        } else {
            rows.append({path, {}, u"failed"_s, Messages::linkRepairFailure(page.result), 0});
            left = true;
        }
    }
    for (const QString &page : repair.notReached)
        rows.append({QDir::toNativeSeparators(page),
                     {},
                     u"not-done"_s,
                     QCoreApplication::translate("torvane-cli", "止めたので元のままです。"),
                     0});
    const int status = left ? someLeft : allDone;
    // One page's row says it all; several get the sum.
    report(line, folder, rowsOf(rows),
           rows.size() > 1 ? Messages::totalRepaired(repair) : QString(), pairs.log, status);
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

    const CommandLineRead read = readCommandLine(programArguments(argc, argv));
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
    // Found by its bytes: a folder unpacked from a Japanese Windows archive may be named in CP932.
    if (!folderStamp(folder))
        return refuse(QCoreApplication::translate("torvane-cli", "フォルダーがありません: %1")
                          .arg(showKeptBytes(QDir::toNativeSeparators(folder))));
    switch (line.command) {
    case CliCommand::Undo:
        return undo(line, folder);
    case CliCommand::RepairLinks:
        return repairLinks(line, folder);
    default:
        return previewOrRun(line, folder);
    }
}
