#include "undo.h"

#include "platform/durablefile.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"
#include "workbench/folderlisting.h"
#include "workbench/renamerun.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>
#include <vector>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

// One entry of the log, matched with the folder's file of its name.
struct Step
{
    QString name;   // the file's name now: the entry's key
    QString former; // the entry's value: the file's name before this rename
    // A cycle's first file went into a temporary name and later out of it; the entry of the
    // step into it and the entry of the step out of it are linked.
    Step *out = nullptr;        // for the step into a temporary name: the step out of it
    const Step *into = nullptr; // for the step out of a temporary name: the step into it
    FsResult result = {};       // of the last rename back tried
    qint32 entry;               // the entry's place in the log
    bool present;               // the folder held a file of that name when the undo read it
    bool carriedOut = false;    // the run did this rename and the file still has the name
    bool back = false;          // renamed back by this undo
    bool inLog = true;          // false once the entry is taken out of the log ahead of the rest

    // The name the undo gives the file: its former one, or the temporary name it came out of.
    const QString &backTo() const { return into ? into->name : former; }
};

// The folder's files, each with whether a log entry answers for it already: a hash table with
// open addressing and linear probing of their places in the folder's reading. At a million files
// it takes 8 MB and a bit a file, where a QHash of the names took some 40 MB.
class FolderFiles
{
public:
    explicit FolderFiles(const QStringList &names) : m_names(names)
    {
        size_t size = 16;
        while (size < size_t(names.size()) * 2)
            size *= 2;
        m_slots.assign(size, -1);
        m_mask = size - 1;
        m_answered.assign(size_t(names.size()), false);
        for (qsizetype i = 0; i < names.size(); ++i) {
            qint32 &slot = m_slots[slotOf(names[i])];
            if (slot < 0)
                slot = qint32(i);
        }
    }

    qint32 size() const { return qint32(m_names.size()); }
    // The file of that name, or -1.
    qint32 find(QStringView name) const { return m_slots[slotOf(name)]; }
    bool contains(QStringView name) const { return find(name) >= 0; }
    // The folder's own text of the file's name.
    const QString &name(qint32 file) const { return m_names[file]; }
    bool answered(qint32 file) const { return m_answered[size_t(file)]; }
    // Notes that an entry answers for the file; whether one did already.
    bool answer(qint32 file)
    {
        const bool before = m_answered[size_t(file)];
        m_answered[size_t(file)] = true;
        return before;
    }

private:
    // The slot holding `name`'s file, or the empty one where it would go.
    size_t slotOf(QStringView name) const
    {
        for (size_t slot = qHash(name, QHashSeed::globalSeed()) & m_mask;;
             slot = (slot + 1) & m_mask) {
            const qint32 file = m_slots[slot];
            if (file < 0 || m_names[file] == name)
                return slot;
        }
    }

    const QStringList &m_names;
    std::vector<qint32> m_slots;
    size_t m_mask = 0;
    std::vector<bool> m_answered;
};

// What becomes of the log's entries, and what the user is told of them.
class Ledger
{
public:
    Ledger(UndoResult &out, const QString &dir, qsizetype entries)
        : m_out(out), m_dir(dir), m_stays(size_t(entries), false)
    {}

    void restored(const QString &former) { m_out.restored.append(former); }

    // The entry stays in the log, and the user is told why.
    void stays(qsizetype entry, UndoLeft left)
    {
        m_out.left.append(std::move(left));
        m_stays[size_t(entry)] = true;
    }
    void stays(const Step &step, const FsResult &why)
    {
        stays(step.entry, {step.name, joinPath(m_dir, step.former), why});
    }
    bool anyStays() const { return !m_out.left.isEmpty(); }

    // Entries already taken out of the log, in order.
    void cut(std::vector<qsizetype> entries) { m_cut = std::move(entries); }

