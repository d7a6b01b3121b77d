/*
 * POSIX forms of the pagefiles.h calls for link resolution, hard links and replacing renames. Each
 * encodes names with encodeFileName and turns a failing system call into an FsResult from errno
 * through lastError; the calls share no state.
 */
#include "pagefiles.h"

#include "platform/posixresult.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {

using posix::lastError;

ResolvedPath resolveLinks(const QString &path)
{
    ResolvedPath out;
    const QByteArray bytes = encodeFileName(path);
    struct stat st;
    // An empty encoded name fails as ENOENT without a system call; lstat looks at the link itself,
    // not its target.
    if (bytes.isEmpty() || ::lstat(bytes.constData(), &st) != 0) {
        out.result = bytes.isEmpty() ? FsResult::fromErrno(ENOENT) : lastError();
        return out;
    }
    if (!S_ISLNK(st.st_mode)) {
        out.path = path;
        return out;
    }
    // With a null buffer realpath allocates the answer, freed once decoded; a dangling link or
    // loop fails here.
    char *real = ::realpath(bytes.constData(), nullptr);
    if (!real) {
        out.result = lastError();
        return out;
    }
    out.path = decodeFileName(QByteArray(real));
    std::free(real);
    return out;
}

FsResult linkFile(const QString &from, const QString &to)
{
    // Flags 0: where `from` is a symbolic link, the new name is for the link itself, not its
    // target.
    if (::linkat(AT_FDCWD, encodeFileName(from).constData(), AT_FDCWD,
                 encodeFileName(to).constData(), 0) != 0)
        return lastError();
    return FsResult::success();
}

bool isLinkUnsupported(const FsResult &result)
{
    // EPERM also covers protected hard links (a file of another user) and file systems such as
    // vfat that have no hard links at all.
    switch (result.code) {
    case EPERM:
    case EOPNOTSUPP:
    case EMLINK:
    case ENOSYS:
    case EXDEV:
        return true;
    default:
        return false;
    }
}

FsResult replaceFile(const QString &from, const QString &to)
{
    // Across file systems rename fails with EXDEV rather than copying.
    if (::rename(encodeFileName(from).constData(), encodeFileName(to).constData()) != 0)
        return lastError();
    return FsResult::success();
}

} // namespace torvane
