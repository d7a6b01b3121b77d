/*
 * Reads and writes single entries of the log named by the global iniPath; IniPathGuard swaps that
 * path for one scope.
 */
#include "inistore.h"

namespace torvane {

QString iniPath;

IniPathGuard::IniPathGuard(const QString &path) : m_saved(iniPath)
{
    iniPath = path;
}

IniPathGuard::~IniPathGuard()
{
    iniPath = m_saved;
}

QString getIniValue(const QString &section, const QString &key)
{
    IniRead read = RenameLog(iniPath).read(key, section);
    // Any status other than Found, whether a missing key or a failed read, yields noEntry.
    return read.status == IniRead::Found ? std::move(read.value) : noEntry.toString();
}

void putIniValue(const QString &section, const QString &key, const QString &value)
{
    static_cast<void>(RenameLog(iniPath).write(key, value, section));
}

} // namespace torvane
