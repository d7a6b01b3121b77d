#include "filesystem.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace torvane {

QString FsResult::text() const
{
    return code ? QString::fromLocal8Bit(std::strerror(code)) : QString();
}

FsResult FsResult::fromErrno(int code)
{
    switch (code) {
    case 0:
        return success();
    case EACCES:
    case EPERM:
    case EROFS:
    case EINVAL:
    case ENAMETOOLONG:
    case EEXIST:
    case ENOTEMPTY:
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
    case ELOOP:
    case EILSEQ:
        return {FsError::Access, code};
    default:
        return {FsError::Other, code};
    }
}

QString joinPath(const QString &folder, QStringView name)
{
    return folder.endsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
}

QString cleanPath(const QString &path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path
                                                      : QDir::current().absoluteFilePath(path));
}

QString caseRenameTempPath(const QString &from)
{
    const QFileInfo info(from);
    return joinPath(info.path(), QString(u".torvane-case-" + info.fileName()));
}

bool FolderNaming::fits(QStringView name) const
{
    if (maxNameUnits > 0 && name.size() > maxNameUnits)
        return false;
    // No encoding of file names takes more than three bytes for a UTF-16 unit.
    if (name.size() * 3 <= maxNameBytes)
        return true;
    return encodeFileName(name.toString()).size() <= maxNameBytes;
}

FsResult renameInFolder(const QString &folder, const QString &fromName, const QString &toName)
{
    if (!isValidFileName(fromName) || !isValidFileName(toName))
        return FsResult::fromErrno(EINVAL);
    return renameFile(joinPath(folder, fromName), joinPath(folder, toName));
}

} // namespace torvane
