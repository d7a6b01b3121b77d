#include "filesystem.h"

#include "platform/winresult.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <string>

namespace torvane {

using namespace Qt::StringLiterals;

namespace win {

int errnoOf(DWORD error)
{
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_NETWORK_ACCESS_DENIED:
        return EACCES;
    case ERROR_PRIVILEGE_NOT_HELD:
        return EPERM;
    case ERROR_INVALID_HANDLE:
        return EBADF;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_BUSY:
        return EBUSY;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return ENOSPC;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return EOPNOTSUPP;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
        return EINVAL;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_TOO_MANY_LINKS:
        return EMLINK;
    case ERROR_NO_UNICODE_TRANSLATION:
        return EILSEQ;
    case ERROR_OPERATION_ABORTED:
    case ERROR_CANCELLED:
        return ECANCELED;
    default:
        return EIO;
    }
}

std::wstring widePath(const QString &path)
{
    QString native = QDir::toNativeSeparators(path);
    // The long-path prefix also turns off the system's clean-up of the path (it would drop a
    // trailing dot or blank of a name), so it goes only on paths that are clean already.
    const bool clean = QDir::cleanPath(path) == path;
    if (clean && native.size() >= 3 && native[1] == u':' && native[2] == u'\\')
        native.prepend(u"\\\\?\\"_s);
    else if (clean && native.startsWith(u"\\\\"_s) && !native.startsWith(u"\\\\?\\"_s))
        native = u"\\\\?\\UNC\\"_s + native.sliced(2);
    return native.toStdWString();
}

qint64 fileTimeNs(qint64 ticks)
{
    // 100 ns ticks since 1601-01-01; the Unix epoch is 11644473600 seconds later.
    return (ticks - 116444736000000000LL) * 100;
}

HANDLE openForInfo(const QString &path, bool followLinks)
{
    if (path.isEmpty()) {
        ::SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // No access asked: attributes can be read even where the file cannot be opened.
    const DWORD flags =
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return ::CreateFileW(widePath(path).c_str(), 0,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, flags, nullptr);
}

} // namespace win

using win::errnoOf;
using win::lastError;
using win::openForInfo;
using win::widePath;

namespace {

struct FileId
{
    DWORD volume = 0;
    quint64 index = 0;
    DWORD attributes = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileId &o) const { return volume == o.volume && index == o.index; }
};

std::optional<FileId> fileId(const QString &path, bool followLinks = true)
{
    const HANDLE h = openForInfo(path, followLinks);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = ::GetFileInformationByHandle(h, &info);
    ::CloseHandle(h);
    if (!ok)
        return std::nullopt;
    FileId id;
    id.volume = info.dwVolumeSerialNumber;
    id.index = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    id.attributes = info.dwFileAttributes;
    id.modifiedNs = win::fileTimeNs((qint64(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                    info.ftLastWriteTime.dwLowDateTime);
    return id;
}

bool sameFile(const QString &a, const QString &b)
{
    const auto ia = fileId(a, false);
    const auto ib = fileId(b, false);
    return ia && ib && *ia == *ib;
}

// MoveFileExW without MOVEFILE_REPLACE_EXISTING never replaces a file: an existing target is
// ERROR_ALREADY_EXISTS.
int moveNoReplace(const QString &from, const QString &to)
{
    if (::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_WRITE_THROUGH))
        return 0;
    return errnoOf(::GetLastError());
}

// A rename that changes only letter case goes through a temporary name: Windows takes it in one
// step, but Wine reports success and leaves the name as it was.
FsResult caseOnlyRename(const QString &from, const QString &to)
{
    const QString temp = caseRenameTempPath(from);
    if (const int code = moveNoReplace(from, temp))
        return FsResult::fromErrno(code);
    if (const int code = moveNoReplace(temp, to)) {
        moveNoReplace(temp, from);
        return FsResult::fromErrno(code);
    }
    return FsResult::success();
}

// Names Windows keeps for devices, in any letter case and with any extension.
bool isDeviceName(QStringView name)
{
    QStringView base = name.first(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    while (base.endsWith(u' '))
        base.chop(1);
    static const QStringList devices{u"CON"_s, u"PRN"_s,    u"AUX"_s,
                                     u"NUL"_s, u"CONIN$"_s, u"CONOUT$"_s};
    for (const QString &device : devices) {
        if (base.compare(device, Qt::CaseInsensitive) == 0)
            return true;
    }
    if (base.size() == 4 && (base.first(3).compare(u"COM", Qt::CaseInsensitive) == 0 ||
                             base.first(3).compare(u"LPT", Qt::CaseInsensitive) == 0))
        return base[3] >= u'1' && base[3] <= u'9';
    return false;
}

} // namespace

QByteArray encodeFileName(const QString &name)
{
    return QFile::encodeName(name);
}

QString decodeFileName(const QByteArray &bytes)
{
    return QFile::decodeName(bytes);
}

bool fileNamesAreUtf8()
{
    // Names are UTF-16 here, which holds every text; their bytes, where asked, are UTF-8.
    return true;
}

bool refusesPrintableNames()
{
    return true;
}

bool isAbsolutePath(QStringView path)
{
    const auto separator = [](QChar c) {
        return c == u'/' || c == u'\\';
    };
    if (path.size() >= 3 && path[0].isLetter() && path[1] == u':' && separator(path[2]))
        return true;
    return path.size() >= 2 && separator(path[0]) && separator(path[1]);
}

QString programFileName(const QString &name)
{
    return name + u".exe";
}

bool isHiddenName(QStringView)
{
    // Hidden is an attribute here, never a matter of the name.
    return false;
}

FolderSearch searchFolder(const QString &folder, const QString &pattern, HiddenFiles hidden,
                          EntryKinds kinds)
{
    FolderSearch out;
    if (folder.isEmpty()) {
        out.result = {FsError::Other, ENOENT};
        return out;
    }
    WIN32_FIND_DATAW data;
    const HANDLE find =
        ::FindFirstFileExW(widePath(joinPath(folder, u"*")).c_str(), FindExInfoBasic, &data,
                           FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // The root of an empty drive has not even "." and "..".
        if (error == ERROR_FILE_NOT_FOUND)
            return out;
        // A path that is there but is no readable folder is the access error; one that is not
        // there at all is not.
        const bool exists =
            ::GetFileAttributesW(widePath(folder).c_str()) != INVALID_FILE_ATTRIBUTES;
        out.result = {exists ? FsError::Access : FsError::Other, errnoOf(error)};
        return out;
    }
    do {
        const QString name = QString::fromWCharArray(data.cFileName);
        if (name == u"." || name == u"..")
            continue;
        const DWORD attributes = data.dwFileAttributes;
        const bool marked = attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
        if (hidden == HiddenFiles::Exclude && marked)
            continue;
        bool regular = true;
        if (kinds == EntryKinds::Files) {
            regular = !(attributes & FILE_ATTRIBUTE_DIRECTORY);
            // A link is a file when what it leads to is one.
            if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
                regular = isOrdinaryFile(joinPath(folder, name));
        }
        if (!wildcardMatch(pattern, name))
            continue;
        if (marked)
            out.hidden.insert(name);
        (regular ? out.names : out.others).append(name);
    } while (::FindNextFileW(find, &data));
    if (const DWORD error = ::GetLastError(); error != ERROR_NO_MORE_FILES)
        out.result = {FsError::Access, errnoOf(error)};
    ::FindClose(find);
    return out;
}

std::optional<FolderStamp> folderStamp(const QString &folder)
{
    const HANDLE h = openForInfo(folder);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    const bool ok = ::GetFileInformationByHandle(h, &info) &&
                    ::GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic);
    ::CloseHandle(h);
    if (!ok || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return std::nullopt;
    FolderStamp stamp;
    stamp.device = info.dwVolumeSerialNumber;
    stamp.inode = (quint64(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    stamp.modifiedNs = win::fileTimeNs(basic.LastWriteTime.QuadPart);
    stamp.changedNs = win::fileTimeNs(basic.ChangeTime.QuadPart);
    // NTFS may set a folder's times lazily; FAT keeps them to two seconds.
    stamp.resolutionNs = 2'000'000'000;
    return stamp;
}

qint64 wallClockNs()
{
    FILETIME now;
    ::GetSystemTimePreciseAsFileTime(&now);
    return win::fileTimeNs((qint64(now.dwHighDateTime) << 32) | now.dwLowDateTime);
}

bool isOrdinaryFile(const QString &path)
{
    const auto id = fileId(path);
    return id && !(id->attributes & FILE_ATTRIBUTE_DIRECTORY);
}

QString storedName(const QString &path)
{
    if (!isOrdinaryFile(path))
        return {};
    // Finding the path itself gives its last piece as the folder stores it.
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW(widePath(path).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return QFileInfo(path).fileName();
    ::FindClose(find);
    return QString::fromWCharArray(data.cFileName);
}

bool isPlainFolder(const QString &path)
{
    const QString clean = cleanPath(path);
    if (clean.isEmpty())
        return false;
    const DWORD attributes = ::GetFileAttributesW(widePath(clean).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           !(attributes &
             (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
}

bool pathExists(const QString &path)
{
    return !path.isEmpty() &&
           ::GetFileAttributesW(widePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Windows renames by path: MoveFileEx takes no folder handle.
FolderRenames::FolderRenames(const QString &folder) : m_folder(folder) {}

FolderRenames::~FolderRenames() = default;

FsResult FolderRenames::rename(const QString &fromName, const QString &toName) const
{
    return renameInFolder(m_folder, fromName, toName);
}

FsResult renameFile(const QString &from, const QString &to)
{
    if (from.isEmpty() || to.isEmpty())
        return FsResult::fromErrno(ENOENT);
    if (from == to)
        return pathExists(from) ? FsResult::success() : lastError();
    if (from.compare(to, Qt::CaseInsensitive) == 0 && sameFile(from, to))
        return caseOnlyRename(from, to);
    // Every Windows file system takes 255 units a name; said here, as not every one says so.
    if (QFileInfo(to).fileName().size() > 255)
        return FsResult::fromErrno(ENAMETOOLONG);
    return FsResult::fromErrno(moveNoReplace(from, to));
}

bool isValidFileName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 32 || QStringView(u"<>:\"/\\|?*").contains(c))
            return false;
    }
    // Windows drops a trailing dot or blank, so such a name would be written as another.
    if (name.endsWith(u'.') || name.endsWith(u' '))
        return false;
    return !isDeviceName(name);
}

FolderNaming folderNaming(const QString &folder, const QStringList &)
{
    FolderNaming naming;
    // NTFS, FAT and exFAT find names regardless of letter case, and count UTF-16 units.
    naming.foldsCase = true;
    naming.maxNameUnits = 255;
    wchar_t root[MAX_PATH + 1];
    DWORD longest = 0;
    if (::GetVolumePathNameW(widePath(folder).c_str(), root, MAX_PATH + 1) &&
        ::GetVolumeInformationW(root, nullptr, 0, nullptr, &longest, nullptr, nullptr, 0) &&
        longest > 0)
        naming.maxNameUnits = qsizetype(longest);
    // A unit takes three bytes at most in UTF-8, a pair four.
    naming.maxNameBytes = 3 * naming.maxNameUnits;
    return naming;
}

FsResult removeFile(const QString &path)
{
    const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return lastError();
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return FsResult::fromErrno(EISDIR);
    return ::DeleteFileW(widePath(path).c_str()) ? FsResult::success() : lastError();
}

} // namespace torvane
