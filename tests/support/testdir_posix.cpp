#include "testdir.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <unistd.h>

void TestDir::chownTo(uint uid, uint gid)
{
    const QByteArray root = QFile::encodeName(path());
    QVERIFY(::chown(root.constData(), uid, gid) == 0);
    QDirIterator it(path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QByteArray p = QFile::encodeName(it.next());
        QVERIFY(::lchown(p.constData(), uid, gid) == 0);
    }
}
