#include "conflicts.h"

#include "renamelog/lognames.h"
#include "renamelog/renamelog.h"
#include "workbench/folderlisting.h"
#include "workbench/renamerows.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace torvane {

namespace {

constexpr quint32 claimBit = 0x80000000u;

quint32 valueOf(quint64 slot)
{
    return quint32(slot);
}

quint32 tagOf(quint64 hash)
{
    return quint32(hash >> 32);
}

quint64 slotFor(quint64 hash, quint32 value)
{
    return (quint64(tagOf(hash)) << 32) | value;
}

} // namespace

RowConflict ConflictMarks::at(qsizetype row) const
{
    const auto it = std::lower_bound(marked.begin(), marked.end(), row,
                                     [](const MarkedRow &m, qsizetype r) { return m.row < r; });
    return it != marked.end() && it->row == row ? it->conflict : RowConflict{};
}

NameConflicts::NameConflicts(const QString &folder, const QStringList &files,
                             const QStringList &others, const QStringList &listing,
                             const FolderNaming &naming)
{
    reset(folder, files, others, listing, naming);
}

bool NameConflicts::madeOf(const QString &folder, const QStringList &files,
                           const QStringList &others, const QStringList &listing) const
{
    const auto same = [](const QStringList &a, const QStringList &b) {
        return a.constData() == b.constData() && a.size() == b.size();
    };
    return m_folder == folder && same(m_files, files) && same(m_others, others) &&
           same(m_listing, listing);
}

void NameConflicts::reset(const QString &folder, const QStringList &files,
                          const QStringList &others, const QStringList &listing,
                          const FolderNaming &naming)
{
    m_folder = folder;
    m_files = files;
    m_others = others;
    m_listing = listing;
    m_naming = naming;
    m_folderLoggable = logCanWrite(folder);
    m_cyclesNeedWholeKeys = folder.contains(u'=');
    const qsizetype entries = entryCount();
    const qsizetype rows = listing.size();
    // Room for the entries and for a claim of every row, at most half full.
    const quint64 wanted = quint64(std::max<qsizetype>(8, 2 * (entries + rows)));
    m_slots.assign(size_t(std::bit_ceil(wanted)), 0);
    m_mask = m_slots.size() - 1;
    m_entryRow.assign(size_t(entries), -1);
    m_rowEntry.assign(size_t(rows), -1);
    m_formerHash.resize(size_t(rows));
    m_facts.resize(size_t(rows));

    // One pass over the names, each read once: they lie scattered in memory.
    qsizetype row = 0;
    for (qsizetype e = 0; e < entries; ++e) {
        const QString &name = entry(e);
        const quint64 hash = hashOf(name);
        const qsizetype at = find(name, hash, {});
        // Two entries one name on a file system that folds case cannot be told apart by name:
        // the first answers for both.
        const bool first = m_slots[size_t(at)] == 0;
        if (first)
            m_slots[size_t(at)] = slotFor(hash, quint32(e + 1));
        if (row < rows && listing[row].constData() == name.constData() &&
            listing[row].size() == name.size()) {
            if (first) {
                m_rowEntry[size_t(row)] = qint32(e);
                m_entryRow[size_t(e)] = qint32(row);
            }
            learnRow(row++, hash);
        }
    }
    // Rows of a listing made otherwise are looked up.
    for (; row < rows; ++row) {
        const quint64 hash = hashOf(listing[row]);
        const quint64 slot = m_slots[size_t(find(listing[row], hash, {}))];
        const qint32 e = slot ? qint32(valueOf(slot) - 1) : -1;
        if (e >= 0 && entry(e) == listing[row] && m_entryRow[size_t(e)] < 0) {
            m_rowEntry[size_t(row)] = e;
            m_entryRow[size_t(e)] = qint32(row);
        }
        learnRow(row, hash);
    }
}

