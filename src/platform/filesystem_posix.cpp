#include "filesystem.h"

#include "platform/textcodec.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

namespace torvane {

using namespace Qt::StringLiterals;

namespace {

// Whether the folder of `path` holds an entry spelt exactly as the last piece of `path`; when
// the folder cannot be read, the answer that refuses is given.
bool hasEntrySpelt(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0    ? QByteArray(".")
                              : slash == 0 ? QByteArray("/")
                                           : path.first(slash);
    const QByteArray name = path.sliced(slash + 1);
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return true;
    bool found = false;
    while (const dirent *entry = ::readdir(dir)) {
        if (name == entry->d_name) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// Whether `other`, the path of `path` with its name in another letter case, reaches the very
// file at `path`. The inode number tells on most file systems, but FUSE ones like exfat-fuse
// number each spelling apart: there a spelling that no entry has was found by folding its case.
bool sameFileOtherCase(const QByteArray &path, const QByteArray &other)
{
    struct stat sa, sb;
    if (::lstat(path.constData(), &sa) != 0 || ::lstat(other.constData(), &sb) != 0 ||
        sa.st_dev != sb.st_dev)
        return false;
    return sa.st_ino == sb.st_ino || !hasEntrySpelt(other);
}

// Whether the file system gives each file one inode number, so that two numbers are two files.
bool inodesNameFiles(const QByteArray &path)
{
    struct statfs fs;
    if (::statfs(path.constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53:     // ext2/3/4, casefolded folders included
    case 0x58465342: // xfs
    case 0x9123683E: // btrfs
    case 0x01021994: // tmpfs
    case 0xF2F52010: // f2fs
        return true;
    default:
        return false;
    }
}

// Whether `target`, `source` in another letter case, may be the very same file. Elsewhere than
// where inode numbers tell for sure, a case-only rename is simply tried: it never replaces a
// file, and puts the file back when the target turns out to be another one. Reading the folder
// to know would cost a pass over it for every file of a camera card.
bool maybeSameFile(const QByteArray &source, const QByteArray &target)
{
    struct stat sa, sb;
    if (::lstat(source.constData(), &sa) != 0 || ::lstat(target.constData(), &sb) != 0 ||
        sa.st_dev != sb.st_dev)
        return false;
    return sa.st_ino == sb.st_ino || !inodesNameFiles(source);
}

// The same text with the letter case of every letter flipped; equal to `name` when it has none.
QString flipCase(const QString &name)
{
    QString flipped = name;
    for (QChar &c : flipped)
        c = c.isUpper() ? c.toLower() : c.toUpper();
    return flipped;
}

// Whether the folder of `path` finds names regardless of letter case (vfat, casefolded ext4,
// SMB shares): the name with flipped case reaches the same file.
bool foldsCase(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    const QString flipped = flipCase(name);
    if (flipped == name)
        return false;
    return sameFileOtherCase(encodeFileName(path),
                             encodeFileName(joinPath(QFileInfo(path).path(), flipped)));
}

bool flagUnsupported(int code)
{
    return code == EINVAL || code == ENOSYS || code == EOPNOTSUPP;
}

bool linkUnsupported(int code)
{
    return code == EPERM || code == EOPNOTSUPP || code == EMLINK || code == ENOSYS;
}

// rename(2) that never replaces: the kernel's flag, else a hard link, else look first.
int renameNoReplace(const char *from, const char *to)
{
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    int code = errno;
    if (!flagUnsupported(code))
        return code;

    if (::link(from, to) == 0) {
        if (::unlink(from) == 0)
            return 0;
        code = errno;
        ::unlink(to);
        return code;
    }
    code = errno;
    if (!linkUnsupported(code))
        return code;

    // Some network and FUSE file systems offer neither; a race with another writer remains here.
    struct stat st;
    if (::lstat(to, &st) == 0)
        return EEXIST;
    return ::rename(from, to) == 0 ? 0 : errno;
}

// A path encoded for a system call, on the stack where it is short and ASCII, as nearly every
// path a run renames is: a million renames need not make two million byte arrays.
class SystemPath
{
    Q_DISABLE_COPY_MOVE(SystemPath)

public:
    explicit SystemPath(const QString &path)
    {
        const qsizetype n = path.size();
        char16_t high = 0;
        bool cut = false;
        if (n < qsizetype(sizeof m_short)) {
            const auto *p = reinterpret_cast<const char16_t *>(path.utf16());
            for (qsizetype i = 0; i < n; ++i) {
                high |= p[i];
                cut |= p[i] == u'/' || p[i] == 0;
                m_short[i] = char(p[i]);
            }
            m_short[n] = '\0';
        }
        if (n < qsizetype(sizeof m_short) && high < 0x80) {
            m_data = m_short;
            m_size = n;
        } else {
            m_long = encodeFileName(path);
            m_data = m_long.constData();
            m_size = m_long.size();
            // UTF-8 puts "/" and NUL bytes only where the text has those characters.
            cut = m_long.contains('/') || m_long.contains('\0');
        }
        m_bare =
            m_size > 0 && !cut && std::strcmp(m_data, ".") != 0 && std::strcmp(m_data, "..") != 0;
    }
    const char *data() const { return m_data; }
    bool isEmpty() const { return m_size == 0; }
    // Whether it is a name that leads nowhere out of a folder: not empty, not "." or "..", without
    // "/" or NUL.
    bool isBareName() const { return m_bare; }

private:
    char m_short[256];
    QByteArray m_long;
    const char *m_data;
    qsizetype m_size;
    bool m_bare;
};

FsResult caseOnlyRename(const QString &from, const QString &to)
{
    const QByteArray source = encodeFileName(from);
    const QByteArray temp = encodeFileName(caseRenameTempPath(from));
    const QByteArray target = encodeFileName(to);
    if (const int code = renameNoReplace(source.constData(), temp.constData()))
        return FsResult::fromErrno(code);
    if (const int code = renameNoReplace(temp.constData(), target.constData())) {
        renameNoReplace(temp.constData(), source.constData());
        return FsResult::fromErrno(code);
    }
    return FsResult::success();
}

} // namespace

// Qt reads and writes names as UTF-8 whatever the locale; names that are not valid UTF-8 keep
// their bytes, so every entry can be listed, renamed and logged by its exact name.
QByteArray encodeFileName(const QString &name)
{
    return encodeUtf8KeepingBytes(name);
}

QString decodeFileName(const QByteArray &bytes)
{
    return decodeUtf8KeepingBytes(bytes);
}

bool fileNamesAreUtf8()
{
    return true;
}

bool refusesPrintableNames()
{
    return false;
}

bool isAbsolutePath(QStringView path)
{
    return path.startsWith(u'/');
}

QString programFileName(const QString &name)
{
    return name;
}

bool isHiddenName(QStringView name)
{
    return name.startsWith(u'.');
}

FolderSearch searchFolder(const QString &folder, const QString &pattern, HiddenFiles hidden,
                          EntryKinds kinds)
{
    FolderSearch out;
    const QByteArray path = encodeFileName(folder);
    if (folder.isEmpty()) {
        out.result = {FsError::Other, ENOENT};
        return out;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int code = errno;
        struct stat st;
        // A path that is there but is no readable folder is the access error; one that is not
        // there at all is not.
        const bool exists = ::stat(path.constData(), &st) == 0;
        out.result = {exists ? FsError::Access : FsError::Other, code};
        return out;
    }
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        out.result = FsResult::fromErrno(errno);
        ::close(fd);
        return out;
    }
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            if (errno != 0)
                out.result = {FsError::Access, errno};
            break;
        }
        const char *raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == 0 || (raw[1] == '.' && raw[2] == 0)))
            continue;
        if (hidden == HiddenFiles::Exclude && raw[0] == '.')
            continue;
        bool regular = true;
        if (kinds == EntryKinds::Files) {
            regular = entry->d_type == DT_REG;
            if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
                struct stat st;
                regular = ::fstatat(fd, raw, &st, 0) == 0 && S_ISREG(st.st_mode);
            }
        }
        QString name = decodeUtf8KeepingBytes(QByteArrayView(raw));
        if (wildcardMatch(pattern, name))
            (regular ? out.names : out.others).append(std::move(name));
    }
    ::closedir(dir);
    return out;
}

