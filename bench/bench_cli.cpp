// Times `torvane-cli run --prefix x FOLDER` (with its rename log, the default) as a whole process,
// beside a plain loop of renameat2(RENAME_NOREPLACE) doing the same renames with every path built
// beforehand, and beside Debian's perl `rename 's/^/x/'` (file-rename) given the same names on
// stdin from inside the folder. Each of 5 rounds makes a fresh folder of empty files and times the
// three in turn, starting with a different one each round; after each, the folder must hold
// exactly the names the loop makes (the log aside), and the renames are taken back untimed.
// Before each is timed the folder is synced and rests 200 ms, as between a user's commands.
// The processes' times run from the spawn to their exit, stdout to /dev/null; their peak memory
// is the child's ru_maxrss.
//
// Usage: bench_cli [work-folder [files]]   (default: a folder beside this program, on its disk;
// 100,000 files)

#include "benchutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Qt::StringLiterals;
using namespace bench;

namespace {

const char *const prefix = "x";

[[noreturn]] void stop(const std::string &why)
{
    std::fprintf(stderr, "bench_cli: %s\n", why.c_str());
    std::exit(1);
}

std::string formerName(int i)
{
    char name[32];
    std::snprintf(name, sizeof name, "photo%06d.jpg", i + 1);
    return name;
}

void makeFolder(const std::string &folder, const std::vector<std::string> &names)
{
    QDir(QFile::decodeName(folder.c_str())).removeRecursively();
    if (::mkdir(folder.c_str(), 0755) != 0)
        stop("cannot make " + folder);
    for (const std::string &name : names) {
        const int fd = ::open((folder + '/' + name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        if (fd < 0)
            stop("cannot make " + name);
        ::close(fd);
    }
}

std::vector<std::string> listFolder(const std::string &folder)
{
    std::vector<std::string> names;
    DIR *dir = ::opendir(folder.c_str());
    if (!dir)
        stop("cannot read " + folder);
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// The baseline: the paths ready, nothing but the system call in the loop. The failures.
int renameAll(const std::vector<std::string> &from, const std::vector<std::string> &to)
{
    int failed = 0;
    for (size_t i = 0; i < from.size(); ++i) {
        if (::renameat2(AT_FDCWD, from[i].c_str(), AT_FDCWD, to[i].c_str(), RENAME_NOREPLACE) != 0)
            ++failed;
    }
    return failed;
}

struct Process
{
    double ms = 0;
    double peakMb = 0;
    int status = -1; // exit code, or -1
};

// Runs `args` in `folder` with stdin from `input` and stdout to /dev/null, timed from the spawn
// to the exit.
Process runProcess(const std::vector<std::string> &args, const std::string &folder,
                   const std::string &input)
{
    std::vector<char *> argv;
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    Process done;
    const qint64 start = nowNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        stop("cannot start " + args[0]);
    int status = 0;
    struct rusage usage = {};
    if (::wait4(pid, &status, 0, &usage) != pid)
        stop("lost " + args[0]);
    done.ms = msSince(start);
    done.peakMb = usage.ru_maxrss / 1024.0;
    done.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return done;
}

// Debian's perl rename by its own name, since util-linux's takes other arguments.
std::string perlRename()
{
    const char *path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    for (size_t begin = 0; begin <= dirs.size();) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string candidate = dirs.substr(begin, end - begin) + "/file-rename";
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        begin = end + 1;
    }
    return {};
}

void expectNames(const std::string &folder, const std::vector<std::string> &expected,
                 const char *who)
{
    if (listFolder(folder) != expected)
        stop(std::string(who) + " left other names than the loop makes");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const std::string work =
        argc > 1
            ? std::string(argv[1])
            : QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/cli-work";
    const int count = argc > 2 ? std::atoi(argv[2]) : 100000;
    const std::string folder = work + "/pics";
    const std::string input = work + "/names.txt";
    const std::string cli = TORVANE_CLI;
    const std::string renameProgram = perlRename();
    if (::mkdir(work.c_str(), 0755) != 0 && errno != EEXIST)
        stop("cannot make " + work);

    std::vector<std::string> names, from, to, renamed;
    std::string list;
    for (int i = 0; i < count; ++i) {
        names.push_back(formerName(i));
        renamed.push_back(prefix + names.back());
        from.push_back(folder + '/' + names.back());
        to.push_back(folder + '/' + renamed.back());
        list += names.back() + '\n';
    }
    std::sort(renamed.begin(), renamed.end());
    writeFile(QFile::decodeName(input.c_str()), QByteArray::fromStdString(list));
    std::vector<std::string> renamedWithLog = renamed;
    renamedWithLog.push_back("Rename.log");
    std::sort(renamedWithLog.begin(), renamedWithLog.end());

    const std::vector<std::string> cliArgs{cli, "run", "--prefix", prefix, folder};
    const std::vector<std::string> renameArgs{renameProgram, std::string("s/^/") + prefix + '/'};
    enum Which { Loop, Cli, Rename };
    std::vector<double> loop, cliMs, cliMb, renameMs, renameMb;
    for (int round = 0; round < 5; ++round) {
        makeFolder(folder, names);
        for (int turn = 0; turn < 3; ++turn) {
            const Which which = Which((round + turn) % 3);
            if (which == Rename && renameProgram.empty())
                continue;
            ::sync();
            // The folder rests as it does between a user's commands. Within a clock tick or so
            // of a change (50 ms here) torvane-cli cannot trust its reading to show the change
            // and reads the folder again before the run; bench_listing measures that reading.
            ::usleep(200'000);
            if (which == Loop) {
                const qint64 start = nowNs();
                const int failed = renameAll(from, to);
                loop.push_back(msSince(start));
                if (failed > 0)
                    stop("the plain loop failed " + std::to_string(failed) + " renames");
                expectNames(folder, renamed, "the plain loop");
            } else if (which == Cli) {
                const Process p = runProcess(cliArgs, folder, "/dev/null");
                if (p.status != 0)
                    stop("torvane-cli ended with " + std::to_string(p.status));
                cliMs.push_back(p.ms);
                cliMb.push_back(p.peakMb);
                // With its log, the default: the log is there beside the new names.
                expectNames(folder, renamedWithLog, "torvane-cli");
                ::unlink((folder + "/Rename.log").c_str());
            } else {
                const Process p = runProcess(renameArgs, folder, input);
                if (p.status != 0)
                    stop("rename ended with " + std::to_string(p.status));
                renameMs.push_back(p.ms);
                renameMb.push_back(p.peakMb);
                expectNames(folder, renamed, "rename");
            }
            if (const int failed = renameAll(to, from); failed > 0)
                stop("renaming back failed " + std::to_string(failed) + " times");
        }
    }

    // The disk's speed drifts between rounds; a ratio taken within one round is steadier.
    const auto ratio = [&](const std::vector<double> &times) {
        std::vector<double> ratios;
        for (size_t i = 0; i < times.size(); ++i)
            ratios.push_back(times[i] / loop[i]);
        return median(ratios);
    };
    std::printf("files: %d, the change: prefix \"%s\" (medians of 5 rounds, the three in turn; "
                "ratios: median of each round's ratio)\n",
                count, prefix);
    std::printf("plain renameat2 loop:             %8.1f ms\n", median(loop));
    std::printf("torvane-cli run --prefix (log):   %8.1f ms  (%.2fx)  peak %.1f MB\n",
                median(cliMs), ratio(cliMs), median(cliMb));
    if (renameProgram.empty()) {
        std::printf("rename (file-rename, Debian's perl rename): not installed, not measured\n");
    } else {
        std::printf("rename 's/^/%s/' (names on stdin):  %8.1f ms  (%.2fx)  peak %.1f MB\n", prefix,
                    median(renameMs), ratio(renameMs), median(renameMb));
        std::vector<double> against;
        for (size_t i = 0; i < cliMs.size(); ++i)
            against.push_back(cliMs[i] / renameMs[i]);
        std::printf("torvane-cli / rename:             %8.2fx\n", median(against));
    }
    std::printf("targets: torvane-cli at most 1.3x the loop and at most rename's time; "
                "peak under 100 MB\n");
    QDir(QFile::decodeName(work.c_str())).removeRecursively();
    return 0;
}
