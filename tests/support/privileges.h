#pragma once

#include <QString>
#include <QTest>

#include <functional>

// Tests run as root in CI, and root ignores permission bits. These run a piece of a test in a
// forked child where the limits are real. Each returns the child's exit code (the value `work`
// returned), -1 when the child died by a signal, or childSetupFailed when the child could not
// become what the test needs (then `work` never ran).

constexpr uint unprivilegedUid = 65534; // nobody
constexpr uint unprivilegedGid = 65534; // nogroup
constexpr int childSetupFailed = 250;

// Why this machine cannot hand files to the user nobody and run a child as it (not root, a user
// namespace without nobody, a temp folder nobody cannot reach); empty when it can.
QString unprivilegedUserUnavailable();

// Why this machine cannot mount a tmpfs in a private mount namespace (not root, a container that
// forbids mounts, a chroot whose / is no mount point); empty when it can.
QString privateTmpfsUnavailable();

// Whether such a test fails instead of skipping: TORVANE_REQUIRE_PRIVILEGES=1, as CI runs as root.
bool privilegesRequired();

// Skips the test function with `reason` unless it is empty (fails it when privilegesRequired()).
#define REQUIRE_PRIVILEGE(reason)                                                                  \
    do {                                                                                           \
        const QString why_ = (reason);                                                             \
        if (!why_.isEmpty() && privilegesRequired())                                               \
            QFAIL(qPrintable(QString(why_ + QLatin1String(" (TORVANE_REQUIRE_PRIVILEGES=1)"))));   \
        if (!why_.isEmpty())                                                                       \
            QSKIP(qPrintable(why_));                                                               \
    } while (false)

// Call before handing files to nobody (TestDir::chownTo) and runUnprivileged.
#define REQUIRE_UNPRIVILEGED_USER() REQUIRE_PRIVILEGE(unprivilegedUserUnavailable())
// Call before runWithTmpfs.
#define REQUIRE_PRIVATE_TMPFS() REQUIRE_PRIVILEGE(privateTmpfsUnavailable())

// Runs `work` in a child that is the user nobody and group nogroup, with no other groups.
int runUnprivileged(const std::function<int()> &work);

// Runs `work` in a child with its own mount namespace, in which a tmpfs of `bytes` bytes is
// mounted at `mountPoint` (an existing folder). The mount is gone when the child ends.
int runWithTmpfs(const QString &mountPoint, qint64 bytes, const std::function<int()> &work);

// Inside runWithTmpfs's child: makes the tmpfs read-only (after filling it).
bool remountReadOnly(const QString &mountPoint);
