#include "undo.h"

#include "platform/durablefile.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"

#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <optional>
#include <vector>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

struct Pending
{
    QString name;
    QString target;
    qsizetype entry;
    FsResult result;
};

// The bare name of a logged path when it lies directly in `folder`; a log is a file anyone can
// put in a folder, so it must not move files anywhere else.
std::optional<QString> loggedNameIn(const QString &folder, const QString &loggedPath)
{
    if (!loggedPath.startsWith(u'/'))
        return std::nullopt;
    const QString clean = cleanPath(loggedPath);
    const QFileInfo info(clean);
    if (info.path() != folder || !isValidFileName(info.fileName()))
        return std::nullopt;
    return info.fileName();
}

// The name a case-only rename passes through, for a former name in `folder`.
QString caseTempName(const QString &folder, const QString &name)
{
    return QFileInfo(caseRenameTempPath(joinPath(folder, name))).fileName();
}

// Tells the temporary names of case-only renames apart from other names without reading every
// entry of the log.
class CaseTempShape
{
public:
    explicit CaseTempShape(const QString &folder)
    {
        const QString marker = QString(QChar(1));
        const QString sample = caseTempName(folder, marker);
        const qsizetype at = sample.indexOf(marker);
        m_prefix = sample.first(at);
        m_suffix = sample.sliced(at + 1);
    }

    bool matches(const QString &name) const
    {
        return name.size() > m_prefix.size() + m_suffix.size() && name.startsWith(m_prefix) &&
               name.endsWith(m_suffix);
    }

private:
    QString m_prefix;
    QString m_suffix;
};

} // namespace

UndoResult undoRenames(const QString &folder, const QString &log)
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

    std::vector<Pending> pending;
    QSet<qsizetype> leftEntries;
    const CaseTempShape caseTemp(dir);
    bool tempsSeen = false;
    for (const QString &name : walk.names) {
        // The run never logs such a name; looked up, it would answer for another file's entry.
        if (!readsBackAsKey(name))
            continue;
        const IniRead read = file.read(joinPath(dir, name));
        switch (read.status) {
        case IniRead::Missing:
            tempsSeen = tempsSeen || caseTemp.matches(name);
            continue;
        case IniRead::Unreadable:
            out.status = UndoResult::LogUnreadable;
            out.problem = read.result;
            return out;
        case IniRead::BadValue:
            out.left.append({name, QString(), FsResult::fromErrno(EILSEQ)});
            leftEntries.insert(read.entry);
            continue;
        case IniRead::Found:
            break;
        }
        const auto former = loggedNameIn(dir, read.value);
        if (!former) {
            out.left.append({name, read.value, FsResult::fromErrno(EXDEV)});
            leftEntries.insert(read.entry);
        } else if (*former != name) {
            pending.push_back({name, *former, read.entry, {}});
        }
    }

    // A case-only rename cut off between its two steps left the file under a temporary name:
    // named after its former name when a run was cut off, after its new name when an undo was.
    if (tempsSeen) {
        const QSet<QString> names(walk.names.cbegin(), walk.names.cend());
        for (const IniPair &pair : file.entries()) {
            const auto former = loggedNameIn(dir, pair.value);
            if (!former)
                continue;
            const auto current = loggedNameIn(dir, pair.key);
            for (const QString &from : {*former, current.value_or(*former)}) {
                const QString temp = caseTempName(dir, from);
                if (names.contains(temp)) {
                    pending.push_back({temp, *former, pair.entry, {}});
                    break;
                }
            }
        }
    }

    // A file's former name may be held by another file that is itself waiting to go back.
    bool progress = true;
    bool folderFailed = false;
    while (progress && !pending.empty() && !folderFailed) {
        progress = false;
        std::vector<Pending> waiting;
        for (Pending &p : pending) {
            if (!folderFailed) {
                p.result = renameInFolder(dir, p.name, p.target);
                if (p.result) {
                    out.restored.append(p.target);
                    progress = true;
                    continue;
                }
                folderFailed = isFolderFailure(dir, p.result);
            }
            waiting.push_back(std::move(p));
        }
        pending.swap(waiting);
    }
    for (const Pending &p : pending) {
        out.left.append({p.name, joinPath(dir, p.target), p.result});
        leftEntries.insert(p.entry);
    }

    if (out.left.isEmpty()) {
        file.close();
        // A log that cannot be deleted holds only entries of files now renamed back; the next
        // Undo finds nothing to do in it and tries again.
        out.logDeleted = removeFile(log).ok();
        return out;
    }
    std::vector<qsizetype> done;
    const qsizetype count = file.summary().entries;
    for (qsizetype i = 0; i < count; ++i) {
        if (!leftEntries.contains(i))
            done.push_back(i);
    }
    out.kept = file.remove(done);
    return out;
}

UndoResult undoLatestRun(const QString &folder, const QStringList &logNames)
{
    const QString latest = latestLog(logNames);
    return undoRenames(folder, latest.isEmpty() ? QString() : joinPath(cleanPath(folder), latest));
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
