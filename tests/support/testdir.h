#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A temporary folder for file-system tests: creates files with given names and contents and
// tells what is on disk afterwards.
class TestDir
{
public:
    // Under $TORVANE_TEST_TMP when set (to test on a given file system), else the system's temp.
    TestDir();
    // Under `base`, to test on the file system mounted there.
    explicit TestDir(const QString &base);
    // Removes the folder and all in it, names that are not valid text included.
    ~TestDir();
    TestDir(const TestDir &) = delete;
    TestDir &operator=(const TestDir &) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }

    // Creates (or overwrites) a file; folders in `name` are created as needed.
    void createFile(const QString &name, const QByteArray &contents = {});
    // Files that each hold their own name (the last piece of it), so that wherever one ends up
    // it tells where it came from.
    void createNamed(const QStringList &names);
    // Creates a file whose name is given as raw bytes (names that are not valid text).
    void createRawFile(const QByteArray &name, const QByteArray &contents = {});
    void createFolder(const QString &name);
    // A symbolic link; a test that makes one skips first where makesSymlinks() is false.
    void createSymlink(const QString &target, const QString &name);
    static bool makesSymlinks();

    QByteArray read(const QString &name) const;
    // What the file of that name, given as bytes, holds; empty when it cannot be read.
    QByteArray readRaw(const QByteArray &name) const;
    bool exists(const QString &name) const;
    // Every entry of the folder (not recursive), sorted by code point.
    QStringList entries() const;
    // The same as the bytes of their names, sorted by byte: names that are not valid text too.
    QList<QByteArray> rawEntries() const;

    // As if the folder had last changed an hour ago, so that a reading of it is trusted.
    void ageFolder();

    // Hands the folder (recursively) to another user, so a child process running as that user
    // meets the permission bits.
    void chownTo(uint uid, uint gid);

private:
    QTemporaryDir m_dir;
};
