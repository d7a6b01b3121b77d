#include "renamerun.h"

#include "platform/durablefile.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"
#include "workbench/folderlisting.h"
#include "workbench/renamerows.h"
#include "workbench/runplan.h"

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
// Numbers tried for a cycle's temporary name when another program takes the planned one.
constexpr int tempNameAttempts = 100;
// A name no user gives a file: hidden, and carrying the program's name.
constexpr QStringView cycleTempPrefix = u".torvane-cycle-";

// One planned step of a batch.
struct Item
{
    qsizetype step; // its place in the run's order
    qsizetype row;
    FsResult refused; // a row that fails before its entry is written
    qsizetype pair = -1;
    Move move = Move::Plain;
    QString from = {}; // the name the file leaves
    QString to = {};   // and the name it takes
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

// A row of the run: the listed file's name beside its preview row. The lists are the run's own
// (shared, not copied): the window may change its preview while the run lets events through.
class Rows
{
public:
    Rows(const QStringList &listing, const QList<PreviewRow> &preview)
        : m_listing(listing), m_preview(preview)
    {}
    qsizetype size() const { return m_preview.size(); }
    const QStringList &listing() const { return m_listing; }
    const QList<PreviewRow> &preview() const { return m_preview; }
    RenameRowView operator[](qsizetype row) const
    {
        return {m_listing[row], m_preview[row].newName, m_preview[row].ticked};
    }

private:
    const QStringList m_listing;
    const QList<PreviewRow> m_preview;
};

// What a run knows of its folder before the first rename: the folder's entries and the plan made
// from them.
struct Prepared
{
    QStringList files;
    QStringList others;
    RunPlan plan;
};

// Why the run refuses a row the plan refuses, as the disk would say it.
FsResult refusal(const RenameRowView &row, Conflict reason)
{
    switch (reason) {
    case Conflict::SameName:
    case Conflict::NameTaken:
        return FsResult::fromErrno(EEXIST);
    case Conflict::TooLong:
        return FsResult::fromErrno(ENAMETOOLONG);
    case Conflict::NotLoggable:
        return FsResult::fromErrno(readsBackAsKey(row.newName) ? EILSEQ : EINVAL);
    case Conflict::Missing:
        return FsResult::fromErrno(ENOENT);
    case Conflict::None:
    case Conflict::Unread:
    case Conflict::NoValue:
    case Conflict::KeptAsLog:
    case Conflict::Hidden:
    case Conflict::Awkward:
    case Conflict::BadName:
    case Conflict::LogName:
        break;
    }
    return FsResult::fromErrno(EINVAL);
}

// Plans batches and writes their entries into the log of one run, named when the first entries
// are due. It follows the run's plan, keeping track of which rows' files have left their names as
// if every planned rename succeeds; a failed rename puts that right (unplan). A row whose new
// name is still held, because the rename of the file holding it failed, fails before its entry is
// written, since an entry whose rename never happened could, after a crash, send an unrelated
// file of that name to the former one.
//
// A cycle's entries: the first file into its temporary name (key: the temporary name), the
// others as plain renames, and last the first file's new name with its former name as any
// entry has. That last entry is written only once the file is in the temporary name and the
// folder is on the disk, so Undo, which meets the same former name twice, knows from it that
// the first step happened.
class Planner
{
public:
    Planner(const QString &folder, const Rows &rows, const Prepared &prepared)
        : m_folder(folder), m_rows(rows), m_prepared(prepared), m_plan(prepared.plan),
          m_left(size_t(rows.size()), false), m_inTemp(prepared.plan.cycleRows.size(), false),
          m_unclosed(prepared.plan.cycleRows.size())
    {}

