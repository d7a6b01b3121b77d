#pragma once

// Shared by the POSIX files of the platform layer only.

#include "platform/filesystem.h"

#include <cerrno>
#include <unistd.h>

namespace torvane::posix {

inline FsResult lastError()
{
    return FsResult::fromErrno(errno);
}

// Closes `fd` on a failure path without losing the errno of that failure; gives -1.
inline int closeKeepingErrno(int fd)
{
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
}

} // namespace torvane::posix
