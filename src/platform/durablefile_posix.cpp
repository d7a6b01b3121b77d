/*
 * Wraps a POSIX file descriptor so that a file can be opened for reading or read-write, created
 * exclusively with a chosen mode and owner, read and written at explicit offsets, truncated and
 * flushed to disk. The descriptor lives in m_file, where -1 marks no open file, and m_writable
 * gates writeAt and truncate. Both open and create first drop any descriptor already held, and one
 * of them must succeed before the other members can act on a file. finish syncs, closes and
 * reports the first error, while close drops the descriptor and ignores any error. fileStamp and
 * fileAttributes read the same identity and permission data by path, flushFolder syncs a folder's
 * entries, and isFolderFailure decides whether a failure belongs to the folder rather than to one
 * file.
 */
#include "durablefile.h"

#include "platform/posixresult.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {

using posix::closeKeepingErrno;
using posix::lastError;

namespace {

// Copies identity (device and inode), size and hard-link count from a stat result, so two stamps
// of one file differ as soon as any of these changes.
FileStamp toStamp(const struct stat &st)
{
    FileStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.size = st.st_size;
    stamp.links = qint64(st.st_nlink);
    return stamp;
}

FileAttributes toAttributes(const struct stat &st)
{
    // Keeps the low twelve mode bits: the permissions plus set-uid, set-gid and sticky, without
    // the file-type bits; a regular file with st_mode 0100644 gives 0644.
    return {uint(st.st_mode & 07777), uint(st.st_uid), uint(st.st_gid)};
}

} // namespace

std::optional<FileStamp> fileStamp(const QString &path)
{
    struct stat st;
    // Only a regular file gets a stamp: a missing path, empty text, a folder, a device or a pipe
    // all give nullopt. stat follows links, so a link to a regular file is stamped as its target.
    if (path.isEmpty() || ::stat(encodeFileName(path).constData(), &st) != 0 ||
        !S_ISREG(st.st_mode))
        return std::nullopt;
    return toStamp(st);
}

std::optional<FileAttributes> fileAttributes(const QString &path)
{
    struct stat st;
    // Unlike fileStamp, this accepts any kind of entry, a folder included.
    if (path.isEmpty() || ::stat(encodeFileName(path).constData(), &st) != 0)
        return std::nullopt;
    return toAttributes(st);
}

