#include "logpairs.h"

#include "platform/filesystem.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"

#include <QHash>
#include <QSet>

#include <cerrno>
#include <optional>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

// Other spellings of one folder (through a link, in another letter case where the file system
// ignores it), compared with it by identity as Undo finds its folder.
class SameFolder
{
public:
    explicit SameFolder(const QString &folder) : m_folder(cleanPath(folder))
    {
        const auto given = folderStamp(folder);
        const auto clean = folderStamp(m_folder);
        if (given)
            m_id = {given->device, given->inode};
        // Only a clean path that is the folder itself can be compared piece by piece.
        m_piecewise =
            given && clean && given->device == clean->device && given->inode == clean->inode;
    }

    bool operator()(const QString &spelling)
    {
        if (spelling == m_folder)
            return true;
        const auto known = m_seen.constFind(spelling);
        if (known != m_seen.cend())
            return *known;
        const auto stamp = folderStamp(spelling);
        const bool same = m_id && stamp && m_id->first == stamp->device &&
                          (m_id->second == stamp->inode || sameInAnotherCase(spelling));
        m_seen.insert(spelling, same);
        return same;
    }

private:
    // FUSE file systems like exfat-fuse number each spelling of a name apart. There a piece of
    // the path in another letter case is the same entry when one of the two spellings is no entry
    // of the folder above it: the file system found it by folding its case.
    bool sameInAnotherCase(const QString &spelling) const
    {
        if (!m_piecewise || spelling.size() != m_folder.size() ||
            spelling.compare(m_folder, Qt::CaseInsensitive) != 0)
            return false;
        const QStringList ours = m_folder.split(u'/', Qt::SkipEmptyParts);
        const QStringList theirs = spelling.split(u'/', Qt::SkipEmptyParts);
        if (ours.size() != theirs.size())
            return false;
        QString above = u"/"_s;
        for (qsizetype i = 0; i < ours.size(); ++i) {
            const QString here = joinPath(above, ours[i]);
            if (ours[i] != theirs[i]) {
                const auto a = folderStamp(here);
                const auto b = folderStamp(joinPath(above, theirs[i]));
                if (!a || !b || a->device != b->device)
                    return false;
                if (a->inode != b->inode) {
                    const FolderSearch entries =
                        searchFolder(above, u"*"_s, HiddenFiles::Include, EntryKinds::All);
                    if (!entries.result)
                        return false;
                    const auto holds = [&](const QString &name) {
                        return entries.names.contains(name) || entries.others.contains(name);
                    };
                    if (holds(ours[i]) && holds(theirs[i]))
                        return false; // two entries: two folders
                }
            }
            above = here;
        }
        return true;
    }

    QString m_folder;
    std::optional<std::pair<quint64, quint64>> m_id;
    bool m_piecewise = false;
    QHash<QString, bool> m_seen;
};

// The spellings of `folder` other than its own that the log's keys are written in, in the order
// they first occur. A run writes each entry's key and value through one spelling of its folder.
QStringList otherSpellings(RenameLog &file, const QString &folder)
{
    SameFolder sameFolder(folder);
    QStringList spellings;
    QSet<QString> looked;
    for (const IniPair &pair : file.entries()) {
        const qsizetype slash = pair.key.lastIndexOf(u'/');
        if (!pair.key.startsWith(u'/') || slash + 1 == pair.key.size())
            continue;
        // A key cut at a "=" of its folder leaves a value that does not start so.
        const QString written = pair.key.first(slash + 1);
        if (!pair.value.startsWith(written))
            continue;
        const QString spelling = cleanPath(written);
        if (looked.contains(spelling))
            continue;
        looked.insert(spelling);
        if (spelling != cleanPath(folder) && sameFolder(spelling))
            spellings.append(spelling);
    }
    return spellings;
}

// The former name the log gives the file at `key`: the last piece of the logged former path.
std::optional<QString> formerNameAt(RenameLog &file, const QString &key)
{
    const IniRead read = file.read(key);
    if (read.status != IniRead::Found)
        return std::nullopt;
    QString former = read.value.mid(read.value.lastIndexOf(u'/') + 1);
    if (former.isEmpty())
        return std::nullopt;
    return former;
}

} // namespace

LinkPairs pairsFromLatestLog(const QString &folder, const QStringList &fileNames,
                             const QStringList &logNames)
{
    LinkPairs pairs;
    const QString log = latestLog(logNames);
    if (log.isEmpty())
        return pairs;
    pairs.log = joinPath(folder, log);
    RenameLog file(pairs.log);
    const IniSection logged = file.summary();
    if (!logged.result && logged.result.code != ENOENT) {
        pairs.problem = logged.result;
        return pairs;
    }
    // Never logged by a run; looked up, it would take another file's entry.
    QStringList names = fileNames;
    names.removeIf([](const QString &name) { return !readsBackAsKey(name); });

    const auto readThrough = [&](const QStringList &spellings) {
        for (const QString &name : names) {
            for (const QString &spelling : spellings) {
                if (const auto former = formerNameAt(file, joinPath(spelling, name))) {
                    pairs.currentPaths.append(joinPath(folder, name));
                    pairs.formerNames.append(*former);
                    break;
                }
            }
        }
    };
    readThrough({folder});
    // The run went through another spelling of the folder (a link to it, another letter case):
    // its entries are read through that spelling, and the pairs name the files through this one.
    if (pairs.currentPaths.isEmpty() && logged.entries > 0)
        readThrough(otherSpellings(file, folder));
    return pairs;
}

} // namespace torvane
