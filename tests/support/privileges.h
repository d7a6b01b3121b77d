#pragma once

#include <QString>

#include <functional>

// Tests run as root in CI, and root ignores permission bits. These run a piece of a test in a
// forked child where the limits are real. Each returns the child's exit code (the value `work`
// returned), or -1 when the child died by a signal.

constexpr uint unprivilegedUid = 65534; // nobody
constexpr uint unprivilegedGid = 65534; // nogroup

// Runs `work` in a child that has given up root (or as the current user when not root).
int runUnprivileged(const std::function<int()> &work);

// Whether mountTinyTmpfs can work here (needs root for a private mount namespace).
bool canMountTmpfs();

// Runs `work` in a child with its own mount namespace, in which a tmpfs of `bytes` bytes is
// mounted at `mountPoint` (an existing folder). The mount is gone when the child ends.
int runWithTmpfs(const QString &mountPoint, qint64 bytes, const std::function<int()> &work);

// Inside runWithTmpfs's child: makes the tmpfs read-only (after filling it).
bool remountReadOnly(const QString &mountPoint);
