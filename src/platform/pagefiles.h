#pragma once

#include "platform/filesystem.h"

#include <QByteArray>
#include <QString>

// What rewriting a file in place needs beyond filesystem.h: reading it whole, a new file that is
// created exclusively, a hard link, a rename that replaces its target, and flushing to disk.
// Nothing here opens or writes through a symbolic link, except resolveLinks, which follows them.
namespace torvane {

// The file a path finally names: `path` itself unless it is a symbolic link, in which case the
// link is followed to its end (an absolute path). A dangling link or a loop fails.
struct ResolvedPath
{
    FsResult result;
    QString path;
};
ResolvedPath resolveLinks(const QString &path);

struct FileContents
{
    FsResult result;
    QByteArray bytes;
    uint mode = 0; // permission bits, set-id and sticky bits included
    uint owner = 0;
    uint group = 0;
};

// Reads a regular file whole. Anything else (folder, pipe, device) fails with EINVAL, without
// waiting on it.
FileContents readRegularFile(const QString &path);

// A file made by this process: created only if nothing, not even a dangling link, has its name.
// Until finish() succeeds, the destructor closes and removes it.
class NewFile
{
public:
    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile &) = delete;
    NewFile &operator=(const NewFile &) = delete;

    // Creates `path` with the permission bits `mode`; owner and group are set to the given ones
    // when the process may do so (otherwise the file belongs to the process's user).
    FsResult create(const QString &path, uint mode, uint owner, uint group);
    FsResult write(QByteArrayView bytes);
    // Flushes the file to disk and closes it; the file stays.
    FsResult finish();
    // Closes and removes the file.
    void discard();

private:
    int m_fd = -1;
    QString m_path;
};

// A second name for the file `from`. Fails where the file system has no hard links; see
// isLinkUnsupported.
FsResult linkFile(const QString &from, const QString &to);
// Whether a failed linkFile means "no hard link possible here" rather than a real failure.
bool isLinkUnsupported(const FsResult &result);

// rename(2): `from` takes the place of `to`, replacing a file of that name in one step.
FsResult replaceFile(const QString &from, const QString &to);

} // namespace torvane
