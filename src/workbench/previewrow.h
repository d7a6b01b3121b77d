#pragma once

#include <QString>

namespace torvane {

// What the preview says of a ticked row's new name.
enum class Conflict : quint8 {
    None,
    SameName,    // an earlier ticked row gets the same name (`by`)
    NameTaken,   // an entry that keeps its name has it: row `by`, or an entry not listed (-1)
    BadName,     // empty, "/" or NUL, "." or "..", or text that file names cannot hold
    TooLong,     // longer than the folder's file system allows
    LogName,     // of log form: it would pass for a rename log
    NotLoggable, // the rename log cannot hold it, and logging is on
    KeptAsLog,   // the file passes for a rename log: the run leaves its name as it is
    Missing,     // the file is not in the folder (any more): only a run finds this
    Hidden,      // renamed, the file becomes hidden: a warning, the run renames it
    Awkward,     // a name other systems refuse or mangle (isAwkwardName): a warning too
    Unread,      // a token of the rules needs the file's tags, not read yet
    NoValue,     // a token of the rules has no value for the file
};

// What a file's tags lack that a template's token asks for, the worst last.
enum class ValueLack : quint8 {
    None,
    Unread, // the file's tags are not read yet
    Missing // the file has no such value (date taken: nor a time of its own)
};

// Whether a mark only warns: the run renames the row all the same.
constexpr bool warns(Conflict reason)
{
    return reason == Conflict::Hidden || reason == Conflict::Awkward;
}

// Whether the run refuses a row so marked; the others it renames, or leaves alone as a log.
constexpr bool refuses(Conflict reason)
{
    return reason != Conflict::None && reason != Conflict::KeptAsLog && !warns(reason);
}

struct RowConflict
{
    Conflict reason = Conflict::None;
    qint32 by = -1; // the other row concerned, for SameName and NameTaken
    bool operator==(const RowConflict &) const = default;
};

// One row of the preview: the new name for the listing's file at the same place, its tick, and
// what the last check said of it. The window keeps these and hands them to the run as they are.
struct PreviewRow
{
    QString newName;
    bool ticked = true;
    RowConflict mark = {};
    bool edited = false;              // named by hand or from a list: the rules leave it alone
    ValueLack lack = ValueLack::None; // of the tags the rules' tokens ask for
};

} // namespace torvane
