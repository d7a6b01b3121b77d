#pragma once

#include "renamelog/renamelog.h"

#include <QString>

// The shared current-log path and its two functions, for the places that use those names. Each
// call works through a RenameLog of its own; nothing is kept between calls.
namespace torvane {

// The full path of the log that getIniValue and putIniValue work on.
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

// The value of `key`, whole; "no ent" when it cannot be read. Never fails towards the caller.
QString getIniValue(const QString &section, const QString &key);
// Writes one entry (a key that exists gets the new value). Whether it reached the file is not
// passed on; callers that need to know use RenameLog::write.
void putIniValue(const QString &section, const QString &key, const QString &value);

} // namespace torvane
