#include "killfixture.h"
#include "support/loopmount.h"
#include "support/testdir.h"
#include "support/testfiles.h"
#include "workbench/undo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

constexpr qint64 imageBytes = qint64(32) << 20;

// The fixture's run in a child that stops itself before the given step. Killed when it goes.
class StoppingRun
{
public:
    enum Outcome { Stopped, Exited, Died, TimedOut };

    StoppingRun(int step, const QString &folder)
    {
        const std::string program = KILLRUN_PATH;
        const QByteArray dir = QFile::encodeName(folder);
        std::vector<std::string> env;
        for (char **var = environ; *var; ++var) {
            if (std::strncmp(*var, "TORVANE_STOP_AT=", 16) != 0)
                env.emplace_back(*var);
        }
        env.push_back("TORVANE_STOP_AT=" + std::to_string(step));
        std::vector<char *> envp;
        for (std::string &var : env)
            envp.push_back(var.data());
        envp.push_back(nullptr);
        char *argv[] = {const_cast<char *>(program.c_str()), const_cast<char *>(dir.constData()),
                        nullptr};
        m_pid = ::fork();
        if (m_pid == 0) {
            // A child left stopped by a test that died would hold the mount.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::execve(argv[0], argv, envp.data());
            _exit(127);
        }
    }
    ~StoppingRun() { end(); }
    StoppingRun(const StoppingRun &) = delete;
    StoppingRun &operator=(const StoppingRun &) = delete;

    bool started() const { return m_pid > 0; }
    int exitCode() const { return m_exitCode; }

    // Waits until the child has stopped, with every thread of it, or ended.
    Outcome wait()
    {
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired()) {
            int status = 0;
            const pid_t got = ::waitpid(m_pid, &status, WUNTRACED | WNOHANG);
            if (got == m_pid && WIFSTOPPED(status))
                return Stopped;
            if (got == m_pid) {
                m_pid = -1;
                m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                return WIFEXITED(status) ? Exited : Died;
            }
            if (got < 0 && errno != EINTR)
                return Died;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return TimedOut;
    }

    // Kills the child, which lets go of the mount.
    void end()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_exitCode = -1;
};

// The file as read twice in a row with nothing changed between: a write landing while it is
// read would show in the second reading, so the first is the file at one moment.
QByteArray readSettled(const QString &path)
{
    QByteArray last = readFile(path);
    for (int attempt = 0; attempt < 20; ++attempt) {
        QByteArray again = readFile(path);
        if (again == last)
            return last;
        last = std::move(again);
    }
    return {};
}

// Writes `bytes` to a new file, leaving holes where they are zero.
bool writeSparse(const QString &path, const QByteArray &bytes)
{
    constexpr qsizetype chunk = 64 * 1024;
    static const QByteArray zeros(chunk, '\0');
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(bytes.size()))
        return false;
    for (qsizetype at = 0; at < bytes.size(); at += chunk) {
        const QByteArrayView part =
            QByteArrayView(bytes).sliced(at, std::min(chunk, bytes.size() - at));
        if (part == QByteArrayView(zeros).first(part.size()))
            continue;
        if (!file.seek(at) || file.write(part.data(), part.size()) != part.size())
            return false;
    }
    return true;
}

// Commits ext4's running journal transaction, which holds every rename and file creation so far,
// without writing back other files' cached data: an fsync commits the transaction that holds its
// file's last change, and a new block of this file is such a change.
bool commitJournal(const QString &unrelatedFile)
{
    const int fd = ::open(QFile::encodeName(unrelatedFile).constData(), O_WRONLY | O_APPEND);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, "x", 1) == 1 && ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

// A power cut at any step of a logged run leaves on an ext4 disk a log that takes every file
// back. The run stops, ext4 commits its journal, which holds the renames but not the log data no
// sync put on the disk, and the image is copied as the loop device has received it: the loop
// driver writes it through the page cache, so a plain read sees that (`blockdev --flushbufs`
// would sync the mounted file system and write the log data too). The copy is mounted, which
// replays the journal, and undone.
class PowerCutTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoAfterAPowerCutAtEveryStep();
};

