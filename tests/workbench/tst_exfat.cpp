#include "killfixture.h"
#include "linkrepair/linkrewriter.h"
#include "linkrepair/logpairs.h"
#include "renamelog/renamelog.h"
#include "support/exfatmount.h"
#include "support/runresults.h"
#include "support/testdir.h"
#include "support/testfiles.h"
#include "workbench/renamerun.h"
#include "workbench/undo.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace torvane;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(QList<RenameRow>)

namespace {

// The log's entries as "new=former", with the folder's paths left out.
QStringList loggedPairs(const TestDir &dir, const QString &log)
{
    QStringList pairs;
    if (!QFileInfo::exists(log))
        return pairs;
    RenameLog file(log);
    const QString prefix = dir.path() + u'/';
    for (const IniPair &pair : file.entries()) {
        pairs.append(
            QString(pair.key).remove(0, pair.key.startsWith(prefix) ? prefix.size() : 0) + u'=' +
            QString(pair.value).remove(0, pair.value.startsWith(prefix) ? prefix.size() : 0));
    }
    return pairs;
}

// What the files of the folder hold, `log` left out: the names they had at first.
QStringList contents(const TestDir &dir, const QString &log = {})
{
    QStringList held;
    for (const QString &name : dir.entries()) {
        if (name != log)
            held.append(QString::fromUtf8(dir.read(name)));
    }
    return sorted(held);
}

// The name a case-only rename of `name` passes through.
QString caseTemp(const TestDir &dir, const QString &name)
{
    return QFileInfo(caseRenameTempPath(dir.filePath(name))).fileName();
}

// Undoes the folder's latest run and expects every entry restored and the log gone.
void undoAll(const TestDir &dir)
{
    const UndoResult undone = undoLatestRun(dir.path(), dir.entries());
    QCOMPARE(undone.status, UndoResult::Done);
    QVERIFY(undone.left.isEmpty());
    QVERIFY(undone.logDeleted);
}

} // namespace

// Renames on an exFAT file system, as on a camera card: names are found regardless of letter case,
// and the kernel's no-replace flag and hard links are refused.
class ExfatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void renamesAndUndoes_data();
    void renamesAndUndoes();
    void refusesWithoutLoss_data();
    void refusesWithoutLoss();
    void undoAfterAKilledRun_data();
    void undoAfterAKilledRun();
    void undoAfterAKilledUndo_data();
    void undoAfterAKilledUndo();
    void caseOnlyRenameOfLongNames_data();
    void caseOnlyRenameOfLongNames();
    void undoFindsLongNamesCutOff_data();
    void undoFindsLongNamesCutOff();
    void storedNameIsTheCardsSpelling();
    void linkRepairFollowsCaseChanges();
    void linkRepairThroughTheFolderInAnotherCase_data();
    void linkRepairThroughTheFolderInAnotherCase();
    void undoThroughTheFolderInAnotherCase_data();
    void undoThroughTheFolderInAnotherCase();

private:
    std::unique_ptr<ExfatMount> m_card;
};

void ExfatTest::initTestCase()
{
    REQUIRE_EXFAT();
    m_card = std::make_unique<ExfatMount>();
    QVERIFY2(m_card->isMounted(), qPrintable(m_card->error()));
    // What the tests below rely on: the card finds a name in any letter case.
    TestDir dir(m_card->path());
    dir.createFile(u"Probe.txt"_s);
    QVERIFY(dir.exists(u"pROBE.TXT"_s));
}

void ExfatTest::cleanupTestCase()
{
    m_card.reset();
}

