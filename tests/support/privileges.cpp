#include "privileges.h"

#include <QFile>

#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

static int waitChild(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static int forkAndRun(const std::function<bool()> &setup, const std::function<int()> &work)
{
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        if (!setup())
            _exit(250);
        _exit(work());
    }
    return waitChild(pid);
}

int runUnprivileged(const std::function<int()> &work)
{
    return forkAndRun(
        [] {
            if (geteuid() != 0)
                return true;
            return setgroups(0, nullptr) == 0 && setgid(unprivilegedGid) == 0 &&
                   setuid(unprivilegedUid) == 0;
        },
        work);
}

bool canMountTmpfs()
{
    return geteuid() == 0;
}

int runWithTmpfs(const QString &mountPoint, qint64 bytes, const std::function<int()> &work)
{
    const QByteArray where = QFile::encodeName(mountPoint);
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
    return mount(nullptr, where.constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}
