#pragma once

#include "platform/filesystem.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A text file of new names for the preview's rows (docs/presets.md, "Names from a list").
//
// Encoding: a byte order mark picks UTF-8, UTF-16 LE or UTF-16 BE; without one, valid UTF-8 is
// UTF-8, and other bytes are read in the system's encoding only if every byte is valid there.
// Text holding a NUL is refused too: it is binary, or UTF-16 without a mark. Lines end at LF,
// CR LF or CR. A blank line is empty or white space only.
//
// Columns: a list is two-column when a non-blank line holds a tab, or else when a non-blank line
// begins with one of the current names as a comma-separated field followed by a comma; then
// every non-blank line must be "current name, new name" with that separator, and blank lines are
// skipped. Otherwise each line is the new name of the row of its number, and blank lines before
// the last name are errors (they would move every later name to another row). Any sign of two
// columns makes every line answer for them, so a mistyped line is reported, never read as a
// name. Tab lines are taken as they are (exactly one tab); comma lines are CSV fields, a field
// being quoted when it begins with '"' ("" within it is one '"'; the quote closes on its line).
//
// Names are taken exactly: nothing is trimmed but the line end, current names compare code point
// by code point, and no header line is recognised. Whether a new name can be a file name is the
// preview's conflict check, not this reader's.
namespace torvane {

struct NameListProblem
{
    enum class Kind {
        TooManyLines, // a one-column line past the last row
        UnknownName,  // a two-column line whose current name is not a row's
        NamedTwice,   // a current name named again on a later line
        EmptyName,    // a blank new name, or a blank line among one-column names
        BadColumns,   // a two-column line without its separator, with more columns, or with a
                      // quote not closed or followed by more text
        Undecodable,  // the file is not text in an encoding it can be read in
    };
    qsizetype line = 0; // 1-based; 0 where no line can be told
    Kind kind = Kind::Undecodable;
    QString text; // the line as read, line end left out (undecodable bytes as U+FFFD)
};

struct [[nodiscard]] NameListRead
{
    FsResult result; // the file could not be read
    // One per row of the current names: the list's new name, or none. All none unless ok():
    // nothing of a list with a bad line is used.
    std::vector<std::optional<QString>> names;
    QList<NameListProblem> problems; // in line order
    bool twoColumns = false;

    bool ok() const { return result.ok() && problems.isEmpty(); }
};

// The list in `bytes` for the rows `currentNames` (the listing, in the preview's order).
NameListRead parseNameList(const QByteArray &bytes, const QStringList &currentNames);

// The same, read from the regular file at `path`.
NameListRead readNameList(const QString &path, const QStringList &currentNames);

} // namespace torvane
