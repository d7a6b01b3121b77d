#include "pagefiles.h"

#include "platform/winresult.h"

#include <QDir>

#include <cerrno>

namespace torvane {

using win::lastError;
using win::widePath;

ResolvedPath resolveLinks(const QString &path)
{
    ResolvedPath out;
    const DWORD attributes =
        path.isEmpty() ? INVALID_FILE_ATTRIBUTES : ::GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        out.result = path.isEmpty() ? FsResult::fromErrno(ENOENT) : lastError();
        return out;
    }
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        out.path = path;
        return out;
    }
    const HANDLE h = win::openForInfo(path);
    if (h == INVALID_HANDLE_VALUE) {
        out.result = lastError();
        return out;
    }
    wchar_t buffer[32768];
    const DWORD n = ::GetFinalPathNameByHandleW(h, buffer, DWORD(std::size(buffer)),
                                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= std::size(buffer)) {
        out.result = n == 0 ? lastError() : FsResult::fromErrno(ENAMETOOLONG);
        ::CloseHandle(h);
        return out;
    }
    ::CloseHandle(h);
    QString resolved = QString::fromWCharArray(buffer, int(n));
    // The answer carries the long-path prefix: "\\?\C:\..." or "\\?\UNC\server\...".
    if (resolved.startsWith(u"\\\\?\\UNC\\"))
        resolved = u"\\\\" + resolved.sliced(8);
    else if (resolved.startsWith(u"\\\\?\\"))
        resolved = resolved.sliced(4);
    out.path = QDir::fromNativeSeparators(resolved);
    return out;
}

FsResult linkFile(const QString &from, const QString &to)
{
    if (!::CreateHardLinkW(widePath(to).c_str(), widePath(from).c_str(), nullptr))
        return lastError();
    return FsResult::success();
}

bool isLinkUnsupported(const FsResult &result)
{
    // FAT and exFAT have no hard links; a link across volumes is none either.
    switch (result.code) {
    case EOPNOTSUPP:
    case EPERM:
    case EMLINK:
    case EXDEV:
    case EINVAL:
        return true;
    default:
        return false;
    }
}

namespace {

bool moveOver(const QString &from, const QString &to)
{
    return ::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

} // namespace

FsResult replaceFile(const QString &from, const QString &to)
{
    if (moveOver(from, to))
        return FsResult::success();
    const FsResult failure = lastError();
    const DWORD attributes = ::GetFileAttributesW(widePath(to).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return failure;
    // Windows calls a folder in the way a denied access; the user is told what it is.
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FsResult::fromErrno(EISDIR);
    // Windows replaces no read-only file: the mark comes off for the swap (the new file carries
    // its own) and goes back where the swap fails all the same.
    if ((attributes & FILE_ATTRIBUTE_READONLY) &&
        ::SetFileAttributesW(widePath(to).c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        if (moveOver(from, to))
            return FsResult::success();
        const FsResult again = lastError();
        ::SetFileAttributesW(widePath(to).c_str(), attributes);
        return again;
    }
    return failure;
}

} // namespace torvane