void NameConflicts::learnRow(qsizetype row, quint64 hash)
{
    const QString &name = m_listing.at(row);
    m_formerHash[size_t(row)] = hash;
    // A plain name is valid and loggable: most are, and the rest are looked at closely.
    const bool plain = isPlainName(name);
    m_facts[size_t(row)] = (isSkippedAsLog(name) ? FormerKeptAsLog : 0) |
                           (plain || isValidFileName(name) ? FormerValid : 0) |
                           (plain || logCanWrite(name) ? FormerLoggable : 0) |
                           (isHiddenName(name) ? FormerHidden : 0);
}

quint64 NameConflicts::hashOf(QStringView name) const
{
    constexpr quint64 prime = 0x100000001b3ull;
    quint64 h = 0xcbf29ce484222325ull ^ quint64(name.size());
    const char16_t *p = name.utf16();
    qsizetype n = name.size();
    if (m_naming.foldsCase) {
        for (; n > 0; --n, ++p)
            h = (h ^ foldedUnit(*p)) * prime;
    } else {
        // Four units a step: a preview hashes every new name.
        for (; n >= 4; n -= 4, p += 4) {
            quint64 word;
            std::memcpy(&word, p, sizeof word);
            h = (h ^ word) * prime;
            h ^= h >> 29;
        }
        for (; n > 0; --n, ++p)
            h = (h ^ *p) * prime;
    }
    // Spread the low bits, which pick the slot.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return h;
}

bool NameConflicts::sameName(QStringView a, QStringView b) const
{
    if (a.size() != b.size())
        return false;
    if (!m_naming.foldsCase)
        return a == b;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && foldedUnit(a[i].unicode()) != foldedUnit(b[i].unicode()))
            return false;
    }
    return true;
}

qsizetype NameConflicts::find(QStringView name, quint64 hash, const QList<PreviewRow> &claims) const
{
    for (quint64 at = hash & m_mask;; at = (at + 1) & m_mask) {
        const quint64 slot = m_slots[size_t(at)];
        if (slot == 0)
            return qsizetype(at);
        if (quint32(slot >> 32) != tagOf(hash))
            continue;
        const quint32 value = valueOf(slot);
        const QString &held =
            (value & claimBit) ? claims[qsizetype(value & ~claimBit)].newName : entry(value - 1);
        if (sameName(held, name))
            return qsizetype(at);
    }
}

bool NameConflicts::renamedAway(qint32 row) const
{
    return row >= 0 && size_t(row) < m_reasons.size() && m_target[size_t(row)] != kept &&
           m_reasons[size_t(row)] == Conflict::None;
}

qint32 NameConflicts::waitsFor(qint32 row) const
{
    const qint32 e = m_target[size_t(row)];
    if (e < 0 || m_reasons[size_t(row)] != Conflict::None || m_rowEntry[size_t(row)] == e)
        return -1;
    const qint32 holder = m_entryRow[size_t(e)];
    return renamedAway(holder) ? holder : -1;
}

bool NameConflicts::holds(QStringView name) const
{
    return m_slots[size_t(find(name, hashOf(name), {}))] != 0;
}

void NameConflicts::markCycles(qsizetype rows)
{
    // Each row waits for one row at most, so following the waits ends, meets rows already
    // followed, or comes back onto its own path: a cycle.
    enum : quint8 { Open, OnPath, Done };
    m_visits.assign(size_t(rows), Open);
    std::vector<qint32> path;
    for (qsizetype i = 0; i < rows; ++i) {
        path.clear();
        qint32 row = qint32(i);
        while (row >= 0 && m_visits[size_t(row)] == Open) {
            m_visits[size_t(row)] = OnPath;
            path.push_back(row);
            row = waitsFor(row);
        }
        if (row >= 0 && m_visits[size_t(row)] == OnPath) {
            // Each row of the cycle waits for the next on the path, the last for the first.
            const auto first = std::find(path.begin(), path.end(), row);
            for (auto it = first; it != path.end(); ++it) {
                m_reasons[size_t(*it)] = Conflict::NameTaken;
                m_by[size_t(*it)] = it + 1 != path.end() ? *(it + 1) : row;
                m_kept.push_back(*it);
            }
        }
        for (const qint32 r : path)
            m_visits[size_t(r)] = Done;
    }
}

