/*
 * Implements the POSIX side of TestDir with system calls on the encoded folder path: setting the
 * folder's times back, handing ownership to another user, and listing names as raw bytes.
 */
#include "testdir.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void TestDir::ageFolder()
{
    struct timespec times[2];
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    // Both times become one hour before now; times[0] is the access time and times[1] the
    // modification time utimensat sets.
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path()).constData(), times, 0), 0);
}

void TestDir::chownTo(uint uid, uint gid)
{
    const QByteArray root = QFile::encodeName(path());
    QVERIFY(::chown(root.constData(), uid, gid) == 0);
    QDirIterator it(path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray p = QFile::encodeName(it.next());
        // lchown changes the entry itself, so a symbolic link is handed over without touching its
        // target.
        QVERIFY(::lchown(p.constData(), uid, gid) == 0);
    }
}

QList<QByteArray> TestDir::rawEntries() const
{
    QList<QByteArray> names;
    DIR *dir = ::opendir(QFile::encodeName(path()).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}
