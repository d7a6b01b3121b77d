// Times the main window offscreen (not shown) on a folder of empty files: one in fifty hidden, one
// in ten named in Japanese, one in five from 1,000,000 files on. Each window figure stands beside
// its baseline, measured in the same run on the same files; the folder is back as it was after
// each of them.
//   open    setWorkingFolder until the preview is filled, median of 5 (3 from 1,000,000 files
//           on), beside `ls -1` of the folder, median of 5.
//   run     a logged run under the running number (rule 4), from the click on Command1 to the
//           refreshed preview, twice; beside a plain renameat2(RENAME_NOREPLACE) loop doing the
//           same renames, twice. Ratio of the best of each.
//   undo    Option > Undo (the "Undo" action, triggered) after each run, to the refreshed
//           preview, twice; beside a plain renameat2(RENAME_NOREPLACE) loop doing the same
//           renames back, twice. Ratio of the best of each.
//   memory  peak (VmHWM) and now (VmRSS) before the first window and once the timed windows
//           are closed and their heap handed back; then, the peak started anew, of the window
//           under test after opening and after each run and undo. The bench's own table of
//           the renames is resident from the opening on.
// Order: 5 opens; open the window for the runs; run; undo (which removes the log); loop forward;
// loop back; refresh; run; undo; loop forward; loop back.
//
// Usage: bench_mainform [work-folder [files]]   (default: a folder beside this program, on its
// disk, and 100,000 files)

#include "shell/shell.h"
#include "ui/listmodels.h"
#include "ui/mainform.h"

#include "benchutil.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <malloc.h>
#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>

using namespace Qt::StringLiterals;
using namespace bench;

namespace {

class QuietShell : public torvane::SystemShell
{
public:
    void showMessage(QWidget *, const QString &text) override { messages.append(text); }
    QStringList messages;
};

// Names encoded for the file system, end to end, each ended by a NUL: at 1,000,000 files a
// QStringList of them would weigh on the peak it is measuring.
class NameTable
{
public:
    explicit NameTable(const QStringList &names)
    {
        m_starts.reserve(size_t(names.size()));
        for (const QString &name : names) {
            m_starts.push_back(quint32(m_bytes.size()));
            m_bytes += QFile::encodeName(name);
            m_bytes += '\0';
        }
        m_bytes.squeeze();
    }
    qsizetype size() const { return qsizetype(m_starts.size()); }
    const char *at(qsizetype i) const { return m_bytes.constData() + m_starts[size_t(i)]; }
    // Compared name by name, so that no second table weighs on the peak.
    bool holds(const QStringList &names) const
    {
        if (names.size() != size())
            return false;
        for (qsizetype i = 0; i < size(); ++i) {
            if (QFile::encodeName(names[i]) != at(i))
                return false;
        }
        return true;
    }
    double megabytes() const
    {
        return double(m_bytes.capacity() + qsizetype(m_starts.capacity() * sizeof(quint32))) /
               (1024.0 * 1024.0);
    }

private:
    QByteArray m_bytes;
    std::vector<quint32> m_starts;
};

int openFolder(const QString &folder)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (dir < 0)
        qFatal("cannot open %s", qPrintable(folder));
    return dir;
}

double plainRenameLoop(const QString &folder, const NameTable &from, const NameTable &to)
{
    const int dir = openFolder(folder);
    int failed = 0;
    const qint64 start = nowNs();
    for (qsizetype i = 0; i < from.size(); ++i) {
        if (::renameat2(dir, from.at(i), dir, to.at(i), RENAME_NOREPLACE) != 0)
            ++failed;
    }
    const double ms = msSince(start);
    ::close(dir);
    if (failed != 0)
        qFatal("the plain loop could not rename %d files", failed);
    return ms;
}

// The folder holds exactly these names: as many entries, each of them there.
void expectFolder(const QString &folder, const NameTable &names, const char *when)
{
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        qFatal("cannot list %s", qPrintable(folder));
    qsizetype entries = 0;
    while (const dirent *entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            ++entries;
    }
    const int fd = ::dirfd(dir);
    qsizetype missing = 0;
    struct stat st;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (::fstatat(fd, names.at(i), &st, AT_SYMLINK_NOFOLLOW) != 0)
            ++missing;
    }
    ::closedir(dir);
    if (entries != names.size() || missing != 0)
        qFatal("%s: the folder holds %lld entries, %lld of the expected %lld missing", when,
               qint64(entries), qint64(missing), qint64(names.size()));
}

