#pragma once

#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// Files the program writes itself (rename logs): opened once, written in place, never through a
// symbolic link, and checked for changes made by others between calls.
namespace torvane {

// Which file is at a path, and how long it is. A file changed by someone else almost always
// differs in one of these.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 links = 1; // names the file has; 0 once it is deleted or replaced
    bool operator==(const FileStamp &) const = default;
};

// The regular file at `path` (a link to one is followed); nothing when there is none.
std::optional<FileStamp> fileStamp(const QString &path);

class DurableFile
{
public:
    enum class Access { Read, ReadWrite };

    DurableFile() = default;
    ~DurableFile();
    DurableFile(DurableFile &&other) noexcept;
    DurableFile &operator=(DurableFile &&other) noexcept;
    DurableFile(const DurableFile &) = delete;
    DurableFile &operator=(const DurableFile &) = delete;

    // Opens an existing regular file. For writing, a symbolic link at `path` is refused (ELOOP).
    FsResult open(const QString &path, Access access);
    // Creates a new file for writing. Anything already at `path` (a file, a folder, a link,
    // even a dangling one) makes it fail with EEXIST.
    FsResult create(const QString &path);
    void close();

    bool isOpen() const { return m_fd >= 0; }
    bool isWritable() const { return m_writable; }

    std::optional<FileStamp> stamp() const;
    FsResult readAll(QByteArray &data) const;
    // Writes all of `bytes` at `offset`. A write cut short (disk full) is an error; what reached
    // the file stays there, and the caller truncates it away.
    FsResult writeAt(qint64 offset, QByteArrayView bytes);
    FsResult truncate(qint64 size);
    // Puts the data on the disk, not only in the system's cache.
    FsResult sync();

private:
    int m_fd = -1;
    bool m_writable = false;
};

// Writes `contents` to a new file beside `path` and renames it over `path`, keeping the old
// file's permissions, so a reader finds the old text or the new one, never a mix. A leftover
// work file of that name is removed first; the work file is created exclusively.
FsResult rewriteFile(const QString &path, QByteArrayView contents);

// Puts a folder's entries (new names, renames) on the disk.
FsResult flushFolder(const QString &folder);

// Whether a failure met in `folder` concerns the whole folder rather than one file: the folder
// is gone or is no folder any more, it cannot be written, or its file system is full or
// read-only.
bool isFolderFailure(const QString &folder, const FsResult &failure);

} // namespace torvane
