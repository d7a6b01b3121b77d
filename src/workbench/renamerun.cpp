#include "renamerun.h"

#include "platform/durablefile.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"
#include "workbench/renamerows.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

// Attempts at a fresh log name when another process takes the chosen one first.
constexpr int logNameAttempts = 20;
// Most entries written ahead, and put on the disk, in one batch.
constexpr qsizetype maxBatch = 4096;
// Numbers tried for a cycle's temporary name where no reading of the folder tells which is free.
constexpr int tempNameAttempts = 100;
// A name no user gives a file: hidden, and carrying the program's name.
constexpr QStringView cycleTempPrefix = u".torvane-cycle-";

// How one step of a run moves its row's file.
enum class Move : quint8 {
    Plain,     // from its former name to its new name
    IntoTemp,  // a cycle's first file, from its former name to the cycle's temporary name
    OutOfTemp, // that file, once the rest of its cycle has moved, on to its new name
};

struct Step
{
    qsizetype row = 0;
    Move move = Move::Plain;
    qsizetype cycle = -1;
};

// The order in which a run carries out its rows. A row whose new name is another tried row's
// former name waits for that row; rows that wait for each other in a circle are a cycle, which
// its first row's file leaves first for a temporary name and enters last. The steps out of
// temporary names come after all others, so that their entries can be written once the files
// are in those names.
struct RunOrder
{
    std::vector<Step> steps; // empty: the listing's order, every step plain
    qsizetype closingsFrom = 0;
    std::vector<qsizetype> cycleRows; // each cycle's first row
    std::vector<bool> lost;           // rows whose new name an earlier row takes; empty: none

    bool listingOrder() const { return steps.empty(); }
    qsizetype size(qsizetype rows) const { return steps.empty() ? rows : qsizetype(steps.size()); }
    Step at(qsizetype i) const { return steps.empty() ? Step{i} : steps[size_t(i)]; }
    qsizetype closings(qsizetype rows) const { return steps.empty() ? rows : closingsFrom; }
    bool isLost(qsizetype row) const { return !lost.empty() && lost[size_t(row)]; }
};

// Orders the rows for which `tried(i)` holds (renamed unless the disk refuses); the others keep
// their places and fail where they stand. Linear in the rows; with no row waiting for another
// the listing's order is kept and nothing more is built.
template<typename Tried> RunOrder orderRows(const QList<RenameRow> &rows, Tried tried, bool cycles)
{
    RunOrder order;
    const qsizetype n = rows.size();
    std::vector<bool> isTried(size_t(n), false);
    QHash<QString, qsizetype> byFormer;
    byFormer.reserve(n);
    for (qsizetype i = n; i-- > 0;) {
        isTried[size_t(i)] = tried(i);
        if (isTried[size_t(i)])
            byFormer.insert(rows[i].formerName, i); // the first row of a name wins
    }
    const bool waits = std::any_of(rows.cbegin(), rows.cend(), [&](const RenameRow &row) {
        return needsRename(row) && byFormer.contains(row.newName);
    });
    if (!waits)
        return order;

    // Of the rows with one new name the first in listing order takes it; the others are refused
    // whatever happens to it, so the listing's order decides, not the order of the renames.
    QHash<QString, qsizetype> byNew;
    byNew.reserve(n);
    for (qsizetype i = n; i-- > 0;) {
        if (isTried[size_t(i)])
            byNew.insert(rows[i].newName, i);
    }
    order.lost.assign(size_t(n), false);
    std::vector<qsizetype> next(size_t(n), -1); // the row this one waits for
    for (qsizetype i = 0; i < n; ++i) {
        if (!isTried[size_t(i)])
            continue;
        if (byNew.value(rows[i].newName) != i)
            order.lost[size_t(i)] = true;
        else
            next[size_t(i)] = byFormer.value(rows[i].newName, -1);
    }

    // Each row waits for one row at most and is waited for by one at most, so following the
    // waits from a row ends, meets rows already placed, or comes back to it: a cycle.
    enum : quint8 { Open, OnPath, Placed };
    std::vector<quint8> state(size_t(n), Open);
    std::vector<Step> closings;
    std::vector<qsizetype> path;
    order.steps.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) {
        if (state[size_t(i)] != Open || !needsRename(rows[i]))
            continue;
        path.clear();
        qsizetype j = i;
        while (j >= 0 && state[size_t(j)] == Open) {
            state[size_t(j)] = OnPath;
            path.push_back(j);
            j = next[size_t(j)];
        }
        if (j == i && cycles) {
            const qsizetype cycle = qsizetype(order.cycleRows.size());
            order.cycleRows.push_back(i);
            order.steps.push_back({i, Move::IntoTemp, cycle});
            for (size_t k = path.size() - 1; k >= 1; --k)
                order.steps.push_back({path[k], Move::Plain, -1});
            closings.push_back({i, Move::OutOfTemp, cycle});
        } else {
            // Without a temporary name a cycle's rows all find their names taken.
            for (size_t k = path.size(); k-- > 0;)
                order.steps.push_back({path[k], Move::Plain, -1});
        }
        for (const qsizetype row : path)
            state[size_t(row)] = Placed;
    }
    order.closingsFrom = qsizetype(order.steps.size());
    order.steps.insert(order.steps.end(), closings.cbegin(), closings.cend());
    return order;
}

