#include "pagefiles.h"

#include "platform/posixresult.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace torvane {

using posix::closeKeepingErrno;
using posix::lastError;

ResolvedPath resolveLinks(const QString &path)
{
    ResolvedPath out;
    const QByteArray bytes = encodeFileName(path);
    struct stat st;
    if (bytes.isEmpty() || ::lstat(bytes.constData(), &st) != 0) {
        out.result = bytes.isEmpty() ? FsResult::fromErrno(ENOENT) : lastError();
        return out;
    }
    if (!S_ISLNK(st.st_mode)) {
        out.path = path;
        return out;
    }
    char *real = ::realpath(bytes.constData(), nullptr);
    if (!real) {
        out.result = lastError();
        return out;
    }
    out.path = decodeFileName(QByteArray(real));
    std::free(real);
    return out;
}

FileContents readRegularFile(const QString &path)
{
    FileContents out;
    const QByteArray bytes = encodeFileName(path);
    // Non-blocking, so that a pipe of that name cannot hang the open.
    const int fd = ::open(bytes.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        out.result = lastError();
        return out;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        out.result = lastError();
        ::close(fd);
        return out;
    }
    if (!S_ISREG(st.st_mode)) {
        out.result = FsResult::fromErrno(EINVAL);
        ::close(fd);
        return out;
    }
    out.mode = st.st_mode & 07777;
    out.owner = st.st_uid;
    out.group = st.st_gid;

    // The size is a hint only: the file may change while it is read.
    qsizetype capacity = qsizetype(st.st_size) + 1;
    out.bytes.resize(capacity);
    qsizetype used = 0;
    for (;;) {
        if (used == capacity) {
            capacity = capacity * 2;
            out.bytes.resize(capacity);
        }
        const ssize_t n = ::read(fd, out.bytes.data() + used, size_t(capacity - used));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            out.result = lastError();
            out.bytes.clear();
            ::close(fd);
            return out;
        }
        if (n == 0)
            break;
        used += n;
    }
    out.bytes.resize(used);
    ::close(fd);
    return out;
}

NewFile::~NewFile()
{
    discard();
}

FsResult NewFile::create(const QString &path, uint mode, uint owner, uint group)
{
    discard();
    const QByteArray bytes = encodeFileName(path);
    const int fd = ::open(bytes.constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
    if (fd < 0)
        return lastError();
    m_fd = fd;
    m_path = path;
    // Owner first: changing it clears set-id bits, which fchmod then puts back.
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_uid != owner || st.st_gid != group))
        (void)::fchown(fd, owner, group);
    if (::fchmod(fd, mode & 07777) != 0) {
        const FsResult failure = lastError();
        discard();
        return failure;
    }
    return FsResult::success();
}

FsResult NewFile::write(QByteArrayView bytes)
{
    if (m_fd < 0)
        return FsResult::fromErrno(EBADF);
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return lastError();
        }
        data += n;
        left -= n;
    }
    return FsResult::success();
}

FsResult NewFile::finish()
{
    if (m_fd < 0)
        return FsResult::fromErrno(EBADF);
    if (::fsync(m_fd) != 0 && errno != EINVAL)
        return lastError();
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && errno != EINTR) {
        const FsResult failure = lastError();
        ::unlink(encodeFileName(m_path).constData());
        m_path.clear();
        return failure;
    }
    m_path.clear();
    return FsResult::success();
}

void NewFile::discard()
{
    if (m_fd < 0)
        return;
    closeKeepingErrno(m_fd);
    m_fd = -1;
    ::unlink(encodeFileName(m_path).constData());
    m_path.clear();
}

FsResult linkFile(const QString &from, const QString &to)
{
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
    if (::rename(encodeFileName(from).constData(), encodeFileName(to).constData()) != 0)
        return lastError();
    return FsResult::success();
}

} // namespace torvane
