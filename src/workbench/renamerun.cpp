#include "renamerun.h"

#include "platform/durablefile.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"
#include "workbench/renamerows.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <future>
#include <memory>
#include <optional>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

// Attempts at a fresh log name when another process takes the chosen one first.
constexpr int logNameAttempts = 20;
// Most entries written ahead, and put on the disk, in one batch.
constexpr qsizetype maxBatch = 4096;

// One planned row of a batch.
struct Item
{
    qsizetype row;
    FsResult refused; // a row that fails before its entry is written
    qsizetype pair = -1;
};

// Rows planned together: their entries reach the disk with one write and one sync before any of
// their files is renamed.
struct Batch
{
    qsizetype next = 0; // the first row after the batch
    std::vector<Item> items;
    std::vector<IniPair> pairs;
    IniBatch written;
    FsResult synced;

    bool entriesSafe() const { return written.write.ok() && synced.ok(); }
};

// Plans batches and writes their entries into the log of one run, named when the first entries
// are due. It knows which names of the folder are taken from one reading of the folder, kept up
// to date as if every planned rename succeeds; a failed rename puts that right (unplan). A row
// whose new name is taken fails before its entry is written, since an entry whose rename never
// happened could, after a crash, send an unrelated file of that name to the former one.
class Planner
{
public:
    Planner(const QString &folder, const QList<RenameRow> &rows) : m_folder(folder), m_rows(rows) {}

    FsResult readFolder()
    {
        FolderSearch entries =
            searchFolder(m_folder, u"*"_s, HiddenFiles::Include, EntryKinds::All);
        if (!entries.result)
            return entries.result;
        m_entries = std::move(entries.names);
        m_present = QSet<QString>(m_entries.cbegin(), m_entries.cend());
        m_taken = m_present;
        return FsResult::success();
    }

    // Plans up to `limit` entries from row `from` on, writes them and puts them on the disk.
    // Runs beside the renames of the batch before.
    Batch plan(qsizetype from, qsizetype limit)
    {
        Batch batch;
        QSet<QString> claimed;
        qsizetype i = from;
        for (; i < m_rows.size() && qsizetype(batch.pairs.size()) < limit; ++i) {
            const RenameRow &row = m_rows[i];
            if (!needsRename(row))
                continue;
            if (!validNames(row) || !readsBackAsKey(row.newName)) {
                batch.items.push_back({i, FsResult::fromErrno(EINVAL)});
                continue;
            }
            // Only a file the run saw gets an entry: one for a name that is gone would be left
            // behind in the log with no file to give back.
            if (!m_present.contains(row.formerName) || !m_taken.contains(row.formerName)) {
                batch.items.push_back({i, FsResult::fromErrno(ENOENT)});
                continue;
            }
            if (m_taken.contains(row.newName)) {
                batch.items.push_back({i, FsResult::fromErrno(EEXIST)});
                continue;
            }
            batch.items.push_back({i, {}, qsizetype(batch.pairs.size())});
            batch.pairs.push_back(
                IniPair{-1, joinPath(m_folder, row.newName), joinPath(m_folder, row.formerName)});
            m_taken.remove(row.formerName);
            m_taken.insert(row.newName);
        }
        batch.next = i;
        if (batch.pairs.empty())
            return batch;
        batch.written = add(batch.pairs);
        if (!batch.written.write.ok())
            return batch;
        batch.synced = m_log->sync();
        // Rows the log refused (a name its encoding cannot hold) keep their names.
        for (const Item &item : batch.items) {
            if (item.pair >= 0 && batch.written.each[size_t(item.pair)] != IniWrite::Written)
                unplanRow(m_rows[item.row]);
        }
        return batch;
    }

    // The planned renames of these items did not happen: their names are as they were.
    void unplan(const Batch &batch, size_t fromItem)
    {
        for (size_t t = batch.items.size(); t-- > fromItem;) {
            const Item &item = batch.items[t];
            if (item.pair >= 0 && batch.written.each[size_t(item.pair)] == IniWrite::Written)
                unplanRow(m_rows[item.row]);
        }
    }

    FsResult takeBack(const std::vector<qsizetype> &entries) { return m_log->remove(entries); }

    bool created() const { return m_created; }
    RenameLog &file() { return *m_log; }

private:
    void unplanRow(const RenameRow &row)
    {
        m_taken.remove(row.newName);
        m_taken.insert(row.formerName);
    }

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

