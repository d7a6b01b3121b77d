#pragma once

#include "platform/wildcard.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

// Two error numbers the program gives and tells apart that mingw-w64's C library lacks; Winsock's
// numbers for the same errors, which no other error has there.
#include <cerrno>
#ifndef ESTALE
#define ESTALE 10070
#endif
#ifndef EDQUOT
#define EDQUOT 10069
#endif

// File-system primitives. The one place that knows the operating system; everything above it
// works with clean absolute paths using "/" and with FsResult values.
namespace torvane {

enum class FsError {
    None,
    Access, // a per-file failure: permission, read-only, bad or long name, name taken, file gone,
            // busy
    Other,  // anything else: disk full, I/O error, path not found (listings), ...
};

struct [[nodiscard]] FsResult
{
    FsError error = FsError::None;
    int code = 0; // errno (or the platform's error number), 0 on success

    bool ok() const { return error == FsError::None; }
    explicit operator bool() const { return ok(); }
    // The operating system's text for the error, for messages.
    QString text() const;

    static FsResult success() { return {}; }
    static FsResult fromErrno(int code);
};

// Which entries a directory search returns besides regular files' attribute test.
enum class HiddenFiles { Include, Exclude };

struct [[nodiscard]] FolderSearch
{
    FsResult result;
    // Bare names, in the order the file system returned them; bytes of a name that are not
    // UTF-8 are kept as they are (decodeUtf8KeepingBytes).
    QStringList names;
    // With EntryKinds::Files: the matching entries left out for not being files (folders, links
    // to them, dangling links), which still hold their names.
    QStringList others;
    // Entries the file system marks hidden or system (Windows); elsewhere hidden is a matter of
    // the name (isHiddenName) and this stays empty.
    QSet<QString> hidden;
};

// Which entries a directory search returns: files (regular files and links to them, never
// folders), or every entry (folders and links, dangling ones too), as when a name is only free
// if nothing at all has it.
enum class EntryKinds { Files, All };

// The entries of one folder whose names match the wildcard pattern. A folder that does not exist
// is FsError::Other; a path that exists but is not a folder or cannot be read is FsError::Access.
FolderSearch searchFolder(const QString &folder, const QString &pattern, HiddenFiles hidden,
                          EntryKinds kinds = EntryKinds::Files);

// What changes when a folder's entries change. Used to tell whether an earlier reading of the
// folder still holds.
struct FolderStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    // How far apart two changes must be for the file system to give them different times:
    // a clock tick on local Linux file systems, two seconds where times are coarse (FAT) or
    // unknown (network file systems).
    qint64 resolutionNs = 0;
    bool operator==(const FolderStamp &) const = default;
};
std::optional<FolderStamp> folderStamp(const QString &folder);

// Whether paths name one folder, told by identity: through a link to it, or in another letter
// case where the file system ignores case. Answers are kept, so ask one object many times.
class SameFolder
{
public:
    explicit SameFolder(const QString &folder);

    // The folder as a clean path.
    const QString &folder() const { return m_folder; }
    // Whether `spelling`, a clean path, names the folder.
    bool operator()(const QString &spelling);

private:
    bool sameInAnotherCase(const QString &spelling) const;

    QString m_folder;
    std::optional<std::pair<quint64, quint64>> m_id;
    bool m_piecewise = false;
    QHash<QString, bool> m_seen;
};

// Nanoseconds since the epoch on the clock that file times use.
qint64 wallClockNs();

// A name the platform treats as hidden (on Linux: it begins with ".").
bool isHiddenName(QStringView name);

// The file name of the program `name` (one of ours, beside this one): "about1" is "about1.exe"
// on Windows.
QString programFileName(const QString &name);

// Whether `path` is absolute: "/..." on Linux; "C:/...", "C:\..." or a network path on Windows.
bool isAbsolutePath(QStringView path);

// The path of `name` in `folder`, with one separator between them.
QString joinPath(const QString &folder, QStringView name);

