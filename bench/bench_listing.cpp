// Times the core side of opening a folder in the main window (every listing read, the type list,
// the preview) beside `ls -1` of the same folder, median of 5 runs each with a warm cache.
//
// Usage: bench_listing [work-folder]   (default: a folder beside this program, on its disk)

#include "renamelog/lognames.h"
#include "workbench/filetypes.h"
#include "workbench/folderlisting.h"
#include "workbench/namerules.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <unistd.h>

using namespace torvane;
using namespace Qt::StringLiterals;
using namespace bench;

namespace {

struct Opened
{
    qsizetype files = 0;
    qsizetype types = 0;
};

// The sequence the window runs when it becomes active on a folder.
Opened openFolder(const QString &folder, std::shared_ptr<SnapshotCache> cache)
{
    FolderListing file1(u"*.*"_s, HiddenFiles::Include, {}, cache);
    FolderListing file2(u"*.*"_s, HiddenFiles::Exclude, {}, cache);
    FolderListing file3(
        u"Rename*.log"_s, HiddenFiles::Exclude, [](QStringView name) { return isLogName(name); },
        cache);
    // A folder that cannot be listed would time the failure, not the listing.
    const auto listed = [&folder](const FsResult &result) {
        if (!result)
            qFatal("cannot list %s: %s", qPrintable(folder), qPrintable(result.text()));
    };
    listed(file1.setFolder(folder));
    listed(file2.setFolder(file1.folder()));
    listed(file3.setFolder(file1.folder()));
    listed(file1.refresh());
    listed(file2.refresh());
    listed(file3.refresh());
    const QStringList types = fileTypeList(file2.names());
    listed(file1.setPattern(patternForType(types.first())));
    const RuleTexts texts{QString(), u"A"_s};
    QStringList preview =
        previewNames(file1.names(), NameRule::Capital, ExtensionRule::Capital, texts);
    preview = previewNames(file1.names(), NameRule::Capital, ExtensionRule::Capital, texts);
    return {preview.size(), types.size()};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QCoreApplication::applicationDirPath() + u"/bench-listing"_s;
    std::printf("%-8s %-28s %10s %10s %8s %10s\n", "files", "case", "torvane ms", "ls -1 ms",
                "ratio", "peak MB");
    for (const int count : {10'000, 100'000}) {
        const QString folder = work + u"/n"_s + QString::number(count);
        fillFolder(folder, count);
        timeLs(folder); // warm the cache
        openFolder(folder, std::make_shared<SnapshotCache>());

        std::vector<double> ls, changed, unchanged;
        for (int run = 0; run < 5; ++run)
            ls.push_back(timeLs(folder));
        // Changed a moment ago (as after a rename run): no reading may be reused.
        for (int run = 0; run < 5; ++run) {
            touchFolder(folder);
            const qint64 start = nowNs();
            openFolder(folder, std::make_shared<SnapshotCache>());
            changed.push_back(msSince(start));
        }
        ::sleep(3);
        for (int run = 0; run < 5; ++run) {
            const qint64 start = nowNs();
            openFolder(folder, std::make_shared<SnapshotCache>());
            unchanged.push_back(msSince(start));
        }
        const double lsMs = median(ls);
        const double peak = peakMb();
        std::printf("%-8d %-28s %10.1f %10.1f %8.2f %10.1f\n", count, "folder changed just now",
                    median(changed), lsMs, median(changed) / lsMs, peak);
        std::printf("%-8d %-28s %10.1f %10.1f %8.2f %10.1f\n", count, "folder unchanged",
                    median(unchanged), lsMs, median(unchanged) / lsMs, peak);
        QDir(folder).removeRecursively();
    }
    return 0;
}
