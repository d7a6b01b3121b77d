#pragma once

#include "privileges.h"

#include <QString>

// Why this machine cannot make an ext4 image and mount it on a loop device (not root, no loop
// devices, no mkfs.ext4 or losetup, mounting refused); empty when it can.
QString ext4LoopUnavailable();

// Call before makeExt4Image and LoopMount.
#define REQUIRE_EXT4_LOOP() REQUIRE_PRIVILEGE(ext4LoopUnavailable())

// Makes `image` a file of `bytes` bytes holding an empty ext4 file system with 4 KiB blocks, its
// inode tables and journal written out. Returns why it could not; empty when made.
QString makeExt4Image(const QString &image, qint64 bytes);

// An ext4 image attached to a loop device and mounted on an existing folder with the default
// options; mounting replays the journal, as after a power cut. The mount is in the test process's
// own mount namespace and the loop device detaches with the mount's last close, so even a test
// that crashes leaves nothing behind. Unmounted when it goes.
class LoopMount
{
public:
    LoopMount(const QString &image, const QString &mountPoint);
    ~LoopMount();
    LoopMount(const LoopMount &) = delete;
    LoopMount &operator=(const LoopMount &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; } // why it is not mounted, or did not unmount
    // Unmounts now; the loop device goes with it. False when the file system is busy.
    bool unmount();

private:
    QString m_point;
    QString m_device; // set while this object must detach it itself
    bool m_mounted = false;
    QString m_error;
};
