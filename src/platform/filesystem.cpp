#include "filesystem.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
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

namespace {

constexpr QStringView caseTempPrefix = u".torvane-case-";
// The longest name that every file system takes: 255 bytes (Linux), 255 UTF-16 units (exFAT).
constexpr qsizetype nameLimit = 255;
constexpr qsizetype digestLength = 16;

// For a name too long to carry the prefix: a digest of the whole name tells names with one
// start apart, and as much of the start follows as keeps it no longer than the name itself, in
// units and in bytes, so it fits wherever the name does.
QString shortCaseTempName(const QString &name)
{
    const QByteArray digest =
        QCryptographicHash::hash(encodeFileName(name), QCryptographicHash::Sha256).toHex();
    qsizetype keep = std::max<qsizetype>(0, name.size() - caseTempPrefix.size() - digestLength - 1);
    if (keep > 0 && name[keep - 1].isHighSurrogate())
        --keep;
    return caseTempPrefix + QLatin1StringView(digest.first(digestLength)) + u'-' + name.first(keep);
}

QString prefixedCaseTempName(const QString &name)
{
    return caseTempPrefix + name;
}

} // namespace

QString caseRenameTempPath(const QString &from)
{
    const QFileInfo info(from);
    const QString name = info.fileName();
    QString temp = prefixedCaseTempName(name);
    if (temp.size() > nameLimit || encodeFileName(temp).size() > nameLimit)
        temp = shortCaseTempName(name);
    return joinPath(info.path(), temp);
}

QStringList caseRenameTempPaths(const QString &from)
{
    const QFileInfo info(from);
    QStringList paths{caseRenameTempPath(from)};
    // Earlier builds used the prefixed name whatever its length; on exFAT it fits up to 255 units.
    if (QString older = joinPath(info.path(), prefixedCaseTempName(info.fileName()));
        older != paths.front())
        paths.append(std::move(older));
    return paths;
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
