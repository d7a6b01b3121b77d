// Times the core side of opening a folder in the main window (every listing read, the type list,
// the preview) beside `ls -1` of the same folder, median of 5 runs each with a warm cache.
//
// Usage: bench_listing [work-folder]   (default: a folder beside this program, on its disk)

#include "renamelog/lognames.h"
#include "workbench/filetypes.h"
#include "workbench/folderlisting.h"
#include "workbench/namerules.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace torvane;
using namespace Qt::StringLiterals;

extern char **environ;

namespace {

void fillFolder(const QString &folder, int count)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    static const char *const extensions[] = {".jpg",  ".JPG",    ".txt", ".png",
                                             ".html", ".tar.gz", "",     ".log"};
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (int i = 0; i < count; ++i) {
        QByteArray name = (i % 10 == 0) ? QByteArray("写真_") : QByteArray("photo_");
        if (i % 50 == 0)
            name.prepend('.');
        name += QByteArray::number(i) + extensions[i % 8];
        const QByteArray path = base + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

void touchFolder(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder) + "/.touch";
    ::close(::open(path.constData(), O_CREAT | O_WRONLY, 0644));
    ::unlink(path.constData());
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double timeLs(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    QElapsedTimer timer;
    timer.start();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char lcAll[] = "LC_ALL=C.UTF-8";
    char *env[] = {lcAll, nullptr};
    char ls[] = "ls";
    char one[] = "-1";
    char *argv[] = {ls, one, const_cast<char *>(path.constData()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "ls", &actions, nullptr, argv, env) != 0)
        return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    posix_spawn_file_actions_destroy(&actions);
    return timer.nsecsElapsed() / 1e6;
}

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
    file1.setFolder(folder);
    file2.setFolder(file1.folder());
    file3.setFolder(file1.folder());
    file1.refresh();
    file2.refresh();
    file3.refresh();
    const QStringList types = fileTypeList(file2.names());
    file1.setPattern(patternForType(types.first()));
    const RuleTexts texts{QString(), u"A"_s};
    QStringList preview =
        previewNames(file1.names(), NameRule::Capital, ExtensionRule::Capital, texts);
    preview = previewNames(file1.names(), NameRule::Capital, ExtensionRule::Capital, texts);
    return {preview.size(), types.size()};
}

long peakKb()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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
            QElapsedTimer timer;
            timer.start();
            openFolder(folder, std::make_shared<SnapshotCache>());
            changed.push_back(timer.nsecsElapsed() / 1e6);
        }
        ::sleep(3);
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer timer;
            timer.start();
            openFolder(folder, std::make_shared<SnapshotCache>());
            unchanged.push_back(timer.nsecsElapsed() / 1e6);
        }
        const double lsMs = median(ls);
        const double peakMb = peakKb() / 1024.0;
        std::printf("%-8d %-28s %10.1f %10.1f %8.2f %10.1f\n", count, "folder changed just now",
                    median(changed), lsMs, median(changed) / lsMs, peakMb);
        std::printf("%-8d %-28s %10.1f %10.1f %8.2f %10.1f\n", count, "folder unchanged",
                    median(unchanged), lsMs, median(unchanged) / lsMs, peakMb);
        QDir(folder).removeRecursively();
    }
    return 0;
}
