// Runs the fixture's renames with a log in the folder given as the argument (with "--undo"
// before it: undoes the folder's latest run instead), and kills itself with SIGKILL at the step
// that TORVANE_KILL_AT names (counting entry writes, log creation, syncs, renames, links and
// entry removals), before it or, with TORVANE_KILL_AFTER set, right after it. With "--bytes"
// before the folder it runs the rows of names that are not UTF-8 instead.
// With TORVANE_STOP_AT it stops itself with SIGSTOP before that step instead, so that a test can
// look at the disk as the run left it.
//
// A run also checks the order a power cut needs: a file is renamed only once its entry and the
// log's folder entry are on the disk, and a file leaves a cycle's temporary name for its new name
// only once that entry was written after the file went in and the folder was synced since. A
// rename before that ends the program with exit code 3. With TORVANE_FAIL_RENAME set, renames of
// the file of that name fail with EPERM.
#include "killfixture.h"
#include "workbench/undo.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

long killAt = -1;
bool killAfter = false;
bool checkOrder = false;
long stopAt = -1;
std::atomic<long> steps{0};

// The log's bytes as the process wrote them, and how much of them a sync has put on the disk.
std::mutex logMutex;
std::string logBytes;
size_t syncedBytes = 0;
bool logCreated = false;
bool folderSynced = false;
long folderSyncs = 0;
const char *failing = nullptr;

// For each cycle's temporary name a file went into: where the log's bytes written since begin
// (its size then, less where entries were since written over or cut off) and the folder syncs
// then.
struct IntoTemp
{
    size_t logSize;
    long folderSyncs;
};
std::map<std::string, IntoTemp> intoTemp;

// Bytes of the log from `offset` on are written anew; called with logMutex held.
void logWrittenFrom(size_t offset)
{
    for (auto &[name, into] : intoTemp)
        into.logSize = std::min(into.logSize, offset);
}

long before()
{
    const long step = ++steps;
    if (step == killAt && !killAfter)
        std::raise(SIGKILL);
    if (step == stopAt)
        std::raise(SIGSTOP);
    return step;
}

void after(long step)
{
    if (step == killAt && killAfter)
        std::raise(SIGKILL);
}

bool isLogFd(int fd)
{
    char link[64];
    char target[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n < 4)
        return false;
    target[n] = 0;
    return std::strcmp(target + n - 4, ".log") == 0;
}

