#include "logpairs.h"

#include "platform/filesystem.h"
#include "renamelog/inistore.h"
#include "renamelog/lognames.h"

namespace torvane {

LinkPairs pairsFromLatestLog(const QString &folder, const QStringList &fileNames,
                             const QStringList &logNames)
{
    LinkPairs pairs;
    const QString log = latestLog(logNames);
    if (log.isEmpty())
        return pairs;
    const IniPathGuard guard(joinPath(folder, log));
    const QString section = QStringLiteral("renames");
    for (const QString &name : fileNames) {
        const QString current = joinPath(folder, name);
        const QString value = getIniValue(section, current);
        if (value == noEntry)
            continue;
        const QString former = value.mid(value.lastIndexOf(u'/') + 1);
        if (former.isEmpty())
            continue;
        pairs.currentPaths.append(current);
        pairs.formerNames.append(former);
    }
    return pairs;
}

} // namespace torvane
