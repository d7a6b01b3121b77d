/*
 * Turns checked preview rows into an ordered list of renames without touching the folder. planRun
 * starts from the conflict marks, adds Missing marks for files no longer listed, and drops every
 * refused row. It then follows each remaining row's waitsFor chain so that a file moves only after
 * the file holding its target name has left. A chain that comes back to its start is a cycle: its
 * first file moves into a temporary name first and out of it at the very end. Temporary names are
 * chosen last.
 */
#include "runplan.h"

#include "workbench/renamerows.h"

#include <QSet>

#include <algorithm>

namespace torvane {

namespace {

// Rows of temporary-name form that the run gives files: a cycle must not take those names.
QSet<QString> tempNamesGiven(const QList<PreviewRow> &rows, const std::vector<bool> &carried)
{
    QSet<QString> given;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString &name = rows[i].newName;
        // Names are compared in lower case, so a run's name that differs only in case still blocks
        // a temporary name.
        if (carried[size_t(i)] && name.startsWith(u'.') && isCycleTempName(name.toLower()))
            given.insert(name.toLower());
    }
    return given;
}

} // namespace

RunPlan planRun(NameConflicts &conflicts, const QList<PreviewRow> &rows, LogMode log,
                std::optional<ConflictMarks> checked)
{
    const QStringList &listing = conflicts.listing();
    const qsizetype n = std::min(listing.size(), rows.size());
    RunPlan plan;
    // Marks passed in are reused as they are; otherwise the rows are checked now.
    plan.marks = checked ? std::move(*checked) : conflicts.check(rows, log);
    std::vector<bool> carried(size_t(n), false);
    for (qsizetype i = 0; i < n; ++i)
        carried[size_t(i)] = rowNeedsRename(rows[i].ticked, listing[i], rows[i].newName);
    // The check takes a file that is gone as unticked; the run refuses it.
    std::vector<MarkedRow> missing;
    for (qsizetype i = 0; i < n; ++i) {
        if (carried[size_t(i)] && !conflicts.listed(i))
            missing.push_back({qint32(i), {Conflict::Missing, -1}});
    }
    if (!missing.empty()) {
        std::vector<MarkedRow> marked;
        marked.reserve(plan.marks.marked.size() + missing.size());
        // Both lists are in row order, so the merge keeps the marks sorted by row.
        std::merge(plan.marks.marked.cbegin(), plan.marks.marked.cend(), missing.cbegin(),
                   missing.cend(), std::back_inserter(marked),
                   [](const MarkedRow &a, const MarkedRow &b) { return a.row < b.row; });
        plan.marks.marked = std::move(marked);
    }
    for (const MarkedRow &m : plan.marks.marked) {
        // A refused row gets no step.
        if (refuses(m.conflict.reason))
            carried[size_t(m.row)] = false;
    }

    // Each row waits for one row at most and is waited for by one at most, so following the
    // waits from a row ends, meets rows already placed, or comes back to it: a cycle.
    enum : quint8 { Open, OnPath, Placed };
    std::vector<quint8> state(size_t(n), Open);
    std::vector<PlanStep> closings;
    std::vector<qint32> path;
    plan.steps.reserve(size_t(n));
    for (qint32 i = 0; i < qint32(n); ++i) {
        if (state[size_t(i)] != Open || !carried[size_t(i)])
            continue;
        path.clear();
        qint32 j = i;
        // The walk stops at a row that waits for none (-1) or at a row already on this path or
        // placed.
        while (j >= 0 && state[size_t(j)] == Open) {
            state[size_t(j)] = OnPath;
            path.push_back(j);
            j = conflicts.waitsFor(j);
        }
        // With rows 0→1→2→0 waiting in turn, the steps are: 0 into temp, then 2 and 1 plain, and
        // finally the closing step 0 out of temp.
        if (j == i) {
            const qint32 cycle = qint32(plan.cycleRows.size());
            plan.cycleRows.push_back(i);
            plan.steps.push_back({i, Move::IntoTemp, cycle, -1});
            for (size_t k = path.size() - 1; k >= 1; --k)
                plan.steps.push_back({path[k], Move::Plain, -1, conflicts.waitsFor(path[k])});
            closings.push_back({i, Move::OutOfTemp, cycle, conflicts.waitsFor(i)});
        } else {
            // The last row on the path moves first, because its target is free or already vacated
            // by a placed row.
            for (size_t k = path.size(); k-- > 0;)
                plan.steps.push_back({path[k], Move::Plain, -1, conflicts.waitsFor(path[k])});
        }
        for (const qint32 row : path)
            state[size_t(row)] = Placed;
    }
    plan.closingsFrom = qsizetype(plan.steps.size());
    plan.steps.insert(plan.steps.end(), closings.cbegin(), closings.cend());

    if (!plan.cycleRows.empty()) {
        const QSet<QString> given = tempNamesGiven(rows, carried);
        qsizetype t = 0;
        for (size_t c = 0; c < plan.cycleRows.size(); ++c) {
            // t only grows, so each cycle gets a different name that the folder does not hold and
            // no row is given.
            while (conflicts.holds(cycleTempName(t)) || given.contains(cycleTempName(t)))
                ++t;
            plan.tempNames.push_back(cycleTempName(t++));
        }
    }
    return plan;
}

} // namespace torvane
