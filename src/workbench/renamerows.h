#pragma once

#include "workbench/renamerun.h"

#include <QStringView>

namespace torvane {

// What the rename run asks of each row before it renames a file; the preview's conflict check
// asks the same, so that what it marks is what the run refuses.

// The run renames the row's file: it is ticked, is no rename log, and its name changes.
bool rowNeedsRename(bool ticked, QStringView formerName, QStringView newName);
inline bool needsRename(const RenameRowView &row)
{
    return rowNeedsRename(row.ticked, row.formerName, row.newName);
}

// A new name of log form would make a user's file pass for a log: Undo would take it as the
// latest run and log deletion would delete it.
bool namesValid(QStringView formerName, QStringView newName);

// A name of plain characters: printable ASCII but "/" and "=", blanks only inside, and
// where file names and the rename log are in UTF-8 also other text without lone surrogates;
// not "." or ".."; on Windows also a name Windows takes. Such a name passes isValidFileName,
// readsBackAsKey and logCanWrite, found in one pass; a name that is not plain may pass them too. A
// preview asks it of every new name.
bool isPlainName(QStringView name);

// Whether a name that this system takes is one other systems refuse or mangle: it holds a
// control character (a line break, a tab), a character Windows forbids (\ : * ? " < > |), or
// ends in a blank or a dot.
bool isAwkwardName(QStringView name);
// The text with what makes such a name awkward taken away: a control character becomes a blank,
// a character Windows forbids its full-width form (？ for ?), blanks and dots at the end go.
QString portableName(QStringView text);
// Whether a character is one Windows forbids in names (\ : * ? " < > |).
bool refusedByWindows(char16_t u);
// How far the full-width forms U+FF01..U+FF5E sit above the ASCII characters they stand for.
inline constexpr char16_t fullWidthOffset = 0xFEE0;

} // namespace torvane
