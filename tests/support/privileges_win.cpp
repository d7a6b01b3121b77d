#include "privileges.h"

using namespace Qt::StringLiterals;

// Windows has no user nobody to become and no tmpfs to mount, and Wine runs every program as the
// one user with every right: these tests skip there, saying so, also where CI asks for them.

QString unprivilegedUserUnavailable()
{
    return u"Windows has no unprivileged user to run a child as"_s;
}

QString privateTmpfsUnavailable()
{
    return u"Windows has no private tmpfs to fill or make read-only"_s;
}

bool privilegesRequired()
{
    return false;
}

int runUnprivileged(const std::function<int()> &)
{
    return childSetupFailed;
}

int runWithTmpfs(const QString &, qint64, const std::function<int()> &)
{
    return childSetupFailed;
}

bool remountReadOnly(const QString &)
{
    return false;
}
