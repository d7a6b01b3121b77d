#include "logpairs.h"

#include "platform/filesystem.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"

#include <QSet>

#include <cerrno>
#include <optional>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

// The spellings of `folder` other than its own that the log's keys are written in, in the order
// they first occur. A run writes each entry's key and value through one spelling of its folder.
QStringList otherSpellings(RenameLog &file, const QString &folder)
{
    SameFolder sameFolder(folder);
    QStringList spellings;
    QSet<QString> looked;
    for (const IniPair &pair : file.entries()) {
        const qsizetype slash = pair.key.lastIndexOf(u'/');
        if (!isAbsolutePath(pair.key) || slash + 1 == pair.key.size())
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
