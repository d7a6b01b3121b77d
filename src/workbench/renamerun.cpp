#include "renamerun.h"

#include "platform/durablefile.h"
#include "renamelog/inistore.h"
#include "renamelog/lognames.h"

#include <QFileInfo>
#include <QSet>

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

// The log of one run: named when the first entry is due, created with it. It also knows which
// names of the folder are taken, from one reading of the folder kept up to date as the run
// renames, so that a taken name fails before its entry is written.
class RunLog
{
public:
    explicit RunLog(const QString &folder) : m_folder(folder) {}

    // Reads the folder the first time it is needed.
    FsResult prepare()
    {
        if (m_read)
            return FsResult::success();
        FolderSearch entries = folderEntries(m_folder);
        if (!entries.result)
            return entries.result;
        m_entries = std::move(entries.names);
        m_taken = QSet<QString>(m_entries.cbegin(), m_entries.cend());
        m_read = true;
        return FsResult::success();
    }

    // An entry whose rename then failed could, after a crash, send an unrelated file of that
    // name to the former one.
    bool isTaken(const QString &name) const { return m_taken.contains(name); }

    // Writes the entry of one row before its file is renamed.
    IniWrite add(const QString &key, const QString &value)
    {
        if (m_created)
            return addIniEntry(section.toString(), key, value, IniFile::Existing);
        IniWrite write;
        for (int attempt = 0; attempt < logNameAttempts; ++attempt) {
            if (attempt > 0) {
                const FolderSearch entries = folderEntries(m_folder);
                if (!entries.result)
                    return {IniWrite::Failed, entries.result};
                m_entries = entries.names;
            }
            const QString name = newLogName(m_entries);
            iniPath = pathInFolder(m_folder, name);
            write = addIniEntry(section.toString(), key, value, IniFile::New);
            if (write.status != IniWrite::FileExists)
                break;
        }
        if (write.status == IniWrite::FileExists)
            write.status = IniWrite::Failed;
        m_created = write.ok();
        if (m_created)
            m_taken.insert(QFileInfo(iniPath).fileName());
        return write;
    }

    void renamed(const QString &from, const QString &to)
    {
        m_taken.remove(from);
        m_taken.insert(to);
    }

    bool created() const { return m_created; }

private:
    QString m_folder;
    bool m_read = false;
    bool m_created = false;
    QStringList m_entries;
    QSet<QString> m_taken;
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
        if (logging) {
            if (keyIsAmbiguous(row.newName)) {
                fail(FsResult::fromErrno(EINVAL));
                continue;
            }
            if (const FsResult read = runLog.prepare(); !read) {
                out.stoppedBy = RenameFailure{row.formerName, read};
                break;
            }
            if (runLog.isTaken(row.newName)) {
                fail(FsResult::fromErrno(EEXIST));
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
            if (logging)
                runLog.renamed(row.formerName, row.newName);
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
