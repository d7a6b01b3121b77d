// Times the rename run with its log (and without), and the undo of it, beside a plain loop of
// renameat2(RENAME_NOREPLACE) over the same files in the same folder, median of 5 rounds; then
// the numbers given in reverse order (every file in a swap, three renames for two files).
//
// Usage: bench_renamerun [work-folder [files]]   (default: a folder beside this program, on its
// disk; 100,000 files)

#include "workbench/renamerun.h"
#include "workbench/undo.h"

#include "benchutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

using namespace torvane;
using namespace Qt::StringLiterals;
using namespace bench;

namespace {

QString formerName(int i)
{
    return u"photo%1.jpg"_s.arg(i, 6, 10, QChar(u'0'));
}

QString newName(int i)
{
    return u"%1.Jpg"_s.arg(i + 1, 6, 10, QChar(u'0'));
}

// The baseline: the paths ready, nothing but the system call in the loop.
double plainLoop(const std::vector<std::string> &from, const std::vector<std::string> &to)
{
    const qint64 start = nowNs();
    for (size_t i = 0; i < from.size(); ++i) {
        if (::renameat2(AT_FDCWD, from[i].c_str(), AT_FDCWD, to[i].c_str(), RENAME_NOREPLACE) != 0)
            std::perror("renameat2");
    }
    return msSince(start);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QCoreApplication::applicationDirPath() + u"/renamerun-work"_s;
    const int count = argc > 2 ? std::atoi(argv[2]) : 100000;
    const QString folder = work + u"/pics"_s;
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make %s\n", qPrintable(folder));
        return 1;
    }

    std::vector<std::string> from, to;
    QList<RenameRow> rows;
    for (int i = 0; i < count; ++i) {
        QFile file(folder + u'/' + formerName(i));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        from.push_back(QFile::encodeName(file.fileName()).toStdString());
        to.push_back(QFile::encodeName(folder + u'/' + newName(i)).toStdString());
        rows.append({formerName(i), newName(i), true});
    }

    // Told as the window's progress dialog is: a look at the clock for every file, an update of
    // the dialog a few times a second.
    QElapsedTimer clock;
    clock.start();
    qint64 lastUpdate = 0;
    const auto progress = [&](qint64, qint64) {
        if (const qint64 now = clock.elapsed(); now - lastUpdate >= 50)
            lastUpdate = now;
        return true;
    };

    std::vector<double> plain, bare, run, undo;
    for (int round = 0; round < 5; ++round) {
        ::sync();
        plain.push_back(plainLoop(from, to));
        plainLoop(to, from);
        ::sync();

        qint64 start = nowNs();
        if (runRenames(folder, rows, LogMode::Off).renamed.size() != count)
            return 1;
        bare.push_back(msSince(start));
        plainLoop(to, from);
        ::sync();

        start = nowNs();
        const RenameRunResult result = runRenames(folder, rows, LogMode::On, progress);
        run.push_back(msSince(start));
        if (result.renamed.size() != count)
            return 1;
        ::sync();

        start = nowNs();
        const UndoResult undone = undoRenames(folder, result.logPath, progress);
        undo.push_back(msSince(start));
        if (undone.restored.size() != count || !undone.logDeleted)
            return 1;
    }

    // The disk's speed drifts between rounds; a ratio taken within one round is steadier.
    const auto ratio = [&](const std::vector<double> &times) {
        std::vector<double> ratios;
        for (size_t i = 0; i < times.size(); ++i)
            ratios.push_back(times[i] / plain[i]);
        return median(ratios);
    };
    const double p = median(plain);
    const double b = median(bare);
    const double r = median(run);
    const double u = median(undo);
    std::printf("files: %d (medians of 5 rounds; ratios: median of each round's ratio)\n", count);
    std::printf("plain renameat2 loop: %8.1f ms\n", p);
    std::printf("rename run, no log:   %8.1f ms  (%.2fx)\n", b, ratio(bare));
    std::printf("rename run with log:  %8.1f ms  (%.2fx)  progress on\n", r, ratio(run));
    std::printf("undo of that run:     %8.1f ms  (%.2fx)  progress on\n", u, ratio(undo));

    // Numbers in reverse: the run passes one file of each swap through a temporary name.
    QList<RenameRow> reverse;
    for (int i = 0; i < count; ++i) {
        if (i != count - 1 - i)
            reverse.append({formerName(i), formerName(count - 1 - i), true});
    }
    std::vector<double> plainSwap, swapRun, swapUndo;
    for (int round = 0; round < 3; ++round) {
        ::sync();
        plainSwap.push_back(plainLoop(from, to));
        plainLoop(to, from);
        ::sync();
        qint64 start = nowNs();
        const RenameRunResult result = runRenames(folder, reverse, LogMode::On);
        swapRun.push_back(msSince(start));
        if (result.renamed.size() != reverse.size() || !result.failures.isEmpty())
            return 1;
        ::sync();
        start = nowNs();
        const UndoResult undone = undoRenames(folder, result.logPath);
        swapUndo.push_back(msSince(start));
        if (!undone.left.isEmpty() || !undone.logDeleted)
            return 1;
    }
    const double ps = median(plainSwap);
    std::printf("numbers in reverse (%lld swaps), medians of 3 rounds:\n",
                static_cast<long long>(reverse.size() / 2));
    std::printf("plain renameat2 loop: %8.1f ms\n", ps);
    std::printf("rename run with log:  %8.1f ms  (%.2fx)\n", median(swapRun), median(swapRun) / ps);
    std::printf("undo of that run:     %8.1f ms  (%.2fx)\n", median(swapUndo),
                median(swapUndo) / ps);
    QDir(work).removeRecursively();
    return 0;
}