void PowerCutTest::undoAfterAPowerCutAtEveryStep()
{
    REQUIRE_EXT4_LOOP();
    TestDir work;
    QVERIFY(work.isValid());
    work.createFolder(u"mnt"_s);
    const QString point = work.filePath(u"mnt"_s);
    const QString folder = point + u"/run"_s;
    const QString syncFile = point + u"/unrelated"_s;
    QStringList files = killFixtureFiles();
    files.sort();

    const QString freshImage = work.filePath(u"fresh.img"_s);
    const QString diskImage = work.filePath(u"disk.img"_s);
    const QString cutImage = work.filePath(u"cut.img"_s);
    QCOMPARE(makeExt4Image(freshImage, imageBytes), QString());
    {
        LoopMount setup(freshImage, point);
        QVERIFY2(setup.isMounted(), qPrintable(setup.error()));
        QVERIFY(QDir(point).mkdir(u"run"_s));
        for (const QString &name : files) {
            QFile file(folder + u'/' + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(name.toUtf8()), name.toUtf8().size());
        }
        QVERIFY(QFile(syncFile).open(QIODevice::WriteOnly));
        QVERIFY2(setup.unmount(), qPrintable(setup.error())); // writes it all out
    }
    const QByteArray fresh = readFile(freshImage);
    QCOMPARE(fresh.size(), imageBytes);

    int logDataLost = 0; // cuts that left out log data the run had written but not synced
    bool completed = false;
    for (int step = 1; !completed; ++step) {
        QVERIFY2(step < 100, "the run never got to its end");
        const auto where = qScopeGuard([&] {
            if (QTest::currentTestFailed())
                qWarning("power cut before step %d", step);
        });
        QVERIFY(writeSparse(diskImage, fresh));
        QStringList live;
        QByteArray liveLog;
        QByteArray cut;
        {
            LoopMount disk(diskImage, point);
            QVERIFY2(disk.isMounted(), qPrintable(disk.error()));
            StoppingRun run(step, folder);
            QVERIFY(run.started());
            const StoppingRun::Outcome outcome = run.wait();
            QVERIFY(outcome == StoppingRun::Stopped || outcome == StoppingRun::Exited);
            completed = outcome == StoppingRun::Exited;
            if (completed)
                QCOMPARE(run.exitCode(), 0);
            live = entriesOf(folder);
            liveLog = readFile(folder + u"/Rename1.log"_s);
            QVERIFY(commitJournal(syncFile));
            cut = readSettled(diskImage);
            QCOMPARE(cut.size(), imageBytes);
            run.end();
            QVERIFY2(disk.unmount(), qPrintable(disk.error()));
        }
        if (completed)
            QVERIFY(live.contains(u"Rename1.log"_s));

        QVERIFY(writeSparse(cutImage, cut));
        LoopMount after(cutImage, point);
        QVERIFY2(after.isMounted(), qPrintable(after.error()));
        // The commit put every rename and the log's folder entry on the disk.
        QCOMPARE(entriesOf(folder), live);
        if (live.contains(u"Rename1.log"_s)) {
            const QString log = folder + u"/Rename1.log"_s;
            if (readFile(log) != liveLog)
                ++logDataLost;
            const UndoResult undone = undoRenames(folder, log);
            QCOMPARE(undone.status, UndoResult::Done);
            QVERIFY(undone.left.isEmpty());
            QVERIFY(undone.logDeleted);
        }
        QCOMPARE(entriesOf(folder), files);
        for (const QString &name : files)
            QCOMPARE(readFile(folder + u'/' + name), name.toUtf8());
    }
    QVERIFY2(logDataLost > 0, "no cut left out log data: the cuts were no power cuts");
}

QTEST_GUILESS_MAIN(PowerCutTest)
#include "tst_powercut.moc"
