#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace torvane {

// Rename logs are named "Rename.log" (number 0), then "Rename1.log", "Rename2.log", ... Any
// letter case counts; "RenameHistory.log" or "Rename01.log" is not a log. A number may have any
// count of digits, so every log the program writes is one it recognises.

// The log's number as its decimal digits ("" for Rename.log); nothing when `name` is no log.
std::optional<QStringView> logDigits(QStringView name);
inline bool isLogName(QStringView name)
{
    return logDigits(name).has_value();
}

// The log with the highest number among `names`, or empty text when none is a log.
QString latestLog(const QStringList &names);

// The name for a new log among the names of a folder's entries: one past the highest log number
// present, or "Rename.log" when there is none. Every entry of log form counts as taken, be it
// a file, a folder or a link, so the newest log always has the highest number.
QString newLogName(const QStringList &entryNames);

} // namespace torvane
