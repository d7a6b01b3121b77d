/*
 * Creates, reads and removes files inside a temporary folder held by a QTemporaryDir, under
 * $TORVANE_TEST_TMP or the system's temp folder. Names given as text go through QFile and QDir;
 * names given as raw bytes go through fopen on the encoded folder path, so names that are not
 * valid text can be made and read. The destructor clears the folder by bytes before
 * QTemporaryDir's own removal runs.
 */
#include "testdir.h"

#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <filesystem>
#include <system_error>

using namespace Qt::StringLiterals;

static QString tempTemplate(const QString &base)
{
    // QTemporaryDir replaces the trailing X's with random characters to make a unique folder.
    return base + u"/torvane-test-XXXXXX";
}

TestDir::TestDir() : m_dir(tempTemplate(qEnvironmentVariable("TORVANE_TEST_TMP", QDir::tempPath())))
{}

TestDir::TestDir(const QString &base) : m_dir(tempTemplate(base)) {}

TestDir::~TestDir()
{
    // QTemporaryDir goes by decoded names, which cannot reach a name that is not valid text;
    // std::filesystem goes by bytes. What it cannot remove is left to QTemporaryDir.
    if (!m_dir.isValid())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(QFile::encodeName(m_dir.path()).toStdString(), ignored);
}

void TestDir::createFile(const QString &name, const QByteArray &contents)
{
    const QString path = filePath(name);
    // The parent folders of a nested name such as "pics/a.jpg" are made first; mkpath also
    // succeeds when they already exist.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(contents), contents.size());
}

void TestDir::createRawFile(const QByteArray &name, const QByteArray &contents)
{
    // The raw name is appended to the encoded path without decoding, so its bytes reach the file
    // system exactly as given.
    const QByteArray bytes = QFile::encodeName(path()) + '/' + name;
    FILE *f = fopen(bytes.constData(), "wb");
    QVERIFY(f);
    fwrite(contents.constData(), 1, size_t(contents.size()), f);
    fclose(f);
}

QByteArray TestDir::readRaw(const QByteArray &name) const
{
    const QByteArray bytes = QFile::encodeName(path()) + '/' + name;
    FILE *f = fopen(bytes.constData(), "rb");
    if (!f)
        return {};
    QByteArray contents;
    char buffer[4096];
    // Reads in 4096-byte chunks until fread returns zero, at end of file or on error.
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;)
        contents.append(buffer, qsizetype(n));
    fclose(f);
    return contents;
}

void TestDir::createFolder(const QString &name)
{
    QVERIFY(QDir(path()).mkpath(name));
}

// std::filesystem makes a real symbolic link on every system (QFile::link makes a shortcut file
// on Windows).
static std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

void TestDir::createSymlink(const QString &target, const QString &name)
{
    std::error_code error;
    // A link to a folder is made with create_directory_symlink; a target that does not exist yet
    // gets a file link.
    if (QFileInfo(target).isDir())
        std::filesystem::create_directory_symlink(fsPath(target), fsPath(filePath(name)), error);
    else
        std::filesystem::create_symlink(fsPath(target), fsPath(filePath(name)), error);
    QVERIFY2(!error, error.message().c_str());
}

bool TestDir::makesSymlinks()
{
    // Windows makes them only with a privilege or in developer mode; Wine reports one made and
    // makes none.
    static const bool works = [] {
        TestDir dir;
        dir.createFile(u"target"_s, "x");
        std::error_code error;
        std::filesystem::create_symlink(fsPath(dir.filePath(u"target"_s)),
                                        fsPath(dir.filePath(u"link"_s)), error);
        return !error && QFileInfo(dir.filePath(u"link"_s)).isSymLink() &&
               dir.read(u"link"_s) == "x";
    }();
    return works;
}

QByteArray TestDir::read(const QString &name) const
{
    QFile file(filePath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

bool TestDir::exists(const QString &name) const
{
    // isSymLink also catches a dangling link, for which exists() follows the link and reports
    // false.
    return QFileInfo(filePath(name)).exists() || QFileInfo(filePath(name)).isSymLink();
}

QStringList TestDir::entries() const
{
    return entriesOf(path());
}

void TestDir::createNamed(const QStringList &names)
{
    for (const QString &name : names)
        createFile(name, QFileInfo(name).fileName().toUtf8());
}
