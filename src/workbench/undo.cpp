#include "undo.h"

#include "platform/durablefile.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"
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

// Where an entry of the log stands, worked out before anything is renamed.
struct Step
{
    QString name;   // the file's name now (the entry's key)
    QString former; // the name it is renamed back to: before the run, or a cycle's temporary one
    qsizetype entry;
    bool carriedOut; // the run did this rename; before that is known, whether the file is there
    FsResult result = {};
    QString origin = {}; // for a file that came out of a temporary name, its former name
    Step *out = nullptr; // for a file that went into one, the step that took it out
    bool back = false;
    bool inLog = true;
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
        (*into)->carriedOut = true;
        (*into)->out = &step;
        step.origin = step.former;
        step.former = (*into)->name;
        intoTemp.erase(into);
    }
}

// The folders that the log's paths name, compared with the undo's folder by identity, so that a
// run through a link to the folder is undone through the folder's own path and the other way.
class SameFolder
{
public:
    explicit SameFolder(const QString &folder) : m_folder(folder)
    {
        if (const auto stamp = folderStamp(folder))
            m_id = {stamp->device, stamp->inode};
    }

    const QString &folder() const { return m_folder; }

    bool operator()(const QString &spelling)
    {
        if (spelling == m_folder)
            return true;
        const auto known = m_seen.constFind(spelling);
        if (known != m_seen.cend())
            return *known;
        const auto stamp = folderStamp(spelling);
        const bool same = m_id && stamp && *m_id == std::pair(stamp->device, stamp->inode);
        m_seen.insert(spelling, same);
        return same;
    }

private:
    QString m_folder;
    std::optional<std::pair<quint64, quint64>> m_id;
    QHash<QString, bool> m_seen;
};

// The bare name of a logged path when it lies directly in the folder; a log is a file anyone
// can put in a folder, so it must not move files anywhere else.
std::optional<QString> nameIn(SameFolder &inFolder, const QString &path)
{
    if (!path.startsWith(u'/'))
        return std::nullopt;
    // The run writes clean paths of the folder as it was given; only others need cleaning.
    const QString &folder = inFolder.folder();
    if (path.size() > folder.size() + 1 && path.startsWith(folder) && path[folder.size()] == u'/' &&
        folder != u"/"_s) {
        const QString name = path.sliced(folder.size() + 1);
        if (!name.contains(u'/'))
            return isValidFileName(name) ? std::optional(name) : std::nullopt;
    }
    const QString clean = cleanPath(path);
    const qsizetype slash = clean.lastIndexOf(u'/');
    const QString name = clean.sliced(slash + 1);
    if (!isValidFileName(name) || !inFolder(slash == 0 ? u"/"_s : clean.first(slash)))
        return std::nullopt;
    return name;
}

// The name a case-only rename passes through, for a former name in `folder`.
QString caseTempName(const QString &folder, const QString &name)
{
    return QFileInfo(caseRenameTempPath(joinPath(folder, name))).fileName();
}

} // namespace

