// Times the repair of a whole site: 200 pages of 100 KB, half of whose lines link to renamed
// files, each repaired with the same 1,000 name pairs as the link-repair window does for several
// pages, beside `cp -r --reflink=never` of the same pages (and the same copy flushed to disk, since
// each repair flushes its work file). Median of 5 runs.
//
// Usage: bench_linksite [FOLDER]   (default: a folder beside the program, on its disk)

#include "benchutil.h"
#include "linkrepair/linkrewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

using namespace torvane;

namespace {

// Each of these many pages is built once in memory and written again before every run, so all runs
// start from the same bytes.
constexpr int pageCount = 200;
// This is a lower bound, not an exact size: makePage adds lines until a page reaches it and then
// closes the page, so each page ends a little past 100 KB.
constexpr qint64 pageBytes = 100 * 1024;
// Both the files on disk and the links in the pages are numbered below this, so every link in a
// page names one of the pairs.
constexpr int pairCount = 1000;
constexpr int runs = 5;

QString formerName(int i)
{
    return QStringLiteral("photo%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
}

// This differs from formerName(i) in both stem and extension case, so every even line of a page
// holds a link whose name has a pair.
QString currentName(int i)
{
    return QStringLiteral("旅行_%1.JPG").arg(i, 4, 10, QLatin1Char('0'));
}

QByteArray makePage(int seed)
{
    QByteArray page = "<html><head><meta charset=\"utf-8\"></head><body>\r\n";
    for (int line = 0; page.size() < pageBytes; ++line) {
        const int n = (seed * 37 + line) % pairCount;
        if (line % 2 == 0)
            page += "<p><a href=\"img/" + formerName(n).toUtf8() + "\"><img src=\"thumb_" +
                    QByteArray::number(n) + ".jpg\" alt=\"写真\"></a></p>\r\n";
        else
            page += "<p>Lorem ipsum dolor sit amet, 写真の説明 consectetur adipiscing.</p>\r\n";
    }
    return page + "</body></html>\r\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                    : QCoreApplication::applicationDirPath() + u"/linksite-data"_qs;
    // Starts from an empty folder, dropping whatever an interrupted earlier run left behind.
    QDir(folder).removeRecursively();
    const QString site = folder + u"/site"_qs;
    const QString copy = folder + u"/copy"_qs;
    QDir().mkpath(site + u"/img"_qs);
    QStringList currentPaths, formerNames;
    for (int i = 0; i < pairCount; ++i) {
        currentPaths.append(site + u"/img/"_qs + currentName(i));
        // Puts an empty file at each current path before the pairs are built from these paths.
        bench::writeFile(currentPaths.last(), {});
        formerNames.append(formerName(i));
    }
    QStringList pages;
    std::vector<QByteArray> originals;
    for (int p = 0; p < pageCount; ++p) {
        pages.append(site + u"/page%1.html"_qs.arg(p, 3, 10, QLatin1Char('0')));
        originals.push_back(makePage(p));
    }

    std::vector<double> repair, cp, cpSync;
    qint64 hits = 0;
    for (int run = 0; run < runs; ++run) {
        for (int p = 0; p < pageCount; ++p) {
            // Writes the original bytes back, because the run before rewrote the pages.
            bench::writeFile(pages[p], originals[size_t(p)]);
            // Drops the BKR file the previous repair left beside the page, so each run begins as
            // the first one did. The cp passes below copy these BKR files.
            QFile::remove(pages[p] + u"BKR"_qs);
        }
        ::sync();
        // Timing starts only after the sync, so writes still queued from setup are not counted.
        qint64 start = bench::nowNs();
        // The count is reset for each run, so the value printed is the last run's count.
        hits = 0;
        // Building the pairs falls inside the timed span, as it does when several pages are
        // repaired together.
        const QList<NamePair> pairs = linkPairs(currentPaths, formerNames);
        for (const QString &page : pages) {
            // qFatal ends the program at the first failed page, so the medians only ever come from
            // complete runs.
            const LinkRepairResult result = fixLinks(page, pairs);
            if (!result.ok())
                qFatal("repair of %s failed", qPrintable(page));
            hits += result.hits;
        }
        repair.push_back(bench::msSince(start));

        // The first pass times the copy alone; the second pass adds a flush of the copy.
        for (const bool flush : {false, true}) {
            // Each cp writes into a new, empty copy folder.
            QDir(copy).removeRecursively();
            ::sync();
            start = bench::nowNs();
            // A single cp call copies every BKR file. Reflinks are turned off so the data is
            // really copied, as the repair writes it anew.
            std::vector<QByteArray> args{"cp", "--reflink=never"};
            for (const QString &page : pages)
                args.push_back(QFile::encodeName(page + u"BKR"_qs));
            QDir().mkpath(copy);
            args.push_back(QFile::encodeName(copy));
            bench::spawn(args);
            // sync -f flushes the file system that holds the copy, matching the flush each repair
            // does on its work file.
            if (flush)
                bench::spawn({"sync", "-f", QFile::encodeName(copy)});
            (flush ? cpSync : cp).push_back(bench::msSince(start));
        }
    }
    const double r = bench::median(repair);
    const double c = bench::median(cp);
    const double s = bench::median(cpSync);
    std::printf("site of %d pages of %lld KB, %d pairs, %lld places repaired; median of %d\n",
                pageCount, pageBytes / 1024, pairCount, hits, runs);
    std::printf("fixLinks on each page: %8.1f ms\n", r);
    // r / c is how many times longer the repair took than the copy.
    std::printf("cp of the pages:       %8.1f ms  (repair %.1fx)\n", c, r / c);
    std::printf("cp + sync:             %8.1f ms  (repair %.1fx)\n", s, r / s);
    QDir(folder).removeRecursively();
    return 0;
}
