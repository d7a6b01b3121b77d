/*
 * Sets up ext4 images on loop devices for tests. ext4LoopUnavailable gives its answer once per
 * process, after checking for root, loop control and tools and then formatting and mounting a real
 * 8 MiB image. LoopMount attaches and mounts in its constructor and undoes both in unmount or its
 * destructor. m_device stays set only while a losetup detach has not yet succeeded, so each later
 * step retries whatever is left.
 */
#include "loopmount.h"

#include "systemtools.h"
#include "testdir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const Tool losetup{u"losetup"_s, u"mount"_s};
const Tool mkfs{u"mkfs.ext4"_s, u"e2fsprogs"_s};

// strerror text, read through the local 8-bit encoding; callers pass errno before any further call
// can change it.
QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString ext4LoopUnavailable()
{
    // Worked out on the first call only; later calls return the same reason, a failure included.
    static const QString reason = []() -> QString {
        if (::geteuid() != 0)
            return u"needs root, to attach a loop device and mount ext4 on it"_s;
        if (!QFileInfo::exists(u"/dev/loop-control"_s))
            return u"no /dev/loop-control: loop devices cannot be attached here"_s;
        // losetup is checked before mkfs.ext4, so only the first missing tool is named.
        for (const Tool &tool : {losetup, mkfs}) {
            if (findTool(tool).isEmpty())
                return u"no %1 here (Debian package %2)"_s.arg(tool.name, tool.package);
        }
        if (QString why = enterPrivateMountNamespace(); !why.isEmpty())
            return why;
        // dir is declared before trial, so trial is unmounted before the temporary folder goes.
        const TestDir dir;
        if (!dir.isValid())
            return u"no temporary folder for an ext4 image"_s;
        const QString image = dir.filePath(u"trial.img"_s);
        if (QString why = makeExt4Image(image, qint64(8) << 20); !why.isEmpty())
            return u"cannot make an ext4 image here: %1"_s.arg(why);
        QDir(dir.path()).mkdir(u"mnt"_s);
        const LoopMount trial(image, dir.filePath(u"mnt"_s));
        if (!trial.isMounted())
            return u"cannot mount an ext4 image here: %1"_s.arg(trial.error());
        return {};
    }();
    return reason;
}

QString makeExt4Image(const QString &image, qint64 bytes)
{
    QFile file(image);
    // Truncate and then resize give a file of exactly bytes bytes, even over an older, larger
    // file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(bytes))
        return u"cannot make the image file %1"_s.arg(image);
    file.close();
    // Written out now, not by a kernel thread after mounting, which would write to the device
    // while a test looks at it.
    const ToolRun made = runTool(mkfs, {u"-q"_s, u"-F"_s, u"-b"_s, u"4096"_s, u"-E"_s,
                                        u"lazy_itable_init=0,lazy_journal_init=0"_s, image});
    return made.ok ? QString() : made.error;
}

LoopMount::LoopMount(const QString &image, const QString &mountPoint) : m_point(mountPoint)
{
    if (m_error = enterPrivateMountNamespace(); !m_error.isEmpty())
        return;
    const ToolRun attached = runTool(losetup, {u"--find"_s, u"--show"_s, image});
    // losetup --show prints the device it picked; a success with no output is reported as its own
    // error.
    if (!attached.ok || attached.output.isEmpty()) {
        m_error = attached.ok ? u"losetup named no loop device"_s : attached.error;
        return;
    }
    m_device = attached.output;
    if (::mount(QFile::encodeName(m_device).constData(), QFile::encodeName(m_point).constData(),
                "ext4", 0, nullptr) != 0) {
        // errno is read here, before the losetup run below can overwrite it.
        m_error = u"mount %1 on %2: %3"_s.arg(m_device, m_point, errorText(errno));
        // m_device is cleared only when the detach worked, so that the destructor tries again
        // otherwise.
        if (runTool(losetup, {u"--detach"_s, m_device}).ok)
            m_device.clear();
        return;
    }
    m_mounted = true;
    // The device is in use now: detaching it makes it go with the mount's last close.
    if (runTool(losetup, {u"--detach"_s, m_device}).ok)
        m_device.clear();
}

LoopMount::~LoopMount()
{
    // A busy file system is detached lazily with MNT_DETACH: it leaves the namespace now and goes
    // once its last user closes.
    if (!unmount())
        ::umount2(QFile::encodeName(m_point).constData(), MNT_DETACH);
    if (!m_device.isEmpty())
        runTool(losetup, {u"--detach"_s, m_device});
}

bool LoopMount::unmount()
{
    // Nothing mounted, or already unmounted: this returns true without any call, so a second
    // unmount does nothing more.
    if (!m_mounted)
        return true;
    if (::umount2(QFile::encodeName(m_point).constData(), 0) != 0) {
        m_error = u"umount %1: %2"_s.arg(m_point, errorText(errno));
        return false;
    }
    m_mounted = false;
    if (!m_device.isEmpty() && runTool(losetup, {u"--detach"_s, m_device}).ok)
        m_device.clear();
    return true;
}