    // The entries that leave the log, by their places in it now that the cut ones are gone.
    std::vector<qsizetype> settled() const
    {
        std::vector<qsizetype> done;
        for (size_t i = 0; i < m_stays.size(); ++i) {
            const qsizetype entry = qsizetype(i);
            const auto before = std::lower_bound(m_cut.cbegin(), m_cut.cend(), entry);
            if (!m_stays[i] && (before == m_cut.cend() || *before != entry))
                done.push_back(entry - (before - m_cut.cbegin()));
        }
        return done;
    }

private:
    UndoResult &m_out;
    QString m_dir;
    std::vector<bool> m_stays;
    std::vector<qsizetype> m_cut;
};

// The name in a path written as the run writes it, the folder's clean path, "/" and the name;
// empty for a path written otherwise.
QStringView plainNameIn(const QString &folder, const QString &path)
{
    if (path.size() <= folder.size() + 1 || !path.startsWith(folder) ||
        path[folder.size()] != u'/' || folder == u"/"_s)
        return {};
    const QStringView name = QStringView(path).sliced(folder.size() + 1);
    return name.contains(u'/') ? QStringView() : name;
}

// The bare name of a logged path when it lies directly in the folder; a log is a file anyone
// can put in a folder, so it must not move files anywhere else.
std::optional<QString> nameIn(SameFolder &inFolder, const QString &path)
{
    if (!isAbsolutePath(path))
        return std::nullopt;
    // The run writes clean paths of the folder as it was given; only others need cleaning.
    if (const QStringView name = plainNameIn(inFolder.folder(), path); !name.isEmpty())
        return isValidFileName(name) ? std::optional(name.toString()) : std::nullopt;
    const QString clean = cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    const QString name = clean.sliced(slash + 1);
    if (!isValidFileName(name) || !inFolder(QFileInfo(clean).path()))
        return std::nullopt;
    return name;
}

// Matches the log's entries with the folder's files. Entries are read in one go and matched by
// name. Keys that the split at "=" cut (a folder holding "=") and entries that are not valid
// text are looked up by each file's name instead, as the log's reader finds a key. An entry that
// cannot be matched with a file of the folder stays in the log.
class EntryMatcher
{
public:
    EntryMatcher(RenameLog &file, const QString &dir, FolderFiles &files, qsizetype entries,
                 Ledger &ledger)
        : m_file(file), m_dir(dir), m_inFolder(dir), m_files(files),
          m_placed(size_t(entries), false), m_ledger(ledger)
    {
        // Grown step by step, the steps of a million entries would pass through twice the room.
        m_steps.reserve(size_t(entries));
    }

    // Fails only when the log cannot be read.
    FsResult match()
    {
        matchKeys();
        if (std::find(m_placed.cbegin(), m_placed.cend(), false) == m_placed.cend())
            return FsResult::success();
        if (FsResult read = lookUpNames(); !read)
            return read;
        leaveUnplaced();
        return FsResult::success();
    }

    std::vector<Step> takeSteps() { return std::move(m_steps); }

private:
    void matchKeys()
    {
        m_file.forEachEntry([&](IniPair &&pair) {
            // The key's name is looked up where the key stands: most name a file of the folder,
            // whose own text the step takes.
            QStringView name = plainNameIn(m_inFolder.folder(), pair.key);
            std::optional<QString> otherName;
            if (name.isEmpty()) {
                otherName = nameIn(m_inFolder, pair.key);
                if (otherName)
                    name = *otherName;
            } else if (!isValidFileName(name)) {
                name = {};
            }
            const auto former = nameIn(m_inFolder, pair.value);
            if (name.isEmpty() || !former) {
                m_unplaced.push_back(std::move(pair));
                return;
            }
            m_placed[size_t(pair.entry)] = true;
            // With one key twice, the first answers for it; the others were never the run's.
            const qint32 file = m_files.find(name);
            const bool present = file >= 0;
            if (present ? m_files.answer(file) : !insertAbsent(name.toString()))
                return;
            // The folder's own text of the name, where it has the file: not held twice.
            m_steps.push_back({.name = present ? m_files.name(file) : name.toString(),
                               .former = *former,
                               .entry = qint32(pair.entry),
                               .present = present});
        });
    }