// One planned step of a batch.
struct Item
{
    qsizetype step; // its place in the run's order
    qsizetype row;
    FsResult refused; // a row that fails before its entry is written
    qsizetype pair = -1;
    Move move = Move::Plain;
    QString from = {},
            to = {}; // the names planned, so that a rename that does not happen is put right
    bool moved = false;
};

// Rows planned together: their entries reach the disk with one write and one sync before any of
// their files is renamed.
struct Batch
{
    qsizetype next = 0; // the first step after the batch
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
//
// A cycle's entries: the first file into its temporary name (key: the temporary name), the
// others as plain renames, and last the first file's new name with its former name as any
// entry has. That last entry is written only once the file is in the temporary name and the
// folder is on the disk, so Undo, which meets the same former name twice, knows from it that
// the first step happened.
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
        const bool waits = std::any_of(m_rows.cbegin(), m_rows.cend(), [&](const RenameRow &row) {
            return needsRename(row) && m_present.contains(row.newName);
        });
        if (!waits)
            return FsResult::success();
        // A key holding "=" would be cut where the folder has one: Undo could not tell a
        // cycle's steps apart, so there its rows stay.
        m_order = orderRows(
            m_rows,
            [&](qsizetype i) {
                const RenameRow &row = m_rows[i];
                return needsRename(row) && validNames(row) && readsBackAsKey(row.newName) &&
                       m_present.contains(row.formerName);
            },
            !m_folder.contains(u'='));
        qsizetype n = 0;
        for (size_t c = 0; c < m_order.cycleRows.size(); ++c) {
            while (m_present.contains(cycleTempName(n)))
                ++n;
            m_temps.push_back(cycleTempName(n++));
        }
        m_unclosed.resize(m_temps.size());
        return FsResult::success();
    }

    qsizetype steps() const { return m_order.size(m_rows.size()); }
    qsizetype closingsFrom() const { return m_order.closings(m_rows.size()); }

    // Plans up to `limit` entries from step `from` on, writes them and puts them on the disk.
    // Runs beside the renames of the batch before, but never across the start of the closings.
    Batch plan(qsizetype from, qsizetype limit)
    {
        Batch batch;
        FsResult flushed;
        if (from == closingsFrom() && from < steps())
            flushed = flushFolder(m_folder);
        const qsizetype end = from < closingsFrom() ? closingsFrom() : steps();
        qsizetype at = from;
        for (; at < end && qsizetype(batch.pairs.size()) < limit; ++at) {
            const Step step = m_order.at(at);
            const RenameRow &row = m_rows[step.row];
            if (step.move == Move::OutOfTemp) {
                planClosing(batch, at, step);
                continue;
            }
            if (!needsRename(row))
                continue;
            if (!validNames(row) || !readsBackAsKey(row.newName)) {
                batch.items.push_back({at, step.row, FsResult::fromErrno(EINVAL)});
                continue;
            }
            // Only a file the run saw gets an entry: one for a name that is gone would be left
            // behind in the log with no file to give back.
            if (!m_present.contains(row.formerName) || !m_taken.contains(row.formerName)) {
                batch.items.push_back({at, step.row, FsResult::fromErrno(ENOENT)});
                continue;
            }
            const QString &to =
                step.move == Move::IntoTemp ? m_temps[size_t(step.cycle)] : row.newName;
            if (m_taken.contains(to) || m_order.isLost(step.row)) {
                batch.items.push_back({at, step.row, FsResult::fromErrno(EEXIST)});
                continue;
            }
            addMove(batch, at, step, row.formerName, to);
        }
        batch.next = at;
        if (batch.pairs.empty())
            return batch;
        batch.written = add(batch.pairs);
        if (!batch.written.write.ok())
            return batch;
        batch.synced = flushed.ok() ? m_log->sync() : flushed;
        // Rows the log refused (a name its encoding cannot hold) keep their names.
        for (Item &item : batch.items) {
            if (item.pair < 0 || batch.written.each[size_t(item.pair)] == IniWrite::Written)
                continue;
            unmove(item);
            if (item.move == Move::OutOfTemp)
                m_unclosed[size_t(m_order.at(item.step).cycle)] = FsResult::fromErrno(EILSEQ);
        }
        return batch;
    }

    // The planned renames of these items did not happen: their names are as they were.
    void unplan(Batch &batch, size_t fromItem)
    {
        for (size_t t = batch.items.size(); t-- > fromItem;)
            unmove(batch.items[t]);
    }

    FsResult takeBack(const std::vector<qsizetype> &entries) { return m_log->remove(entries); }

    bool created() const { return m_created; }
    RenameLog &file() { return *m_log; }

    // Why a cycle's first file could not take its new name.
    void unclosed(const Item &item, const FsResult &why)
    {
        m_unclosed[size_t(m_order.at(item.step).cycle)] = why;
    }

    // After the last rename: each cycle's first file that is still in its temporary name goes
    // back to its former name where that is free. Needs no entry: the log has the file in the
    // temporary name only while the file is there, or once its last entry is written, which is
    // taken back first. Returns the files left in temporary names; Undo gives them back.
    template<typename Report> qsizetype settleCycles(bool mayGoBack, Report report)
    {
        qsizetype left = 0;
        for (size_t c = 0; c < m_temps.size(); ++c) {
            if (!m_taken.contains(m_temps[c]))
                continue;
            const RenameRow &row = m_rows[m_order.cycleRows[c]];
            FsResult back = FsResult::fromErrno(EEXIST);
            if (mayGoBack && !m_taken.contains(row.formerName))
                back = renameInFolder(m_folder, m_temps[c], row.formerName);
            if (back) {
                m_taken.remove(m_temps[c]);
                m_taken.insert(row.formerName);
                if (m_unclosed[c])
                    report(row, *m_unclosed[c]);
                continue;
            }
            ++left;
            report(row, m_unclosed[c] && back.code == EEXIST ? *m_unclosed[c] : back);
        }
        return left;
    }