void ExfatTest::renamesAndUndoes_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("newNames"); // one for each file, in order

    const QStringList photos{u"IMG_0001.JPG"_s, u"IMG_0002.JPG"_s, u"IMG_0003.JPG"_s,
                             u"notes.TXT"_s};
    QTest::newRow("lower case, name and extension")
        << photos
        << QStringList{u"img_0001.jpg"_s, u"img_0002.jpg"_s, u"img_0003.jpg"_s, u"notes.txt"_s};
    QTest::newRow("running number")
        << photos << QStringList{u"00001.jpg"_s, u"00002.jpg"_s, u"00003.jpg"_s, u"00004.txt"_s};
    QTest::newRow("upper case") << QStringList{u"img_0001.jpg"_s, u"Notes.txt"_s}
                                << QStringList{u"IMG_0001.JPG"_s, u"NOTES.TXT"_s};
    // The card folds these too: accented, Greek and full-width letters.
    QTest::newRow("letters beyond ASCII")
        << QStringList{u"ÉTÉ.JPG"_s, u"ΩMEGA.txt"_s, u"ＰＨＯＴＯ.JPG"_s}
        << QStringList{u"été.jpg"_s, u"ωmega.txt"_s, u"ｐｈｏｔｏ.jpg"_s};
    // b.jpg is free only once B.jpg has gone; undo must take them back in the other order.
    QTest::newRow("a name freed in another case")
        << QStringList{u"B.jpg"_s, u"a.jpg"_s} << QStringList{u"c.jpg"_s, u"b.jpg"_s};
    QTest::newRow("the same chain listed the other way")
        << QStringList{u"a.jpg"_s, u"B.jpg"_s} << QStringList{u"b.jpg"_s, u"c.jpg"_s};
    QTest::newRow("a swap through another case")
        << QStringList{u"a.jpg"_s, u"b.jpg"_s} << QStringList{u"B.jpg"_s, u"A.jpg"_s};
}

void ExfatTest::renamesAndUndoes()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, newNames);
    TestDir dir(m_card->path());
    dir.createNamed(files);
    QList<RenameRow> rows;
    QStringList logged;
    for (qsizetype i = 0; i < files.size(); ++i) {
        rows.append({files[i], newNames[i], true});
        logged.append(newNames[i] + u'=' + files[i]);
    }

    const RenameRunResult run = runRenames(dir.path(), rows, LogMode::On);
    QCOMPARE(failedNames(run), QStringList());
    QVERIFY(!run.stoppedBy);
    QCOMPARE(sorted(run.renamed), sorted(files));
    QCOMPARE(run.logPath, dir.filePath(u"Rename.log"_s));
    QVERIFY(run.logSync.ok());
    // The listing shows the new spellings, and each file is the one that was meant.
    QCOMPARE(dir.entries(), sorted(newNames + QStringList{u"Rename.log"_s}));
    for (qsizetype i = 0; i < files.size(); ++i)
        QCOMPARE(dir.read(newNames[i]), files[i].toUtf8());
    // A swap passes one file through a temporary name, which has an entry of its own.
    QStringList pairs = loggedPairs(dir, run.logPath);
    pairs.removeIf([](const QString &pair) { return isCycleTempName(pair.section(u'=', 0, 0)); });
    QCOMPARE(sorted(pairs), sorted(logged));

    undoAll(dir);
    QCOMPARE(dir.entries(), sorted(files));
    for (const QString &name : files)
        QCOMPARE(dir.read(name), name.toUtf8());
}