    FsResult lookUpNames()
    {
        for (qint32 file = 0; file < m_files.size(); ++file) {
            const QString &name = m_files.name(file);
            // The run never logs such a name; looked up, it would answer for another file's entry.
            if (m_files.answered(file) || !readsBackAsKey(name))
                continue;
            const IniRead read = m_file.read(joinPath(m_dir, name));
            if (read.status == IniRead::Unreadable)
                return read.result;
            if (read.status == IniRead::Missing || m_placed[size_t(read.entry)])
                continue;
            m_placed[size_t(read.entry)] = true;
            const auto former =
                read.status == IniRead::Found ? nameIn(m_inFolder, read.value) : std::nullopt;
            if (former)
                m_steps.push_back({.name = name,
                                   .former = *former,
                                   .entry = qint32(read.entry),
                                   .present = true});
            else if (read.status == IniRead::Found)
                m_ledger.stays(read.entry, {name, read.value, FsResult::fromErrno(EXDEV)});
            else
                m_ledger.stays(read.entry, {name, QString(), FsResult::fromErrno(EILSEQ)});
        }
        return FsResult::success();
    }

    // Entries whose paths lie outside the folder, then those not even valid text.
    void leaveUnplaced()
    {
        for (const IniPair &pair : m_unplaced) {
            if (!m_placed[size_t(pair.entry)]) {
                m_placed[size_t(pair.entry)] = true;
                m_ledger.stays(pair.entry, {QFileInfo(pair.key).fileName(), pair.value,
                                            FsResult::fromErrno(EXDEV)});
            }
        }
        for (size_t i = 0; i < m_placed.size(); ++i) {
            if (!m_placed[i])
                m_ledger.stays(qsizetype(i), {QString(), QString(), FsResult::fromErrno(EILSEQ)});
        }
    }

    // Whether `name`, not in the folder, is met for the first time.
    bool insertAbsent(const QString &name)
    {
        const auto size = m_absent.size();
        m_absent.insert(name);
        return m_absent.size() != size;
    }

    RenameLog &m_file;
    QString m_dir;
    SameFolder m_inFolder;
    FolderFiles &m_files;
    QSet<QString> m_absent; // keys of files not in the folder
    std::vector<bool> m_placed;
    std::vector<IniPair> m_unplaced;
    std::vector<Step> m_steps;
    Ledger &m_ledger;
};

// A cycle's first file went into a temporary name (an entry keyed by it) and, after the rest of
// the cycle, out of it to its new name (a later entry with the same former name). That later
// entry goes back to the temporary name, and only then the file to its former name. The run
// writes it only once the file is in the temporary name, so it also tells that this happened.
void linkCycles(std::vector<Step> &steps)
{
    QHash<QString, Step *> intoTemp; // by former name
    for (Step &step : steps) {
        if (isCycleTempName(step.name)) {
            intoTemp.insert(step.former, &step);
            continue;
        }
        if (intoTemp.isEmpty())
            continue;
        const auto into = intoTemp.constFind(step.former);
        if (into == intoTemp.cend())
            continue;
        (*into)->out = &step;
        step.into = *into;
        intoTemp.erase(into);
    }
}

// In log order, which is the order of the renames: a file took a name only once the file that
// had it was renamed away, so an entry whose name an earlier entry's file never gave up was not
// carried out, whatever file has that name now. A step into a temporary name was carried out
// when the step out of it is logged.
void decideCarriedOut(std::vector<Step> &steps)
{
    std::sort(steps.begin(), steps.end(),
              [](const Step &a, const Step &b) { return a.entry < b.entry; });
    linkCycles(steps);
    QSet<QString> stillHeld;
    for (Step &step : steps) {
        if (step.name == step.backTo())
            continue;
        step.carriedOut = (step.present || step.out) && !stillHeld.contains(step.name);
        if (!step.carriedOut)
            stillHeld.insert(step.backTo());
    }
}