std::optional<FolderStamp> folderStamp(const QString &folder)
{
    struct stat st;
    if (folder.isEmpty() || ::stat(encodeFileName(folder).constData(), &st) != 0 ||
        !S_ISDIR(st.st_mode))
        return std::nullopt;
    FolderStamp stamp;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    stamp.resolutionNs = 2'000'000'000;
    struct statfs fs;
    if (::statfs(encodeFileName(folder).constData(), &fs) == 0) {
        switch (static_cast<unsigned long>(fs.f_type)) {
        case 0xEF53:     // ext2/3/4
        case 0x58465342: // xfs
        case 0x9123683E: // btrfs
        case 0x01021994: // tmpfs
        case 0xF2F52010: // f2fs
            // Times come from the kernel's coarse clock: a tick is at most 10 ms.
            stamp.resolutionNs = 50'000'000;
            break;
        default:
            break;
        }
    }
    return stamp;
}

qint64 wallClockNs()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_REALTIME, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool isOrdinaryFile(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::stat(encodeFileName(path).constData(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

QString storedName(const QString &path)
{
    if (!isOrdinaryFile(path))
        return {};
    const QFileInfo info(path);
    if (!foldsCase(path))
        return info.fileName();
    // The folder ignores letter case: find the entry that is this very file.
    const FolderSearch all = searchFolder(info.path(), QStringLiteral("*"), HiddenFiles::Include);
    const QByteArray self = encodeFileName(path);
    for (const QString &name : all.names) {
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0 &&
            sameFileOtherCase(encodeFileName(joinPath(info.path(), name)), self))
            return name;
    }
    return info.fileName();
}

bool isPlainFolder(const QString &path)
{
    const QString clean = cleanPath(path);
    if (clean.isEmpty() || isHiddenName(QFileInfo(clean).fileName()))
        return false;
    const QByteArray bytes = encodeFileName(clean);
    struct stat st;
    return ::lstat(bytes.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(bytes.constData(), W_OK) == 0;
}

bool pathExists(const QString &path)
{
    struct stat st;
    return !path.isEmpty() && ::lstat(encodeFileName(path).constData(), &st) == 0;
}

FsResult renameFile(const QString &from, const QString &to)
{
    const SystemPath source(from);
    const SystemPath target(to);
    if (source.isEmpty() || target.isEmpty())
        return FsResult::fromErrno(ENOENT);
    if (from == to) {
        struct stat st;
        return ::lstat(source.data(), &st) == 0 ? FsResult::success() : FsResult::fromErrno(errno);
    }
    const int code = renameNoReplace(source.data(), target.data());
    if (code == EEXIST && from.compare(to, Qt::CaseInsensitive) == 0 &&
        maybeSameFile(encodeFileName(from), encodeFileName(to)))
        return caseOnlyRename(from, to);
    return FsResult::fromErrno(code);
}

FolderRenames::FolderRenames(const QString &folder) : m_folder(folder)
{
    // Only a place to rename in: nothing is read through it.
    m_handle = ::open(encodeFileName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

FolderRenames::~FolderRenames()
{
    if (m_handle >= 0)
        ::close(int(m_handle));
}

FsResult FolderRenames::rename(const QString &fromName, const QString &toName) const
{
    // A name never leads out of the folder; the rest of a name's checks are the caller's, made
    // once for each name where a run or an undo reads it.
    const SystemPath source(fromName);
    const SystemPath target(toName);
    if (!source.isBareName() || !target.isBareName())
        return FsResult::fromErrno(EINVAL);
    const auto byPath = [&] {
        return renameFile(joinPath(m_folder, fromName), joinPath(m_folder, toName));
    };
    if (m_handle < 0 || fromName == toName)
        return byPath();
    const int folder = int(m_handle);
    if (::renameat2(folder, source.data(), folder, target.data(), RENAME_NOREPLACE) == 0)
        return FsResult::success();
    const int code = errno;
    // A system without the flag and a rename of letter case alone go renameFile's ways.
    if (flagUnsupported(code) ||
        (code == EEXIST && fromName.compare(toName, Qt::CaseInsensitive) == 0))
        return byPath();
    return FsResult::fromErrno(code);
}

bool isValidFileName(QStringView name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    bool ascii = true;
    for (const QChar c : name) {
        if (c == u'/' || c.unicode() == 0)
            return false;
        ascii = ascii && c.unicode() < 0x80;
    }
    // UTF-8 holds every text without a lone surrogate; a preview checks every name of a folder.
    if (ascii || isWholeText(name))
        return true;
    // Kept bytes are a name when they read back as themselves: two side by side may make a
    // character instead, which would be another name.
    return decodeUtf8KeepingBytes(encodeUtf8KeepingBytes(name)) == name;
}

FolderNaming folderNaming(const QString &folder, const QStringList &entryNames)
{
    FolderNaming naming;
    const QByteArray path = encodeFileName(folder);
    struct statfs fs;
    if (::statfs(path.constData(), &fs) == 0) {
        if (fs.f_namelen > 0)
            naming.maxNameBytes = qsizetype(fs.f_namelen);
        switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x4D44:     // vfat, msdos
        case 0x2011BAB0: // exfat
            naming.foldsCase = true;
            naming.maxNameUnits = 255;
            break;
        case 0x65735546: // fuseblk: exfat-fuse, ntfs-3g
            naming.maxNameUnits = 255;
            break;
        default:
            break;
        }
        // Where units are counted, the bytes the file system reports bound nothing: 255 units
        // of kanji are 765 bytes in UTF-8 (a unit takes three bytes at most, a pair four).
        if (naming.maxNameUnits > 0)
            naming.maxNameBytes = std::max(naming.maxNameBytes, 3 * naming.maxNameUnits);
    }
    if (naming.foldsCase)
        return naming;
    if (const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); fd >= 0) {
        int flags = 0;
        if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_CASEFOLD_FL))
            naming.foldsCase = true;
        ::close(fd);
    }
    if (naming.foldsCase)
        return naming;
    // Elsewhere (FUSE, SMB) one entry tells: its name in the other letter case reaches it.
    for (const QString &name : entryNames) {
        if (flipCase(name) != name) {
            naming.foldsCase = foldsCase(joinPath(folder, name));
            break;
        }
    }
    return naming;
}

FsResult removeFile(const QString &path)
{
    const QByteArray bytes = encodeFileName(path);
    struct stat st;
    if (::lstat(bytes.constData(), &st) != 0)
        return FsResult::fromErrno(errno);
    if (S_ISDIR(st.st_mode))
        return FsResult::fromErrno(EISDIR);
    return ::unlink(bytes.constData()) == 0 ? FsResult::success() : FsResult::fromErrno(errno);
}

} // namespace torvane
