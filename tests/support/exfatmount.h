#pragma once

#include "privileges.h"

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// Why this machine cannot mount a fresh exFAT file system for a test (not root, no loop devices,
// no FUSE, no exFAT tools, mounting refused); empty when it can.
QString exfatUnavailable();

// Call before making an ExfatMount.
#define REQUIRE_EXFAT() REQUIRE_PRIVILEGE(exfatUnavailable())

// A fresh exFAT file system mounted on a folder, as a camera card is: an image in a temporary
// folder, attached to a loop device and served by exfat-fuse. Unmounted when it goes. The mount
// lives in the test process's own mount namespace, its server dies with the test process, and the
// loop device detaches with the last close, so even a test that crashes leaves nothing behind.
class ExfatMount
{
public:
    explicit ExfatMount(qint64 bytes = qint64(64) << 20);
    ~ExfatMount();
    ExfatMount(const ExfatMount &) = delete;
    ExfatMount &operator=(const ExfatMount &) = delete;

    bool isMounted() const { return m_mounted; }
    QString path() const { return m_dir.filePath(QStringLiteral("card")); }
    QString error() const { return m_error; } // why it is not mounted

private:
    bool mount(qint64 bytes);
    void unmount();

    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_loop; // set while this object must detach the loop device itself
    bool m_mounted = false;
    QString m_error;
};