void ExfatTest::refusesWithoutLoss_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<RenameRow>>("rows");
    QTest::addColumn<int>("logMode");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("failed");
    QTest::addColumn<QStringList>("logged"); // new=former, in order

    const int on = int(LogMode::On);
    const int off = int(LogMode::Off);
    const QList<RenameRow> twoCases{{u"a.txt"_s, u"X.txt"_s, true}, {u"B.txt"_s, u"x.txt"_s, true}};
    QTest::newRow("one new name in two cases")
        << QStringList{u"a.txt"_s, u"B.txt"_s} << twoCases << on
        << QStringList{u"B.txt"_s, u"Rename.log"_s, u"X.txt"_s} << QStringList{u"B.txt"_s}
        << QStringList{u"X.txt=a.txt"_s};
    QTest::newRow("one new name in two cases, no log")
        << QStringList{u"a.txt"_s, u"B.txt"_s} << twoCases << off
        << QStringList{u"B.txt"_s, u"X.txt"_s} << QStringList{u"B.txt"_s} << QStringList{};
    const QList<RenameRow> otherCase{{u"b.txt"_s, u"A.TXT"_s, true}};
    QTest::newRow("another file's name in another case")
        << QStringList{u"a.txt"_s, u"b.txt"_s} << otherCase << on
        << QStringList{u"a.txt"_s, u"b.txt"_s} << QStringList{u"b.txt"_s} << QStringList{};
    QTest::newRow("another file's name in another case, no log")
        << QStringList{u"a.txt"_s, u"b.txt"_s} << otherCase << off
        << QStringList{u"a.txt"_s, u"b.txt"_s} << QStringList{u"b.txt"_s} << QStringList{};
    // The first row's case-only rename goes through; the second row then meets its new name.
    QTest::newRow("a case-only rename, then its new name in another case")
        << QStringList{u"IMG_0001.JPG"_s, u"b.jpg"_s}
        << QList<RenameRow>{{u"IMG_0001.JPG"_s, u"img_0001.jpg"_s, true},
                            {u"b.jpg"_s, u"Img_0001.jpg"_s, true}}
        << on << QStringList{u"Rename.log"_s, u"b.jpg"_s, u"img_0001.jpg"_s}
        << QStringList{u"b.jpg"_s} << QStringList{u"img_0001.jpg=IMG_0001.JPG"_s};
}

void ExfatTest::refusesWithoutLoss()
{
    QFETCH(QStringList, files);
    QFETCH(QList<RenameRow>, rows);
    QFETCH(int, logMode);
    QFETCH(QStringList, after);
    QFETCH(QStringList, failed);
    QFETCH(QStringList, logged);
    TestDir dir(m_card->path());
    dir.createNamed(files);

    const RenameRunResult run = runRenames(dir.path(), rows, LogMode(logMode));
    QCOMPARE(failedNames(run), failed);
    QVERIFY(!run.stoppedBy);
    QCOMPARE(dir.entries(), after);
    // Nothing was replaced: every file is still there, under some name.
    QCOMPARE(contents(dir, u"Rename.log"_s), sorted(files));
    QCOMPARE(loggedPairs(dir, dir.filePath(u"Rename.log"_s)), logged);

    if (!logged.isEmpty()) {
        undoAll(dir);
        QCOMPARE(dir.entries(), sorted(files));
        QCOMPARE(contents(dir), sorted(files));
    }
}

void ExfatTest::undoAfterAKilledRun_data()
{
    QTest::addColumn<bool>("afterStep");
    QTest::newRow("killed before the step") << false;
    QTest::newRow("killed right after it") << true;
}

// The fixture's run holds case-only renames (f.jpg to F.Jpg); a kill between their two steps
// leaves the file under its temporary name, and undo must still give it back its own name.
void ExfatTest::undoAfterAKilledRun()
{
    QFETCH(bool, afterStep);
    const QStringList files = sorted(killFixtureFiles());
    bool completed = false;
    bool cutInTwo = false;
    for (int step = 1; !completed; ++step) {
        QVERIFY2(step < 200, "the run never got to its end");
        TestDir dir(m_card->path());
        dir.createNamed(files);

        const KillOutcome outcome =
            runKilled(QStringLiteral(KILLRUN_PATH), {dir.path()}, step, afterStep);
        QVERIFY(outcome != KillOutcome::Failed);
        completed = outcome == KillOutcome::Completed;
        const QStringList renamed = dir.entries();
        cutInTwo = cutInTwo || renamed.contains(caseTemp(dir, u"f.jpg"_s)) ||
                   renamed.contains(caseTemp(dir, u"g.jpg"_s));
        if (completed)
            QVERIFY(renamed.contains(u"F.Jpg"_s) && renamed.contains(u"G.Jpg"_s));
        if (renamed.contains(u"Rename1.log"_s))
            undoAll(dir);
        QVERIFY2(dir.entries() == files, qPrintable(u"step %1: %2 -> %3"_s.arg(step).arg(
                                             renamed.join(u' '), dir.entries().join(u' '))));
        QCOMPARE(contents(dir), files);
    }
    QVERIFY2(cutInTwo, "no kill fell between the two steps of a case-only rename");
}

