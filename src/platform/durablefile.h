#pragma once

#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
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

// Who may do what with a file.
struct FileAttributes
{
    uint mode = 0; // permission bits, set-id and sticky bits included
    uint owner = 0;
    uint group = 0;
    bool operator==(const FileAttributes &) const = default;
};

// The attributes of what is at `path` (a link is followed); nothing when there is nothing.
std::optional<FileAttributes> fileAttributes(const QString &path);

// The most the program reads of a file it holds whole (a rename log, a page): room for a million
// log entries with long paths, and within what a desktop's memory holds.
inline constexpr qint64 largestRead = qint64(1) << 30;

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
    // Anything but a regular file fails without waiting on it: a folder with EISDIR, a pipe or
    // a device with EINVAL.
    FsResult open(const QString &path, Access access);
    // Creates a new file for writing. Anything already at `path` (a file, a folder, a link,
    // even a dangling one) makes it fail with EEXIST. With `attributes`, the file gets their
    // permission bits, and their owner and group where the process may give them; otherwise
    // the process's defaults.
    FsResult create(const QString &path,
                    const std::optional<FileAttributes> &attributes = std::nullopt);
    void close();
    // Puts data and attributes on the disk and closes the file; a failure of either is the
    // result. The file is closed either way.
    FsResult finish();

    bool isOpen() const { return m_file != -1; }
    bool isWritable() const { return m_writable; }

    std::optional<FileStamp> stamp() const;
    std::optional<FileAttributes> attributes() const;
    // Reads the whole file; one larger than largestRead fails with EFBIG.
    FsResult readAll(QByteArray &data) const;
    // Writes all of `bytes` at `offset`. A write cut short (disk full) is an error; what reached
    // the file stays there, and the caller truncates it away.
    FsResult writeAt(qint64 offset, QByteArrayView bytes);
    FsResult truncate(qint64 size);
    // Puts the data on the disk, not only in the system's cache.
    FsResult sync();

private:
    // What readAll is made of on each system: the size now, and one read of up to `most` bytes
    // at `offset` (none at the end).
    FsResult sizeNow(qint64 &size) const;
    FsResult readAt(qint64 offset, char *into, qsizetype most, qsizetype &got) const;

    qintptr m_file = -1; // a descriptor, or a Windows handle; -1 when closed
    bool m_writable = false;
};

// Where writeAndSwap stopped, the file concerned and the system's error.
struct [[nodiscard]] SwapResult
{
    enum class Step {
        None,
        RemoveLeftover,
        CreateWork,
        WriteWork,
        RemoveBackup,
        MakeBackup,
        Replace
    };
    Step failedStep = Step::None;
    QString path;
    FsResult result;

    bool ok() const { return failedStep == Step::None; }
};

// Gives the file at `path` new contents through the work file `workPath` beside it, so that a
// reader finds the old contents or the new ones, never a mix, and `path` exists at every
// moment. `write` fills the work file. The new file keeps the old one's permission bits, owner
// and group (owner and group where the process may give them). With a `backupPath`, the old
// file stays there (a hard link, or a copy where the file system refuses one), replacing an
// earlier backup. A leftover at `workPath` (a file, or a link that could redirect the write)
// is removed and the work file created exclusively; nothing is written through a link. A link
// at `path` itself is replaced, not followed. On failure `path` is left as it was and the work
// file is removed (where even that fails, the next call removes it first).
SwapResult writeAndSwap(const QString &path, const QString &workPath, const QString &backupPath,
                        const std::function<FsResult(DurableFile &)> &write);

// writeAndSwap with `contents`, through a hidden work file beside `path`, without a backup.
FsResult rewriteFile(const QString &path, QByteArrayView contents);

// Puts a folder's entries (new names, renames) on the disk.
FsResult flushFolder(const QString &folder);

// Whether a failure met in `folder` concerns the whole folder rather than one file: the folder
// is gone or is no folder any more, it cannot be written, or its file system is full or
// read-only.
bool isFolderFailure(const QString &folder, const FsResult &failure);

} // namespace torvane
