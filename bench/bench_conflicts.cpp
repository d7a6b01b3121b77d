// Times the preview's conflict check on a folder of 100,000 files beside the preview alone (the
// new names under one rule), for several rules, every row ticked, logging on. Also the one-time
// cost of knowing the folder's names, paid once for each reading of the folder and listing.
//
// Usage: bench_conflicts [work-folder [files]]   (default: a folder beside this program)

#include "workbench/conflicts.h"
#include "workbench/folderlisting.h"
#include "workbench/namerules.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace torvane;
using namespace Qt::StringLiterals;
using namespace bench;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QCoreApplication::applicationDirPath() + u"/bench-conflicts"_s;
    const int count = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100'000;
    const QString folder = work + u"/n"_s + QString::number(count);
    fillFolder(folder, count);

    // Lists every name the pattern matches, hidden ones included, with its own snapshot cache; the
    // check below reads this listing's snapshot and names.
    FolderListing listing(u"*.*"_s, HiddenFiles::Include, {}, std::make_shared<SnapshotCache>());
    if (const FsResult listed = listing.setFolder(folder); !listed)
        qFatal("cannot list %s: %s", qPrintable(folder), qPrintable(listed.text()));
    const auto &snapshot = *listing.snapshot();

    std::vector<double> made;
    std::optional<NameConflicts> conflicts;
    // Each pass builds the conflict check anew from the listing's snapshot and names, replacing
    // the previous one, so the median of these five passes is the cost of one build; the last
    // build is the one the cases below use.
    for (int run = 0; run < 5; ++run) {
        const qint64 start = nowNs();
        conflicts.emplace(listing.folder(), snapshot.names, snapshot.others, listing.names(),
                          snapshot.naming);
        made.push_back(msSince(start));
    }
    std::printf("files: %lld (median of 7; logging on, every row ticked)\n",
                static_cast<long long>(listing.count()));
    std::printf("knowing the folder's names (once a reading): %.1f ms\n", median(made));
    std::printf("%-24s %12s %12s %10s %8s\n", "rule", "preview ms", "+ check ms", "ratio",
                "marked");

    struct Case
    {
        const char *name;
        NameRule rule;
        RuleTexts texts;
    };
    // The second text is the prefix put in front and the first is the new extension, so "text in
    // front" adds "A" and "new extension" sets "jpg".
    const Case cases[] = {
        {"first letter upper", NameRule::Capital, {}},
        {"all upper", NameRule::Upper, {}},
        {"running number", NameRule::Number, {}},
        {"text in front", NameRule::Prefix, {QString(), u"A"_s}},
        {"new extension", NameRule::NewExtension, {u"jpg"_s, {}}},
        {"first character off", NameRule::DropFirst, {}},
    };
    for (const Case &c : cases) {
        std::vector<double> preview, checked, ratios;
        qsizetype marked = 0;
        // The preview and the check are timed apart on the same rows, so the ratio shows what the
        // check adds to the preview alone.
        for (int run = 0; run < 7; ++run) {
            qint64 start = nowNs();
            const QList<PreviewRow> rows =
                previewRows(listing.names(), c.rule, ExtensionRule::Capital, c.texts);
            const double previewMs = msSince(start);
            start = nowNs();
            const ConflictMarks marks = conflicts->check(rows, LogMode::On);
            const double checkMs = msSince(start);
            // Taken from the last run; every run checks the same rows under the same rule.
            marked = marks.count();
            preview.push_back(previewMs);
            checked.push_back(previewMs + checkMs);
            // For example, a 40 ms preview and a 10 ms check give 50 / 40 = 1.25.
            ratios.push_back((previewMs + checkMs) / previewMs);
        }
        std::printf("%-24s %12.1f %12.1f %10.2f %8lld\n", c.name, median(preview), median(checked),
                    median(ratios), static_cast<long long>(marked));
    }
    // Removes only the filled folder, not the work folder around it.
    QDir(folder).removeRecursively();
    return 0;
}