// The path as an absolute path without "." or ".." pieces, doubled or trailing separators
// (except the root itself). Empty text stays empty.
QString cleanPath(const QString &path);

// The program's own searches see "ordinary files": regular files, links to regular files and
// dot-names included.
bool isOrdinaryFile(const QString &path);

// The name of the ordinary file at `path` as the file system stores it, or empty text when there
// is none. On a case-sensitive file system this is the last piece of the path.
QString storedName(const QString &path);

// A folder that a drop may make the working folder: a real folder (not a link), not hidden,
// writable by the user.
bool isPlainFolder(const QString &path);

// Whether anything at all (file, folder, link, even a dangling one) is at `path`.
bool pathExists(const QString &path);

// Renames `from` to `to` and never replaces an existing file: an existing target is
// FsError::Access (EEXIST). A rename to the very same path succeeds without doing anything.
// A rename that changes only letter case on a file system that ignores case goes through
// caseRenameTempPath(from).
FsResult renameFile(const QString &from, const QString &to);

// renameFile within one folder. Names holding "/" or NUL, empty names and "." or ".." are refused
// with FsError::Access (EINVAL), so a name can never point outside the folder.
FsResult renameInFolder(const QString &folder, const QString &fromName, const QString &toName);

// renameInFolder for many files of one folder, of names the caller has found valid
// (isValidFileName): a name holding "/" or NUL, an empty one and "." or ".." are still refused
// (EINVAL). Where the system can, the folder is opened once and each rename names its two files
// alone: the folder's path is not walked again for each, and the renames stay in the folder
// opened even if its path changes meanwhile.
class FolderRenames
{
public:
    explicit FolderRenames(const QString &folder);
    ~FolderRenames();
    FolderRenames(const FolderRenames &) = delete;
    FolderRenames &operator=(const FolderRenames &) = delete;

    FsResult rename(const QString &fromName, const QString &toName) const;

private:
    QString m_folder;
    qintptr m_handle = -1; // the open folder, where the system has one
};

// The temporary name a case-only rename passes through, beside the file: ".torvane-case-" and
// the name; where that would pass 255 bytes or units, ".torvane-case-", a digest of the name, "-"
// and the name's start, no longer than the name itself.
QString caseRenameTempPath(const QString &from);
// Every temporary name a case-only rename of `from` may have left behind, the one above first;
// the other is what earlier builds used for a long name.
QStringList caseRenameTempPaths(const QString &from);

// Whether a name can be used as a bare file name in a folder (see renameInFolder).
bool isValidFileName(QStringView name);

// Deletes one file (never a folder).
FsResult removeFile(const QString &path);

// How the file system of a folder compares and bounds names.
struct FolderNaming
{
    // Names are found regardless of letter case (FAT, exFAT, a casefolded ext4 folder, SMB).
    bool foldsCase = false;
    // The longest name in bytes of the file name encoding.
    qsizetype maxNameBytes = 255;
    // The longest name in UTF-16 units, where the file system counts those (FAT, exFAT, NTFS);
    // 0 where it does not.
    qsizetype maxNameUnits = 0;

    // Whether the file system can store a name this long.
    bool fits(QStringView name) const;
};

// The naming of the file system holding `folder`. Whether it folds case is seen from the file
// system's kind, or else from one of `entryNames` (entries of the folder) whose name has letters.
FolderNaming folderNaming(const QString &folder, const QStringList &entryNames);

// Encodes and decodes path names the way the file system's names are stored.
QByteArray encodeFileName(const QString &name);
QString decodeFileName(const QByteArray &bytes);
// Whether that encoding is UTF-8, which holds every text without a lone surrogate.
bool fileNamesAreUtf8();
// Whether isValidFileName may refuse a name of printable ASCII without "/" whose ends are no
// blanks (Windows: reserved characters, a trailing dot, device names).
bool refusesPrintableNames();

} // namespace torvane
