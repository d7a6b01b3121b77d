#pragma once

#include "platform/durablefile.h"
#include "platform/filesystem.h"
#include "renamelog/profile.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace torvane {

// The section of a rename log that holds its entries: new full path = former full path.
inline constexpr QStringView renamesSection = u"renames";

// Whether a file name, as the last piece of a key, reads back as itself: the split at the first
// "=" would cut it, and blanks at a key's end are trimmed, so such an entry could answer for
// another file. A run never logs such a name, and a name of that form is never looked up.
bool readsBackAsKey(QStringView fileName);

// Whether a name or path can stand in an entry of a new rename log: one line of text that the
// system text codec holds. A name that cannot is refused as BadText.
bool logCanWrite(QStringView text);
// Whether new rename logs are written in UTF-8, which holds every text without a lone surrogate.
bool logIsUtf8();

// What a read through getIniValue gives back when the file, the section or the key is missing.
inline constexpr QStringView noEntry = u"no ent";

struct [[nodiscard]] IniRead
{
    enum Status {
        Found,
        Missing,    // no file, section or key
        BadValue,   // the entry is there, but its value is not valid text
        Unreadable, // the file is there but cannot be read
    };
    Status status = Missing;
    QString value;
    FsResult result;
    qsizetype entry = -1; // the entry's place in its section, for RenameLog::remove
};

struct [[nodiscard]] IniWrite
{
    enum Status {
        Written,
        KeyExists,  // add: the key is there already
        FileExists, // IniFile::New: something is at the path already
        BadText,    // a line break or NUL, a key the format cannot hold, a name the codec lacks
        Failed,     // the file could not be created, read or written (see result)
    };
    Status status = Failed;
    FsResult result;
    bool ok() const { return status == Written; }
};

enum class IniFile {
    Any,      // created when missing
    New,      // must not exist yet; created exclusively
    Existing, // must exist
};

struct IniPair
{
    qsizetype entry = -1;
    QString key;
    QString value;
};

// How a batch of entries fared: `each` tells it pair by pair (refused pairs are not written),
// `entries` the places of those written; `write` is the outcome of the write itself, which
// writes all of them or none.
struct [[nodiscard]] IniBatch
{
    IniWrite write;
    std::vector<IniWrite::Status> each;
    std::vector<qsizetype> entries;
};

struct [[nodiscard]] IniSection
{
    FsResult result; // whether the file could be read
    bool exists = false;
    qsizetype entries = 0;
    bool fileEmpty = false;
};

// One rename log file, read and written in the system text codec by the rules of the
// private-profile format. It keeps the file open and parsed between calls; a later call trusts
// that reading while the file still has a name and the size this object left it with, and reads
// it again otherwise, so changes made by others are seen. The file is never written through a
// symbolic link, and a log that does not exist yet is created exclusively.
class RenameLog
{
public:
    explicit RenameLog(QString path);
    ~RenameLog();
    RenameLog(const RenameLog &) = delete;
    RenameLog &operator=(const RenameLog &) = delete;

    const QString &path() const { return m_path; }

    // The entry that answers for `key`.
    IniRead read(const QString &key, QStringView section = renamesSection);
    // Every entry that is valid text, in file order.
    std::vector<IniPair> entries(QStringView section = renamesSection);
    // The same, one at a time.
    void forEachEntry(const std::function<void(IniPair &&)> &each,
                      QStringView section = renamesSection);
    IniSection summary(QStringView section = renamesSection);

    // Writes one entry; a key that exists gets the new value.
    IniWrite write(const QString &key, const QString &value, QStringView section = renamesSection);
    // Adds entries with one write and never replaces one: a key that is there already gives
    // KeyExists and is left as it was.
    IniBatch add(const std::vector<IniPair> &pairs, IniFile file = IniFile::Any,
                 QStringView section = renamesSection);
    IniWrite add(const QString &key, const QString &value, IniFile file = IniFile::Any,
                 QStringView section = renamesSection);

    // Removes the entry that answers for `key`; a missing key is no error.
    FsResult removeKey(const QString &key, QStringView section = renamesSection);
    // Removes entries by their place (IniRead::entry, IniBatch::entries); the file must not have
    // changed since. Entries at the end of the file are cut off in place.
    FsResult remove(const std::vector<qsizetype> &entries, QStringView section = renamesSection);

    // Puts what was written on the disk, the log's folder entry included.
    FsResult flush();
    // Puts the entries written so far on the disk: the file's data, and its folder entry the
    // first time after this object created the file. Cheaper than flush() once the entry is there.
    FsResult sync();
    // Lets go of the file; the next call opens it again.
    void close();

private:
    FsResult load(bool forWriting, bool *nothing);
    FsResult commit(const ProfileText::Edit &edit);
    FsResult rewrite();
    IniBatch put(QStringView section, const std::vector<IniPair> &pairs, ProfileText::PutMode mode,
                 IniFile fileMode);
    void forget();

    QString m_path;
    DurableFile m_file;
    bool m_folderEntryDue = false; // created here, folder entry not yet on the disk
    FileStamp m_stamp;
    std::unique_ptr<ProfileText> m_text;
};

} // namespace torvane
