#pragma once

#include "platform/durablefile.h"
#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>

// What giving a file new contents needs beyond filesystem.h and durablefile.h: reading it whole,
// a hard link and a rename that replaces its target. Nothing here opens or writes through a
// symbolic link, except resolveLinks, which follows them, and readRegularFile.
namespace torvane {

// The file a path finally names: `path` itself unless it is a symbolic link, in which case the
// link is followed to its end (an absolute path). A dangling link or a loop fails.
struct [[nodiscard]] ResolvedPath
{
    FsResult result;
    QString path;
};
ResolvedPath resolveLinks(const QString &path);

struct [[nodiscard]] FileContents
{
    FsResult result;
    QByteArray bytes;
    FileAttributes attributes;
};

// Reads a regular file whole (a link to one is followed). Anything else (folder, pipe, device)
// fails with EINVAL, without waiting on it.
FileContents readRegularFile(const QString &path);

// A second name for the file `from`. Fails where the file system has no hard links; see
// isLinkUnsupported.
FsResult linkFile(const QString &from, const QString &to);
// Whether a failed linkFile means "no hard link possible here" rather than a real failure.
bool isLinkUnsupported(const FsResult &result);

// rename(2): `from` takes the place of `to`, replacing a file of that name in one step.
FsResult replaceFile(const QString &from, const QString &to);

} // namespace torvane