UndoResult undoRenames(const QString &folder, const QString &log, const UndoProgress &progress)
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

    const FolderSearch walk = searchFolder(dir, u"*"_s, HiddenFiles::Include);
    if (!walk.result) {
        out.status = UndoResult::FolderUnreadable;
        out.problem = walk.result;
        return out;
    }
    out.status = UndoResult::Done;
    QSet<QString> files(walk.names.cbegin(), walk.names.cend());

    // Entries are read in one go and matched with the folder's files by name. Keys that the
    // split at "=" cut (a folder holding "=") and entries that are not valid text are looked up
    // by each file's name instead, as the log's reader finds a key.
    std::vector<Step> steps;
    QSet<qsizetype> leftEntries;
    const auto leaveEntry = [&](qsizetype entry, UndoLeft left) {
        out.left.append(std::move(left));
        leftEntries.insert(entry);
    };
    SameFolder inFolder(dir);
    QSet<QString> keys;
    std::vector<bool> placed(size_t(logged.entries), false);
    std::vector<IniPair> unplaced;
    for (IniPair &pair : file.entries()) {
        const auto name = nameIn(inFolder, pair.key);
        const auto former = nameIn(inFolder, pair.value);
        if (!name || !former) {
            unplaced.push_back(std::move(pair));
            continue;
        }
        placed[size_t(pair.entry)] = true;
        // With one key twice, the first answers for it; the others were never the run's.
        if (keys.contains(*name))
            continue;
        keys.insert(*name);
        steps.push_back({*name, *former, pair.entry, files.contains(*name), {}});
    }
    if (std::find(placed.cbegin(), placed.cend(), false) != placed.cend()) {
        for (const QString &name : walk.names) {
            // The run never logs such a name; looked up, it would answer for another file's entry.
            if (keys.contains(name) || !readsBackAsKey(name))
                continue;
            const IniRead read = file.read(joinPath(dir, name));
            if (read.status == IniRead::Unreadable) {
                out.status = UndoResult::LogUnreadable;
                out.problem = read.result;
                return out;
            }
            if (read.status == IniRead::Missing || placed[size_t(read.entry)])
                continue;
            placed[size_t(read.entry)] = true;
            const auto former =
                read.status == IniRead::Found ? nameIn(inFolder, read.value) : std::nullopt;
            if (former)
                steps.push_back({name, *former, read.entry, true, {}});
            else if (read.status == IniRead::Found)
                leaveEntry(read.entry, {name, read.value, FsResult::fromErrno(EXDEV)});
            else
                leaveEntry(read.entry, {name, QString(), FsResult::fromErrno(EILSEQ)});
        }
        for (const IniPair &pair : unplaced) {
            if (!placed[size_t(pair.entry)]) {
                placed[size_t(pair.entry)] = true;
                leaveEntry(pair.entry, {QFileInfo(pair.key).fileName(), pair.value,
                                        FsResult::fromErrno(EXDEV)});
            }
        }
        for (size_t i = 0; i < placed.size(); ++i) {
            if (!placed[i])
                leaveEntry(qsizetype(i), {QString(), QString(), FsResult::fromErrno(EILSEQ)});
        }
    }

    // In log order, which is the order of the renames: a file took a name only once the file
    // that had it was renamed away, so an entry whose name an earlier entry's file never gave
    // up was not carried out, whatever file has that name now.
    std::sort(steps.begin(), steps.end(),
              [](const Step &a, const Step &b) { return a.entry < b.entry; });
    linkCycles(steps);
    QSet<QString> stillHeld;
    for (Step &step : steps) {
        if (step.name == step.former) {
            step.carriedOut = false;
            continue;
        }
        step.carriedOut = step.carriedOut && !stillHeld.contains(step.name);
        if (!step.carriedOut)
            stillHeld.insert(step.former);
    }

    // Back in reverse order, which frees each name before the file that had it comes back; a
    // rename that still fails is tried again while any other succeeds. Files in cycles'
    // temporary names go last, once the log no longer holds the entries that took them out: with
    // those entries the folder as it was before the run reads as the run done.
    std::vector<Step *> pending;
    std::vector<Step *> intoTemp;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->carriedOut)
            (it->out ? intoTemp : pending).push_back(&*it);
    }
    bool folderFailed = false;
    FsResult folderFailure;
    const qint64 renames = qint64(pending.size() + intoTemp.size());
    qint64 renamedBack = 0;
    // The user's stop ends the renames back as a failure of the folder would.
    const auto stopped = [&] {
        if (folderFailed || !progress || progress(renamedBack, renames))
            return false;
        folderFailed = true;
        folderFailure = FsResult::fromErrno(ECANCELED);
        return true;
    };
    const auto renameBack = [&](std::vector<Step *> &todo) {
        bool anyBack = true;
        while (anyBack && !todo.empty() && !folderFailed) {
            anyBack = false;
            std::vector<Step *> waiting;
            for (Step *step : todo) {
                if (!folderFailed && !stopped()) {
                    // Both names were checked when the log was read.
                    step->result =
                        renameFile(joinPath(dir, step->name), joinPath(dir, step->former));
                    if (step->result) {
                        step->back = true;
                        if (step->origin.isEmpty())
                            out.restored.append(step->former);
                        anyBack = true;
                        ++renamedBack;
                        continue;
                    }
                    folderFailed = isFolderFailure(dir, step->result);
                    if (folderFailed)
                        folderFailure = step->result;
                } else {
                    step->result = folderFailure;
                }
                waiting.push_back(step);
            }
            todo.swap(waiting);
        }
    };
    renameBack(pending);

    std::vector<qsizetype> cut; // entries taken out of the log already, in order
    std::vector<Step *> ready;
    for (Step *step : intoTemp) {
        if (step->out->carriedOut && !step->out->back) {
            // The file that came out of the temporary name is still under its new name.
            step->result = step->out->result;
            pending.push_back(step);
        } else {
            ready.push_back(step);
            cut.push_back(step->out->entry);
        }
    }
    if (!ready.empty()) {
        std::sort(cut.begin(), cut.end());
        FsResult taken = folderFailed ? folderFailure : file.remove(cut);
        if (taken)
            taken = file.flush();
        if (taken) {
            for (Step *step : ready)
                step->out->inLog = false;
            renameBack(ready);
        } else {
            cut.clear();
            for (Step *step : ready)
                step->result = taken;
        }
        pending.insert(pending.end(), ready.cbegin(), ready.cend());
    }
    for (const Step *step : pending) {
        const QString &former = step->origin.isEmpty() ? step->former : step->origin;
        out.left.append({step->name, joinPath(dir, former), step->result});
        leftEntries.insert(step->entry);
    }

    // An entry not carried out is done when its file has its former name. A case-only rename
    // cut off between its two steps left the file under a temporary name, named after the former
    // name when a run was cut off, after the new one when an undo was. The folder's reading
    // tells first: a file system that ignores case may still find a name just renamed away.
    // Anything else means the file is gone, and the entry stays for the user to see.
    for (const Step &step : steps) {
        if (step.carriedOut || !step.inLog)
            continue;
        const QString &former = step.origin.isEmpty() ? step.former : step.origin;
        std::optional<QString> temp;
        for (const QString &from : {former, step.name}) {
            if (files.contains(caseTempName(dir, from)))
                temp = caseTempName(dir, from);
        }
        if (!temp && !folderFailed && pathExists(joinPath(dir, former)))
            continue;
        FsResult result = folderFailed ? folderFailure
                          : temp       ? renameInFolder(dir, *temp, former)
                                       : FsResult::fromErrno(ENOENT);
        if (result) {
            out.restored.append(former);
            continue;
        }
        out.left.append({step.name, joinPath(dir, former), result});
        leftEntries.insert(step.entry);
    }

    if (out.left.isEmpty()) {
        // The renames back reach the disk before the log that could redo them is gone.
        static_cast<void>(flushFolder(dir));
        file.close();
        // A log that cannot be deleted holds only entries of files now renamed back; the next
        // Undo finds nothing to do in it and tries again.
        out.logDeleted = removeFile(log).ok();
        return out;
    }
    std::vector<qsizetype> done;
    for (qsizetype i = 0; i < logged.entries; ++i) {
        const auto before = std::lower_bound(cut.cbegin(), cut.cend(), i);
        if (!leftEntries.contains(i) && (before == cut.cend() || *before != i))
            done.push_back(i - (before - cut.cbegin()));
    }
    out.kept = file.remove(done);
    return out;
}

UndoResult undoLatestRun(const QString &folder, const QStringList &logNames,
                         const UndoProgress &progress)
{
    const QString latest = latestLog(logNames);
    return undoRenames(folder, latest.isEmpty() ? QString() : joinPath(cleanPath(folder), latest),
                       progress);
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