private:
    // A cycle's first file takes its new name once its cycle has moved on; when the name is still
    // taken (a row of the cycle failed), the file waits in its temporary name for settleCycles.
    void planClosing(Batch &batch, qsizetype at, const Step &step)
    {
        const QString &temp = m_temps[size_t(step.cycle)];
        const RenameRow &row = m_rows[step.row];
        if (!m_taken.contains(temp))
            return; // its first step did not happen: the file kept its name
        if (m_taken.contains(row.newName)) {
            m_unclosed[size_t(step.cycle)] = FsResult::fromErrno(EEXIST);
            return;
        }
        addMove(batch, at, step, temp, row.newName);
    }

    void addMove(Batch &batch, qsizetype at, const Step &step, const QString &from,
                 const QString &to)
    {
        Item item{at, step.row, {}, qsizetype(batch.pairs.size()), step.move, from, to};
        batch.pairs.push_back(
            IniPair{-1, joinPath(m_folder, to), joinPath(m_folder, m_rows[step.row].formerName)});
        m_taken.remove(from);
        m_taken.insert(to);
        item.moved = true;
        batch.items.push_back(std::move(item));
    }

    void unmove(Item &item)
    {
        if (!item.moved)
            return;
        m_taken.remove(item.to);
        m_taken.insert(item.from);
        item.moved = false;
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
    RunOrder m_order;
    std::vector<QString> m_temps;                    // each cycle's temporary name
    std::vector<std::optional<FsResult>> m_unclosed; // why a cycle's first file did not go on
};

// Every rename leaves the log holding an entry for each file renamed.
class Run
{
public:
    Run(const QString &folder, const QList<RenameRow> &rows, const RunProgress &progress,
        RenameRunResult &out)
        : m_dir(folder), m_rows(rows), m_progress(progress), m_out(out)
    {}

