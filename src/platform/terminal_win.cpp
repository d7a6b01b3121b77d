#include "platform/terminal.h"

#include <QCoreApplication>

#include <atomic>
#include <io.h>
#include <windows.h>

namespace torvane {

namespace {

std::atomic<bool> interruptSeen{false};

// Runs on a thread of its own, which the console starts for the event.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    // A second one goes on to the default handler, which ends the program.
    return interruptSeen.exchange(true) ? FALSE : TRUE;
}

} // namespace

bool isTerminal(std::FILE *stream)
{
    return ::_isatty(::_fileno(stream)) != 0;
}

void catchInterrupt()
{
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

bool interrupted()
{
    return interruptSeen.load();
}

QStringList programArguments(int, char *[])
{
    // Qt takes them from the wide command line, which holds every name.
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return arguments;
}

} // namespace torvane
