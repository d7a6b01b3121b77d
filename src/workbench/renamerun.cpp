#include "renamerun.h"

#include "platform/durablefile.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

// Attempts at a fresh log name when another process takes the chosen one first.
constexpr int logNameAttempts = 20;
// Most entries written ahead in one write.
constexpr qsizetype maxBatch = 256;

// The log of one run, named when the first entries are due and created with them. It also
// knows which names of the folder are taken, from one reading of the folder kept up to date as
// the run renames: a row whose new name is taken fails before its entry is written, since an
// entry whose rename never happened could, after a crash, send an unrelated file of that name
// to the former one.
class RunLog
{
public:
    explicit RunLog(const QString &folder) : m_folder(folder) {}

    FsResult readFolder()
    {
        FolderSearch entries =
            searchFolder(m_folder, u"*"_s, HiddenFiles::Include, EntryKinds::All);
        if (!entries.result)
            return entries.result;
        m_entries = std::move(entries.names);
        m_taken = QSet<QString>(m_entries.cbegin(), m_entries.cend());
        return FsResult::success();
    }

    bool isTaken(const QString &name) const { return m_taken.contains(name); }

    IniBatch add(const std::vector<IniPair> &pairs)
    {
        if (m_created)
            return m_log->add(pairs, IniFile::Existing);
        IniBatch batch;
        for (int attempt = 0; attempt < logNameAttempts; ++attempt) {
            if (attempt > 0) {
                const FolderSearch entries =
                    searchFolder(m_folder, u"*"_s, HiddenFiles::Include, EntryKinds::All);
                if (!entries.result)
                    return {{IniWrite::Failed, entries.result},
                            std::vector<IniWrite::Status>(pairs.size(), IniWrite::Failed),
                            std::vector<qsizetype>(pairs.size(), -1)};
                m_entries = entries.names;
            }
            m_log = std::make_unique<RenameLog>(joinPath(m_folder, newLogName(m_entries)));
            batch = m_log->add(pairs, IniFile::New);
            if (batch.write.status != IniWrite::FileExists)
                break;
        }
        if (batch.write.status == IniWrite::FileExists)
            batch.write.status = IniWrite::Failed;
        m_created = batch.write.ok();
        if (m_created)
            m_taken.insert(QFileInfo(m_log->path()).fileName());
        return batch;
    }

    FsResult takeBack(const std::vector<qsizetype> &entries) { return m_log->remove(entries); }

    void renamed(const QString &from, const QString &to)
    {
        m_taken.remove(from);
        m_taken.insert(to);
    }

    bool created() const { return m_created; }
    RenameLog &file() { return *m_log; }

private:
    QString m_folder;
    std::unique_ptr<RenameLog> m_log;
    bool m_created = false;
    QStringList m_entries;
    QSet<QString> m_taken;
};

bool needsRename(const RenameRow &row)
{
    return row.ticked && !isSkippedAsLog(row.formerName) && row.newName != row.formerName;
}

// A new name of log form would make a user's file pass for a log: Undo would take it as the
// latest run and log deletion would delete it.
bool validNames(const RenameRow &row)
{
    return isValidFileName(row.formerName) && isValidFileName(row.newName) &&
           !isLogName(row.newName);
}

// Every rename leaves the log holding an entry for exactly the files renamed.
class Run
{
public:
    Run(const QString &folder, const QList<RenameRow> &rows, RenameRunResult &out)
        : m_dir(folder), m_rows(rows), m_out(out)
    {}

    void withoutLog()
    {
        for (const RenameRow &row : m_rows) {
            if (!needsRename(row))
                continue;
            if (!validNames(row)) {
                fail(row, FsResult::fromErrno(EINVAL));
                continue;
            }
            const FsResult renamed = renameInFolder(m_dir, row.formerName, row.newName);
            if (renamed)
                m_out.renamed.append(row.formerName);
            else if (!stopOnFolderFailure(row, renamed))
                fail(row, renamed);
            if (m_out.stoppedBy)
                return;
        }
    }

    // Write-ahead: the entries of a batch of rows reach the log with one write before any of
    // their files is renamed. A batch starts at one row and doubles while its renames succeed.
    void withLog()
    {
        const auto first = std::find_if(m_rows.cbegin(), m_rows.cend(), needsRename);
        if (first == m_rows.cend())
            return;
        if (const FsResult read = m_log.readFolder(); !read) {
            m_out.stoppedBy = RenameFailure{first->formerName, read};
            return;
        }
        qsizetype next = 0;
        qsizetype limit = 1;
        while (next < m_rows.size() && !m_out.stoppedBy) {
            if (runBatch(next, limit))
                limit = std::min(limit * 2, maxBatch);
            else
                limit = 1;
        }
        if (m_log.created()) {
            RenameLog &log = m_log.file();
            if (m_out.renamed.isEmpty()) {
                // Every entry was taken back; a log without entries is no log.
                log.close();
                static_cast<void>(removeFile(log.path()));
            } else {
                m_out.logPath = log.path();
                m_out.logSync = log.flush();
            }
        }
    }

private:
    struct Item
    {
        qsizetype row;
        FsResult refused; // a row that fails before its entry is written
        qsizetype pair = -1;
    };