    void withoutLog()
    {
        const RunOrder order = orderRows(
            m_rows, [&](qsizetype i) { return needsRename(m_rows[i]) && validNames(m_rows[i]); },
            true);
        std::vector<QString> temps(order.cycleRows.size()); // a file in it; empty when none
        std::vector<std::optional<FsResult>> unclosed(temps.size());
        qsizetype nextTemp = 0;
        const qsizetype steps = order.size(m_rows.size());
        for (qsizetype at = 0; at < steps && !m_out.stoppedBy; ++at) {
            const Step step = order.at(at);
            const RenameRow &row = m_rows[step.row];
            const size_t cycle = size_t(step.cycle);
            if (step.move != Move::OutOfTemp && cancelled(at, steps, row))
                break;
            if (step.move == Move::OutOfTemp) {
                if (temps[cycle].isEmpty())
                    continue;
                const FsResult on = renameInFolder(m_dir, temps[cycle], row.newName);
                if (on) {
                    temps[cycle].clear();
                    m_out.renamed.append(row.formerName);
                } else if (!stopOnFolderFailure(row, on)) {
                    unclosed[cycle] = on;
                }
                continue;
            }
            if (!needsRename(row))
                continue;
            if (!validNames(row) || order.isLost(step.row)) {
                fail(row, FsResult::fromErrno(validNames(row) ? EEXIST : EINVAL));
                continue;
            }
            FsResult renamed;
            if (step.move == Move::IntoTemp) {
                // Without a reading of the folder, a temporary name that is taken is passed by.
                for (int attempt = 0; attempt < tempNameAttempts; ++attempt) {
                    const QString temp = cycleTempName(nextTemp++);
                    renamed = renameInFolder(m_dir, row.formerName, temp);
                    if (renamed)
                        temps[cycle] = temp;
                    if (renamed.code != EEXIST)
                        break;
                }
            } else {
                renamed = renameInFolder(m_dir, row.formerName, row.newName);
                if (renamed)
                    m_out.renamed.append(row.formerName);
            }
            if (!renamed && !stopOnFolderFailure(row, renamed))
                fail(row, renamed);
        }
        // A cycle cut short: its first file goes back to its former name.
        for (size_t c = 0; c < temps.size(); ++c) {
            if (temps[c].isEmpty())
                continue;
            const RenameRow &row = m_rows[order.cycleRows[c]];
            const FsResult back = renameInFolder(m_dir, temps[c], row.formerName);
            if (!back)
                fail(row, back);
            else if (unclosed[c])
                fail(row, *unclosed[c]);
        }
    }

    // Write-ahead: a batch's entries are on the disk before any of its files is renamed, and
    // the next batch is planned, written and synced while this one's files are renamed. A batch
    // starts at one row and doubles while its renames succeed. The first batch of the closings
    // of cycles is planned only once every earlier file is renamed.
    void withLog()
    {
        const auto first = std::find_if(m_rows.cbegin(), m_rows.cend(), needsRename);
        if (first == m_rows.cend())
            return;
        if (const FsResult read = m_plan.readFolder(); !read) {
            m_out.stoppedBy = RenameFailure{first->formerName, read};
            return;
        }
        const qsizetype steps = m_plan.steps();
        qsizetype limit = 1;
        Batch batch = m_plan.plan(0, limit);
        while (!m_out.stoppedBy) {
            std::future<Batch> ahead;
            limit = std::min(limit * 2, maxBatch);
            const bool closingsNext = batch.next == m_plan.closingsFrom();
            if (batch.next < steps && !closingsNext)
                ahead = std::async(std::launch::async, &Planner::plan, &m_plan, batch.next, limit);
            const std::optional<qsizetype> restart = renameBatch(batch, ahead);
            if (restart) {
                limit = 1;
                if (m_out.stoppedBy || *restart >= steps)
                    break;
                batch = m_plan.plan(*restart, limit);
                continue;
            }
            if (closingsNext && batch.next < steps) {
                batch = m_plan.plan(batch.next, limit);
                continue;
            }
            if (!ahead.valid())
                break;
            batch = ahead.get();
        }
        const qsizetype left = m_plan.settleCycles(
            !m_entriesInDoubt, [&](const RenameRow &row, const FsResult &why) { fail(row, why); });
        if (m_plan.created()) {
            RenameLog &log = m_plan.file();
            if (m_out.renamed.isEmpty() && left == 0) {
                // Every file has its own name; a log without a rename is no log.
                log.close();
                static_cast<void>(removeFile(log.path()));
            } else {
                m_out.logPath = log.path();
                m_out.logSync = log.flush();
            }
        }
    }

private:
    // Reports the batch's refused rows and renames its files, in order. When a rename fails,
    // the entries of the renames that will not happen now (this batch's rest and the batch
    // written ahead) are taken back and the step to plan from is returned; the run stops when
    // they cannot be.
    std::optional<qsizetype> renameBatch(Batch &batch, std::future<Batch> &ahead)
    {
        for (size_t t = 0; t < batch.items.size(); ++t) {
            const Item &item = batch.items[t];
            const RenameRow &row = m_rows[item.row];
            if (item.pair < 0) {
                fail(row, item.refused);
                continue;
            }
            // A cycle's closings are not stopped: each ends a cycle whose other files have moved.
            if (item.move != Move::OutOfTemp && cancelled(item.step, m_plan.steps(), row)) {
                stopAfter(batch, t, ahead, {}, row);
                return item.step;
            }
            const size_t k = size_t(item.pair);
            const IniWrite::Status status = batch.written.each[k];
            if (status == IniWrite::KeyExists || status == IniWrite::BadText) {
                // A cycle's first file then waits in its temporary name: settleCycles reports it.
                if (item.move != Move::OutOfTemp)
                    fail(row, FsResult::fromErrno(status == IniWrite::KeyExists ? EEXIST : EILSEQ));
                continue;
            }
            if (!batch.entriesSafe()) {
                const FsResult why =
                    batch.written.write.ok() ? batch.synced : batch.written.write.result;
                stopAfter(batch, t, ahead, why, row);
                return item.step;
            }
            // The names were checked when the row was planned; its entry holds both paths but
            // for a cycle's first file, which comes out of its temporary name.
            const FsResult renamed =
                item.move == Move::OutOfTemp
                    ? renameFile(joinPath(m_dir, item.from), batch.pairs[k].key)
                    : renameFile(batch.pairs[k].value, batch.pairs[k].key);
            if (renamed) {
                if (item.move != Move::IntoTemp)
                    m_out.renamed.append(row.formerName);
                continue;
            }
            const qsizetype next = item.step + 1;
            const Move move = item.move;
            if (move == Move::OutOfTemp)
                m_plan.unclosed(item, renamed);
            if (!stopAfter(batch, t, ahead, {}, row) && !stopOnFolderFailure(row, renamed) &&
                move != Move::OutOfTemp)
                fail(row, renamed);
            return next;
        }
        return std::nullopt;
    }