    qsizetype steps() const { return qsizetype(m_plan.steps.size()); }
    qsizetype closingsFrom() const { return m_plan.closingsFrom; }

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
            const PlanStep &step = m_plan.steps[size_t(at)];
            if (step.move == Move::OutOfTemp) {
                planClosing(batch, at, step);
                continue;
            }
            if (step.after >= 0 && !m_left[size_t(step.after)]) {
                batch.items.push_back({at, step.row, FsResult::fromErrno(EEXIST)});
                continue;
            }
            const RenameRowView &row = m_rows[step.row];
            addMove(batch, at, step, row.formerName,
                    step.move == Move::IntoTemp ? m_plan.tempNames[size_t(step.cycle)]
                                                : row.newName);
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
                m_unclosed[size_t(m_plan.steps[size_t(item.step)].cycle)] =
                    FsResult::fromErrno(EILSEQ);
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
        m_unclosed[size_t(m_plan.steps[size_t(item.step)].cycle)] = why;
    }

    // After the last rename: each cycle's first file that is still in its temporary name goes
    // back to its former name where that is free. Needs no entry: the log has the file in the
    // temporary name only while the file is there, or once its last entry is written, which is
    // taken back first. Returns the files left in temporary names; Undo gives them back.
    template<typename Report> qsizetype settleCycles(bool mayGoBack, Report report)
    {
        qsizetype left = 0;
        for (size_t c = 0; c < m_inTemp.size(); ++c) {
            if (!m_inTemp[c])
                continue;
            const RenameRowView &row = m_rows[m_plan.cycleRows[c]];
            // The disk refuses the way back where another file has taken the former name.
            const FsResult back =
                mayGoBack ? renameInFolder(m_folder, m_plan.tempNames[c], row.formerName)
                          : FsResult::fromErrno(EEXIST);
            if (back) {
                m_inTemp[c] = false;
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
    // held (a row of the cycle failed), the file waits in its temporary name for settleCycles.
    void planClosing(Batch &batch, qsizetype at, const PlanStep &step)
    {
        if (!m_inTemp[size_t(step.cycle)])
            return; // its first step did not happen: the file kept its name
        if (step.after >= 0 && !m_left[size_t(step.after)]) {
            m_unclosed[size_t(step.cycle)] = FsResult::fromErrno(EEXIST);
            return;
        }
        addMove(batch, at, step, m_plan.tempNames[size_t(step.cycle)], m_rows[step.row].newName);
    }

    void addMove(Batch &batch, qsizetype at, const PlanStep &step, const QString &from,
                 const QString &to)
    {
        Item item{at, step.row, {}, qsizetype(batch.pairs.size()), step.move, from, to};
        batch.pairs.push_back(
            IniPair{-1, joinPath(m_folder, to), joinPath(m_folder, m_rows[step.row].formerName)});
        setMoved(item, true);
        batch.items.push_back(std::move(item));
    }

    void unmove(Item &item)
    {
        if (item.moved)
            setMoved(item, false);
    }

    void setMoved(Item &item, bool moved)
    {
        item.moved = moved;
        const PlanStep &step = m_plan.steps[size_t(item.step)];
        if (step.move != Move::OutOfTemp)
            m_left[size_t(step.row)] = moved;
        if (step.move != Move::Plain)
            m_inTemp[size_t(step.cycle)] = step.move == Move::IntoTemp ? moved : !moved;
    }

    IniBatch add(const std::vector<IniPair> &pairs)
    {
        if (m_created)
            return m_log->add(pairs, IniFile::Existing);
        IniBatch batch;
        QStringList entries = m_prepared.files + m_prepared.others;
        for (int attempt = 0; attempt < logNameAttempts; ++attempt) {
            if (attempt > 0) {
                FolderSearch again =
                    searchFolder(m_folder, u"*"_s, HiddenFiles::Include, EntryKinds::All);
                if (!again.result)
                    return {{IniWrite::Failed, again.result},
                            std::vector<IniWrite::Status>(pairs.size(), IniWrite::Failed),
                            std::vector<qsizetype>(pairs.size(), -1)};
                entries = std::move(again.names);
            }
            m_log = std::make_unique<RenameLog>(joinPath(m_folder, newLogName(entries)));
            batch = m_log->add(pairs, IniFile::New);
            if (batch.write.status != IniWrite::FileExists)
                break;
        }
        if (batch.write.status == IniWrite::FileExists)
            batch.write.status = IniWrite::Failed;
        m_created = batch.write.ok();
        return batch;
    }

    QString m_folder;
    const Rows &m_rows;
    const Prepared &m_prepared;
    const RunPlan &m_plan;
    std::unique_ptr<RenameLog> m_log;
    bool m_created = false;
    // As it will be once the planned renames are done: which rows' files have left their former
    // names, and which cycles' first files are in their temporary names.
    std::vector<bool> m_left;
    std::vector<bool> m_inTemp;
    std::vector<std::optional<FsResult>> m_unclosed; // why a cycle's first file did not go on
};

// Every rename leaves the log holding an entry for each file renamed.
class Run
{
public:
    Run(const QString &folder, const Rows &rows, const RunProgress &progress, RenameRunResult &out)
        : m_dir(folder), m_renames(folder), m_rows(rows), m_progress(progress), m_out(out)
    {}

    // Reads the folder (or takes the preview's reading, while the folder is unchanged) and plans
    // the run from it; the rows the plan refuses are reported. Returns whether there is anything
    // to rename.
    bool prepare(LogMode log, RunReuse &reuse)
    {
        qsizetype first = 0;
        while (first < m_rows.size() && !needsRename(m_rows[first]))
            ++first;
        if (first == m_rows.size())
            return false;
        FolderEntries entries = currentEntries(m_dir, reuse.cache.get());
        if (!entries.result) {
            m_out.stoppedBy = RenameFailure{m_rows[first].formerName, entries.result};
            return false;
        }
        m_prepared.files = std::move(entries.files);
        m_prepared.others = std::move(entries.others);
        const FolderNaming naming = entries.naming;
        const auto plan = [&](NameConflicts &conflicts) {
            if (!conflicts.madeOf(m_dir, m_prepared.files, m_prepared.others, m_rows.listing())) {
                conflicts.reset(m_dir, m_prepared.files, m_prepared.others, m_rows.listing(),
                                naming);
                reuse.marks.reset(); // of another reading
            }
            if (reuse.marks)
                return planRun(conflicts, m_rows.preview(), log, std::move(*reuse.marks));
            return planRun(conflicts, m_rows.preview(), log);
        };
        if (reuse.conflicts) {
            m_prepared.plan = plan(*reuse.conflicts);
            reuse.conflicts.reset();
        } else {
            NameConflicts conflicts(m_dir, {}, {}, {}, naming);
            m_prepared.plan = plan(conflicts);
        }
        m_renamed.reserve(m_prepared.plan.steps.size());
        for (const MarkedRow &m : m_prepared.plan.marks.marked) {
            if (refuses(m.conflict.reason))
                fail(m_rows[m.row], refusal(m_rows[m.row], m.conflict.reason));
        }
        return !m_prepared.plan.steps.empty();
    }

    // The names of the files renamed, in the order they were renamed. Rows are noted as they go,
    // not their names: a name touched between two renames costs a cache miss each time.
    void finish()
    {
        m_out.renamed.reserve(qsizetype(m_renamed.size()));
        for (const qsizetype row : m_renamed)
            m_out.renamed.append(m_rows[row].formerName);
    }

    void withoutLog()
    {
        const RunPlan &plan = m_prepared.plan;
        std::vector<QString> temps(plan.cycleRows.size()); // a file in it; empty when none
        std::vector<std::optional<FsResult>> unclosed(temps.size());
        // Past the plan's temporary names, for those another program takes meanwhile.
        qsizetype spare =
            plan.tempNames.empty()
                ? 0
                : plan.tempNames.back().sliced(cycleTempPrefix.size()).toLongLong() + 1;
        const qsizetype steps = qsizetype(plan.steps.size());
        for (qsizetype at = 0; at < steps && !m_out.stoppedBy; ++at) {
            const PlanStep &step = plan.steps[size_t(at)];
            const RenameRowView &row = m_rows[step.row];
            const size_t cycle = size_t(step.cycle);
            if (step.move == Move::OutOfTemp) {
                if (temps[cycle].isEmpty())
                    continue;
                const FsResult on = m_renames.rename(temps[cycle], row.newName);
                if (on) {
                    temps[cycle].clear();
                    m_renamed.push_back(step.row);
                } else if (!stopOnFolderFailure(row, on)) {
                    unclosed[cycle] = on;
                }
                continue;
            }
            if (cancelled(at, steps, row))
                break;
            FsResult renamed;
            if (step.move == Move::IntoTemp) {
                // Another program may have taken the planned name since the folder was read.
                QString temp = plan.tempNames[cycle];
                for (int attempt = 0; attempt < tempNameAttempts; ++attempt) {
                    renamed = m_renames.rename(row.formerName, temp);
                    if (renamed)
                        temps[cycle] = temp;
                    if (renamed.code != EEXIST)
                        break;
                    temp = cycleTempName(spare++);
                }
            } else {
                renamed = m_renames.rename(row.formerName, row.newName);
                if (renamed)
                    m_renamed.push_back(step.row);
            }
            if (!renamed && !stopOnFolderFailure(row, renamed))
                fail(row, renamed);
        }
        // A cycle cut short: its first file goes back to its former name.
        for (size_t c = 0; c < temps.size(); ++c) {
            if (temps[c].isEmpty())
                continue;
            const RenameRowView &row = m_rows[plan.cycleRows[c]];
            const FsResult back = m_renames.rename(temps[c], row.formerName);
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
        Planner planner(m_dir, m_rows, m_prepared);
        const qsizetype steps = planner.steps();
        qsizetype limit = 1;
        Batch batch = planner.plan(0, limit);
        while (!m_out.stoppedBy) {
            std::future<Batch> ahead;
            limit = std::min(limit * 2, maxBatch);
            const bool closingsNext = batch.next == planner.closingsFrom();
            if (batch.next < steps && !closingsNext)
                ahead = std::async(std::launch::async, &Planner::plan, &planner, batch.next, limit);
            const std::optional<qsizetype> restart = renameBatch(planner, batch, ahead);
            if (restart) {
                limit = 1;
                if (m_out.stoppedBy || *restart >= steps)
                    break;
                batch = planner.plan(*restart, limit);
                continue;
            }
            if (closingsNext && batch.next < steps) {
                batch = planner.plan(batch.next, limit);
                continue;
            }
            if (!ahead.valid())
                break;
            batch = ahead.get();
        }
        const qsizetype left =
            planner.settleCycles(!m_entriesInDoubt, [&](const RenameRowView &row,
                                                        const FsResult &why) { fail(row, why); });
        if (planner.created()) {
            RenameLog &log = planner.file();
            if (m_renamed.empty() && left == 0) {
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
    std::optional<qsizetype> renameBatch(Planner &planner, Batch &batch, std::future<Batch> &ahead)
    {
        for (size_t t = 0; t < batch.items.size(); ++t) {
            const Item &item = batch.items[t];
            const RenameRowView &row = m_rows[item.row];
            if (item.pair < 0) {
                fail(row, item.refused);
                continue;
            }
            // A cycle's closings are not stopped: each ends a cycle whose other files have moved.
            if (item.move != Move::OutOfTemp && cancelled(item.step, planner.steps(), row)) {
                stopAfter(planner, batch, t, ahead, {}, row);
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
                stopAfter(planner, batch, t, ahead, why, row);
                return item.step;
            }
            const FsResult renamed = m_renames.rename(item.from, item.to);
            if (renamed) {
                if (item.move != Move::IntoTemp)
                    m_renamed.push_back(item.row);
                continue;
            }
            const qsizetype next = item.step + 1;
            const Move move = item.move;
            if (move == Move::OutOfTemp)
                planner.unclosed(item, renamed);
            if (!stopAfter(planner, batch, t, ahead, {}, row) &&
                !stopOnFolderFailure(row, renamed) && move != Move::OutOfTemp)
                fail(row, renamed);
            return next;
        }
        return std::nullopt;
    }

    // Takes back the entries from item `t` of `batch` on and those of the batch written ahead,
    // whose renames will not happen. Stops the run with `why` when it is a failure, or with
    // the failure to take them back. Returns whether the run stopped.
    bool stopAfter(Planner &planner, Batch &batch, size_t t, std::future<Batch> &ahead,
                   const FsResult &why, const RenameRowView &row)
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
            planner.unplan(next, 0);
        }
        collect(batch, t);
        planner.unplan(batch, t);
        const FsResult back = planner.created() ? planner.takeBack(pending) : FsResult::success();
        // Entries of renames that did not happen may stay: no file may leave a temporary name
        // unlogged then, since an entry out of it tells Undo the file went in.
        m_entriesInDoubt = m_entriesInDoubt || !back.ok();
        if (!why.ok() || !back.ok())
            m_out.stoppedBy = RenameFailure{row.formerName, why.ok() ? back : why};
        return m_out.stoppedBy.has_value();
    }

    // Whether the user stopped the run before this row's rename; the run then ends there.
    bool cancelled(qsizetype done, qsizetype total, const RenameRowView &row)
    {
        if (!m_progress || m_progress(done, total))
            return false;
        if (!m_out.stoppedBy)
            m_out.stoppedBy = RenameFailure{row.formerName, FsResult::fromErrno(ECANCELED)};
        return true;
    }

    bool stopOnFolderFailure(const RenameRowView &row, const FsResult &result)
    {
        if (!isFolderFailure(m_dir, result))
            return false;
        m_out.stoppedBy = RenameFailure{row.formerName, result};
        return true;
    }

    void fail(const RenameRowView &row, const FsResult &result)
    {
        m_out.failures.append({row.formerName, result});
    }

    QString m_dir;
    FolderRenames m_renames;
    const Rows &m_rows;
    const RunProgress &m_progress;
    RenameRunResult &m_out;
    Prepared m_prepared;
    std::vector<qsizetype> m_renamed; // rows, in the order their files took their new names
    bool m_entriesInDoubt = false;
};

} // namespace

RunReuse::RunReuse() = default;
RunReuse::RunReuse(std::shared_ptr<SnapshotCache> readings, std::unique_ptr<NameConflicts> check,
                   std::unique_ptr<ConflictMarks> checkMarks)
    : cache(std::move(readings)), conflicts(std::move(check)), marks(std::move(checkMarks))
{}
RunReuse::RunReuse(RunReuse &&) noexcept = default;
RunReuse::~RunReuse() = default;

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
                           const RunProgress &progress, RunReuse reuse)
{
    if (listing.size() != preview.size())
        return {};
    RenameRunResult out;
    out.started = true;
    const Rows rows(listing, preview);
    Run run(cleanPath(folder), rows, progress, out);
    if (!run.prepare(log, reuse))
        return out;
    if (log == LogMode::On)
        run.withLog();
    else
        run.withoutLog();
    run.finish();
    return out;
}

RenameRunResult runRenames(const QString &folder, const QList<RenameRow> &rows, LogMode log,
                           const RunProgress &progress)
{
    QStringList listing;
    QList<PreviewRow> preview;
    listing.reserve(rows.size());
    preview.reserve(rows.size());
    for (const RenameRow &row : rows) {
        listing.append(row.formerName);
        preview.append({row.newName, row.ticked});
    }
    return runRenames(folder, listing, preview, log, progress);
}

} // namespace torvane
