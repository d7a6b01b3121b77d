#pragma once

// Shared by the Windows files of the platform layer only.

#include "platform/filesystem.h"

#include <QString>

#include <windows.h>

namespace torvane::win {

// The error number the rest of the program knows for a Windows error code: the callers tell
// "name taken", "file gone" or "disk full" apart by these, as on the other systems.
int errnoOf(DWORD error);

inline FsResult lastError()
{
    return FsResult::fromErrno(errnoOf(::GetLastError()));
}

// A path as Windows takes it: backslashes, and the long-path prefix on absolute paths, so that
// paths beyond 260 characters work without the system-wide setting.
std::wstring widePath(const QString &path);

// Nanoseconds since the Unix epoch for a Windows file time (100 ns since 1601).
qint64 fileTimeNs(qint64 ticks);

// Opens what is at `path` for reading its attributes only, a folder too; the link itself
// where `followLinks` is false.
HANDLE openForInfo(const QString &path, bool followLinks = true);

} // namespace torvane::win
