#include "testdir.h"

#include <QTest>

#include <algorithm>

#include <windows.h>

void TestDir::ageFolder()
{
    // A folder's times are set through a handle only Backup semantics can open.
    const HANDLE h =
        ::CreateFileW(reinterpret_cast<const wchar_t *>(path().utf16()), FILE_WRITE_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    QVERIFY(h != INVALID_HANDLE_VALUE);
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER t{{now.dwLowDateTime, now.dwHighDateTime}};
    t.QuadPart -= 3600ull * 10'000'000; // in 100 ns steps
    const FILETIME hourAgo{t.LowPart, t.HighPart};
    const bool set = ::SetFileTime(h, nullptr, nullptr, &hourAgo);
    ::CloseHandle(h);
    QVERIFY(set);
}

void TestDir::chownTo(uint, uint)
{
    // Only called once REQUIRE_UNPRIVILEGED_USER() has let a test go on, which it never does here.
    QFAIL("Windows files have no owner and group to hand over");
}

QList<QByteArray> TestDir::rawEntries() const
{
    QList<QByteArray> names;
    for (const QString &name : entries())
        names.append(name.toUtf8());
    std::sort(names.begin(), names.end());
    return names;
}