    QString m_folder;
    const QList<RenameRow> &m_rows;
    std::unique_ptr<RenameLog> m_log;
    bool m_created = false;
    QStringList m_entries;
    QSet<QString> m_present; // the folder as the run found it
    QSet<QString> m_taken;   // and as it will be once the planned renames are done
};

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

    // Write-ahead: a batch's entries are on the disk before any of its files is renamed, and
    // the next batch is planned, written and synced while this one's files are renamed. A batch
    // starts at one row and doubles while its renames succeed.
    void withLog()
    {
        const auto first = std::find_if(m_rows.cbegin(), m_rows.cend(), needsRename);
        if (first == m_rows.cend())
            return;
        if (const FsResult read = m_plan.readFolder(); !read) {
            m_out.stoppedBy = RenameFailure{first->formerName, read};
            return;
        }
        qsizetype limit = 1;
        Batch batch = m_plan.plan(0, limit);
        while (!m_out.stoppedBy) {
            std::future<Batch> ahead;
            limit = std::min(limit * 2, maxBatch);
            if (batch.next < m_rows.size()) {
                ahead = std::async(std::launch::async, &Planner::plan, &m_plan, batch.next, limit);
            }
            const std::optional<qsizetype> restart = renameBatch(batch, ahead);
            if (restart) {
                limit = 1;
                if (m_out.stoppedBy || *restart >= m_rows.size())
                    break;
                batch = m_plan.plan(*restart, limit);
                continue;
            }
            if (!ahead.valid())
                break;
            batch = ahead.get();
        }
        if (m_plan.created()) {
            RenameLog &log = m_plan.file();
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
    // Reports the batch's refused rows and renames its files, in row order. When a rename
    // fails, the entries of the renames that will not happen now (this batch's rest and the
    // batch written ahead) are taken back and the row to plan from is returned; the run stops
    // when they cannot be.
    std::optional<qsizetype> renameBatch(const Batch &batch, std::future<Batch> &ahead)
    {
        for (size_t t = 0; t < batch.items.size(); ++t) {
            const Item &item = batch.items[t];
            const RenameRow &row = m_rows[item.row];
            if (item.pair < 0) {
                fail(row, item.refused);
                continue;
            }
            const size_t k = size_t(item.pair);
            const IniWrite::Status status = batch.written.each[k];
            if (status == IniWrite::KeyExists || status == IniWrite::BadText) {
                fail(row, FsResult::fromErrno(status == IniWrite::KeyExists ? EEXIST : EILSEQ));
                continue;
            }
            if (!batch.entriesSafe()) {
                const FsResult why =
                    batch.written.write.ok() ? batch.synced : batch.written.write.result;
                stopAfter(batch, t, ahead, why, row);
                return item.row;
            }
            // The names were checked when the row was planned; its entry holds both paths.
            const FsResult renamed = renameFile(batch.pairs[k].value, batch.pairs[k].key);
            if (renamed) {
                m_out.renamed.append(row.formerName);
                continue;
            }
            if (!stopAfter(batch, t, ahead, {}, row) && !stopOnFolderFailure(row, renamed))
                fail(row, renamed);
            return item.row + 1;
        }
        return std::nullopt;
    }

    // Takes back the entries from item `t` of `batch` on and those of the batch written ahead,
    // whose renames will not happen. Stops the run with `why` when it is a failure, or with
    // the failure to take them back. Returns whether the run stopped.
    bool stopAfter(const Batch &batch, size_t t, std::future<Batch> &ahead, const FsResult &why,
                   const RenameRow &row)
    {
        std::vector<qsizetype> pending;
        const auto collect = [&](const Batch &b, size_t from) {
            for (size_t j = from; j < b.items.size(); ++j) {
                const qsizetype pair = b.items[j].pair;
                if (pair >= 0 && b.written.entries[size_t(pair)] >= 0)
                    pending.push_back(b.written.entries[size_t(pair)]);
            }
        };
        collect(batch, t);
        m_plan.unplan(batch, t);
        if (ahead.valid()) {
            const Batch next = ahead.get();
            collect(next, 0);
            m_plan.unplan(next, 0);
        }
        const FsResult back = m_plan.created() ? m_plan.takeBack(pending) : FsResult::success();
        if (!why.ok() || !back.ok())
            m_out.stoppedBy = RenameFailure{row.formerName, why.ok() ? back : why};
        return m_out.stoppedBy.has_value();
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
    Planner m_plan{m_dir, m_rows};
};

} // namespace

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