bool isFolderFd(int fd)
{
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

void outOfOrder(const char *what, const char *from, const char *to)
{
    std::fprintf(stderr, "renamed before %s was on the disk: %s -> %s\n", what, from, to);
    std::fflush(stderr);
    _exit(3);
}

bool isCaseTemp(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return std::strncmp(slash ? slash + 1 : path, ".torvane-case-", 14) == 0;
}

bool isCycleTemp(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return std::strncmp(slash ? slash + 1 : path, ".torvane-cycle-", 15) == 0;
}

// Where the synced log holds an entry "key=value", or npos; `value` empty: any value, given back.
size_t syncedEntry(const std::string &key, std::string *value)
{
    const std::string start = key + '=';
    for (size_t at = logBytes.find(start); at != std::string::npos;
         at = logBytes.find(start, at + 1)) {
        if (at > 0 && logBytes[at - 1] != '\n')
            continue;
        const size_t end = logBytes.find("\r\n", at);
        if (end == std::string::npos || end + 2 > syncedBytes)
            return std::string::npos;
        const std::string found = logBytes.substr(at + start.size(), end - at - start.size());
        if (value->empty() || found == *value) {
            *value = found;
            return at;
        }
    }
    return std::string::npos;
}

// A case-only rename's steps through its temporary name are covered by the entry of the whole.
// A file out of a cycle's temporary name back to the former name its entry holds needs no entry:
// the log has it under that name once the temporary name is empty.
void checkRename(const char *from, const char *to)
{
    if (!checkOrder || isCaseTemp(from) || isCaseTemp(to))
        return;
    const std::lock_guard lock(logMutex);
    if (!logCreated || !folderSynced)
        outOfOrder("the log's folder entry", from, to);
    std::string former = from;
    if (isCycleTemp(from)) {
        std::string tempFormer;
        if (syncedEntry(from, &tempFormer) == std::string::npos)
            outOfOrder("the entry into its temporary name", from, to);
        if (tempFormer == to)
            return;
        former = tempFormer;
    }
    const size_t at = syncedEntry(to, &former);
    if (at == std::string::npos)
        outOfOrder("its entry", from, to);
    if (isCycleTemp(to))
        intoTemp[to] = {logBytes.size(), folderSyncs};
    if (isCycleTemp(from)) {
        const IntoTemp &into = intoTemp[from];
        if (at < into.logSize || folderSyncs <= into.folderSyncs)
            outOfOrder("the file in its temporary name", from, to);
    }
}

// The path a name given beside a folder handle stands for, as the log writes it.
std::string fullPath(int dirfd, const char *path)
{
    if (dirfd == AT_FDCWD || path[0] == '/')
        return path;
    char folder[PATH_MAX];
    const ssize_t size =
        ::readlink(("/proc/self/fd/" + std::to_string(dirfd)).c_str(), folder, sizeof folder);
    if (size <= 0 || size_t(size) >= sizeof folder)
        return path;
    return std::string(folder, size_t(size)) + '/' + path;
}

bool fails(const char *path)
{
    const char *slash = std::strrchr(path, '/');
    return failing && std::strcmp(slash ? slash + 1 : path, failing) == 0;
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
int __real_fdatasync(int fd);
int __real_fsync(int fd);

ssize_t __wrap_pwrite(int fd, const void *buf, size_t count, off_t offset)
{
    const long step = before();
    const ssize_t result = __real_pwrite(fd, buf, count, offset);
    if (result > 0 && isLogFd(fd)) {
        const std::lock_guard lock(logMutex);
        const size_t end = size_t(offset) + size_t(result);
        if (logBytes.size() < end)
            logBytes.resize(end);
        logBytes.replace(size_t(offset), size_t(result), static_cast<const char *>(buf),
                         size_t(result));
        syncedBytes = std::min(syncedBytes, size_t(offset));
        logWrittenFrom(size_t(offset));
    }
    after(step);
    return result;
}

int __wrap_renameat2(int olddirfd, const char *oldpath, int newdirfd, const char *newpath,
                     unsigned int flags)
{
    checkRename(fullPath(olddirfd, oldpath).c_str(), fullPath(newdirfd, newpath).c_str());
    const long step = before();
    int result = -1;
    if (fails(oldpath))
        errno = EPERM;
    else
        result = __real_renameat2(olddirfd, oldpath, newdirfd, newpath, flags);
    after(step);
    return result;
}

// Where the kernel's no-replace flag is refused (FUSE), renames go through these.
int __wrap_rename(const char *oldpath, const char *newpath)
{
    checkRename(oldpath, newpath);
    const long step = before();
    const int result = __real_rename(oldpath, newpath);
    after(step);
    return result;
}

int __wrap_link(const char *oldpath, const char *newpath)
{
    checkRename(oldpath, newpath);
    const long step = before();
    const int result = __real_link(oldpath, newpath);
    after(step);
    return result;
}

int __wrap_ftruncate(int fd, off_t length)
{
    const long step = before();
    const int result = __real_ftruncate(fd, length);
    if (result == 0 && isLogFd(fd)) {
        const std::lock_guard lock(logMutex);
        logBytes.resize(size_t(length));
        syncedBytes = std::min(syncedBytes, size_t(length));
        logWrittenFrom(size_t(length));
    }
    after(step);
    return result;
}

int __wrap_open(const char *path, int flags, ...)
{
    mode_t mode = 0;
    long step = 0;
    if (flags & O_CREAT) {
        va_list args;
        va_start(args, flags);
        mode = mode_t(va_arg(args, int));
        va_end(args);
        step = before();
    }
    const int result = __real_open(path, flags, mode);
    if (flags & O_CREAT) {
        if (result >= 0 && isLogFd(result)) {
            const std::lock_guard lock(logMutex);
            logCreated = true;
            folderSynced = false;
            logBytes.clear();
            syncedBytes = 0;
        }
        after(step);
    }
    return result;
}

int __wrap_fdatasync(int fd)
{
    const bool log = isLogFd(fd);
    const long step = before();
    const int result = __real_fdatasync(fd);
    if (result == 0 && log) {
        const std::lock_guard lock(logMutex);
        syncedBytes = logBytes.size();
    }
    after(step);
    return result;
}

int __wrap_fsync(int fd)
{
    const bool folder = isFolderFd(fd);
    const long step = before();
    const int result = __real_fsync(fd);
    if (result == 0 && folder) {
        const std::lock_guard lock(logMutex);
        folderSynced = logCreated;
        ++folderSyncs;
    }
    after(step);
    return result;
}
}

int main(int argc, char **argv)
{
    const bool undo = argc == 3 && std::strcmp(argv[1], "--undo") == 0;
    const bool bytes = argc == 3 && std::strcmp(argv[1], "--bytes") == 0;
    if (argc != 2 && !undo && !bytes)
        return 2;
    if (const char *at = std::getenv("TORVANE_KILL_AT"))
        killAt = std::strtol(at, nullptr, 10);
    killAfter = std::getenv("TORVANE_KILL_AFTER") != nullptr;
    failing = std::getenv("TORVANE_FAIL_RENAME");
    if (const char *at = std::getenv("TORVANE_STOP_AT"))
        stopAt = std::strtol(at, nullptr, 10);
    const QString folder = QString::fromLocal8Bit(argv[argc - 1]);
    if (!undo) {
        checkOrder = true;
        // The tests judge the run by what it leaves on the disk and in the log, the failures
        // they ask for included.
        static_cast<void>(torvane::runRenames(folder, bytes ? byteFixtureRows() : killFixtureRows(),
                                              torvane::LogMode::On));
        return 0;
    }
    const torvane::FolderSearch names =
        torvane::searchFolder(folder, QStringLiteral("*"), torvane::HiddenFiles::Include);
    return torvane::undoLatestRun(folder, names.names).status == torvane::UndoResult::Done ? 0 : 1;
}
