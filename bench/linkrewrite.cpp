// Times fixLinks on pages of 1, 10 and 50 MB, half of whose lines hold a link marker, with 1,000
// name pairs, beside `cp --reflink=never` of the same page (and the same copy flushed to disk,
// since fixLinks flushes its work file). Median of 5 runs each; the peak memory is that of a
// child process that repairs the page once.
//
// Usage: bench_linkrewrite [FOLDER]   (default: a folder beside the program, on its disk)

#include "benchutil.h"
#include "linkrepair/linkrewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace torvane;

namespace {

// Number of renamed files, and the cycle length of the former names written into every page.
constexpr int pairCount = 1000;
constexpr int runs = 5;

// Zero-padded to four digits, e.g. 7 gives "photo0007.jpg".
QString formerName(int i)
{
    return QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

QString currentName(int i)
{
    return QStringLiteral("旅行_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
}

// Lines of about 100 bytes; every other one links to a renamed file and to one that was not.
// Escaped: the links carry "&amp;" and percent escapes, and the second names a renamed file that
// only the decoded value shows as a whole name.
QByteArray makePage(qint64 bytes, bool escaped = false)
{
    QByteArray page;
    page.reserve(bytes + 200);
    int line = 0;
    // The loop stops once the page reaches `bytes`, so the last line can run past it; the extra
    // 200 reserved covers that.
    while (page.size() < bytes) {
        const int n = line % pairCount;
        // Even lines of an escaped page link to pair n and to pair (n + 1) % pairCount, the second
        // name sitting after percent escapes in the same path segment.
        if (line % 2 == 0 && escaped) {
            page += "<p><a href=\"img/" + formerName(n).toUtf8() +
                    "?w=1&amp;h=2\"><img src=\"thumbs/%E5%86%99%E7%9C%9F%20" +
                    formerName((n + 1) % pairCount).toUtf8() + "\"></a></p>\r\n";
        } else if (line % 2 == 0) {
            // The thumbnail name "thumb_N.jpg" matches no former name, so only the href on this
            // line names a renamed file.
            page += "<p><a href=\"img/" + formerName(n).toUtf8() + "\"><img src=\"thumb_" +
                    QByteArray::number(n) + ".jpg\" alt=\"写真 " + QByteArray::number(line) +
                    "\"></a></p>\r\n";
        } else {
            page += "<p>Lorem ipsum dolor sit amet, 写真の説明 " + QByteArray::number(line) +
                    " consectetur adipiscing.</p>\r\n";
        }
        ++line;
    }
    return page;
}

// One line, as minified pages are: thumbnails side by side, closer together than a name is long.
QByteArray makeOneLinePage(qint64 bytes)
{
    QByteArray page;
    page.reserve(bytes + 200);
    // Each anchor names pair i and pair i + 1, wrapping around: i = 999 gives photo0999.jpg and
    // photo0000.jpg.
    for (int i = 0; page.size() < bytes; ++i)
        page += "<a href=\"" + formerName(i % pairCount).toUtf8() + "\"><img src=\"" +
                formerName((i + 1) % pairCount).toUtf8() + "\"></a>";
    // The single trailing newline makes the whole page one line.
    return page + "\n";
}

double timeCopy(const QString &page, const QString &copy, bool flush)
{
    // The old copy is removed and pending writes are synced first, so the timing covers neither.
    QFile::remove(copy);
    ::sync();
    const qint64 start = bench::nowNs();
    // --reflink=never makes cp copy the bytes rather than share the source's blocks.
    bench::spawn({"cp", "--reflink=never", QFile::encodeName(page), QFile::encodeName(copy)});
    if (flush)
        bench::spawn({"sync", QFile::encodeName(copy)});
    const double ms = bench::msSince(start);
    QFile::remove(copy);
    return ms;
}

// Parallel lists: currentPaths[i] is the file now named currentName(i), and formerNames[i] is the
// name it had before.
struct Pairs
{
    QStringList currentPaths;
    QStringList formerNames;
};

Pairs makePairs(const QString &folder)
{
    Pairs pairs;
    for (int i = 0; i < pairCount; ++i) {
        const QString path = folder + u'/' + currentName(i);
        bench::writeFile(path, {});
        pairs.currentPaths.append(path);
        pairs.formerNames.append(formerName(i));
    }
    return pairs;
}

// This process's own peak memory in MB. getrusage would also count the parent's peak, which
// exec after posix_spawn hands on.
double ownPeakMb()
{
    // Reads VmHWM itself; six characters of "VmHWM:" are cut off before the kB value is converted.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The child's part: repair the page once, then report the peak memory.
int repairOnce(const QString &page, const QString &folder)
{
    const Pairs pairs = makePairs(folder);
    // Taken after the pair files are made, so the gap to the second figure is what fixLinks added.
    const double before = ownPeakMb();
    const LinkRepairResult result = fixLinks(page, pairs.currentPaths, pairs.formerNames);
    // One line with two numbers, which childPeakMb parses from the pipe.
    std::printf("%.1f %.1f\n", before, ownPeakMb());
    return result.ok() ? 0 : 1;
}

// Runs this same program with --once and reads its stdout through a pipe. It returns the child's
// peak and stores its pre-call peak in *baseline. A failed pipe, spawn or parse returns -1 and
// leaves *baseline as it was.
double childPeakMb(const QString &self, const QString &page, const QString &folder,
                   double *baseline)
{
    int out[2];
    if (::pipe(out) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, stdout becomes the pipe's write end and the read end is closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray program = QFile::encodeName(self);
    const QByteArray pageArg = QFile::encodeName(page);
    const QByteArray folderArg = QFile::encodeName(folder);
    char once[] = "--once";
    char *argv[] = {const_cast<char *>(program.constData()), once,
                    const_cast<char *>(pageArg.constData()),
                    const_cast<char *>(folderArg.constData()), nullptr};
    pid_t pid = 0;
    // posix_spawn rather than posix_spawnp, because `self` is a full path.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    char buffer[128] = {};
    // One read into a zeroed buffer one byte longer than it may fill, so sscanf always sees a
    // terminated string.
    const ssize_t n = spawned == 0 ? ::read(out[0], buffer, sizeof buffer - 1) : -1;
    ::close(out[0]);
    if (spawned == 0)
        ::waitpid(pid, nullptr, 0);
    double before = 0, after = 0;
    if (n <= 0 || std::sscanf(buffer, "%lf %lf", &before, &after) != 2)
        return -1;
    *baseline = before;
    return after;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child mode: the program path plus exactly three arguments.
    if (args.size() == 4 && args[1] == u"--once")
        return repairOnce(args[2], args[3]);

    const QString folder =
        args.size() > 1 ? args[1] : QCoreApplication::applicationDirPath() + u"/linkrewrite-data";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    const Pairs pairs = makePairs(folder);
    const QString page = folder + u"/page.html";

    std::printf("fixLinks, %d pairs, half of the lines linking to a renamed file; median of %d\n",
                pairCount, runs);
    std::printf("| page | fixLinks | in memory | cp | cp + sync | fixLinks / cp | ms per MB | "
                "hits | peak memory (before the call) |\n");
    std::printf("|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    for (const int megabytes : {1, 10, 50}) {
        // Sizes are decimal, 1 MB being 1,000,000 bytes, which is what the ms-per-MB column
        // divides by.
        const QByteArray original = makePage(qint64(megabytes) * 1000 * 1000);
        std::vector<double> repair, memory, copy, copySync;
        qint64 hits = 0;
        for (int run = 0; run < runs; ++run) {
            // The original is written back before each run, so every run repairs the same text;
            // the sync keeps flushing that write out of fixLinks's time.
            bench::writeFile(page, original);
            ::sync();
            qint64 start = bench::nowNs();
            const LinkRepairResult result = fixLinks(page, pairs.currentPaths, pairs.formerNames);
            repair.push_back(bench::msSince(start));
            // A failed repair ends the program with the path and result that fixLinks reports.
            if (!result.ok())
                qFatal("page left as it was at %s: %s", qPrintable(result.failedPath),
                       qPrintable(result.failedResult.text()));
            hits = result.hits;

            // The same former-to-current pairs as the file repair, handed to rewritePage directly.
            QList<NamePair> named;
            for (int i = 0; i < pairCount; ++i)
                named.append({formerName(i), currentName(i)});
            qint64 written = 0;
            start = bench::nowNs();
            // In memory nothing can fail; the hits reported are the file repair's.
            static_cast<void>(
                rewritePage(original, named, TextCodec::system(), [&](QByteArrayView bytes) {
                    written += bytes.size();
                    return true;
                }));
            memory.push_back(bench::msSince(start));

            // The page is restored before copying, so cp copies the same bytes that fixLinks read.
            bench::writeFile(page, original);
            copy.push_back(timeCopy(page, folder + u"/copy.html", false));
            copySync.push_back(timeCopy(page, folder + u"/copy.html", true));
        }
        bench::writeFile(page, original);
        double baseline = 0;
        // Measured once per size in a separate process, so peaks from earlier sizes in this
        // process do not count.
        const double peak =
            childPeakMb(QCoreApplication::applicationFilePath(), page, folder, &baseline);
        const double r = bench::median(repair), c = bench::median(copy);
        std::printf("| %d MB | %.1f ms | %.1f ms | %.1f ms | %.1f ms | %.1fx | %.2f | %lld | %.0f "
                    "MB (%.0f MB) "
                    "|\n",
                    megabytes, r, bench::median(memory), c, bench::median(copySync), r / c,
                    r / megabytes, static_cast<long long>(hits), peak, baseline);
        std::fflush(stdout);
    }

    // The same pairs plus one long name, over a page that is one line dense with links.
    Pairs withLong = pairs;
    // The extra pair points at an empty long.jpg; its 64-character former name ("x" times 60 plus
    // ".jpg") appears nowhere in the one-line page.
    withLong.currentPaths.append(folder + u"/long.jpg");
    bench::writeFile(withLong.currentPaths.last(), {});
    withLong.formerNames.append(QString(60, u'x') + u".jpg");
    std::printf("\nOne-line page, links side by side, %d pairs and one 60-character name\n",
                pairCount);
    std::printf("| page | fixLinks | cp | fixLinks / cp | hits |\n|---:|---:|---:|---:|---:|\n");
    for (const int megabytes : {1, 10}) {
        const QByteArray original = makeOneLinePage(qint64(megabytes) * 1000 * 1000);
        std::vector<double> repair, copy;
        qint64 hits = 0;
        for (int run = 0; run < runs; ++run) {
            bench::writeFile(page, original);
            ::sync();
            const qint64 start = bench::nowNs();
            const LinkRepairResult result =
                fixLinks(page, withLong.currentPaths, withLong.formerNames);
            repair.push_back(bench::msSince(start));
            hits = result.hits;
            bench::writeFile(page, original);
            copy.push_back(timeCopy(page, folder + u"/copy.html", false));
        }
        const double r = bench::median(repair), c = bench::median(copy);
        std::printf("| %d MB | %.1f ms | %.1f ms | %.1fx | %lld |\n", megabytes, r, c, r / c,
                    static_cast<long long>(hits));
        std::fflush(stdout);
    }
    // Every link line takes the decoding pass.
    std::printf("\nEscaped links (&amp; and percent escapes), %d pairs\n", pairCount);
    std::printf("| page | fixLinks | in memory | cp | fixLinks / cp | hits |\n"
                "|---:|---:|---:|---:|---:|---:|\n");
    for (const int megabytes : {1, 10}) {
        const QByteArray original = makePage(qint64(megabytes) * 1000 * 1000, true);
        // Built once per size, outside the timed runs.
        QList<NamePair> named;
        for (int i = 0; i < pairCount; ++i)
            named.append({formerName(i), currentName(i)});
        std::vector<double> repair, memory, copy;
        qint64 hits = 0;
        for (int run = 0; run < runs; ++run) {
            bench::writeFile(page, original);
            ::sync();
            qint64 start = bench::nowNs();
            const LinkRepairResult result = fixLinks(page, pairs.currentPaths, pairs.formerNames);
            repair.push_back(bench::msSince(start));
            if (!result.ok())
                qFatal("page left as it was at %s: %s", qPrintable(result.failedPath),
                       qPrintable(result.failedResult.text()));
            hits = result.hits;
            start = bench::nowNs();
            // In memory nothing can fail; the hits reported are the file repair's.
            static_cast<void>(rewritePage(original, named, TextCodec::system(),
                                          [](QByteArrayView) { return true; }));
            memory.push_back(bench::msSince(start));
            bench::writeFile(page, original);
            copy.push_back(timeCopy(page, folder + u"/copy.html", false));
        }
        const double r = bench::median(repair), c = bench::median(copy);
        std::printf("| %d MB | %.1f ms | %.1f ms | %.1f ms | %.1fx | %lld |\n", megabytes, r,
                    bench::median(memory), c, r / c, static_cast<long long>(hits));
        std::fflush(stdout);
    }
    // Removes the pages, copies and pair files made under the work folder.
    QDir(folder).removeRecursively();
    return 0;
}