FsResult DurableFile::open(const QString &path, Access access)
{
    close();
    if (path.isEmpty())
        return FsResult::fromErrno(ENOENT);
    const bool write = access == Access::ReadWrite;
    // Non-blocking, so that a pipe of that name cannot hang the open; S_ISREG refuses it below.
    const int flags = O_CLOEXEC | O_NOCTTY | (write ? O_RDWR | O_NOFOLLOW : O_RDONLY | O_NONBLOCK);
    // For writing, O_NOFOLLOW makes a link in the last place of the path fail the open instead of
    // being written through, while reading follows links. O_NOCTTY keeps a terminal at the path
    // from becoming the controlling terminal.
    const int fd = ::open(encodeFileName(path).constData(), flags);
    if (fd < 0)
        return lastError();
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        closeKeepingErrno(fd);
        return lastError();
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // A folder reports EISDIR; a pipe, device or socket reports EINVAL, and fromErrno maps
        // both to FsError::Access.
        return FsResult::fromErrno(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    m_file = fd;
    m_writable = write;
    return FsResult::success();
}

FsResult DurableFile::create(const QString &path, const std::optional<FileAttributes> &attributes)
{
    close();
    if (path.isEmpty())
        return FsResult::fromErrno(ENOENT);
    // O_CREAT with O_EXCL fails with EEXIST when anything, a dangling link included, is at the
    // path, so an existing file is never reused or truncated. Without attributes, the mode 0666 is
    // narrowed by the umask.
    const QByteArray bytes = encodeFileName(path);
    // Private until the attributes to give are set.
    const int fd = ::open(bytes.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          attributes ? 0600 : 0666);
    if (fd < 0)
        return lastError();
    if (attributes) {
        // Owner first: changing it clears set-id bits, which fchmod then puts back. Only a
        // privileged process may give the file away; others keep it as their own.
        struct stat st;
        // When fstat fails, the ownership change is skipped and only the mode is set. The result
        // of fchown is ignored, so a failed change leaves the file with the creating process's
        // owner.
        if (::fstat(fd, &st) == 0 &&
            (st.st_uid != attributes->owner || st.st_gid != attributes->group))
            (void)::fchown(fd, attributes->owner, attributes->group);
        // fchmod is not narrowed by the umask, so a requested 0644 stays 0644 even under umask
        // 077. When it fails, the new file is unlinked, so no private half-made file stays at the
        // path, and the error is taken before close and unlink can change errno.
        if (::fchmod(fd, attributes->mode & 07777) != 0) {
            const FsResult failure = lastError();
            ::close(fd);
            ::unlink(bytes.constData());
            return failure;
        }
    }
    m_file = fd;
    m_writable = true;
    return FsResult::success();
}

void DurableFile::close()
{
    // Any error from close is dropped; a caller that must see a late write failure uses finish
    // instead.
    if (m_file >= 0)
        ::close(m_file);
    m_file = -1;
    m_writable = false;
}

std::optional<FileStamp> DurableFile::stamp() const
{
    struct stat st;
    if (m_file < 0 || ::fstat(m_file, &st) != 0)
        return std::nullopt;
    return toStamp(st);
}

std::optional<FileAttributes> DurableFile::attributes() const
{
    struct stat st;
    if (m_file < 0 || ::fstat(m_file, &st) != 0)
        return std::nullopt;
    return toAttributes(st);
}

FsResult DurableFile::finish()
{
    if (m_file < 0)
        return FsResult::fromErrno(EBADF);
    FsResult result = FsResult::success();
    // Unlike sync, this uses fsync, so metadata is written as well as data before the descriptor
    // is given up.
    if (::fsync(m_file) != 0 && errno != EINVAL) // some file systems cannot sync a file
        result = lastError();
    // m_file is cleared before close, so the object holds nothing even when close fails, and a
    // second finish returns EBADF. A close error replaces only a success, never an earlier fsync
    // error, and EINTR from close is not reported.
    const int fd = std::exchange(m_file, -1);
    m_writable = false;
    // Some file systems (NFS) report a failed write only here.
    if (::close(fd) != 0 && errno != EINTR && result)
        result = lastError();
    return result;
}

// The size is read through the descriptor, so it includes writes made since the last stamp and
// still applies after the file is renamed.
FsResult DurableFile::sizeNow(qint64 &size) const
{
    struct stat st;
    if (::fstat(m_file, &st) != 0)
        return lastError();
    size = st.st_size;
    return FsResult::success();
}

// pread leaves the file offset untouched. A short read is returned as it is, got of 0 means the
// offset is at or past the end, and only EINTR is retried.
FsResult DurableFile::readAt(qint64 offset, char *into, qsizetype most, qsizetype &got) const
{
    for (;;) {
        const ssize_t n = ::pread(m_file, into, size_t(most), off_t(offset));
        if (n >= 0) {
            got = n;
            return FsResult::success();
        }
        if (errno != EINTR)
            return lastError();
    }
}

FsResult DurableFile::writeAt(qint64 offset, QByteArrayView bytes)
{
    if (m_file < 0 || !m_writable)
        return FsResult::fromErrno(EBADF);
    // pwrite may write less than asked: for 10 bytes, a first call writing 6 makes the next one
    // write the last 4 at offset + 6. A return of 0 would repeat forever, so it is reported as
    // ENOSPC.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(m_file, bytes.data() + done, size_t(bytes.size() - done),
                                   off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        if (n == 0)
            return FsResult::fromErrno(ENOSPC);
        done += n;
    }
    return FsResult::success();
}

FsResult DurableFile::truncate(qint64 size)
{
    if (m_file < 0 || !m_writable)
        return FsResult::fromErrno(EBADF);
    // Shortens the file or lengthens it to `size`, retrying only on EINTR.
    while (::ftruncate(m_file, off_t(size)) != 0) {
        if (errno != EINTR)
            return lastError();
    }
    return FsResult::success();
}

// fdatasync writes the data and the metadata needed to read it back, such as the size, but may
// skip the times that finish's fsync also writes.
FsResult DurableFile::sync()
{
    if (m_file < 0)
        return FsResult::fromErrno(EBADF);
    // Some file systems cannot sync a file; what they hold is all there is to have.
    if (::fdatasync(m_file) != 0 && errno != EINVAL)
        return lastError();
    return FsResult::success();
}

FsResult flushFolder(const QString &folder)
{
    // O_DIRECTORY makes the open fail for anything but a folder. An fsync of the folder writes its
    // entries, so a file created or renamed into it is kept on disk.
    const int fd = ::open(encodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    FsResult result = FsResult::success();
    if (::fsync(fd) != 0 && errno != EINVAL) // some file systems cannot sync a folder
        result = lastError();
    ::close(fd);
    return result;
}

bool isFolderFailure(const QString &folder, const FsResult &failure)
{
    // These codes blame the folder or its file system, whatever the file was.
    switch (failure.code) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EIO:
        return true;
    default:
        break;
    }
    const QByteArray bytes = encodeFileName(folder);
    struct stat st;
    // A missing path, an unreadable one, one that is no folder, or empty text puts the fault on
    // the folder.
    if (folder.isEmpty() || ::stat(bytes.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return true;
    // With AT_EACCESS, faccessat checks the effective ids, so a permission failure is the folder's
    // only when the process may not write and search the folder; otherwise it belongs to the file.
    // Any other code gives false.
    if (failure.code == EACCES || failure.code == EPERM)
        return ::faccessat(AT_FDCWD, bytes.constData(), W_OK | X_OK, AT_EACCESS) != 0;
    return false;
}

} // namespace torvane
