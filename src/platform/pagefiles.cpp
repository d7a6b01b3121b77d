#include "pagefiles.h"

#include <cerrno>

namespace torvane {

FileContents readRegularFile(const QString &path)
{
    FileContents out;
    DurableFile file;
    out.result = file.open(path, DurableFile::Access::Read);
    // One error for all that is no regular file, folders included.
    if (out.result.code == EISDIR)
        out.result = FsResult::fromErrno(EINVAL);
    if (!out.result)
        return out;
    const std::optional<FileAttributes> attributes = file.attributes();
    if (!attributes) {
        out.result = FsResult::fromErrno(EIO);
        return out;
    }
    out.attributes = *attributes;
    out.result = file.readAll(out.bytes);
    return out;
}

} // namespace torvane