ConflictMarks NameConflicts::check(const QList<PreviewRow> &preview, LogMode log)
{
    const qsizetype rows = std::min(m_listing.size(), preview.size());
    // A reason for every row, the other row only for marked rows: most rows have none.
    m_reasons.assign(size_t(rows), Conflict::None);
    m_by.resize(size_t(rows));
    const auto mark = [&](qsizetype row, Conflict reason, qint32 by = -1) {
        m_reasons[size_t(row)] = reason;
        m_by[size_t(row)] = by;
    };

    // The hashes of the ticked rows' new names; 0 for the others, which keep their names.
    m_hashes.resize(size_t(rows));
    m_ticked.resize(size_t(rows));
    for (qsizetype i = 0; i < rows; ++i) {
        const PreviewRow &row = preview[i];
        // A file that is gone keeps no name and takes none.
        const bool t = row.ticked && m_rowEntry[size_t(i)] >= 0;
        m_ticked[size_t(i)] = t;
        // All while the name is in the cache.
        m_hashes[size_t(i)] = t ? hashOf(row.newName) : 0;
        m_facts[size_t(i)] = quint8((m_facts[size_t(i)] & ~(NewPlain | NewHidden | NewAwkward)) |
                                    (t && isPlainName(row.newName) ? NewPlain : 0) |
                                    (t && isHiddenName(row.newName) ? NewHidden : 0) |
                                    (t && isAwkwardName(row.newName) ? NewAwkward : 0));
    }

    // Whether the run renames a ticked row, or refuses or leaves it for a reason of its own names.
    const auto renames = [&](qsizetype i) {
        const QString &former = m_listing.at(i);
        const QString &name = preview[i].newName;
        // A name made without a value it asks for is no name to give.
        if (preview[i].lack != ValueLack::None) {
            mark(i, preview[i].lack == ValueLack::Unread ? Conflict::Unread : Conflict::NoValue);
            return false;
        }
        const quint8 facts = m_facts[size_t(i)];
        // Another name than a kept log's, as its hash shows, is renamed; only the rest is looked
        // at closely.
        const bool surely =
            !(facts & FormerKeptAsLog) && m_hashes[size_t(i)] != m_formerHash[size_t(i)];
        if (!surely && !rowNeedsRename(true, former, name)) {
            if (name != former)
                mark(i, Conflict::KeptAsLog);
            return false;
        }
        // A plain name passes the tests of text: what is left of them is of the former name,
        // known for each row.
        const bool plain = facts & NewPlain;
        if (plain ? !(facts & FormerValid) || isLogName(name) : !namesValid(former, name)) {
            const bool valid = isValidFileName(former) && isValidFileName(name);
            mark(i, valid ? Conflict::LogName : Conflict::BadName);
            return false;
        }
        if (!m_naming.fits(name)) {
            mark(i, Conflict::TooLong);
            return false;
        }
        if (log == LogMode::On && !(m_folderLoggable && (facts & FormerLoggable) &&
                                    (plain || (readsBackAsKey(name) && logCanWrite(name))))) {
            mark(i, Conflict::NotLoggable);
            return false;
        }
        return true;
    };

    // Each renamed row claims its new name, in listing order: `kept` for a row that keeps its
    // name, else the entry that holds the new name, or -1 for none.
    m_target.resize(size_t(rows));
    m_claimant.assign(size_t(entryCount()), -1);
    m_claims.clear();
    // How far ahead a row's slot is fetched: the table is larger than the caches. A row whose
    // new name hashes as its current name is looked at closely, and the current names lie
    // scattered in memory: its name is fetched ahead too.
    constexpr qsizetype ahead = 16;
    for (qsizetype i = 0; i < rows; ++i) {
        if (const qsizetype j = i + ahead; j < rows) {
            __builtin_prefetch(&m_slots[size_t(m_hashes[size_t(j)] & m_mask)]);
            if (m_hashes[size_t(j)] == m_formerHash[size_t(j)])
                __builtin_prefetch(m_listing.at(j).constData());
        }
        if (!m_ticked[size_t(i)] || !renames(i)) {
            m_target[size_t(i)] = kept;
            continue;
        }
        m_target[size_t(i)] = -1;
        const quint64 hash = m_hashes[size_t(i)];
        const qsizetype at = find(preview[i].newName, hash, preview);
        const quint64 slot = m_slots[size_t(at)];
        if (slot == 0) {
            m_slots[size_t(at)] = slotFor(hash, claimBit | quint32(i));
            m_claims.push_back(at);
            continue;
        }
        const quint32 value = valueOf(slot);
        if (value & claimBit) {
            mark(i, Conflict::SameName, qint32(value & ~claimBit));
            continue;
        }
        const qint32 e = qint32(value - 1);
        m_target[size_t(i)] = e;
        const qint32 first = m_claimant[size_t(e)];
        if (first < 0) {
            m_claimant[size_t(e)] = qint32(i);
        } else if (m_rowEntry[size_t(i)] == e) {
            // A change of letter case alone where case is folded: the row keeps the name.
            mark(first, Conflict::NameTaken, qint32(i));
            m_claimant[size_t(e)] = qint32(i);
        } else if (m_rowEntry[size_t(first)] == e) {
            mark(i, Conflict::NameTaken, first);
        } else {
            mark(i, Conflict::SameName, first);
        }
    }
    // The entries' chains hold no claim, so emptying the claims' slots leaves the table as made.
    for (const qsizetype at : m_claims)
        m_slots[size_t(at)] = 0;

    // A name is free only when the entry holding it is a row that the run renames away; a row
    // that keeps its name takes the name away from the row that wanted it, and so on down.
    m_kept.clear();
    for (qsizetype i = 0; i < rows; ++i) {
        const qint32 e = m_target[size_t(i)];
        if (e < 0 || m_reasons[size_t(i)] != Conflict::None || m_rowEntry[size_t(i)] == e)
            continue;
        const qint32 holder = m_entryRow[size_t(e)];
        if (!renamedAway(holder)) {
            mark(i, Conflict::NameTaken, holder);
            m_kept.push_back(qint32(i));
        }
    }
    // A log's key holding "=" is cut there, so with the log on in such a folder the run carries
    // out chains but no cycle: the rows of a cycle keep their names.
    if (log == LogMode::On && m_cyclesNeedWholeKeys)
        markCycles(rows);
    while (!m_kept.empty()) {
        const qint32 row = m_kept.back();
        m_kept.pop_back();
        const qint32 e = m_rowEntry[size_t(row)];
        if (e < 0)
            continue;
        const qint32 next = m_claimant[size_t(e)];
        if (next >= 0 && next != row && m_reasons[size_t(next)] == Conflict::None) {
            mark(next, Conflict::NameTaken, row);
            m_kept.push_back(next);
        }
    }

    // A row that lost a name to an earlier one is told the deeper reason when that name stays.
    ConflictMarks out;
    for (qsizetype i = 0; i < rows; ++i) {
        if (m_reasons[size_t(i)] == Conflict::None) {
            if (m_target[size_t(i)] == kept)
                continue;
            if ((m_facts[size_t(i)] & (NewHidden | FormerHidden)) == NewHidden)
                out.marked.push_back({qint32(i), {Conflict::Hidden, -1}});
            else if (m_facts[size_t(i)] & NewAwkward)
                out.marked.push_back({qint32(i), {Conflict::Awkward, -1}});
            continue;
        }
        const qint32 e = m_target[size_t(i)];
        if (e >= 0 && m_reasons[size_t(i)] == Conflict::SameName && m_rowEntry[size_t(i)] != e &&
            !renamedAway(m_entryRow[size_t(e)]))
            mark(i, Conflict::NameTaken, m_entryRow[size_t(e)]);
        out.marked.push_back({qint32(i), {m_reasons[size_t(i)], m_by[size_t(i)]}});
    }
    return out;
}

} // namespace torvane
