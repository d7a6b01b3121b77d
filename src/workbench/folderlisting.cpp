#include "folderlisting.h"

#include <QDir>

#include <algorithm>

namespace torvane {

namespace {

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
    snapshot->naming = folderNaming(folder, search.names);
    snapshot->names = std::move(search.names);
    snapshot->others = std::move(search.others);
    snapshot->hidden = std::move(search.hidden);
    return snapshot;
}

// A change right after a reading may leave the folder's times as they were; a reading is only
// trusted when the folder's last change lies clearly before it began.
bool trusted(const FolderSnapshot &snapshot)
{
    const qint64 lastChange = std::max(snapshot.stamp.modifiedNs, snapshot.stamp.changedNs);
    return snapshot.readStartNs - lastChange > snapshot.stamp.resolutionNs;
}

} // namespace

bool listingOrder(const QString &a, const QString &b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *pa = a.constData();
    const QChar *pb = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        if (pa[i] == pb[i])
            continue;
        const char16_t fa = foldedUnit(pa[i].unicode());
        const char16_t fb = foldedUnit(pb[i].unicode());
        if (fa != fb)
            return fa < fb;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

void sortListing(QStringList &names)
{
    // Fold each name once. The first sixteen folded units are kept inline as four numbers, so
    // most comparisons never touch the strings themselves, even among names that share a long
    // start ("IMG_20241201_", "photo0000"). A name that folding leaves as it is (most are) is its
    // own key: a million keys of their own would double the names' memory. The keys are small,
    // as sorting moves each of them many times.
    constexpr qsizetype headWords = 4;
    struct Keyed
    {
        quint64 head[headWords];
        qint32 index;
        qint32 folded; // its place in `folded`, or -1 where the name is its own folded form
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(names.size()));
    std::vector<QString> folded;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &name = names.at(i);
        Keyed entry{{}, qint32(i), -1};
        QString *own = nullptr;
        for (qsizetype j = 0; j < name.size(); ++j) {
            const char16_t unit = foldedUnit(name.at(j).unicode());
            if (unit != name.at(j).unicode() && !own) {
                entry.folded = qint32(folded.size());
                own = &folded.emplace_back(name);
                own->detach();
            }
            if (own)
                (*own)[j] = QChar(unit);
            if (j < headWords * 4)
                entry.head[j / 4] |= quint64(unit) << (16 * (3 - j % 4));
        }
        keyed.push_back(entry);
    }
    const auto key = [&](const Keyed &k) {
        return QStringView(k.folded < 0 ? names.at(k.index) : folded[size_t(k.folded)]);
    };
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed &a, const Keyed &b) {
        for (qsizetype w = 0; w < headWords; ++w) {
            if (a.head[w] != b.head[w])
                return a.head[w] < b.head[w];
        }
        if (const int c = key(a).compare(key(b)); c != 0)
            return c < 0;
        return names.at(a.index) < names.at(b.index);
    });
    QStringList sorted;
    sorted.reserve(names.size());
    for (const Keyed &k : keyed)
        sorted.append(std::move(names[k.index]));
    names = std::move(sorted);
}

std::shared_ptr<const FolderSnapshot> SnapshotCache::read(const QString &folder, FsResult *result)
{
    const auto stamp = folderStamp(folder);
    if (m_last && stamp && m_last->folder == folder && m_last->stamp == *stamp &&
        trusted(*m_last)) {
        *result = FsResult::success();
        return m_last;
    }
    // The reading kept is of no more use: not kept meanwhile, it costs no memory beside the new.
    m_last.reset();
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
    return read(cleanPath(folder), true);
}

FsResult FolderListing::setPattern(const QString &pattern)
{
    m_pattern = pattern;
    return read(m_folder, false);
}

FsResult FolderListing::refresh()
{
    return read(m_folder, false);
}

void FolderListing::refresh(const std::shared_ptr<const FolderSnapshot> &snapshot)
{
    take(snapshot);
}

FolderEntries currentEntries(const QString &folder, SnapshotCache *cache)
{
    FolderEntries entries;
    if (cache) {
        if (const auto reading = cache->read(folder, &entries.result)) {
            entries.files = reading->names;
            entries.others = reading->others;
            entries.naming = reading->naming;
        }
        return entries;
    }
    FolderSearch search = searchFolder(folder, QStringLiteral("*"), HiddenFiles::Include);
    entries.result = search.result;
    entries.files = std::move(search.names);
    entries.others = std::move(search.others);
    if (entries.result)
        entries.naming = folderNaming(folder, entries.files);
    return entries;
}

FsResult FolderListing::read(const QString &folder, bool keepOnFailure)
{
    FsResult result;
    const auto snapshot = m_cache ? m_cache->read(folder, &result) : readSnapshot(folder, &result);
    if (!result.ok()) {
        if (!keepOnFailure)
            take(nullptr);
        return result;
    }
    m_folder = folder;
    take(snapshot);
    return result;
}

void FolderListing::take(const std::shared_ptr<const FolderSnapshot> &snapshot)
{
    m_snapshot = snapshot;
    if (!snapshot) {
        m_names.clear();
        return;
    }
    const bool everything =
        (m_pattern == u"*" || m_pattern == u"*.*") && m_hidden == HiddenFiles::Include && !m_extra;
    if (everything) {
        m_names = snapshot->names; // shared, not copied
        return;
    }
    QStringList names;
    for (const QString &name : snapshot->names) {
        if (m_hidden == HiddenFiles::Exclude &&
            (isHiddenName(name) || snapshot->hidden.contains(name)))
            continue;
        if (!wildcardMatch(m_pattern, name) || (m_extra && !m_extra(name)))
            continue;
        names.append(name);
    }
    // Grown by doubling, a list of most of a million names would keep room for as many more.
    names.squeeze();
    m_names = std::move(names);
}

} // namespace torvane
