#pragma once

#include "platform/filesystem.h"
#include "workbench/previewrow.h"
#include "workbench/renamerun.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace torvane {

struct MarkedRow
{
    qint32 row = 0;
    RowConflict conflict;
    bool operator==(const MarkedRow &) const = default;
};

// The marked rows of a preview, in row order; the other rows are fine.
struct ConflictMarks
{
    std::vector<MarkedRow> marked;

    qsizetype count() const { return qsizetype(marked.size()); }
    // The rows the run refuses: all but the warnings and the logs it leaves alone.
    qsizetype refused() const
    {
        return std::count_if(marked.cbegin(), marked.cend(),
                             [](const MarkedRow &m) { return refuses(m.conflict.reason); });
    }
    RowConflict at(qsizetype row) const;
};

// The entries of one folder as its file system compares names, and the rows of one listing of
// the folder among them. Made once for a reading of the folder and a listing; each check of a
// preview then costs about one hash lookup per ticked row.
class NameConflicts
{
public:
    // `files` and `others`: every entry of the folder (files; folders and links), listed or not;
    // `listing`: the names of the preview's rows, each one of `files`. A listing taken from
    // `files` in their order, sharing their text, is matched to them without a lookup.
    NameConflicts(const QString &folder, const QStringList &files, const QStringList &others,
                  const QStringList &listing, const FolderNaming &naming);
    // The same for another reading or listing, in the memory the object has: fresh memory of
    // this size costs about as much as the work.
    void reset(const QString &folder, const QStringList &files, const QStringList &others,
               const QStringList &listing, const FolderNaming &naming);

    // Whether the object is made of this reading and listing (the same lists, not copies).
    bool madeOf(const QString &folder, const QStringList &files, const QStringList &others,
                const QStringList &listing) const;
    const QStringList &listing() const { return m_listing; }
    const FolderNaming &naming() const { return m_naming; }

    // Marks each ticked row whose new name the run would refuse for a reason of names. A name
    // held by another ticked row is free when that row is renamed away (a chain or a cycle,
    // which the run carries out), and taken when that row keeps its name; among ticked rows
    // with the same new name the first in listing order wins. A row whose file is not an entry
    // of the folder counts as unticked. A row that the run renames and that becomes hidden by
    // it is marked too, as a warning. Linear in the rows. Uses the object's table for its work,
    // so one object is not checked on two threads at once.
    ConflictMarks check(const QList<PreviewRow> &rows, LogMode log);

    // Whether the row's current name is an entry of the folder.
    bool listed(qsizetype row) const { return m_rowEntry[size_t(row)] >= 0; }
    // After a check: the row whose file holds this row's new name and is renamed away first, or
    // -1 where the row waits for none.
    qint32 waitsFor(qint32 row) const;
    // Whether an entry of the folder has this name, as the folder compares names.
    bool holds(QStringView name) const;

private:
    quint64 hashOf(QStringView name) const;
    bool sameName(QStringView a, QStringView b) const;
    // The slot of `name`'s entry or claim, or of the empty slot where it would go.
    qsizetype find(QStringView name, quint64 hash, const QList<PreviewRow> &claims) const;

    // Whether the check so far has the run rename this row away, freeing its name.
    bool renamedAway(qint32 row) const;
    // Marks the rows of cycles, which the run cannot carry out, as keeping their names.
    void markCycles(qsizetype rows);

    const QString &entry(qsizetype e) const
    {
        return e < m_files.size() ? m_files[e] : m_others[e - m_files.size()];
    }
    qsizetype entryCount() const { return m_files.size() + m_others.size(); }
    // What the check needs of a row's current name.
    void learnRow(qsizetype row, quint64 hash);

    QString m_folder;
    QStringList m_files;
    QStringList m_others;
    QStringList m_listing;
    FolderNaming m_naming;
    bool m_folderLoggable = true;
    bool m_cyclesNeedWholeKeys = false; // the folder's path holds "="
    // A hash table with open addressing and linear probing: the hash's high half beside an
    // entry's index + 1; 0 is empty. A check adds the rows' claims of names and takes them out
    // again.
    std::vector<quint64> m_slots;
    quint64 m_mask = 0;
    std::vector<qint32> m_rowEntry; // for each row, its entry, or -1
    std::vector<qint32> m_entryRow; // for each entry, its row, or -1
    // What is known of each row's current name, read once: the names of a folder lie scattered
    // in memory in sorted order, and reading each again would cost a cache miss a row.
    std::vector<quint64> m_formerHash;
    // and of its new name, in one byte a row.
    enum Fact : quint8 {
        FormerKeptAsLog = 1, // isSkippedAsLog
        FormerValid = 2,     // isValidFileName
        FormerLoggable = 4,  // logCanWrite
        FormerHidden = 8,    // isHiddenName
        NewPlain = 16,       // isPlainName of the new name, set by each check
        NewHidden = 32,      // isHiddenName of the new name, set by each check
        NewAwkward = 64,     // isAwkwardName of the new name, set by each check
    };
    std::vector<quint8> m_facts;

    // A check's working memory, kept for the next.
    std::vector<bool> m_ticked;    // ticked, and the file is an entry
    std::vector<quint64> m_hashes; // of the rows' new names; 0 for rows that keep their names
    static constexpr qint32 kept = -2;
    std::vector<qint32> m_target;    // the entry holding a row's new name, -1 none, or kept
    std::vector<qint32> m_claimant;  // the first row renamed to each entry's name
    std::vector<qsizetype> m_claims; // slots of claims of names no entry has
    std::vector<qint32> m_kept;      // rows found to keep their names, to follow up
    std::vector<Conflict> m_reasons;
    std::vector<qint32> m_by;
    std::vector<quint8> m_visits; // of rows, while cycles are looked for
};

} // namespace torvane
