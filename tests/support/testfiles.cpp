/*
 * Small file helpers for tests: sorted listings, whole-file reads, building a rename log, and
 * finding names this system refuses.
 */
#include "testfiles.h"

#include "platform/filesystem.h"

#include <QDir>
#include <QFile>

#include <algorithm>

QStringList sorted(QStringList names)
{
    std::sort(names.begin(), names.end());
    return names;
}

QStringList entriesOf(const QString &folder)
{
    return sorted(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                         QDir::NoDotAndDotDot));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray logOf(const QString &folder, const QStringList &pairs)
{
    // Each line ends in CR LF, as the header line does.
    QByteArray out = "[renames]\r\n";
    for (const QString &pair : pairs) {
        // A pair "b.jpg=a.jpg" gives the new name b.jpg and the former name a.jpg; section(u'=',
        // 1) keeps any further '=' in the former name.
        const QString newName = pair.section(u'=', 0, 0);
        const QString former = pair.section(u'=', 1);
        out += (folder + u'/' + newName + u'=' +
                (former.startsWith(u'/') ? former : folder + u'/' + former) + u"\r\n")
                   .toUtf8();
    }
    return out;
}

QString firstNameRefusedHere(const QStringList &names)
{
    for (const QString &name : names) {
        if (!torvane::isValidFileName(name))
            return name;
    }
    return {};
}