// The steps renamed back first, in reverse order, which frees each name before the file that
// had it comes back. Files in cycles' temporary names wait for closeCycles.
std::vector<Step *> firstBack(std::vector<Step> &steps)
{
    std::vector<Step *> todo;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->carriedOut && !it->out)
            todo.push_back(&*it);
    }
    return todo;
}

// Renames files back, never replacing one. A failure of the folder or the user's stop ends the
// renames: every file not yet back then carries it.
class Renamer
{
public:
    Renamer(const QString &dir, const UndoProgress &progress, qint64 total)
        : m_dir(dir), m_renames(dir), m_progress(progress), m_total(total)
    {}

    // What ended the renames, if anything did.
    const std::optional<FsResult> &stop() const { return m_stop; }

    // A rename that fails is tried again while any other succeeds, so order does not matter.
    // The entries of the files not back stay.
    void renameBack(std::vector<Step *> todo, Ledger &ledger)
    {
        bool anyBack = true;
        while (anyBack && !todo.empty() && !m_stop) {
            anyBack = false;
            std::vector<Step *> waiting;
            for (Step *step : todo) {
                if (m_stop || stopsHere()) {
                    step->result = *m_stop;
                    waiting.push_back(step);
                    continue;
                }
                // Both names were checked when the log was read.
                step->result = m_renames.rename(step->name, step->backTo());
                if (!step->result) {
                    if (isFolderFailure(m_dir, step->result))
                        m_stop = step->result;
                    waiting.push_back(step);
                    continue;
                }
                step->back = true;
                if (!step->into)
                    ledger.restored(step->former);
                anyBack = true;
                ++m_done;
            }
            todo.swap(waiting);
        }
        for (const Step *step : todo)
            ledger.stays(*step, step->result);
    }

private:
    // The user's stop ends the renames back as a failure of the folder would.
    bool stopsHere()
    {
        if (!m_progress || m_progress(m_done, m_total))
            return false;
        m_stop = FsResult::fromErrno(ECANCELED);
        return true;
    }

    QString m_dir;
    FolderRenames m_renames;
    const UndoProgress &m_progress;
    qint64 m_total;
    qint64 m_done = 0;
    std::optional<FsResult> m_stop;
};

// Files in cycles' temporary names go back last, once the log no longer holds the entries that
// took them out: with those entries the folder as it was before the run reads as the run done.
void closeCycles(std::vector<Step> &steps, RenameLog &file, Renamer &renamer, Ledger &ledger)
{
    std::vector<Step *> ready;
    std::vector<qsizetype> cut;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (!it->carriedOut || !it->out)
            continue;
        if (it->out->carriedOut && !it->out->back) {
            // The file that came out of the temporary name is still under its new name.
            ledger.stays(*it, it->out->result);
            continue;
        }
        ready.push_back(&*it);
        cut.push_back(it->out->entry);
    }
    if (ready.empty())
        return;
    std::sort(cut.begin(), cut.end());
    FsResult taken = renamer.stop() ? *renamer.stop() : file.remove(cut);
    if (taken)
        taken = file.flush();
    if (!taken) {
        for (const Step *step : ready)
            ledger.stays(*step, taken);
        return;
    }
    for (Step *step : ready)
        step->out->inLog = false;
    ledger.cut(std::move(cut));
    renamer.renameBack(std::move(ready), ledger);
}

// The names a case-only rename may pass through, for a former name in `folder`.
QStringList caseTempNames(const QString &folder, const QString &name)
{
    QStringList names;
    for (const QString &path : caseRenameTempPaths(joinPath(folder, name)))
        names.append(QFileInfo(path).fileName());
    return names;
}