    // Takes back the entries from item `t` of `batch` on and those of the batch written ahead,
    // whose renames will not happen. Stops the run with `why` when it is a failure, or with
    // the failure to take them back. Returns whether the run stopped.
    bool stopAfter(Batch &batch, size_t t, std::future<Batch> &ahead, const FsResult &why,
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
        // The batch ahead is planned on another thread in the same names: it is waited for
        // before any is taken back, and the later plans are taken back first.
        if (ahead.valid()) {
            Batch next = ahead.get();
            collect(next, 0);
            m_plan.unplan(next, 0);
        }
        collect(batch, t);
        m_plan.unplan(batch, t);
        const FsResult back = m_plan.created() ? m_plan.takeBack(pending) : FsResult::success();
        // Entries of renames that did not happen may stay: no file may leave a temporary name
        // unlogged then, since an entry out of it tells Undo the file went in.
        m_entriesInDoubt = m_entriesInDoubt || !back.ok();
        if (!why.ok() || !back.ok())
            m_out.stoppedBy = RenameFailure{row.formerName, why.ok() ? back : why};
        return m_out.stoppedBy.has_value();
    }

    // Whether the user stopped the run before this row's rename; the run then ends there.
    bool cancelled(qsizetype done, qsizetype total, const RenameRow &row)
    {
        if (!m_progress || m_progress(done, total))
            return false;
        if (!m_out.stoppedBy)
            m_out.stoppedBy = RenameFailure{row.formerName, FsResult::fromErrno(ECANCELED)};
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
    const RunProgress &m_progress;
    RenameRunResult &m_out;
    Planner m_plan{m_dir, m_rows};
    bool m_entriesInDoubt = false;
};

} // namespace

QString cycleTempName(qsizetype n)
{
    return cycleTempPrefix + QString::number(n);
}

bool isCycleTempName(QStringView name)
{
    if (!name.startsWith(cycleTempPrefix) || name.size() == cycleTempPrefix.size())
        return false;
    const QStringView digits = name.sliced(cycleTempPrefix.size());
    return std::all_of(digits.cbegin(), digits.cend(),
                       [](QChar c) { return c >= u'0' && c <= u'9'; });
}

RenameRunResult runRenames(const QString &folder, const QStringList &listing,
                           const QList<PreviewRow> &preview, LogMode log,
                           const RunProgress &progress)
{
    if (listing.size() != preview.size())
        return {};
    QList<RenameRow> rows;
    rows.reserve(listing.size());
    for (qsizetype i = 0; i < listing.size(); ++i)
        rows.append({listing[i], preview[i].newName, preview[i].ticked});
    return runRenames(folder, rows, log, progress);
}

RenameRunResult runRenames(const QString &folder, const QList<RenameRow> &rows, LogMode log,
                           const RunProgress &progress)
{
    RenameRunResult out;
    out.started = true;
    Run run(cleanPath(folder), rows, progress, out);
    if (log == LogMode::On)
        run.withLog();
    else
        run.withoutLog();
    return out;
}

} // namespace torvane
