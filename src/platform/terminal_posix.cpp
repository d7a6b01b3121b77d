#include "platform/terminal.h"

#include "platform/filesystem.h"

#include <atomic>
#include <csignal>
#include <unistd.h>

namespace torvane {

namespace {

std::atomic<bool> interruptSeen{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onInterrupt(int)
{
    interruptSeen.store(true, std::memory_order_relaxed);
}

} // namespace

bool isTerminal(std::FILE *stream)
{
    return ::isatty(::fileno(stream)) == 1;
}

void catchInterrupt()
{
    struct sigaction action = {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    // Back to the default after the first: a second Ctrl+C ends the program. System calls
    // interrupted are restarted, so no rename or write fails with EINTR.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
}

bool interrupted()
{
    return interruptSeen.load(std::memory_order_relaxed);
}

QStringList programArguments(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(decodeFileName(QByteArray(argv[i])));
    return arguments;
}

} // namespace torvane
