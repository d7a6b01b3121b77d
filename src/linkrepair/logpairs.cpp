#include "logpairs.h"

#include "platform/filesystem.h"
#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"

#include <cerrno>

namespace torvane {

LinkPairs pairsFromLatestLog(const QString &folder, const QStringList &fileNames,
                             const QStringList &logNames)
{
    LinkPairs pairs;
    const QString log = latestLog(logNames);
    if (log.isEmpty())
        return pairs;
    pairs.log = joinPath(folder, log);
    RenameLog file(pairs.log);
    if (const IniSection logged = file.summary(); !logged.result && logged.result.code != ENOENT) {
        pairs.problem = logged.result;
        return pairs;
    }
    for (const QString &name : fileNames) {
        // Never logged by a run; looked up, it would take another file's entry.
        if (!readsBackAsKey(name))
            continue;
        const QString current = joinPath(folder, name);
        const IniRead read = file.read(current);
        if (read.status != IniRead::Found)
            continue;
        const QString former = read.value.mid(read.value.lastIndexOf(u'/') + 1);
        if (former.isEmpty())
            continue;
        pairs.currentPaths.append(current);
        pairs.formerNames.append(former);
    }
    return pairs;
}

} // namespace torvane
