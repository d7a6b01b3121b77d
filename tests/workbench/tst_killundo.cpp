#include "killfixture.h"
#include "support/testdir.h"
#include "workbench/undo.h"

#include <QTest>

using namespace torvane;
using namespace Qt::StringLiterals;

// A run killed at any step leaves a log that takes every file back to its own name.
class KillUndoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoAfterAKillAtEveryStep_data();
    void undoAfterAKillAtEveryStep();
};

void KillUndoTest::undoAfterAKillAtEveryStep_data()
{
    QTest::addColumn<bool>("afterStep");
    QTest::newRow("killed before the step") << false;
    QTest::newRow("killed right after it") << true;
}

void KillUndoTest::undoAfterAKillAtEveryStep()
{
    QFETCH(bool, afterStep);
    QStringList files = killFixtureFiles();
    files.sort();
    bool completed = false;
    for (int step = 1; !completed; ++step) {
        QVERIFY2(step < 100, "the run never got to its end");
        TestDir dir;
        dir.createNamed(files);

        const KillOutcome outcome =
            runKilled(QStringLiteral(KILLRUN_PATH), {dir.path()}, step, afterStep);
        QVERIFY2(outcome != KillOutcome::Failed, "the run failed or renamed before its entry");
        completed = outcome == KillOutcome::Completed;
        if (step == 1)
            QCOMPARE(outcome, KillOutcome::Killed); // the hooks do kill it

        const QStringList renamed = dir.entries();
        if (completed)
            QVERIFY(renamed.contains(u"Rename1.log"_s));
        if (renamed.contains(u"Rename1.log"_s)) {
            const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename1.log"_s));
            QCOMPARE(undone.status, UndoResult::Done);
            QVERIFY(undone.left.isEmpty());
            QVERIFY(undone.logDeleted);
        }
        const QStringList after = dir.entries();
        QVERIFY2(after == files, qPrintable(u"step %1: %2 -> %3"_s.arg(step).arg(
                                     renamed.join(u' '), after.join(u' '))));
        for (const QString &name : files)
            QCOMPARE(dir.read(name), name.toUtf8());
    }
}

QTEST_GUILESS_MAIN(KillUndoTest)
#include "tst_killundo.moc"
