#pragma once

#include "platform/filesystem.h"
#include "workbench/renamerun.h"

#include <QList>
#include <QProcess>
#include <QStringList>

// The folder a killed run works on, and its rows. Each file holds its own name.
inline QStringList killFixtureFiles()
{
    return {QStringLiteral("a.jpg"),      QStringLiteral("b.jpg"),     QStringLiteral("c.jpg"),
            QStringLiteral("d.jpg"),      QStringLiteral("e.jpg"),     QStringLiteral("f.jpg"),
            QStringLiteral("g.jpg"),      QStringLiteral("h.jpg"),     QStringLiteral("taken.jpg"),
            QStringLiteral("Rename.log"), QStringLiteral("00002.jpg"), QStringLiteral("p1.jpg"),
            QStringLiteral("p2.jpg"),     QStringLiteral("s.jpg"),     QStringLiteral("t.jpg"),
            QStringLiteral("x1.jpg"),     QStringLiteral("x2.jpg"),    QStringLiteral("x3.jpg")};
}

// Batches of entries are written ahead one, two, four rows at a time; the rows are laid out so
// that the kill points fall on every kind of step: the first entry, a rename inside a batch, a
// rename that fails with later entries of its batch pending, the taking back of those entries,
// a row that takes a name freed by the row before it, a row that waits for a row after it, the
// steps of a swap and of a three-way cycle into, through and out of their temporary names.
inline QList<torvane::RenameRow> killFixtureRows()
{
    using R = torvane::RenameRow;
    return {
        R{QStringLiteral("00002.jpg"), QStringLiteral("00001.jpg"), true}, // frees 00002.jpg
        R{QStringLiteral("a.jpg"), QStringLiteral("00002.jpg"), true},     // takes it
        R{QStringLiteral("c.jpg"), QStringLiteral(".Jpg"), true},
        R{QStringLiteral("d.jpg"), QStringLiteral("c.jpg"), true}, // takes c's old name
        R{QStringLiteral("f.jpg"), QStringLiteral("F.Jpg"), true},
        // Fails after its entry is written: the entries after it are taken back.
        R{QStringLiteral("h.jpg"), QString(300, u'x') + QStringLiteral(".jpg"), true},
        R{QStringLiteral("g.jpg"), QStringLiteral("G.Jpg"), true},
        R{QStringLiteral("gone.jpg"), QStringLiteral("x.jpg"), true},   // no such file: refused
        R{QStringLiteral("b.jpg"), QStringLiteral("taken.jpg"), true},  // refused up front
        R{QStringLiteral("Rename.log"), QStringLiteral("R.Log"), true}, // left alone
        R{QStringLiteral("e.jpg"), QStringLiteral("E.Jpg"), false},
        R{QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg"), true}, // waits for p2.jpg
        R{QStringLiteral("s.jpg"), QStringLiteral("t.jpg"), true},   // a swap
        R{QStringLiteral("x1.jpg"), QStringLiteral("x2.jpg"), true}, // a cycle of three
        R{QStringLiteral("p2.jpg"), QStringLiteral("p3.jpg"), true},
        R{QStringLiteral("t.jpg"), QStringLiteral("s.jpg"), true},
        R{QStringLiteral("x2.jpg"), QStringLiteral("x3.jpg"), true},
        R{QStringLiteral("x3.jpg"), QStringLiteral("x1.jpg"), true},
    };
}

// A folder whose names are not all UTF-8 (Latin-1, and 写真.jpg from a Japanese Windows in CP932),
// as their bytes; each file holds its own name's bytes.
inline QList<QByteArray> byteFixtureFiles()
{
    return {"caf\xe9.jpg", "\x8e\xca\x90\x5e.jpg", "plain.jpg", "\xff"};
}

// A swap of the two names that are not UTF-8, a plain name given such a byte, and one such name
// made longer.
inline QList<torvane::RenameRow> byteFixtureRows()
{
    const auto name = [](const char *bytes) {
        return torvane::decodeFileName(QByteArray(bytes));
    };
    return {
        {name("caf\xe9.jpg"), name("\x8e\xca\x90\x5e.jpg"), true},
        {name("\x8e\xca\x90\x5e.jpg"), name("caf\xe9.jpg"), true},
        {name("plain.jpg"), name("plain\xe9.jpg"), true},
        {name("\xff"), name("\xff\xfe"), true},
    };
}

enum class KillOutcome { Killed, Completed, Failed };

// Runs the killrun program with `arguments`, killed at `step` (right after it with `afterStep`);
// with `failing`, every rename of the file of that name fails as an immutable file's does.
// Failed: it hung, or ended with an error of its own (3: a file renamed before its entry was on
// the disk).
inline KillOutcome runKilled(const QString &program, const QStringList &arguments, int step,
                             bool afterStep, const QString &failing = {})
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TORVANE_KILL_AT"), QString::number(step));
    if (afterStep)
        env.insert(QStringLiteral("TORVANE_KILL_AFTER"), QStringLiteral("1"));
    if (!failing.isEmpty())
        env.insert(QStringLiteral("TORVANE_FAIL_RENAME"), failing);
    child.setProcessEnvironment(env);
    child.start(program, arguments);
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished();
        return KillOutcome::Failed;
    }
    if (child.exitStatus() == QProcess::CrashExit)
        return KillOutcome::Killed;
    return child.exitCode() == 0 ? KillOutcome::Completed : KillOutcome::Failed;
}
