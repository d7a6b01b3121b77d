// Times the main window on a folder of 100,000 files, offscreen: opening the folder (until the
// preview is filled) beside `ls -1`, and a logged rename run from the click to the refreshed
// preview beside a plain loop of renameat2(RENAME_NOREPLACE) over the same files.
//
// Usage: bench_mainform [work-folder]   (default: a folder beside this program, on its disk)

#include "shell/shell.h"
#include "ui/listmodels.h"
#include "ui/mainform.h"

#include "benchutil.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>

#include <cstdio>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace bench;

namespace {

class QuietShell : public torvane::SystemShell
{
public:
    void showMessage(QWidget *, const QString &text) override { messages.append(text); }
    QStringList messages;
};

double plainRenameLoop(const QString &folder, const QStringList &from, const QStringList &to)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    const qint64 start = nowNs();
    for (qsizetype i = 0; i < from.size(); ++i) {
        const QByteArray a = QFile::encodeName(from[i]);
        const QByteArray b = QFile::encodeName(to[i]);
        ::renameat2(dir, a.constData(), dir, b.constData(), RENAME_NOREPLACE);
    }
    const double ms = msSince(start);
    ::close(dir);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QCoreApplication::applicationDirPath() + u"/bench-mainform"_s;
    constexpr int count = 100'000;
    const QString folder = work + u"/n100000"_s;
    fillFolder(folder, count);
    ::sleep(1);
    timeLs(folder);

    QuietShell shell;
    std::vector<double> ls, open;
    for (int run = 0; run < 5; ++run)
        ls.push_back(timeLs(folder));
    for (int run = 0; run < 5; ++run) {
        torvane::Mainform window(shell);
        window.findChild<QLineEdit *>(u"Text1"_s)->setText(folder);
        const qint64 start = nowNs();
        window.setWorkingFolder();
        open.push_back(msSince(start));
        if (window.preview().rowCount() != count)
            std::fprintf(stderr, "preview holds %d rows\n", window.preview().rowCount());
    }
    std::printf("open %d files:  torvane %.1f ms, ls -1 %.1f ms, ratio %.2f, peak %.1f MB\n", count,
                median(open), median(ls), median(open) / median(ls), peakMb());

    // A logged run under the running number, then the same renames back by a plain loop.
    torvane::Mainform window(shell);
    window.findChild<QLineEdit *>(u"Text1"_s)->setText(folder);
    window.setWorkingFolder();
    window.findChild<QRadioButton *>(u"Option1_4"_s)->click();
    const QStringList before = window.fileListing().names();
    const QStringList after = window.preview().names();
    const qint64 start = nowNs();
    window.renameRun();
    const double runMs = msSince(start);
    if (!shell.messages.isEmpty())
        std::fprintf(stderr, "run said: %s\n", qPrintable(shell.messages.first()));
    const double loopMs = plainRenameLoop(folder, after, before);
    std::printf("rename run %d files (logged, click to refreshed preview): %.0f ms; "
                "plain renameat2 loop: %.0f ms; ratio %.2f; peak %.1f MB\n",
                count, runMs, loopMs, runMs / loopMs, peakMb());
    QDir(folder).removeRecursively();
    return 0;
}