void ExfatTest::undoAfterAKilledUndo_data()
{
    QTest::addColumn<bool>("afterStep");
    QTest::newRow("killed before the step") << false;
    QTest::newRow("killed right after it") << true;
}

// Undo's own case-only renames pass through a temporary name too.
void ExfatTest::undoAfterAKilledUndo()
{
    QFETCH(bool, afterStep);
    const QStringList files{u"IMG_0001.JPG"_s, u"IMG_0002.JPG"_s, u"notes.TXT"_s};
    const QList<RenameRow> rows{{u"IMG_0001.JPG"_s, u"img_0001.jpg"_s, true},
                                {u"IMG_0002.JPG"_s, u"img_0002.jpg"_s, true},
                                {u"notes.TXT"_s, u"notes.txt"_s, true}};
    bool completed = false;
    bool cutInTwo = false;
    for (int step = 1; !completed; ++step) {
        QVERIFY2(step < 100, "the undo never got to its end");
        TestDir dir(m_card->path());
        dir.createNamed(files);
        QCOMPARE(runRenames(dir.path(), rows, LogMode::On).renamed, files);

        const KillOutcome outcome =
            runKilled(QStringLiteral(KILLRUN_PATH), {u"--undo"_s, dir.path()}, step, afterStep);
        QVERIFY(outcome != KillOutcome::Failed);
        completed = outcome == KillOutcome::Completed;
        const QStringList undone = dir.entries();
        for (const RenameRow &row : rows)
            cutInTwo = cutInTwo || undone.contains(caseTemp(dir, row.newName));
        if (undone.contains(u"Rename.log"_s))
            undoAll(dir);
        QVERIFY2(dir.entries() == sorted(files), qPrintable(u"step %1: %2 -> %3"_s.arg(step).arg(
                                                     undone.join(u' '), dir.entries().join(u' '))));
        QCOMPARE(contents(dir), sorted(files));
    }
    QVERIFY2(cutInTwo, "no kill fell between the two steps of a case-only rename");
}

void ExfatTest::caseOnlyRenameOfLongNames_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    const auto row = [](const char *what, const QString &stem) {
        QTest::newRow(what) << stem + u".JPG"_s << stem + u".jpg"_s;
    };
    row("242 units", QString(238, u'a'));
    row("255 units", QString(251, u'a'));
    // 255 units of three bytes each: exFAT counts units, not bytes.
    row("255 units of kanji", QString(251, u'写'));
    row("100 kanji", QString(96, u'写'));
    // Pairs of units, the first of them one unit off: a cut must not fall inside a pair.
    row("characters of two units", u"a"_s + QString::fromUcs4(U"\U0001F600").repeated(125));
}

// A case-only rename passes through a temporary name, which must fit where the name itself does.
void ExfatTest::caseOnlyRenameOfLongNames()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    TestDir dir(m_card->path());
    dir.createNamed({from});
    const FsResult renamed = renameInFolder(dir.path(), from, to);
    QVERIFY2(renamed.ok(), qPrintable(renamed.text()));
    QCOMPARE(dir.entries(), QStringList{to});
    QCOMPARE(dir.read(to), from.toUtf8());
    QVERIFY(renameInFolder(dir.path(), to, from).ok());
    QCOMPARE(dir.entries(), QStringList{from});

    // A run and its undo pass through it too: the card counts units, whatever the bytes.
    const RenameRunResult run = runRenames(dir.path(), {{from, to, true}}, LogMode::On);
    QCOMPARE(failedNames(run), QStringList());
    QCOMPARE(run.renamed, QStringList{from});
    QCOMPARE(dir.entries(), sorted({u"Rename.log"_s, to}));
    undoAll(dir);
    QCOMPARE(dir.entries(), QStringList{from});
    QCOMPARE(dir.read(from), from.toUtf8());
}

