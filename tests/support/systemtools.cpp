/*
 * Finds system tools, runs them with a time limit, and moves the process into a private mount
 * namespace. runTool finds the program through findTool and turns a missing tool, a hang or a
 * nonzero exit into a message in ToolRun::error.
 */
#include "systemtools.h"

#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>

using namespace Qt::StringLiterals;

QString findTool(const Tool &tool)
{
    const QString found = QStandardPaths::findExecutable(tool.name);
    if (!found.isEmpty())
        return found;
    // The fallback folders are searched only when PATH holds no match.
    return QStandardPaths::findExecutable(tool.name,
                                          {u"/usr/sbin"_s, u"/sbin"_s, u"/usr/bin"_s, u"/bin"_s});
}

ToolRun runTool(const Tool &tool, const QStringList &arguments)
{
    ToolRun run;
    const QString program = findTool(tool);
    if (program.isEmpty()) {
        run.error = u"no %1"_s.arg(tool.name);
        return run;
    }
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000)) {
        // A hung tool is killed and waited for before returning, so no process outlives the call.
        process.kill();
        process.waitForFinished();
        run.error = u"%1 did not finish"_s.arg(tool.name);
        return run;
    }
    run.output = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed();
    run.ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    if (!run.ok) {
        run.error =
            u"%1 %2: %3"_s.arg(tool.name, arguments.join(u' '),
                               QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    }
    return run;
}

QString enterPrivateMountNamespace()
{
    // The static initialiser runs unshare and mount once per process; every later call returns
    // that first outcome, a failure message included.
    static const QString reason = []() -> QString {
        if (::unshare(CLONE_NEWNS) != 0)
            return u"cannot make a private mount namespace (%1)"_s.arg(
                QString::fromLocal8Bit(std::strerror(errno)));
        // Making / private, recursively, stops mounts made here from propagating back to the
        // parent namespace through shared mounts.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return u"cannot make / a private mount (%1)"_s.arg(
                QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }();
    return reason;
}
