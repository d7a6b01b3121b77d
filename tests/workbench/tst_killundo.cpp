#include "killfixture.h"
#include "support/testdir.h"
#include "workbench/undo.h"

#include <QTest>

using namespace torvane;
using namespace Qt::StringLiterals;

// A run killed at any step leaves a log that takes every file back to its own name; so does an
// undo killed at any step.
class KillUndoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoAfterAKillAtEveryStep_data();
    void undoAfterAKillAtEveryStep();
    void undoAfterAKilledUndo_data();
    void undoAfterAKilledUndo();
    void namesNotUtf8BackAfterAKillAtEveryStep();
};

namespace {

bool inTemporaryName(const QStringList &names)
{
    return std::any_of(names.cbegin(), names.cend(),
                       [](const QString &name) { return isCycleTempName(name); });
}

// Undoes the folder's latest run in this process; every file must be back with its contents.
void undoAndCompare(const TestDir &dir, const QStringList &files, int step,
                    const QStringList &before)
{
    const QStringList entries = dir.entries();
    if (entries.contains(u"Rename1.log"_s)) {
        const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename1.log"_s));
        QCOMPARE(undone.status, UndoResult::Done);
        QVERIFY(undone.left.isEmpty());
        QVERIFY(undone.logDeleted);
    }
    const QStringList after = dir.entries();
    QVERIFY2(after == files,
             qPrintable(u"step %1: %2 -> %3"_s.arg(step).arg(before.join(u' '), after.join(u' '))));
    for (const QString &name : files)
        QCOMPARE(dir.read(name), name.toUtf8());
}

} // namespace

void KillUndoTest::undoAfterAKillAtEveryStep_data()
{
    QTest::addColumn<bool>("afterStep");
    QTest::addColumn<QString>("failing");  // a file whose renames fail
    QTest::addColumn<QStringList>("kept"); // files a completed run leaves in their places
    for (const bool after : {false, true}) {
        const char *when = after ? "killed right after the step" : "killed before the step";
        QTest::addRow("%s", when) << after << QString() << QStringList{};
        // The swap's second file cannot move: the first comes back out of its temporary name.
        QTest::addRow("%s, a swap cut short", when)
            << after << u"t.jpg"_s << QStringList{u"s.jpg"_s, u"t.jpg"_s};
        // x3.jpg has taken x1.jpg's name when x2.jpg fails: x1.jpg's file stays in its
        // temporary name, and Undo gives it back.
        QTest::addRow("%s, a cycle cut short", when)
            << after << u"x2.jpg"_s << QStringList{u"x2.jpg"_s};
    }
}

void KillUndoTest::undoAfterAKillAtEveryStep()
{
    QFETCH(bool, afterStep);
    QFETCH(QString, failing);
    QFETCH(QStringList, kept);
    QStringList files = killFixtureFiles();
    files.sort();
    bool completed = false;
    bool killedInTemporaryName = false;
    for (int step = 1; !completed; ++step) {
        QVERIFY2(step < 100, "the run never got to its end");
        TestDir dir;
        dir.createNamed(files);

        const KillOutcome outcome =
            runKilled(QStringLiteral(KILLRUN_PATH), {dir.path()}, step, afterStep, failing);
        QVERIFY2(outcome != KillOutcome::Failed, "the run failed or renamed before its entry");
        completed = outcome == KillOutcome::Completed;
        if (step == 1)
            QCOMPARE(outcome, KillOutcome::Killed); // the hooks do kill it

        const QStringList renamed = dir.entries();
        killedInTemporaryName = killedInTemporaryName || (!completed && inTemporaryName(renamed));
        if (completed) {
            QVERIFY(renamed.contains(u"Rename1.log"_s));
            QCOMPARE(inTemporaryName(renamed), failing == u"x2.jpg"_s);
            for (const QString &name : kept)
                QCOMPARE(dir.read(name), name.toUtf8());
        }
        undoAndCompare(dir, files, step, renamed);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(killedInTemporaryName, "no kill fell while a file was in a temporary name");
}

void KillUndoTest::undoAfterAKilledUndo_data()
{
    QTest::addColumn<bool>("afterStep");
    QTest::newRow("killed before the step") << false;
    QTest::newRow("killed right after it") << true;
}

// Undo takes a cycle's first file back through its temporary name; a kill on the way is undone by
// the next undo.
void KillUndoTest::undoAfterAKilledUndo()
{
    QFETCH(bool, afterStep);
    QStringList files = killFixtureFiles();
    files.sort();
    bool completed = false;
    bool killedInTemporaryName = false;
    for (int step = 1; !completed; ++step) {
        QVERIFY2(step < 100, "the undo never got to its end");
        TestDir dir;
        dir.createNamed(files);
        const RenameRunResult run = runRenames(dir.path(), killFixtureRows(), LogMode::On);
        QCOMPARE(run.logPath, dir.filePath(u"Rename1.log"_s));

        const KillOutcome outcome =
            runKilled(QStringLiteral(KILLRUN_PATH), {u"--undo"_s, dir.path()}, step, afterStep);
        QVERIFY(outcome != KillOutcome::Failed);
        completed = outcome == KillOutcome::Completed;
        const QStringList undone = dir.entries();
        killedInTemporaryName = killedInTemporaryName || inTemporaryName(undone);
        undoAndCompare(dir, files, step, undone);
        if (QTest::currentTestFailed())
            return;
    }
    QVERIFY2(killedInTemporaryName, "no kill fell while a file was in a temporary name");
}

// Names that are not UTF-8 go into the log as their bytes: a run killed anywhere undoes to the
// very bytes each file had.
void KillUndoTest::namesNotUtf8BackAfterAKillAtEveryStep()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names are UTF-16, which no name fails to decode from");
#endif
    QList<QByteArray> files = byteFixtureFiles();
    std::sort(files.begin(), files.end());
    bool completed = false;
    for (int step = 1; !completed; ++step) {
        QVERIFY2(step < 100, "the run never got to its end");
        TestDir dir;
        for (const QByteArray &name : files)
            dir.createRawFile(name, name);
        const KillOutcome outcome =
            runKilled(QStringLiteral(KILLRUN_PATH), {u"--bytes"_s, dir.path()}, step, false);
        QVERIFY(outcome != KillOutcome::Failed);
        completed = outcome == KillOutcome::Completed;
        if (completed) {
            QCOMPARE(dir.readRaw("caf\xe9.jpg"), "\x8e\xca\x90\x5e.jpg");
            QCOMPARE(dir.readRaw("plain\xe9.jpg"), "plain.jpg");
            QVERIFY(dir.readRaw("Rename.log").contains("/plain\xe9.jpg="));
        }
        if (dir.exists(u"Rename.log"_s)) {
            const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
            QCOMPARE(undone.status, UndoResult::Done);
            QVERIFY(undone.left.isEmpty());
        }
        QCOMPARE(dir.rawEntries(), files);
        for (const QByteArray &name : files)
            QCOMPARE(dir.readRaw(name), name);
    }
}

QTEST_GUILESS_MAIN(KillUndoTest)
#include "tst_killundo.moc"
