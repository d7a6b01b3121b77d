#pragma once

#include "platform/filesystem.h"
#include "workbench/conflicts.h"
#include "workbench/renamerun.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace torvane {

// How one step of a run moves its row's file.
enum class Move : quint8 {
    Plain,     // from its former name to its new name
    IntoTemp,  // a cycle's first file, from its former name to the cycle's temporary name
    OutOfTemp, // that file, once the rest of its cycle has moved, on to its new name
};

struct PlanStep
{
    qint32 row = 0;
    Move move = Move::Plain;
    qint32 cycle = -1;
    qint32 after = -1; // the row whose file must have left this step's target name first
};

// What a run does with its rows, decided from one reading of the folder without touching it.
// The preview's marks come from the same decisions (NameConflicts), so a row is marked exactly
// when the run refuses it.
struct RunPlan
{
    // The renames in an order that works: a row whose new name another row's file holds comes
    // after that row; a cycle's first file goes into its temporary name first and out of it after
    // every other step, so that its entry can be written once the file is there.
    std::vector<PlanStep> steps;
    qsizetype closingsFrom = 0;     // the first step out of a temporary name
    std::vector<qint32> cycleRows;  // each cycle's first row
    std::vector<QString> tempNames; // each cycle's temporary name, free in the folder
    // The rows refused with their reasons, the logs left as they are and the warnings, in row
    // order.
    ConflictMarks marks;
};

// Plans renaming each ticked row's file: `rows` are the preview rows of the listing `conflicts`
// is made of, with the reading of the folder it is made of. A row whose file is not among the
// entries is refused as Missing. Checks `rows` with `conflicts`, whose table it uses, unless
// `checked` holds the marks of the check `conflicts` made last, of these very rows in this mode.
RunPlan planRun(NameConflicts &conflicts, const QList<PreviewRow> &rows, LogMode log,
                std::optional<ConflictMarks> checked = std::nullopt);

} // namespace torvane
