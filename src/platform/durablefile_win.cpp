/*
 * Implements DurableFile and its path helpers with Win32 handles, whose bits are kept in m_file as
 * a qintptr, where -1 marks no open handle. Handles share read, write and delete access, so other
 * processes may rename or remove an open file, and stamps built from the volume serial number,
 * file index, size and link count show when that happened. Permissions are derived from the
 * read-only attribute alone, as 0444 or 0666, with owner and group 0. Calls follow the same order
 * as the POSIX side: open or create first, then readAt, writeAt, truncate and sync, with finish to
 * flush and close. flushFolder does nothing here.
 */
#include "durablefile.h"

#include "platform/winresult.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>

namespace torvane {

using namespace Qt::StringLiterals;
using win::lastError;
using win::widePath;

namespace {

// Casting back the bits that open or create stored in m_file gives the same HANDLE.
HANDLE handleOf(qintptr file)
{
    return reinterpret_cast<HANDLE>(file);
}

// nullopt when the call fails, and GetLastError then holds the reason that lastError reads.
std::optional<BY_HANDLE_FILE_INFORMATION> infoOf(HANDLE h)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(h, &info))
        return std::nullopt;
    return info;
}

FileStamp toStamp(const BY_HANDLE_FILE_INFORMATION &info)
{
    FileStamp stamp;
    stamp.device = info.dwVolumeSerialNumber;
    // The 64-bit file index fills the inode field, with the high word shifted up 32 bits: high 1
    // and low 5 give 0x100000005. The size is built the same way.
    stamp.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    stamp.links = qint64(info.nNumberOfLinks);
    return stamp;
}

// Windows has no permission bits: a read-only file reads as one nobody may write.
FileAttributes toAttributes(const BY_HANDLE_FILE_INFORMATION &info)
{
    // Owner and group have no counterpart here and are always 0.
    return {info.dwFileAttributes & FILE_ATTRIBUTE_READONLY ? 0444u : 0666u, 0, 0};
}