// Lets the window finish what the click started (today it has when the click returns).
void settle(const std::function<bool()> &done, const char *what)
{
    QElapsedTimer waited;
    waited.start();
    QCoreApplication::processEvents();
    while (!done()) {
        if (waited.elapsed() > 3'600'000)
            qFatal("%s did not end within an hour", what);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

void printMemory(const char *when, double now, double peak)
{
    std::printf("  %-22s peak (VmHWM) %7.1f MB, now (VmRSS) %7.1f MB\n", when, peak, now);
}

// The resident size first: the peak read after it is never below it.
void printMemory(const char *when)
{
    const double now = residentMb();
    printMemory(when, now, peakMb());
}

void reportMessages(QuietShell &shell, const char *what)
{
    for (const QString &message : std::exchange(shell.messages, {}))
        std::fprintf(stderr, "%s said: %s\n", what, qPrintable(message));
}

double best(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

QString samples(const std::vector<double> &values)
{
    QStringList texts;
    for (const double value : values)
        texts.append(QString::number(value, 'f', 0));
    return texts.join(u", "_s);
}

// Room for the files, the log and the folder's own blocks; fails the program clearly otherwise.
void needRoom(const QString &work, int count)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(work).constData(), &fs) != 0)
        qFatal("cannot read the free space of %s", qPrintable(work));
    const quint64 inodes = quint64(count) + 1000;
    if (fs.f_files != 0 && quint64(fs.f_favail) < inodes) {
        std::fprintf(stderr,
                     "%s has %llu free inodes; %d files need %llu: use a work folder on a disk "
                     "with more (see df -i)\n",
                     qPrintable(work), quint64(fs.f_favail), count, inodes);
        std::exit(2);
    }
    const quint64 bytes = quint64(count) * 512;
    if (quint64(fs.f_bavail) * fs.f_frsize < bytes) {
        std::fprintf(stderr, "%s has %llu MB free; %d files and their log need about %llu MB\n",
                     qPrintable(work), quint64(fs.f_bavail) * fs.f_frsize >> 20, count,
                     bytes >> 20);
        std::exit(2);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QCoreApplication::applicationDirPath() + u"/bench-mainform"_s;
    const int count = argc > 2 ? std::atoi(argv[2]) : 100'000;
    if (count <= 0) {
        std::fprintf(stderr, "usage: bench_mainform [work-folder [files]]\n");
        return 2;
    }
    const bool huge = count >= 1'000'000;
    const int japaneseEvery = huge ? 5 : 10;
    QDir().mkpath(work);
    needRoom(work, count);
    const QString folder = work + u"/n"_s + QString::number(count);
    fillFolder(folder, count, japaneseEvery);
    ::sleep(1);
    timeLs(folder);
    std::printf("%d files, one in %d named in Japanese, one in 50 hidden\n", count, japaneseEvery);
    const double startRss = residentMb();
    const double startPeak = peakMb();

    QuietShell shell;
    std::vector<double> ls, open;
    for (int run = 0; run < 5; ++run)
        ls.push_back(timeLs(folder));
    for (int run = 0; run < (huge ? 3 : 5); ++run) {
        torvane::Mainform window(shell);
        window.findChild<QLineEdit *>(u"Text1"_s)->setText(folder);
        const qint64 start = nowNs();
        window.setWorkingFolder();
        open.push_back(msSince(start));
        if (window.preview().rowCount() != count)
            std::fprintf(stderr, "preview holds %d rows\n", window.preview().rowCount());
    }
    reportMessages(shell, "open");
    std::printf("open:  torvane %.1f ms, ls -1 %.1f ms, ratio %.2f\n", median(open), median(ls),
                median(open) / median(ls));
    std::printf("memory:\n");
    printMemory("before any window", startRss, startPeak);
    printMemory("timed windows closed");
    // The heap they freed goes back, so that the window under test starts as in a new process.
    malloc_trim(0);
    printMemory("their heap handed back");
    if (resetPeak())
        std::printf("  peak started anew here\n");
    else
        std::printf("  (the peaks below include the timed windows: the peak could not be reset)\n");

    torvane::Mainform window(shell);
    window.findChild<QLineEdit *>(u"Text1"_s)->setText(folder);
    window.setWorkingFolder();
    window.findChild<QRadioButton *>(u"Option1_4"_s)->click();
    auto *runButton = window.findChild<QPushButton *>(u"Command1"_s);
    auto *undoAction = window.findChild<QAction *>(u"Undo"_s);
    if (!runButton || !undoAction)
        qFatal("the window has no Command1 or no Undo action");
    const NameTable before(window.fileListing().names());
    const NameTable after(window.preview().newNames());
    if (before.size() != count || after.size() != count)
        qFatal("the window lists %lld files and previews %lld", qint64(before.size()),
               qint64(after.size()));
    std::printf("  (the bench's table of the renames, %.1f MB, is resident from here on)\n",
                before.megabytes() + after.megabytes());
    printMemory("after opening");

    // The run leaves the renamed files and its log: count + 1 rows once refreshed.
    const auto runDone = [&window, count] {
        return window.fileListing().names().size() == count + 1 &&
               window.preview().rowCount() == count + 1;
    };
    const auto undoDone = [&window, count] {
        return window.fileListing().names().size() == count && window.preview().rowCount() == count;
    };
    std::vector<double> runs, forward, undos, back;
    // A run and its undo, each timed from the trigger to the refreshed preview; then the plain
    // loops forward and back.
    const auto runAndUndo = [&](const char *run, const char *undo) {
        qint64 start = nowNs();
        runButton->click();
        settle(runDone, run);
        runs.push_back(msSince(start));
        reportMessages(shell, run);
        printMemory((std::string("after ") + run).c_str());
        if (!undoAction->isEnabled())
            qFatal("Undo is not enabled after %s", run);
        start = nowNs();
        undoAction->trigger();
        settle(undoDone, undo);
        undos.push_back(msSince(start));
        reportMessages(shell, undo);
        printMemory((std::string("after ") + undo).c_str());
        expectFolder(folder, before, undo);
        forward.push_back(plainRenameLoop(folder, before, after));
        back.push_back(plainRenameLoop(folder, after, before));
        expectFolder(folder, before, "the loops forward and back");
    };

    runAndUndo("the run", "the undo");
    window.setWorkingFolder();
    if (!after.holds(window.preview().newNames()))
        qFatal("the refreshed preview does not rename as the first run did");
    runAndUndo("the second run", "the second undo");

    std::printf("run (logged, click to refreshed preview): torvane %s ms; plain loop %s ms; "
                "ratio %.2f\n",
                qPrintable(samples(runs)), qPrintable(samples(forward)),
                best(runs) / best(forward));
    std::printf("undo (Option > Undo to refreshed preview): torvane %s ms; plain loop back %s ms; "
                "ratio %.2f\n",
                qPrintable(samples(undos)), qPrintable(samples(back)), best(undos) / best(back));
    QDir(folder).removeRecursively();
    return 0;
}