void ExfatTest::undoFindsLongNamesCutOff_data()
{
    QTest::addColumn<QString>("stem");      // the file was stem.JPG, the run made it stem.jpg
    QTest::addColumn<bool>("runCutOff");    // else an undo was
    QTest::addColumn<bool>("earlierBuild"); // the temporary name earlier builds gave it
    for (const bool runCutOff : {true, false}) {
        const char *cut = runCutOff ? "run cut off" : "undo cut off";
        QTest::addRow("255 units, %s", cut) << QString(251, u'a') << runCutOff << false;
        QTest::addRow("100 kanji, %s", cut) << QString(96, u'写') << runCutOff << false;
        // That name fits on exFAT with the prefix in front.
        QTest::addRow("100 kanji, %s by an earlier build", cut)
            << QString(96, u'写') << runCutOff << true;
    }
}

// A case-only rename cut off between its two steps leaves the file under its temporary name;
// Undo gives it back its own name whichever form that temporary name has.
void ExfatTest::undoFindsLongNamesCutOff()
{
    QFETCH(QString, stem);
    QFETCH(bool, runCutOff);
    QFETCH(bool, earlierBuild);
    const QString from = stem + u".JPG"_s;
    const QString to = stem + u".jpg"_s;
    const QString cutFrom = runCutOff ? from : to;
    TestDir dir(m_card->path());
    const QString temp = earlierBuild ? u".torvane-case-"_s + cutFrom : caseTemp(dir, cutFrom);
    QVERIFY(temp.size() <= 255);
    dir.createFile(temp, from.toUtf8());
    dir.createFile(u"Rename.log"_s, logOf(dir.path(), {to + u'=' + from}));
    const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
    QCOMPARE(undone.restored, QStringList{from});
    QVERIFY(undone.left.isEmpty());
    QVERIFY(undone.logDeleted);
    QCOMPARE(dir.entries(), QStringList{from});
    QCOMPARE(dir.read(from), from.toUtf8());
}

void ExfatTest::storedNameIsTheCardsSpelling()
{
    TestDir dir(m_card->path());
    dir.createFile(u"img_0001.jpg"_s);
    QCOMPARE(storedName(dir.filePath(u"IMG_0001.jpg"_s)), u"img_0001.jpg"_s);
    QCOMPARE(storedName(dir.filePath(u"img_0001.jpg"_s)), u"img_0001.jpg"_s);
    QCOMPARE(storedName(dir.filePath(u"img_0002.jpg"_s)), QString());
}

void ExfatTest::linkRepairFollowsCaseChanges()
{
    TestDir dir(m_card->path());
    dir.createNamed({u"IMG_0001.JPG"_s, u"IMG_0002.JPG"_s});
    const QByteArray page =
        "<img src=\"IMG_0001.JPG\">\r\n<a href=\"IMG_0002.JPG\">IMG_0002</a>\r\n";
    dir.createFile(u"page.html"_s, page);
    const RenameRunResult run = runRenames(dir.path(),
                                           {{u"IMG_0001.JPG"_s, u"img_0001.jpg"_s, true},
                                            {u"IMG_0002.JPG"_s, u"img_0002.jpg"_s, true}},
                                           LogMode::On);
    QCOMPARE(run.renamed.size(), 2);

    const QStringList names = dir.entries();
    const LinkPairs pairs = pairsFromLatestLog(dir.path(), names, names);
    QCOMPARE(pairs.formerNames, (QStringList{u"IMG_0001.JPG"_s, u"IMG_0002.JPG"_s}));
    QCOMPARE(pairs.currentPaths,
             (QStringList{dir.filePath(u"img_0001.jpg"_s), dir.filePath(u"img_0002.jpg"_s)}));
    const LinkRepairResult fixed =
        fixLinks(dir.filePath(u"page.html"_s), pairs.currentPaths, pairs.formerNames);
    QVERIFY2(fixed.ok(), qPrintable(fixed.failedPath + u": "_s + fixed.failedResult.text()));
    QCOMPARE(fixed.hits, 2);
    QCOMPARE(dir.read(u"page.html"_s),
             QByteArray("<img src=\"img_0001.jpg\">\r\n<a href=\"img_0002.jpg\">IMG_0002</a>\r\n"));
}

