/*
 * Turns file names into upper-cased extension types and builds a folder's type list of "*" plus
 * each distinct type, sorted in listing order.
 */
#include "filetypes.h"

#include "folderlisting.h"
#include "namerules.h"

#include <QSet>

namespace torvane {

std::optional<QString> fileType(QStringView name)
{
    // With no dot, lastIndexOf gives -1, so the whole name is taken; a trailing dot leaves it
    // empty.
    const QStringView last = name.mid(name.lastIndexOf(u'.') + 1);
    if (last.isEmpty())
        return std::nullopt;
    return upperText(last);
}

QStringList fileTypeList(const QStringList &names)
{
    QSet<QString> seen{allTypesEntry};
    QStringList entries{allTypesEntry};
    // A folder has few distinct extensions as written; skip the upper-casing for those met before.
    QList<QStringView> recent;
    for (const QString &name : names) {
        const QStringView written = QStringView(name).mid(name.lastIndexOf(u'.') + 1);
        // Only the first sixteen distinct written extensions are remembered; "b.txt" after "a.txt"
        // is skipped without upper-casing.
        if (recent.contains(written))
            continue;
        if (recent.size() < 16)
            recent.append(written);
        auto type = fileType(name);
        if (type && !seen.contains(*type)) {
            seen.insert(*type);
            entries.append(std::move(*type));
        }
    }
    sortListing(entries);
    return entries;
}

} // namespace torvane
