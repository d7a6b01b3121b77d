#pragma once

#include "platform/filesystem.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace torvane {

// The sorted names of every file of one folder, as read at one moment.
struct FolderSnapshot
{
    QString folder;
    FolderStamp stamp;
    qint64 readStartNs = 0;
    QStringList names;    // sorted by listingOrder
    QStringList others;   // entries that are not files (folders, dangling links), unsorted
    QSet<QString> hidden; // entries the file system marks hidden (Windows), besides dot-names
    FolderNaming naming;
};

// Lets the listings of one window share a reading of their folder while the folder has not
// changed since, so that re-reading it three times in a row costs one directory read.
class SnapshotCache
{
public:
    // A reading of `folder` that reflects its current entries, or the read's failure.
    std::shared_ptr<const FolderSnapshot> read(const QString &folder, FsResult *result);

private:
    std::shared_ptr<const FolderSnapshot> m_last;
};

// What a folder holds now: its files, its other entries and how its file system compares names.
struct FolderEntries
{
    FsResult result;
    QStringList files;
    QStringList others;
    FolderNaming naming;
};
// Taken from `cache`'s reading while the folder is unchanged since (shared, not copied), else
// searched now, the names then in the file system's order.
FolderEntries currentEntries(const QString &folder, SnapshotCache *cache);

// A UTF-16 unit with its letter case folded; ASCII without the Unicode tables.
inline char16_t foldedUnit(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    return char16_t(QChar::toCaseFolded(char32_t(c)));
}

// The order of listings and the type list: letter case ignored (case-folded code units), then
// exact text so the order is total. Not numeric-aware and not locale-tailored.
bool listingOrder(const QString &a, const QString &b);
void sortListing(QStringList &names);

// A file list: the bare names of the files of one folder that match a wildcard pattern and a
// hidden-file filter, sorted. It reads the folder only when its folder or pattern is set or it
// is refreshed; nothing watches the folder.
class FolderListing
{
public:
    using NameFilter = std::function<bool(QStringView)>;

    // Starts on the process's current folder without reading it.
    explicit FolderListing(QString pattern = QStringLiteral("*.*"),
                           HiddenFiles hidden = HiddenFiles::Include, NameFilter extra = {},
                           std::shared_ptr<SnapshotCache> cache = {});

    // Points the listing at a folder and reads it. On failure nothing changes.
    FsResult setFolder(const QString &folder);
    // Sets the pattern and reads the folder again.
    FsResult setPattern(const QString &pattern);
    // Reads the folder again. On failure the listing is empty.
    FsResult refresh();
    // Lists the folder anew from `snapshot`, a reading of it made just now (several listings
    // refreshed together share one); a null one, of a failed reading, empties the listing.
    void refresh(const std::shared_ptr<const FolderSnapshot> &snapshot);

    // The folder as a clean absolute path.
    const QString &folder() const { return m_folder; }
    const QString &pattern() const { return m_pattern; }
    const QStringList &names() const { return m_names; }
    qsizetype count() const { return m_names.size(); }
    const QString &name(qsizetype index) const { return m_names.at(index); }
    // The whole reading of the folder the names were taken from; null before the first reading
    // and after a failed one.
    const std::shared_ptr<const FolderSnapshot> &snapshot() const { return m_snapshot; }

private:
    FsResult read(const QString &folder, bool keepOnFailure);
    void take(const std::shared_ptr<const FolderSnapshot> &snapshot);

    QString m_folder;
    QString m_pattern;
    HiddenFiles m_hidden;
    NameFilter m_extra;
    std::shared_ptr<SnapshotCache> m_cache;
    QStringList m_names;
    std::shared_ptr<const FolderSnapshot> m_snapshot;
};

} // namespace torvane