void ExfatTest::linkRepairThroughTheFolderInAnotherCase_data()
{
    QTest::addColumn<QString>("readThrough");
    QTest::newRow("lower case") << u"pics/dcim"_s;
    QTest::newRow("upper case") << u"PICS/DCIM"_s;
    QTest::newRow("the run's spelling") << u"Pics/Dcim"_s;
}

// The card finds the folder in any letter case, and each spelling is the same folder.
void ExfatTest::linkRepairThroughTheFolderInAnotherCase()
{
    QFETCH(QString, readThrough);
    TestDir dir(m_card->path());
    dir.createNamed({u"Pics/Dcim/IMG_0001.JPG"_s, u"Pics/Dcim/IMG_0002.JPG"_s});
    dir.createFile(u"page.html"_s, "<img src=\"Pics/Dcim/IMG_0001.JPG\">\r\n");
    const RenameRunResult run = runRenames(
        dir.filePath(u"Pics/Dcim"_s),
        {{u"IMG_0001.JPG"_s, u"00001.jpg"_s, true}, {u"IMG_0002.JPG"_s, u"00002.jpg"_s, true}},
        LogMode::On);
    QCOMPARE(run.renamed.size(), 2);

    const QString folder = dir.path() + u'/' + readThrough;
    const QStringList names = entriesOf(folder);
    const LinkPairs pairs = pairsFromLatestLog(folder, names, names);
    QCOMPARE(pairs.formerNames, (QStringList{u"IMG_0001.JPG"_s, u"IMG_0002.JPG"_s}));
    QCOMPARE(pairs.currentPaths, (QStringList{folder + u"/00001.jpg"_s, folder + u"/00002.jpg"_s}));
    const LinkRepairResult fixed =
        fixLinks(dir.filePath(u"page.html"_s), pairs.currentPaths, pairs.formerNames);
    QVERIFY(fixed.ok());
    QCOMPARE(fixed.hits, 1);
    QCOMPARE(dir.read(u"page.html"_s), "<img src=\"Pics/Dcim/00001.jpg\">\r\n"_ba);
}

void ExfatTest::undoThroughTheFolderInAnotherCase_data()
{
    linkRepairThroughTheFolderInAnotherCase_data();
}

// Undo knows the folder the run renamed in whatever letter case it is given, as link repair does.
void ExfatTest::undoThroughTheFolderInAnotherCase()
{
    QFETCH(QString, readThrough);
    TestDir dir(m_card->path());
    dir.createNamed({u"Pics/Dcim/IMG_0001.JPG"_s, u"Pics/Dcim/IMG_0002.JPG"_s});
    const RenameRunResult run = runRenames(
        dir.filePath(u"Pics/Dcim"_s),
        {{u"IMG_0001.JPG"_s, u"00001.jpg"_s, true}, {u"IMG_0002.JPG"_s, u"00002.jpg"_s, true}},
        LogMode::On);
    QCOMPARE(run.renamed.size(), 2);

    const QString folder = dir.path() + u'/' + readThrough;
    const UndoResult undone = undoRenames(folder, folder + u"/Rename.log"_s);
    QVERIFY(undone.left.isEmpty());
    QVERIFY(undone.logDeleted);
    QCOMPARE(entriesOf(dir.filePath(u"Pics/Dcim"_s)),
             (QStringList{u"IMG_0001.JPG"_s, u"IMG_0002.JPG"_s}));
}

QTEST_GUILESS_MAIN(ExfatTest)
#include "tst_exfat.moc"
