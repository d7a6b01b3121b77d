/*
 * Runs parts of tests in forked children that become the user nobody or mount a private tmpfs, and
 * checks once per process whether either works here. forkAndRun runs setup and work in a child and
 * returns its exit code. probeInChild runs a probe the same way and sends its Failure back through
 * a pipe, so that the user or mount changes end with the child.
 */
#include "privileges.h"

#include "testdir.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

int waitChild(pid_t pid)
{
    int status = 0;
    // A waitpid interrupted by a signal is retried; any other failure, or a child killed by a
    // signal, gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int forkAndRun(const std::function<bool()> &setup, const std::function<int()> &work)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (!setup())
            _exit(childSetupFailed);
        // _exit skips the parent's exit handlers and static destructors in the child. Only the low
        // eight bits of work's result reach the parent: 300 arrives as 44.
        _exit(work());
    }
    return waitChild(pid);
}

bool becomeUnprivileged()
{
    // Groups and the group id are dropped while still root, before setuid gives up the right to
    // change them; the id checks then confirm that the drop held for both real and effective ids.
    return setgroups(0, nullptr) == 0 && setgid(unprivilegedGid) == 0 &&
           setuid(unprivilegedUid) == 0 && getuid() == unprivilegedUid &&
           geteuid() == unprivilegedUid && getegid() == unprivilegedGid;
}

// The step of a probe that failed (0: none) and its errno.
struct Failure
{
    int step = 0;
    int error = 0;
};

// Runs `probe` in a forked child, so that what it changes (user, mounts) ends with it.
Failure probeInChild(const std::function<Failure()> &probe)
{
    int ends[2];
    if (pipe(ends) != 0)
        return {-1, errno};
    const pid_t pid = fork();
    if (pid < 0) {
        // errno is saved before close can overwrite it.
        const int error = errno;
        close(ends[0]);
        close(ends[1]);
        return {-1, error};
    }
    if (pid == 0) {
        close(ends[0]);
        const Failure failure = probe();
        // The Failure goes through the pipe as raw bytes; parent and child are the same program,
        // so its layout matches on both ends.
        [[maybe_unused]] const ssize_t written = write(ends[1], &failure, sizeof failure);
        _exit(0);
    }
    // Closing the parent's write end lets read see end of file if the child exits without writing.
    close(ends[1]);
    Failure failure{-1, 0}; // stays so if the child dies before it tells
    ssize_t got = 0;
    while ((got = read(ends[0], &failure, sizeof failure)) < 0 && errno == EINTR) {
    }
    close(ends[0]);
    waitChild(pid);
    // A short read, as from a child that died, gives step -1, which the callers' switches report
    // under default.
    return got == ssize_t(sizeof failure) ? failure : Failure{-1, 0};
}

QString errorText(int error)
{
    if (error == 0)
        return u"no error reported"_s;
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString unprivilegedUserUnavailable()
{
    static const QString reason = []() -> QString {
        if (geteuid() != 0)
            return u"needs root, to hand files to the user nobody and run as it"_s;
        const TestDir dir;
        if (!dir.isValid())
            return u"no temporary folder to try the user nobody in"_s;
        const QByteArray folder = QFile::encodeName(dir.path());
        // A chown failing with EINVAL is read as nobody's id not existing here.
        if (::chown(folder.constData(), unprivilegedUid, unprivilegedGid) != 0) {
            return errno == EINVAL
                       ? u"cannot hand a folder to the user nobody: no such user id here"_s
                       : u"cannot hand a folder to the user nobody here (%1)"_s.arg(
                             errorText(errno));
        }
        const Failure failure = probeInChild([&] {
            if (!becomeUnprivileged())
                return Failure{1, errno};
            // access checks with the real ids, which are now nobody's, so a parent folder that
            // nobody cannot enter fails here as step 2.
            if (::access(folder.constData(), R_OK | W_OK | X_OK) != 0)
                return Failure{2, errno};
            return Failure{};
        });
        switch (failure.step) {
        case 0:
            return {};
        case 1:
            return u"cannot switch to the user nobody here (%1)"_s.arg(errorText(failure.error));
        case 2:
            return u"the user nobody cannot reach the test folders in %1 (%2)"_s.arg(
                dir.path(), errorText(failure.error));
        default:
            return u"could not try the user nobody in a child process"_s;
        }
    }();
    return reason;
}

QString privateTmpfsUnavailable()
{
    static const QString reason = []() -> QString {
        if (geteuid() != 0)
            return u"needs root for a private mount namespace"_s;
        const TestDir dir;
        if (!dir.isValid())
            return u"no temporary folder to mount a tmpfs on"_s;
        const QByteArray where = QFile::encodeName(dir.path());
        // The same steps as runWithTmpfs and remountReadOnly, run in a child so that the namespace
        // and its 16 KiB tmpfs end with it.
        const Failure failure = probeInChild([&] {
            if (unshare(CLONE_NEWNS) != 0)
                return Failure{1, errno};
            // Making / private, recursively, keeps the mounts that follow from propagating back
            // out of this namespace.
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return Failure{2, errno};
            if (mount("tmpfs", where.constData(), "tmpfs", 0, "size=16k") != 0)
                return Failure{3, errno};
            if (mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
                return Failure{4, errno};
            return Failure{};
        });
        const QString error = errorText(failure.error);
        switch (failure.step) {
        case 0:
            return {};
        case 1:
            return u"cannot make a private mount namespace here (%1)"_s.arg(error);
        case 2:
            return failure.error == EINVAL
                       ? u"cannot make / a private mount: / is no mount point (a chroot?)"_s
                       : u"cannot make / a private mount (%1)"_s.arg(error);
        case 3:
            return u"cannot mount a tmpfs in a private mount namespace (%1)"_s.arg(error);
        case 4:
            return u"cannot remount a tmpfs read-only (%1)"_s.arg(error);
        default:
            return u"could not try a private mount namespace in a child process"_s;
        }
    }();
    return reason;
}

bool privilegesRequired()
{
    // Only the exact value 1 counts; unset or any other value means skip.
    return qEnvironmentVariable("TORVANE_REQUIRE_PRIVILEGES") == u"1"_s;
}

int runUnprivileged(const std::function<int()> &work)
{
    return forkAndRun(becomeUnprivileged, work);
}

int runWithTmpfs(const QString &mountPoint, qint64 bytes, const std::function<int()> &work)
{
    const QByteArray where = QFile::encodeName(mountPoint);
    // For example, 1048576 bytes give the option text size=1048576.
    const QByteArray options = "size=" + QByteArray::number(bytes);
    return forkAndRun(
        [&] {
            if (unshare(CLONE_NEWNS) != 0)
                return false;
            if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
                return false;
            return mount("tmpfs", where.constData(), "tmpfs", 0, options.constData()) == 0;
        },
        work);
}

bool remountReadOnly(const QString &mountPoint)
{
    const QByteArray where = QFile::encodeName(mountPoint);
    // With MS_REMOUNT only the flags change, so this must run where the tmpfs is mounted, in
    // runWithTmpfs's child.
    return mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