bool isFile(const BY_HANDLE_FILE_INFORMATION &info)
{
    // Only the directory flag is tested, so any entry that is not a folder counts as a file.
    return !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

std::optional<FileStamp> fileStamp(const QString &path)
{
    const HANDLE h = win::openForInfo(path);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    // The handle is closed as soon as its information is read, and a folder gives nullopt.
    const auto info = infoOf(h);
    ::CloseHandle(h);
    if (!info || !isFile(*info))
        return std::nullopt;
    return toStamp(*info);
}

std::optional<FileAttributes> fileAttributes(const QString &path)
{
    const HANDLE h = win::openForInfo(path);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    const auto info = infoOf(h);
    ::CloseHandle(h);
    // Like the POSIX version, this accepts a folder too.
    if (!info)
        return std::nullopt;
    return toAttributes(*info);
}

FsResult DurableFile::open(const QString &path, Access access)
{
    close();
    if (path.isEmpty())
        return FsResult::fromErrno(ENOENT);
    // FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open a folder at all, so a folder gets a handle
    // and is refused below with EISDIR rather than failing with an access error.
    const bool write = access == Access::ReadWrite;
    // Others may read, rename and delete the file meanwhile, as on other systems; the stamp
    // tells the log when that happened. For writing, a link is opened as itself and refused.
    const HANDLE h = ::CreateFileW(
        widePath(path).c_str(), GENERIC_READ | (write ? GENERIC_WRITE : 0),
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (write ? FILE_FLAG_OPEN_REPARSE_POINT : 0), nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    const auto info = infoOf(h);
    if (!info) {
        const FsResult failure = lastError();
        ::CloseHandle(h);
        return failure;
    }
    // The reparse attribute shows only when the link itself was opened, that is for writing, and
    // is refused with ELOOP, matching O_NOFOLLOW on POSIX.
    if (info->dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) {
        ::CloseHandle(h);
        return FsResult::fromErrno(info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY ? EISDIR
                                                                                     : ELOOP);
    }
    // Pipes, consoles and character devices are not FILE_TYPE_DISK and are refused with EINVAL, as
    // on the POSIX side.
    if (::GetFileType(h) != FILE_TYPE_DISK) {
        ::CloseHandle(h);
        return FsResult::fromErrno(EINVAL);
    }
    m_file = reinterpret_cast<qintptr>(h);
    m_writable = write;
    return FsResult::success();
}

FsResult DurableFile::create(const QString &path, const std::optional<FileAttributes> &attributes)
{
    close();
    if (path.isEmpty())
        return FsResult::fromErrno(ENOENT);
    // CREATE_NEW fails on anything at the path, a dangling link too. A read-only original
    // gives a read-only file; the handle that creates it may still write it.
    const bool readOnly = attributes && !(attributes->mode & 0222);
    const HANDLE h =
        ::CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                      readOnly ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return lastError();
    m_file = reinterpret_cast<qintptr>(h);
    m_writable = true;
    return FsResult::success();
}

void DurableFile::close()
{
    if (m_file != -1)
        ::CloseHandle(handleOf(m_file));
    m_file = -1;
    m_writable = false;
}

std::optional<FileStamp> DurableFile::stamp() const
{
    if (m_file == -1)
        return std::nullopt;
    const auto info = infoOf(handleOf(m_file));
    return info ? std::optional(toStamp(*info)) : std::nullopt;
}

std::optional<FileAttributes> DurableFile::attributes() const
{
    if (m_file == -1)
        return std::nullopt;
    const auto info = infoOf(handleOf(m_file));
    return info ? std::optional(toAttributes(*info)) : std::nullopt;
}

FsResult DurableFile::finish()
{
    if (m_file == -1)
        return FsResult::fromErrno(EBADF);
    FsResult result = FsResult::success();
    // FlushFileBuffers needs write access, so a handle opened for reading is closed without a
    // flush.
    if (m_writable && !::FlushFileBuffers(handleOf(m_file)))
        result = lastError();
    // m_file is cleared before CloseHandle, so the object holds nothing even when closing fails,
    // and a flush error is kept over a close error.
    const HANDLE h = handleOf(std::exchange(m_file, -1));
    m_writable = false;
    if (!::CloseHandle(h) && result)
        result = lastError();
    return result;
}

FsResult DurableFile::sizeNow(qint64 &size) const
{
    LARGE_INTEGER now;
    // The size is asked through the handle, so it still applies after the file is renamed.
    if (!::GetFileSizeEx(handleOf(m_file), &now))
        return lastError();
    size = now.QuadPart;
    return FsResult::success();
}

FsResult DurableFile::readAt(qint64 offset, char *into, qsizetype most, qsizetype &got) const
{
    OVERLAPPED at{};
    // OVERLAPPED carries the offset as two 32-bit halves, and the handle was opened without
    // FILE_FLAG_OVERLAPPED, so ReadFile completes before returning. Each request is capped at 1 <<
    // 30 bytes to fit the DWORD count, so a larger `most` returns at most that much.
    // ERROR_HANDLE_EOF at or past the end becomes success with got 0, the same as pread.
    at.Offset = DWORD(quint64(offset));
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD n = 0;
    got = 0;
    if (!::ReadFile(handleOf(m_file), into, DWORD(std::min<qsizetype>(most, 1 << 30)), &n, &at))
        return ::GetLastError() == ERROR_HANDLE_EOF ? FsResult::success() : lastError();
    got = n;
    return FsResult::success();
}

FsResult DurableFile::writeAt(qint64 offset, QByteArrayView bytes)
{
    if (m_file == -1 || !m_writable)
        return FsResult::fromErrno(EBADF);
    qsizetype done = 0;
    while (done < bytes.size()) {
        OVERLAPPED at{};
        // The offset is recomputed from `done` on each pass: offset 0x100000010 with done 0 gives
        // OffsetHigh 1 and Offset 0x10. Each call is capped at 1 << 30 bytes. A write of 0 is
        // reported as ENOSPC, and failures are not retried.
        const quint64 where = quint64(offset + done);
        at.Offset = DWORD(where);
        at.OffsetHigh = DWORD(where >> 32);
        DWORD n = 0;
        const DWORD want = DWORD(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        if (!::WriteFile(handleOf(m_file), bytes.data() + done, want, &n, &at))
            return lastError();
        if (n == 0)
            return FsResult::fromErrno(ENOSPC);
        done += n;
    }
    return FsResult::success();
}

FsResult DurableFile::truncate(qint64 size)
{
    if (m_file == -1 || !m_writable)
        return FsResult::fromErrno(EBADF);
    FILE_END_OF_FILE_INFO end;
    // Moves the end of file through the handle to `size`, shortening or lengthening the file.
    end.EndOfFile.QuadPart = size;
    if (!::SetFileInformationByHandle(handleOf(m_file), FileEndOfFileInfo, &end, sizeof end))
        return lastError();
    return FsResult::success();
}

FsResult DurableFile::sync()
{
    if (m_file == -1)
        return FsResult::fromErrno(EBADF);
    // Only a handle open for writing can be flushed; what a reader sees is all there is.
    if (m_writable && !::FlushFileBuffers(handleOf(m_file)))
        return lastError();
    return FsResult::success();
}

FsResult flushFolder(const QString &)
{
    // Windows puts a folder's entries on the disk with the files' own metadata: MoveFileEx with
    // MOVEFILE_WRITE_THROUGH and FlushFileBuffers on the files are what it offers.
    return FsResult::success();
}

bool isFolderFailure(const QString &folder, const FsResult &failure)
{
    switch (failure.code) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EIO:
        return true;
    default:
        break;
    }
    // GetFileAttributesW answers for a missing path or a non-folder the same way the POSIX stat
    // check does.
    const DWORD attributes = ::GetFileAttributesW(widePath(folder).c_str());
    if (folder.isEmpty() || attributes == INVALID_FILE_ATTRIBUTES ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return true;
    if (failure.code != EACCES && failure.code != EPERM)
        return false;
    // A folder the user may not write: a file cannot be made in it.
    const QString probe =
        joinPath(folder, QString(u".torvane-probe-"_s + QString::number(::GetCurrentProcessId())));
    // A permission code puts the fault on the folder only when a new file cannot be made in it.
    // The name carries the process id to keep concurrent processes apart, CREATE_NEW never opens
    // an existing entry, and FILE_FLAG_DELETE_ON_CLOSE removes the probe when the handle closes.
    const HANDLE h = ::CreateFileW(widePath(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    // Only ERROR_ACCESS_DENIED counts, so a probe that fails for another reason, such as a
    // leftover probe of that name, gives false.
    if (h == INVALID_HANDLE_VALUE)
        return ::GetLastError() == ERROR_ACCESS_DENIED;
    ::CloseHandle(h);
    return false;
}

} // namespace torvane
