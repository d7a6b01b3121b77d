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

FsResult replaceFile(const QString &from, const QString &to)
{
    if (!::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return lastError();
    return FsResult::success();
}

} // namespace torvane
