/*
 * Helpers shared by the benchmark programs: they build test folders of empty files, time work with
 * a monotonic clock, run `ls` or any other program through posix_spawn and wait for it, take
 * medians, and read resident and peak memory from /proc/self/status. A caller keeps a nowNs()
 * value as its start and later passes it to msSince. resetPeak writes to /proc/self/clear_refs so
 * that a later peakMb counts its high-water mark from then. Where the proc files are missing,
 * peakMb falls back to getrusage and residentMb returns -1.
 */
#include "benchutil.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace bench {

void fillFolder(const QString &folder, int count, int japaneseEvery)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    static const char *const extensions[] = {".jpg",  ".JPG",    ".txt", ".png",
                                             ".html", ".tar.gz", "",     ".log"};
    const QByteArray base = QFile::encodeName(folder) + '/';
    for (int i = 0; i < count; ++i) {
        // Index 0 is a multiple of any step, so the first file always gets the Japanese stem;
        // japaneseEvery must be positive.
        QByteArray name = (i % japaneseEvery == 0) ? QByteArray("写真_") : QByteArray("photo_");
        if (i % 50 == 0)
            name.prepend('.');
        // Example with the defaults: i = 50 gets the Japanese stem and the dot, then extensions[50
        // % 8 = 2], giving ".写真_50.txt".
        name += QByteArray::number(i) + extensions[i % 8];
        const QByteArray path = base + name;
        // Opening with O_CREAT is enough to leave an empty file; a failed open is skipped without
        // notice.
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0)
            ::close(fd);
    }
}

void touchFolder(const QString &folder)
{
    // Creating and then unlinking an entry bumps the folder's modification time and leaves nothing
    // behind.
    const QByteArray path = QFile::encodeName(folder) + "/.touch";
    ::close(::open(path.constData(), O_CREAT | O_WRONLY, 0644));
    ::unlink(path.constData());
}

qint64 nowNs()
{
    struct timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

double msSince(qint64 startNs)
{
    return double(nowNs() - startNs) / 1e6;
}

double timeLs(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    const qint64 start = nowNs();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The listing goes to /dev/null, and the environment is replaced by LC_ALL alone, so every run
    // lists the same way.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char lcAll[] = "LC_ALL=C.UTF-8";
    char *env[] = {lcAll, nullptr};
    char ls[] = "ls";
    char one[] = "-1";
    char *argv[] = {ls, one, const_cast<char *>(path.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "ls", &actions, nullptr, argv, env);
    posix_spawn_file_actions_destroy(&actions);
    // The timed span includes spawning `ls`; -1 means it could not be started.
    if (spawned != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return msSince(start);
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // For an even count this takes the upper middle value, e.g. element 2 of four sorted values;
    // the vector must not be empty.
    return values[values.size() / 2];
}

namespace {

// A "Vm...:" line of /proc/self/status, in megabytes; -1 where the system has no such file.
double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        // The field is in kB, e.g. "VmHWM:   20480 kB" gives 20.0.
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toDouble() /
                   1024.0;
    }
    return -1;
}

} // namespace

double peakMb()
{
    // VmHWM and VmRSS come from the same counters; getrusage's maximum lags behind them.
    const double hwm = statusMb("VmHWM:");
    if (hwm >= 0)
        return hwm;
    struct rusage usage;
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

double residentMb()
{
    return statusMb("VmRSS:");
}

bool resetPeak()
{
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return false;
    const bool done = ::write(fd, "5", 1) == 1;
    ::close(fd);
    return done;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

int spawn(const std::vector<QByteArray> &args)
{
    std::vector<char *> argv;
    for (const QByteArray &a : args)
        argv.push_back(const_cast<char *>(a.constData()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // -1 also covers a child that ended on a signal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace bench