    // Plans rows from `next` on, writes their entries and renames their files. Returns false
    // when a rename failed; `next` is then the row after it, and the rows after that are
    // planned again.
    bool runBatch(qsizetype &next, qsizetype limit)
    {
        std::vector<Item> items;
        std::vector<IniPair> pairs;
        QSet<QString> claimed;
        QSet<QString> freed;
        qsizetype i = next;
        for (; i < m_rows.size() && qsizetype(pairs.size()) < limit; ++i) {
            const RenameRow &row = m_rows[i];
            if (!needsRename(row))
                continue;
            if (!validNames(row) || !readsBackAsKey(row.newName)) {
                items.push_back({i, FsResult::fromErrno(EINVAL)});
                continue;
            }
            // A name that this batch frees is free on disk only once the batch has renamed.
            if (freed.contains(row.newName))
                break;
            if (m_log.isTaken(row.newName) || claimed.contains(row.newName)) {
                items.push_back({i, FsResult::fromErrno(EEXIST)});
                continue;
            }
            items.push_back({i, {}, qsizetype(pairs.size())});
            pairs.push_back(
                IniPair{-1, joinPath(m_dir, row.newName), joinPath(m_dir, row.formerName)});
            claimed.insert(row.newName);
            freed.insert(row.formerName);
        }
        next = i;

        IniBatch written;
        if (!pairs.empty())
            written = m_log.add(pairs);
        for (size_t t = 0; t < items.size(); ++t) {
            const Item &item = items[t];
            const RenameRow &row = m_rows[item.row];
            if (item.pair < 0) {
                fail(row, item.refused);
                continue;
            }
            const size_t k = size_t(item.pair);
            if (written.each[k] == IniWrite::KeyExists || written.each[k] == IniWrite::BadText) {
                fail(row,
                     FsResult::fromErrno(written.each[k] == IniWrite::KeyExists ? EEXIST : EILSEQ));
                continue;
            }
            if (written.each[k] != IniWrite::Written) {
                m_out.stoppedBy = RenameFailure{row.formerName, written.write.result};
                return false;
            }
            // The names were checked when the row was planned; its entry holds both paths.
            const FsResult renamed = renameFile(pairs[k].value, pairs[k].key);
            if (renamed) {
                m_out.renamed.append(row.formerName);
                m_log.renamed(row.formerName, row.newName);
                continue;
            }
            std::vector<qsizetype> pending;
            for (size_t j = k; j < pairs.size(); ++j) {
                if (written.entries[j] >= 0)
                    pending.push_back(written.entries[j]);
            }
            if (const FsResult back = m_log.takeBack(pending); !back) {
                m_out.stoppedBy = RenameFailure{row.formerName, back};
                return false;
            }
            if (!stopOnFolderFailure(row, renamed))
                fail(row, renamed);
            next = item.row + 1;
            return false;
        }
        return true;
    }

    bool stopOnFolderFailure(const RenameRow &row, const FsResult &result)
    {
        if (!isFolderFailure(m_dir, result))
            return false;
        m_out.stoppedBy = RenameFailure{row.formerName, result};
        return true;
    }

    void fail(const RenameRow &row, const FsResult &result)
    {
        m_out.failures.append({row.formerName, result});
    }

    QString m_dir;
    const QList<RenameRow> &m_rows;
    RenameRunResult &m_out;
    RunLog m_log{m_dir};
};

} // namespace

bool isSkippedAsLog(QStringView formerName)
{
    return formerName.contains(u"rename", Qt::CaseInsensitive) &&
           formerName.endsWith(u"log", Qt::CaseInsensitive);
}

RenameRunResult runRenames(const QString &folder, const QStringList &listing,
                           const QList<PreviewRow> &preview, LogMode log)
{
    if (listing.size() != preview.size())
        return {};
    QList<RenameRow> rows;
    rows.reserve(listing.size());
    for (qsizetype i = 0; i < listing.size(); ++i)
        rows.append({listing[i], preview[i].newName, preview[i].ticked});
    return runRenames(folder, rows, log);
}

RenameRunResult runRenames(const QString &folder, const QList<RenameRow> &rows, LogMode log)
{
    RenameRunResult out;
    out.started = true;
    Run run(cleanPath(folder), rows, out);
    if (log == LogMode::On)
        run.withLog();
    else
        run.withoutLog();
    return out;
}

} // namespace torvane
