#pragma once

#include "platform/filesystem.h"

#include <QString>

#include <vector>

// The rename log store: single entries of the private-profile file named by iniPath, read and
// written in the system text codec.
namespace torvane {

// The full path of the log that the store works on. The rename run, the undo and the link-repair
// window share it on purpose; each sets it through an IniPathGuard for the span of its calls.
extern QString iniPath;

// Saves iniPath, sets it, and puts the saved value back on every way out of the caller's scope.
class IniPathGuard
{
public:
    explicit IniPathGuard(const QString &path);
    ~IniPathGuard();
    IniPathGuard(const IniPathGuard &) = delete;
    IniPathGuard &operator=(const IniPathGuard &) = delete;

private:
    QString m_saved;
};

// What a read gives back when the file, the section or the key is missing.
inline constexpr QStringView noEntry = u"no ent";

// The value of `key`, whole; "no ent" when it cannot be read. Never fails towards the caller.
QString getIniValue(const QString &section, const QString &key);
// Writes one entry (a key that exists gets the new value). Whether it reached the file is not
// passed on; callers that need to know use writeIniValue or addIniEntry.
void putIniValue(const QString &section, const QString &key, const QString &value);

struct IniRead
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
    qsizetype entry = -1; // the entry's place in its section, for removeIniEntries
};
IniRead readIniValue(const QString &section, const QString &key);

struct IniWrite
{
    enum Status {
        Written,
        KeyExists,  // addIniEntry: the key is there already
        FileExists, // IniFile::New: something is at the path already
        BadText,    // a line break or NUL, a key the format cannot hold, a name the codec lacks
        Failed,     // the file could not be created, read or written (see result)
    };
    Status status = Failed;
    FsResult result;
    bool ok() const { return status == Written; }
};
IniWrite writeIniValue(const QString &section, const QString &key, const QString &value);

enum class IniFile {
    Any,      // created when missing
    New,      // must not exist yet; created exclusively
    Existing, // must exist
};
// Adds an entry and never replaces one: a key that is there already gives KeyExists and the
// file stays as it was.
IniWrite addIniEntry(const QString &section, const QString &key, const QString &value,
                     IniFile file = IniFile::Any);

struct IniPair
{
    qsizetype entry = -1;
    QString key;
    QString value;
};

// Adds entries with one write to the file, as addIniEntry would one by one. `each` tells how
// each pair fared (refused pairs are not written), `entries` the places of those written;
// `write` is the outcome of the write itself, which writes all of them or none.
struct IniBatch
{
    IniWrite write;
    std::vector<IniWrite::Status> each;
    std::vector<qsizetype> entries;
};
IniBatch addIniEntries(const QString &section, const std::vector<IniPair> &pairs,
                       IniFile file = IniFile::Any);

// Removes the entry that answers for `key`. Missing keys are no error.
FsResult removeIniEntry(const QString &section, const QString &key);
// Removes entries by their place (IniRead::entry, IniBatch::entries); the file must not have
// changed since. Entries at the end of the file are cut off in place.
FsResult removeIniEntries(const QString &section, const std::vector<qsizetype> &entries);

struct IniSection
{
    FsResult result; // whether the file could be read
    bool exists = false;
    qsizetype entries = 0;
    bool fileEmpty = false;
};
IniSection readIniSection(const QString &section);

// Every entry of the section that is valid text, in file order.
std::vector<IniPair> readIniEntries(const QString &section);

// Puts what was written to the file on the disk.
FsResult syncIniFile();
// Lets go of the file the store keeps open between calls.
void closeIniFile();

} // namespace torvane