// An entry not carried out is done when its file has its former name. A case-only rename cut
// off between its two steps left the file under a temporary name, named after the former name
// when a run was cut off, after the new one when an undo was. The folder's reading tells first:
// a file system that ignores case may still find a name just renamed away. Anything else means
// the file is gone, and the entry stays for the user to see.
void settleNotCarriedOut(const std::vector<Step> &steps, const QString &dir,
                         const FolderFiles &files, const std::optional<FsResult> &stop,
                         Ledger &ledger)
{
    for (const Step &step : steps) {
        if (step.carriedOut || !step.inLog)
            continue;
        std::optional<QString> temp;
        for (const QString &from : {step.former, step.name}) {
            for (QString &caseTemp : caseTempNames(dir, from)) {
                if (files.contains(caseTemp))
                    temp = std::move(caseTemp);
            }
        }
        if (!temp && !stop && pathExists(joinPath(dir, step.former)))
            continue;
        const FsResult result = stop   ? *stop
                                : temp ? renameInFolder(dir, *temp, step.former)
                                       : FsResult::fromErrno(ENOENT);
        if (result)
            ledger.restored(step.former);
        else
            ledger.stays(step, result);
    }
}

// The log goes once nothing stays in it; else it keeps exactly the entries that stay.
void settleLog(RenameLog &file, const QString &dir, const Ledger &ledger, UndoResult &out)
{
    if (ledger.anyStays()) {
        out.kept = file.remove(ledger.settled());
        return;
    }
    // The renames back reach the disk before the log that could redo them is gone.
    static_cast<void>(flushFolder(dir));
    file.close();
    // A log that cannot be deleted holds only entries of files now renamed back; the next Undo
    // finds nothing to do in it and tries again.
    out.logDeleted = removeFile(file.path()).ok();
}

} // namespace

UndoResult undoRenames(const QString &folder, const QString &log, const UndoProgress &progress,
                       const std::shared_ptr<SnapshotCache> &readings)
{
    UndoResult out;
    out.log = log;
    if (!isOrdinaryFile(log))
        return out;
    const QString dir = cleanPath(folder);
    RenameLog file(log);

    const IniSection logged = file.summary();
    if (!logged.result) {
        out.status = UndoResult::LogUnreadable;
        out.problem = logged.result;
        return out;
    }
    // A file of that name without the log's section is someone else's file: leave it be. An
    // empty one is what a run cut off right after creating its log leaves.
    if (!logged.exists && !logged.fileEmpty)
        return out;

    FolderEntries walk = currentEntries(dir, readings.get());
    if (!walk.result) {
        out.status = UndoResult::FolderUnreadable;
        out.problem = walk.result;
        return out;
    }
    out.status = UndoResult::Done;
    FolderFiles files(walk.files);

    Ledger ledger(out, dir, logged.entries);
    EntryMatcher matcher(file, dir, files, logged.entries, ledger);
    if (FsResult read = matcher.match(); !read) {
        out.status = UndoResult::LogUnreadable;
        out.problem = read;
        return out;
    }
    std::vector<Step> steps = matcher.takeSteps();
    decideCarriedOut(steps);

    const auto renames = std::count_if(steps.cbegin(), steps.cend(),
                                       [](const Step &step) { return step.carriedOut; });
    // Grown by doubling, the list of a million names would take twice the room, and more while
    // it moves.
    out.restored.reserve(renames);
    Renamer renamer(dir, progress, qint64(renames));
    renamer.renameBack(firstBack(steps), ledger);
    closeCycles(steps, file, renamer, ledger);
    settleNotCarriedOut(steps, dir, files, renamer.stop(), ledger);
    settleLog(file, dir, ledger, out);
    return out;
}

UndoResult undoLatestRun(const QString &folder, const QStringList &logNames,
                         const UndoProgress &progress,
                         const std::shared_ptr<SnapshotCache> &readings)
{
    const QString latest = latestLog(logNames);
    return undoRenames(folder, latest.isEmpty() ? QString() : joinPath(cleanPath(folder), latest),
                       progress, readings);
}

LogDeletion deleteLogs(const QString &folder, const QStringList &names)
{
    LogDeletion out;
    const QString dir = cleanPath(folder);
    for (qsizetype i = names.size() - 1; i >= 0; --i) {
        if (!isLogName(names[i]))
            continue;
        const FsResult removed = removeFile(joinPath(dir, names[i]));
        if (removed)
            out.deleted.append(names[i]);
        else
            out.failed.append({names[i], QString(), removed});
    }
    return out;
}

} // namespace torvane
