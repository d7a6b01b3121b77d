/*
 * Builds a scratch exFAT file system for tests. An image file in a temporary folder is formatted
 * with mkfs.exfat and attached to a loop device. A FUSE server child then mounts that device on a
 * folder. exfatUnavailable checks root rights, the device nodes and the tools, then tries one
 * mount. It keeps the outcome for the process, and an empty reason means exFAT tests can run. Each
 * ExfatMount mounts when it is built and unmounts when it is destroyed. When mounting fails,
 * error() explains why.
 */
#include "exfatmount.h"

#include "systemtools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Each tool pairs a program name with the package named when it is missing.
const Tool losetup{u"losetup"_s, u"mount"_s};
const Tool mkfs{u"mkfs.exfat"_s, u"exfatprogs"_s};
const Tool server{u"mount.exfat-fuse"_s, u"exfat-fuse"_s};
const Tool umountTool{u"umount"_s, u"mount"_s};

// A folder is a mount point when it lies on another device than its parent folder.
bool isMountPoint(const QString &path)
{
    struct stat self, parent;
    return ::stat(QFile::encodeName(path).constData(), &self) == 0 &&
           ::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &parent) == 0 &&
           self.st_dev != parent.st_dev;
}

} // namespace

QString exfatUnavailable()
{
    // The lambda runs once; later calls return the same reason without checking again.
    static const QString reason = []() -> QString {
        if (::geteuid() != 0)
            return u"needs root, to attach a loop device and mount exFAT on it"_s;
        if (!QFileInfo::exists(u"/dev/loop-control"_s))
            return u"no /dev/loop-control: loop devices cannot be attached here"_s;
        if (!QFileInfo::exists(u"/dev/fuse"_s))
            return u"no /dev/fuse: FUSE file systems cannot be mounted here"_s;
        for (const Tool &tool : {losetup, mkfs, server, umountTool}) {
            if (findTool(tool).isEmpty())
                return u"no %1 here (Debian package %2)"_s.arg(tool.name, tool.package);
        }
        // The trial mount is unmounted when it goes out of scope at the end of the lambda.
        const ExfatMount trial;
        if (!trial.isMounted())
            return u"cannot mount an exFAT image here: %1"_s.arg(trial.error());
        return {};
    }();
    return reason;
}

ExfatMount::ExfatMount(qint64 bytes)
{
    m_mounted = mount(bytes);
}

ExfatMount::~ExfatMount()
{
    unmount();
}

bool ExfatMount::mount(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder for the image"_s;
        return false;
    }
    // A non-empty reason from entering the namespace stops the mount.
    if (m_error = enterPrivateMountNamespace(); !m_error.isEmpty())
        return false;
    const QString image = m_dir.filePath(u"card.img"_s);
    QFile file(image);
    // resize sets the image to the requested size before it is formatted.
    if (!QDir(m_dir.path()).mkdir(u"card"_s) || !file.open(QIODevice::WriteOnly) ||
        !file.resize(bytes)) {
        m_error = u"cannot make the image %1"_s.arg(image);
        return false;
    }
    file.close();
    if (const ToolRun made = runTool(mkfs, {image}); !made.ok) {
        m_error = made.error;
        return false;
    }
    // --find picks a free loop device, and --show prints its name, which becomes m_loop.
    const ToolRun attached = runTool(losetup, {u"--find"_s, u"--show"_s, image});
    if (!attached.ok || attached.output.isEmpty()) {
        m_error = attached.ok ? u"losetup named no loop device"_s : attached.error;
        return false;
    }
    m_loop = attached.output;

    // -d keeps the server in the foreground, as a child that dies with this process.
    m_server.setProgram(findTool(server));
    m_server.setArguments({u"-d"_s, m_loop, path()});
    m_server.setStandardOutputFile(QProcess::nullDevice());
    m_server.setStandardErrorFile(m_dir.filePath(u"server.log"_s));
    // This runs in the child before the server starts, so the kernel kills the server if the test
    // process dies.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    m_server.start();
    bool mounted = false;
    // Polls up to 1000 times at 10 ms, about 10 seconds, and stops early if the server exits.
    for (int wait = 0; wait < 1000 && !mounted; ++wait) {
        if (m_server.waitForFinished(10) || m_server.state() == QProcess::NotRunning)
            break;
        mounted = isMountPoint(path());
    }
    if (!mounted) {
        QFile log(m_dir.filePath(u"server.log"_s));
        // Only the log's last 400 bytes go into the error.
        const QByteArray said = log.open(QIODevice::ReadOnly) ? log.readAll().right(400) : "";
        m_error = u"mount.exfat-fuse did not mount %1 on %2: %3"_s.arg(
            m_loop, path(), QString::fromLocal8Bit(said).trimmed());
        m_server.kill();
        m_server.waitForFinished();
        return false;
    }
    // The device is in use now: detaching it makes it go with the mount's last close.
    if (runTool(losetup, {u"--detach"_s, m_loop}).ok)
        m_loop.clear();
    return true;
}

void ExfatMount::unmount()
{
    // A lazy unmount is the fallback when the plain one fails, for example while the mount is
    // busy.
    if (m_mounted && !runTool(umountTool, {path()}).ok)
        runTool(umountTool, {u"--lazy"_s, path()});
    m_mounted = false;
    // The server exits after the unmount. It gets 5 seconds to do so before it is killed.
    if (m_server.state() != QProcess::NotRunning && !m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished();
    }
    if (!m_loop.isEmpty() && runTool(losetup, {u"--detach"_s, m_loop}).ok)
        m_loop.clear();
}
