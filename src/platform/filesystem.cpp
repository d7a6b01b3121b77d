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

SameFolder::SameFolder(const QString &folder) : m_folder(cleanPath(folder))
{
    const auto given = folderStamp(folder);
    const auto clean = folderStamp(m_folder);
    if (given)
        m_id = {given->device, given->inode};
    // Only a clean path that is the folder itself can be compared piece by piece.
    m_piecewise = given && clean && given->device == clean->device && given->inode == clean->inode;
}

bool SameFolder::operator()(const QString &spelling)
{
    if (spelling == m_folder)
        return true;
    const auto known = m_seen.constFind(spelling);
    if (known != m_seen.cend())
        return *known;
    const auto stamp = folderStamp(spelling);
    const bool same = m_id && stamp && m_id->first == stamp->device &&
                      (m_id->second == stamp->inode || sameInAnotherCase(spelling));
    m_seen.insert(spelling, same);
    return same;
}

// FUSE file systems like exfat-fuse number each spelling of a name apart. There a piece of the
// path in another letter case is the same entry when one of the two spellings is no entry of the
// folder above it: the file system found it by folding its case.
bool SameFolder::sameInAnotherCase(const QString &spelling) const
{
    if (!m_piecewise || spelling.size() != m_folder.size() ||
        spelling.compare(m_folder, Qt::CaseInsensitive) != 0)
        return false;
    const QStringList ours = m_folder.split(u'/', Qt::SkipEmptyParts);
    const QStringList theirs = spelling.split(u'/', Qt::SkipEmptyParts);
    if (ours.size() != theirs.size())
        return false;
    QString above = QStringLiteral("/");
    for (qsizetype i = 0; i < ours.size(); ++i) {
        const QString here = joinPath(above, ours[i]);
        if (ours[i] != theirs[i]) {
            const auto a = folderStamp(here);
            const auto b = folderStamp(joinPath(above, theirs[i]));
            if (!a || !b || a->device != b->device)
                return false;
            if (a->inode != b->inode) {
                const FolderSearch entries =
                    searchFolder(above, QStringLiteral("*"), HiddenFiles::Include, EntryKinds::All);
                if (!entries.result)
                    return false;
                const auto holds = [&](const QString &name) {
                    return entries.names.contains(name) || entries.others.contains(name);
                };
                if (holds(ours[i]) && holds(theirs[i]))
                    return false; // two entries: two folders
            }
        }
        above = here;
    }
    return true;
}

} // namespace torvane
