#include "folderlisting.h"

#include <QDir>

#include <algorithm>

namespace torvane {

namespace {

// File times may be coarse (FAT keeps two seconds); a reading is only trusted when the folder's
// last change lies clearly before it began.
constexpr qint64 racyMarginNs = 2'000'000'000;

std::shared_ptr<const FolderSnapshot> readSnapshot(const QString &folder, FsResult *result)
{
    auto snapshot = std::make_shared<FolderSnapshot>();
    snapshot->folder = folder;
    snapshot->readStartNs = wallClockNs();
    if (const auto stamp = folderStamp(folder))
        snapshot->stamp = *stamp;
    FolderSearch search = searchFolder(folder, QStringLiteral("*"), HiddenFiles::Include);
    *result = search.result;
    if (!search.result.ok())
        return {};
    sortListing(search.names);
    snapshot->names = std::move(search.names);
    snapshot->undecodable = search.undecodable;
    return snapshot;
}

bool trusted(const FolderSnapshot &snapshot)
{
    const qint64 lastChange = std::max(snapshot.stamp.modifiedNs, snapshot.stamp.changedNs);
    return snapshot.readStartNs - lastChange > racyMarginNs;
}

} // namespace

bool listingOrder(const QString &a, const QString &b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

void sortListing(QStringList &names)
{
    std::sort(names.begin(), names.end(), listingOrder);
}

std::shared_ptr<const FolderSnapshot> SnapshotCache::read(const QString &folder, FsResult *result)
{
    const auto stamp = folderStamp(folder);
    if (m_last && stamp && m_last->folder == folder && m_last->stamp == *stamp &&
        trusted(*m_last)) {
        *result = FsResult::success();
        return m_last;
    }
    auto snapshot = readSnapshot(folder, result);
    // Keep it only when nothing changed while it was read.
    if (snapshot && stamp && folderStamp(folder) == stamp)
        m_last = snapshot;
    else
        m_last.reset();
    return snapshot;
}

FolderListing::FolderListing(QString pattern, HiddenFiles hidden, NameFilter extra,
                             std::shared_ptr<SnapshotCache> cache)
    : m_folder(cleanPath(QDir::currentPath())), m_pattern(std::move(pattern)), m_hidden(hidden),
      m_extra(std::move(extra)), m_cache(std::move(cache))
{}

FsResult FolderListing::setFolder(const QString &folder)
{
    return read(cleanPath(folder), m_pattern, true);
}

FsResult FolderListing::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    return read(m_folder, pattern, false);
}

FsResult FolderListing::refresh()
{
    return read(m_folder, m_pattern, false);
}

FsResult FolderListing::read(const QString &folder, const QString &pattern, bool keepOnFailure)
{
    FsResult result;
    const auto snapshot = m_cache ? m_cache->read(folder, &result) : readSnapshot(folder, &result);
    if (!result.ok()) {
        if (!keepOnFailure) {
            m_names.clear();
            m_undecodable = 0;
        }
        return result;
    }
    m_folder = folder;
    m_undecodable = snapshot->undecodable;
    const bool everything =
        (pattern == u"*" || pattern == u"*.*") && m_hidden == HiddenFiles::Include && !m_extra;
    if (everything) {
        m_names = snapshot->names; // shared, not copied
        return result;
    }
    QStringList names;
    for (const QString &name : snapshot->names) {
        if (m_hidden == HiddenFiles::Exclude && isHiddenName(name))
            continue;
        if (!wildcardMatch(pattern, name) || (m_extra && !m_extra(name)))
            continue;
        names.append(name);
    }
    m_names = std::move(names);
    return result;
}

} // namespace torvane
