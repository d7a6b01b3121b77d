#include "renamerun.h"

#include "platform/durablefile.h"
#include "renamelog/inistore.h"
#include "renamelog/lognames.h"

#include <cerrno>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

constexpr QStringView section = u"renames";
// Attempts at a fresh log name when another process takes the chosen one first.
constexpr int logNameAttempts = 20;

QString notRenamed(const QString &formerName)
{
    return formerName + u" is not rename";
}

bool endsWithBlank(QStringView name)
{
    if (name.isEmpty())
        return false;
    const char16_t c = name.back().unicode();
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == 0x1a;
}

// A new name whose key would not read back as itself: the split at the first "=" cuts it, and
// trailing blanks are trimmed, so its entry could answer for another file.
bool keyIsAmbiguous(QStringView newName)
{
    return newName.contains(u'=') || endsWithBlank(newName);
}

void report(const RenameRunResult &result, Reporter &reporter)
{
    QStringList lines;
    const qsizetype count = result.failures.size();
    for (qsizetype i = 0; i < count && i < listedFailures; ++i)
        lines.append(notRenamed(result.failures[i].formerName));
    if (count > listedFailures)
        lines.append(u"... and %1 more files are not rename"_s.arg(count - listedFailures));
    if (result.stoppedBy) {
        lines.append(notRenamed(result.stoppedBy->formerName));
        lines.append(result.stoppedBy->result.text());
        lines.append(u"Renaming stopped; the files after it were not renamed."_s);
    }
    if (!result.logSync)
        lines.append(result.logPath + u": " + result.logSync.text());
    if (!lines.isEmpty())
        reporter.showMessage(lines.join(u'\n'));
}

// The log of one run: named when the first entry is due, created with it.
class RunLog
{
public:
    explicit RunLog(const QString &folder) : m_folder(folder) {}

    // Writes the entry of one row before its file is renamed.
    IniWrite add(const QString &key, const QString &value)
    {
        if (m_created)
            return addIniEntry(section.toString(), key, value, IniFile::Existing);
        IniWrite write;
        for (int attempt = 0; attempt < logNameAttempts; ++attempt) {
            const FolderSearch entries = folderEntries(m_folder);
            if (!entries.result)
                return {IniWrite::Failed, entries.result};
            iniPath = pathInFolder(m_folder, newLogName(entries.names));
            write = addIniEntry(section.toString(), key, value, IniFile::New);
            if (write.status != IniWrite::FileExists)
                break;
        }
        if (write.status == IniWrite::FileExists)
            write.status = IniWrite::Failed;
        m_created = write.ok();
        return write;
    }

    bool created() const { return m_created; }

private:
    QString m_folder;
    bool m_created = false;
};

} // namespace

QString pathInFolder(const QString &folder, const QString &name)
{
    return folder.endsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
}

bool isSkippedAsLog(QStringView formerName)
{
    return formerName.contains(u"rename", Qt::CaseInsensitive) &&
           formerName.endsWith(u"log", Qt::CaseInsensitive);
}

RenameRunResult runRenames(const QString &folder, const QStringList &listing,
                           const QList<PreviewRow> &preview, LogMode log, Reporter &reporter)
{
    if (listing.size() != preview.size()) {
        reporter.showMessage(u"Error"_s);
        return {};
    }
    QList<RenameRow> rows;
    rows.reserve(listing.size());
    for (qsizetype i = 0; i < listing.size(); ++i)
        rows.append({listing[i], preview[i].newName, preview[i].ticked});
    return runRenames(folder, rows, log, reporter);
}

RenameRunResult runRenames(const QString &folder, const QList<RenameRow> &rows, LogMode log,
                           Reporter &reporter)
{
    RenameRunResult out;
    out.started = true;
    const QString dir = cleanPath(folder);
    const IniPathGuard guard(iniPath);
    RunLog runLog(dir);
    const bool logging = log == LogMode::On;

    for (const RenameRow &row : rows) {
        if (!row.ticked || isSkippedAsLog(row.formerName) || row.newName == row.formerName)
            continue;
        const auto fail = [&](FsResult result) {
            out.failures.append({row.formerName, result});
        };
        if (!isValidFileName(row.formerName) || !isValidFileName(row.newName)) {
            fail(FsResult::fromErrno(EINVAL));
            continue;
        }
        const QString from = pathInFolder(dir, row.formerName);
        const QString to = pathInFolder(dir, row.newName);
        // A taken name fails before its entry is written: an entry whose rename never happened
        // could otherwise, after a crash, send an unrelated file of that name to the former one.
        if (pathExists(to) && storedName(to) != row.formerName) {
            fail(FsResult::fromErrno(EEXIST));
            continue;
        }
        if (logging) {
            if (keyIsAmbiguous(row.newName)) {
                fail(FsResult::fromErrno(EINVAL));
                continue;
            }
            const IniWrite entry = runLog.add(to, from);
            if (entry.status == IniWrite::KeyExists || entry.status == IniWrite::BadText) {
                fail(entry.result);
                continue;
            }
            if (!entry.ok()) {
                out.stoppedBy = RenameFailure{row.formerName, entry.result};
                break;
            }
        }
        const FsResult renamed = renameInFolder(dir, row.formerName, row.newName);
        if (renamed) {
            out.renamed.append(row.formerName);
            continue;
        }
        if (logging) {
            if (const FsResult taken = removeIniEntry(section.toString(), to); !taken) {
                out.stoppedBy = RenameFailure{row.formerName, taken};
                break;
            }
        }
        if (isFolderFailure(dir, renamed)) {
            out.stoppedBy = RenameFailure{row.formerName, renamed};
            break;
        }
        fail(renamed);
    }

    if (runLog.created()) {
        if (out.renamed.isEmpty()) {
            // Every entry was taken back; a log without entries is no log. Should it stay, it
            // holds nothing that Undo could act on.
            closeIniFile();
            static_cast<void>(removeFile(iniPath));
        } else {
            out.logPath = iniPath;
            out.logSync = syncIniFile();
        }
    }
    report(out, reporter);
    return out;
}

} // namespace torvane
