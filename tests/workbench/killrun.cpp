// Runs the fixture's renames with a log in the folder given as the argument (with "--undo"
// before it: undoes the folder's latest run instead), and kills itself with SIGKILL at the step
// that TORVANE_KILL_AT names (counting entry writes, log creation, renames, links and entry
// removals), before it or, with TORVANE_KILL_AFTER set, right after it.
#include "killfixture.h"
#include "workbench/undo.h"

#include <QString>

#include <csignal>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long killAt = -1;
bool killAfter = false;
long steps = 0;

void before()
{
    if (++steps == killAt && !killAfter)
        std::raise(SIGKILL);
}

void after()
{
    if (steps == killAt && killAfter)
        std::raise(SIGKILL);
}

} // namespace

extern "C" {
ssize_t __real_pwrite(int fd, const void *buf, size_t count, off_t offset);
int __real_renameat2(int olddirfd, const char *oldpath, int newdirfd, const char *newpath,
                     unsigned int flags);
int __real_ftruncate(int fd, off_t length);
int __real_rename(const char *oldpath, const char *newpath);
int __real_link(const char *oldpath, const char *newpath);
int __real_open(const char *path, int flags, ...);

ssize_t __wrap_pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    before();
    const ssize_t result = __real_pwrite(fd, buf, count, offset);
    after();
    return result;
}

int __wrap_renameat2(int olddirfd, const char *oldpath, int newdirfd, const char *newpath,
                     unsigned int flags)
{
    before();
    const int result = __real_renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
    after();
    return result;
}

// Where the kernel's no-replace flag is refused (FUSE), renames go through these.
int __wrap_rename(const char *oldpath, const char *newpath)
{
    before();
    const int result = __real_rename(oldpath, newpath);
    after();
    return result;
}

int __wrap_link(const char *oldpath, const char *newpath)
{
    before();
    const int result = __real_link(oldpath, newpath);
    after();
    return result;
}

int __wrap_ftruncate(int fd, off_t length)
{
    before();
    const int result = __real_ftruncate(fd, length);
    after();
    return result;
}

int __wrap_open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
        before();
    }
    const int result = __real_open(path, flags, mode);
    if (flags & O_CREAT)
        after();
    return result;
}
}

int main(int argc, char **argv)
{
    const bool undo = argc == 3 && std::strcmp(argv[1], "--undo") == 0;
    if (argc != 2 && !undo)
        return 2;
    if (const char *at = std::getenv("TORVANE_KILL_AT"))
        killAt = std::strtol(at, nullptr, 10);
    killAfter = std::getenv("TORVANE_KILL_AFTER") != nullptr;
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    if (!undo) {
        torvane::runRenames(folder, killFixtureRows(), torvane::LogMode::On);
        return 0;
    }
    const torvane::FolderSearch names =
        torvane::searchFolder(folder, QStringLiteral("*"), torvane::HiddenFiles::Include);
    return torvane::undoLatestRun(folder, names.names).status == torvane::UndoResult::Done ? 0 : 1;
}
