/*
 * Drives runRenames on real temporary folders and checks the files on disk, the RenameRunResult
 * and the rename log after each run. Each case fills a TestDir with files that hold their own
 * names, runs rows of former name, new name and tick, and compares dir.entries() or onDisk() with
 * what it expects. Where a log was written, several cases hand it to undoRenames and expect the
 * folder back as it began. Cases that need an unprivileged user or a small tmpfs run their body
 * through runUnprivileged or runWithTmpfs and answer with an exit code.
 */
#include "renamelog/renamelog.h"
#include "support/privileges.h"
#include "support/runresults.h"
#include "support/testdir.h"
#include "support/testfiles.h"
#include "workbench/conflicts.h"
#include "workbench/folderlisting.h"
#include "workbench/renamerun.h"
#include "workbench/undo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <sys/stat.h>

using namespace torvane;
using namespace Qt::StringLiterals;

// Registers the row list with Qt's meta-type system, which QTest::addColumn and QFETCH need in
// order to hold it as test data.
Q_DECLARE_METATYPE(QList<RenameRow>)

namespace {

// "name:holds" of every file but the log, those in subfolders with their folder.
QStringList onDisk(const TestDir &dir)
{
    QStringList found;
    for (const QString &name : dir.entries()) {
        // A subfolder is not listed itself; each file inside it is, as folder/file with its
        // contents, one level deep, which is how the folder row of chainsAndCycles_data sees
        // d/e:e.
        if (QFileInfo(dir.filePath(name)).isDir()) {
            for (const QString &inner : QDir(dir.filePath(name)).entryList(QDir::Files))
                found.append(name + u'/' + inner + u':' +
                             QString::fromUtf8(dir.read(name + u'/' + inner)));
        } else if (name != u"Rename.log"_s) {
            // Only the exact name Rename.log is left out; a numbered log would be listed like any
            // other file.
            found.append(name + u':' + QString::fromUtf8(dir.read(name)));
        }
    }
    return found;
}

} // namespace

// QTest runs each private slot as a test in declaration order; a slot ending in _data feeds rows
// to the slot of the same name without it.
class RenameRunTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void countsDifferMeansError();
    void renamesAndLogsEachFile();
    void failedRowsAreReportedAndNotLogged_data();
    void failedRowsAreReportedAndNotLogged();
    void chainsAndCycles_data();
    void chainsAndCycles();
    void checkOfAnotherReadingIsMadeAgain();
    void cancelStopsBetweenRenames_data();
    void cancelStopsBetweenRenames();
    void leavesRenameLogsAlone();
    void noEntryNoLog();
    void logNameCountsEveryEntry();
    void goesOnAfterManyFailures();
    void stopsWhenTheFolderIsGone();
    void stopsWhenTheFolderIsReadOnly_data();
    void stopsWhenTheFolderIsReadOnly();
    void stopsWhenTheDiskIsFull();
};

void RenameRunTest::countsDifferMeansError()
{
    TestDir dir;
    dir.createNamed({u"a.txt"_s, u"b.txt"_s});
    // The listing has two names but only one new-name entry: the run must refuse to start, so even
    // a.txt keeps its name.
    const auto result =
        runRenames(dir.path(), {u"a.txt"_s, u"b.txt"_s}, {{u"A.Txt"_s, true}}, LogMode::On);
    QVERIFY(!result.started);
    QCOMPARE(dir.entries(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
}

void RenameRunTest::renamesAndLogsEachFile()
{
    TestDir dir;
    dir.createNamed({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s});
    // The folder is given with a trailing double slash, yet the log path must come out as the
    // plain dir.filePath, so the run must normalise the path it is given. C.Txt is unticked: c.txt
    // stays, neither renamed nor logged.
    const auto result =
        runRenames(dir.path() + u"//"_s, {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s},
                   {{u"A.Txt"_s, true}, {u"B.Txt"_s, true}, {u"C.Txt"_s, false}}, LogMode::On);
    QVERIFY(result.started);
    QVERIFY(result.failures.isEmpty());
    QVERIFY(!result.stoppedBy);
    // renamed holds former names, in listing order.
    QCOMPARE(result.renamed, (QStringList{u"a.txt"_s, u"b.txt"_s}));
    QCOMPARE(result.logPath, dir.filePath(u"Rename.log"_s));
    QVERIFY(result.logSync.ok());
    QCOMPARE(dir.entries(), (QStringList{u"A.Txt"_s, u"B.Txt"_s, u"Rename.log"_s, u"c.txt"_s}));
    QCOMPARE(dir.read(u"A.Txt"_s), QByteArray("a.txt"));
    // logOf builds the expected log bytes for this folder from new=former lines, in the order the
    // files were renamed.
    QCOMPARE(dir.read(u"Rename.log"_s), logOf(dir.path(), {u"A.Txt=a.txt"_s, u"B.Txt=b.txt"_s}));
}

void RenameRunTest::failedRowsAreReportedAndNotLogged_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<RenameRow>>("rows");
    QTest::addColumn<int>("logMode");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("failed");
    QTest::addColumn<QStringList>("logged"); // new=former pairs, in order

    // LogMode travels through the table as an int and is cast back after the fetch.
    const int on = int(LogMode::On);
    // b.txt already exists, so a.txt fails rather than replacing it; with nothing renamed no log
    // is made, and after lacks Rename.log.
    QTest::newRow("name taken") << QStringList{u"a.txt"_s, u"b.txt"_s}
                                << QList<RenameRow>{{u"a.txt"_s, u"b.txt"_s, true}} << on
                                << QStringList{u"a.txt"_s, u"b.txt"_s} << QStringList{u"a.txt"_s}
                                << QStringList{};
    // Two rows ask for x.txt: the first in listing order takes it and b.txt fails, while c.txt's
    // rename still goes through and is logged.
    QTest::newRow("two rows, one new name")
        << QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s}
        << QList<RenameRow>{{u"a.txt"_s, u"x.txt"_s, true},
                            {u"b.txt"_s, u"x.txt"_s, true},
                            {u"c.txt"_s, u"y.txt"_s, true}}
        << on << QStringList{u"Rename.log"_s, u"b.txt"_s, u"x.txt"_s, u"y.txt"_s}
        << QStringList{u"b.txt"_s} << QStringList{u"x.txt=a.txt"_s, u"y.txt=c.txt"_s};
    // a.txt is no longer on disk: only its row fails, and b.txt is still renamed.
    QTest::newRow("file gone since the preview")
        << QStringList{u"b.txt"_s}
        << QList<RenameRow>{{u"a.txt"_s, u"x.txt"_s, true}, {u"b.txt"_s, u"y.txt"_s, true}} << on
        << QStringList{u"Rename.log"_s, u"y.txt"_s} << QStringList{u"a.txt"_s}
        << QStringList{u"y.txt=b.txt"_s};
    // A new name holding a slash and an empty new name are both refused.
    QTest::newRow("bad new names")
        << QStringList{u"a.txt"_s, u"b.txt"_s}
        << QList<RenameRow>{{u"a.txt"_s, u"x/y.txt"_s, true}, {u"b.txt"_s, u""_s, true}} << on
        << QStringList{u"a.txt"_s, u"b.txt"_s} << QStringList{u"a.txt"_s, u"b.txt"_s}
        << QStringList{};
    // Names a log line cannot carry: an = sign, a trailing blank or a line feed in the new name,
    // and a carriage return in the former name.
    const QList<RenameRow> unloggable{{u"a.txt"_s, u"x=y.txt"_s, true},
                                      {u"b.txt"_s, u"b.txt "_s, true},
                                      {u"c.txt"_s, u"c\nd.txt"_s, true},
                                      {u"d\re.txt"_s, u"d.txt"_s, true}};
    // d\re.txt must exist on disk for these rows; the slot skips a row whose names cannot be made
    // here.
    const QStringList unloggableFiles{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d\re.txt"_s};
    QTest::newRow("names a log cannot hold")
        << unloggableFiles << unloggable << on << unloggableFiles
        << QStringList{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d\re.txt"_s} << QStringList{};
    // A user's file of log form would pass for a log: Undo would take it, log deletion delete it.
    const QList<RenameRow> logForm{{u"1.log"_s, u"Rename1.log"_s, true},
                                   {u"2.log"_s, u"rename2.LOG"_s, true},
                                   {u"Rename2.txt"_s, u"Rename.log"_s, true}};
    const QStringList logFormFiles{u"1.log"_s, u"2.log"_s, u"Rename2.txt"_s};
    // With the log on, all three rows fail and every file keeps its name.
    QTest::newRow("new names of log form")
        << logFormFiles << logForm << on << logFormFiles << logFormFiles << QStringList{};
    // The refusal holds with the log off as well: a new name of log form is refused whatever the
    // mode.
    QTest::newRow("new names of log form without a log")
        << logFormFiles << logForm << int(LogMode::Off) << logFormFiles << logFormFiles
        << QStringList{};
    // With the log off, the same unloggable names are accepted: every row succeeds and no
    // Rename.log appears.
    QTest::newRow("the same names without a log")
        << unloggableFiles << unloggable << int(LogMode::Off)
        << QStringList{u"b.txt "_s, u"c\nd.txt"_s, u"d.txt"_s, u"x=y.txt"_s} << QStringList{}
        << QStringList{};
}

void RenameRunTest::failedRowsAreReportedAndNotLogged()
{
    QFETCH(QStringList, files);
    QFETCH(QList<RenameRow>, rows);
    QFETCH(int, logMode);
    QFETCH(QStringList, after);
    QFETCH(QStringList, failed);
    QFETCH(QStringList, logged);
    SKIP_UNLESS_NAMES_EXIST_HERE(files);
    TestDir dir;
    dir.createNamed(files);
    const auto result = runRenames(dir.path(), rows, LogMode(logMode));
    // failedNames gives the former names of the failed rows, compared as a whole list in row
    // order.
    QCOMPARE(failedNames(result), failed);
    // A failed row is reported, not a stop: stoppedBy stays empty in every row of this table.
    QVERIFY(!result.stoppedBy);
    QCOMPARE(dir.entries(), after);
    // Every file kept its contents: nothing was replaced.
    for (const QString &name : after) {
        // The log holds log lines, not a file name, so it is left out of the contents check.
        if (name != u"Rename.log"_s)
            QVERIFY(files.contains(QString::fromUtf8(dir.read(name))));
    }
    // Where no rename was logged, reading the log must give empty bytes.
    QCOMPARE(dir.read(u"Rename.log"_s),
             logged.isEmpty() ? QByteArray() : logOf(dir.path(), logged));
}

void RenameRunTest::chainsAndCycles_data()
{
    // Each file holds its own name; `after` lists "name:holds" of every file but the log.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<RenameRow>>("rows");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("failed");

    // Each target name is held by a file renamed later in the list, so the run has to work from
    // the chain's end, c to d first.
    QTest::newRow("a chain, the file in the way listed after")
        << QStringList{u"a"_s, u"b"_s, u"c"_s}
        << QList<RenameRow>{{u"a"_s, u"b"_s, true}, {u"b"_s, u"c"_s, true}, {u"c"_s, u"d"_s, true}}
        << QStringList{u"b:a"_s, u"c:b"_s, u"d:c"_s} << QStringList{};
    // A swap has no free name to start from, so the run needs a temporary name for one of the two
    // files.
    QTest::newRow("a swap") << QStringList{u"a"_s, u"b"_s}
                            << QList<RenameRow>{{u"a"_s, u"b"_s, true}, {u"b"_s, u"a"_s, true}}
                            << QStringList{u"a:b"_s, u"b:a"_s} << QStringList{};
    // 00002.jpg keeps its name, and such a row counts as no rename at all, while 00001 and 00003
    // swap.
    QTest::newRow("numbers in reverse")
        << QStringList{u"00001.jpg"_s, u"00002.jpg"_s, u"00003.jpg"_s}
        << QList<RenameRow>{{u"00001.jpg"_s, u"00003.jpg"_s, true},
                            {u"00002.jpg"_s, u"00002.jpg"_s, true},
                            {u"00003.jpg"_s, u"00001.jpg"_s, true}}
        << QStringList{u"00001.jpg:00003.jpg"_s, u"00002.jpg:00002.jpg"_s, u"00003.jpg:00001.jpg"_s}
        << QStringList{};
    // A file already named like a temporary name must be left with its contents; beside it the run
    // does a three-file cycle, a two-file swap and p to q. a:c reads as: the file now named a
    // holds what c held.
    QTest::newRow("two cycles and a chain beside a temporary name's leftover")
        << QStringList{u".torvane-cycle-0"_s, u"a"_s, u"b"_s, u"c"_s, u"x"_s, u"y"_s, u"p"_s}
        << QList<RenameRow>{{u"a"_s, u"b"_s, true}, {u"p"_s, u"q"_s, true}, {u"b"_s, u"c"_s, true},
                            {u"x"_s, u"y"_s, true}, {u"c"_s, u"a"_s, true}, {u"y"_s, u"x"_s, true}}
        << QStringList{u".torvane-cycle-0:.torvane-cycle-0"_s,
                       u"a:c"_s,
                       u"b:a"_s,
                       u"c:b"_s,
                       u"q:p"_s,
                       u"x:y"_s,
                       u"y:x"_s}
        << QStringList{};
    // The first in listing order takes the name, though it waits for another row.
    QTest::newRow("one new name, the first waiting")
        << QStringList{u"a"_s, u"b"_s, u"x"_s}
        << QList<RenameRow>{{u"a"_s, u"b"_s, true}, {u"x"_s, u"b"_s, true}, {u"b"_s, u"c"_s, true}}
        << QStringList{u"b:a"_s, u"c:b"_s, u"x:x"_s} << QStringList{u"x"_s};
    // c asks for b, which the cycle's a takes: only c fails, and the cycle is still done.
    QTest::newRow("one new name, a cycle's")
        << QStringList{u"a"_s, u"b"_s, u"c"_s}
        << QList<RenameRow>{{u"a"_s, u"b"_s, true}, {u"b"_s, u"a"_s, true}, {u"c"_s, u"b"_s, true}}
        << QStringList{u"a:b"_s, u"b:a"_s, u"c:c"_s} << QStringList{u"c"_s};
    // p waits for x, which loses b to a: both keep their names.
    QTest::newRow("waiting for a row that loses its name")
        << QStringList{u"p"_s, u"a"_s, u"x"_s, u"b"_s}
        << QList<RenameRow>{{u"p"_s, u"x"_s, true},
                            {u"a"_s, u"b"_s, true},
                            {u"x"_s, u"b"_s, true},
                            {u"b"_s, u"c"_s, true}}
        << QStringList{u"b:a"_s, u"c:b"_s, u"p:p"_s, u"x:x"_s} << QStringList{u"x"_s, u"p"_s};
    // c to a is unticked, so a is never freed: b waits for c, a waits for b, and both fail.
    QTest::newRow("a cycle held by an unticked row")
        << QStringList{u"a"_s, u"b"_s, u"c"_s}
        << QList<RenameRow>{{u"a"_s, u"b"_s, true}, {u"b"_s, u"c"_s, true}, {u"c"_s, u"a"_s, false}}
        << QStringList{u"a:a"_s, u"b:b"_s, u"c:c"_s} << QStringList{u"b"_s, u"a"_s};
    // d is a folder, so b cannot take its name, and a, waiting on b, fails too.
    QTest::newRow("a chain held by a folder")
        << QStringList{u"a"_s, u"b"_s, u"d/e"_s}
        << QList<RenameRow>{{u"a"_s, u"b"_s, true}, {u"b"_s, u"d"_s, true}}
        << QStringList{u"a:a"_s, u"b:b"_s, u"d/e:e"_s} << QStringList{u"b"_s, u"a"_s};
}

void RenameRunTest::chainsAndCycles()
{
    QFETCH(QStringList, files);
    QFETCH(QList<RenameRow>, rows);
    QFETCH(QStringList, after);
    QFETCH(QStringList, failed);
    // Every row must give the same result with the log on and off.
    for (const LogMode mode : {LogMode::On, LogMode::Off}) {
        TestDir dir;
        dir.createNamed(files);
        // start is what undoing the run must bring back.
        const QStringList start = onDisk(dir);
        const auto result = runRenames(dir.path(), rows, mode);
        QVERIFY(!result.stoppedBy);
        QCOMPARE(onDisk(dir), after);
        // The table does not fix the order of failures, so both lists are sorted before comparing.
        QStringList failedSorted = failedNames(result);
        failedSorted.sort();
        QStringList expectedFailed = failed;
        expectedFailed.sort();
        QCOMPARE(failedSorted, expectedFailed);
        // Each ticked row that changes a name ends either renamed or failed, never both or
        // neither. In the two-cycle row, 6 such rows give 6 renamed and 0 failed; with the
        // unticked row holding the cycle, 2 such rows give 0 renamed and 2 failed.
        QCOMPARE(result.renamed.size() + failed.size(),
                 std::count_if(rows.cbegin(), rows.cend(), [](const RenameRow &row) {
                     return row.ticked && row.newName != row.formerName;
                 }));
        if (mode == LogMode::On) {
            // A log exists exactly when something was renamed; with nothing renamed there is
            // nothing to undo.
            QCOMPARE(result.logPath.isEmpty(), result.renamed.isEmpty());
            if (result.logPath.isEmpty())
                continue;
            // Undo must take every rename back, cycles included, restore as many files as were
            // renamed, and delete the log.
            const UndoResult undone = undoRenames(dir.path(), result.logPath);
            QVERIFY(undone.left.isEmpty());
            QVERIFY(undone.logDeleted);
            QCOMPARE(undone.restored.size(), result.renamed.size());
            QCOMPARE(onDisk(dir), start);
        }
    }
}

// The preview's check and its marks serve the run while the folder is as the preview read it.
// Once another program has taken a file away, the run checks anew: the swap was a cycle when
// checked, and is now a plain rename into the name set free.
void RenameRunTest::checkOfAnotherReadingIsMadeAgain()
{
    TestDir dir;
    dir.createNamed({u"a.txt"_s, u"b.txt"_s});
    // The same cleaned path goes to the cache, the conflict check and the run.
    const QString folder = cleanPath(dir.path());
    const auto cache = std::make_shared<SnapshotCache>();
    FsResult read;
    const std::shared_ptr<const FolderSnapshot> snapshot = cache->read(folder, &read);
    QVERIFY(read.ok());
    const QStringList listing = snapshot->names;
    QCOMPARE(listing, QStringList({u"a.txt"_s, u"b.txt"_s}));
    // Preview rows carry only new names, matched to the listing by position: a.txt to b.txt and
    // b.txt to a.txt, a swap.
    const QList<PreviewRow> rows{{u"b.txt"_s}, {u"a.txt"_s}};
    auto conflicts = std::make_unique<NameConflicts>(folder, snapshot->names, snapshot->others,
                                                     listing, snapshot->naming);
    // The check sees a cycle, not a clash, so no row is marked.
    auto marks = std::make_unique<ConflictMarks>(conflicts->check(rows, LogMode::On));
    QVERIFY(marks->marked.empty());

    // Another program takes b.txt away after the preview read the folder.
    QVERIFY(QFile::remove(dir.filePath(u"b.txt"_s)));
    const RenameRunResult result = runRenames(folder, listing, rows, LogMode::On, {},
                                              {cache, std::move(conflicts), std::move(marks)});
    QCOMPARE(result.renamed, QStringList{u"a.txt"_s});
    // b.txt's own row fails since its file is gone; what remains is b.txt holding a.txt's
    // contents.
    QCOMPARE(failedNames(result), QStringList{u"b.txt"_s});
    QCOMPARE(onDisk(dir), QStringList{u"b.txt:a.txt"_s});
}

void RenameRunTest::cancelStopsBetweenRenames_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QList<RenameRow>>("rows");
    QTest::addColumn<int>("cancelAt"); // renames done when the user stops the run
    QTest::addColumn<QStringList>("after");

    const QStringList files{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    const QList<RenameRow> upper{{u"a"_s, u"A"_s, true},
                                 {u"b"_s, u"B"_s, true},
                                 {u"c"_s, u"C"_s, true},
                                 {u"d"_s, u"D"_s, true}};
    // With cancelAt 0 the first call returns false, so nothing is renamed.
    QTest::newRow("before the first") << files << upper << 0 << files;
    QTest::newRow("after the first")
        << files << upper << 1 << QStringList{u"A"_s, u"b"_s, u"c"_s, u"d"_s};
    // Stopped before the last row: d keeps its name.
    QTest::newRow("before the last")
        << files << upper << 3 << QStringList{u"A"_s, u"B"_s, u"C"_s, u"d"_s};
    // A chain is done from its end: c first, then b, then a.
    QTest::newRow("in a chain") << QStringList{u"a"_s, u"b"_s, u"c"_s}
                                << QList<RenameRow>{{u"a"_s, u"b"_s, true},
                                                    {u"b"_s, u"c"_s, true},
                                                    {u"c"_s, u"d"_s, true}}
                                << 2 << QStringList{u"a"_s, u"c"_s, u"d"_s};
    // Stopped with a file in the swap's temporary name, it goes back to its own name.
    QTest::newRow("in a swap") << QStringList{u"a"_s, u"b"_s}
                               << QList<RenameRow>{{u"a"_s, u"b"_s, true}, {u"b"_s, u"a"_s, true}}
                               << 1 << QStringList{u"a"_s, u"b"_s};
}

// Stopped, the run renames no further file, the log holds exactly the renames done, and Undo
// takes them all back.
void RenameRunTest::cancelStopsBetweenRenames()
{
    QFETCH(QStringList, files);
    QFETCH(QList<RenameRow>, rows);
    QFETCH(int, cancelAt);
    QFETCH(QStringList, after);
    for (const LogMode mode : {LogMode::On, LogMode::Off}) {
        TestDir dir;
        dir.createNamed(files);
        const QStringList start = onDisk(dir);
        qint64 told = 0;
        // The callback hears how many renames are done of how many and returns whether to go on:
        // with cancelAt 1 it says yes at 0 done and no at 1.
        const auto result = runRenames(dir.path(), rows, mode, [&](qint64 done, qint64 total) {
            told = total;
            return done < cancelAt;
        });
        // total must exceed cancelAt, so each stop falls inside the run rather than after its end.
        QVERIFY(told > cancelAt);
        QVERIFY(result.stoppedBy);
        // A user's stop comes back as ECANCELED in stoppedBy, with no row counted as failed.
        QCOMPARE(result.stoppedBy->result.code, ECANCELED);
        QVERIFY(result.failures.isEmpty());
        QStringList names;
        // Only names are compared: a file stopped in a swap must be back under its own name.
        for (const QString &file : onDisk(dir))
            names.append(file.section(u':', 0, 0));
        QCOMPARE(names, after);
        // A log exists only with the log on and some rename left done; the stopped swap leaves
        // none.
        QCOMPARE(dir.exists(u"Rename.log"_s), mode == LogMode::On && after != files);
        if (!dir.exists(u"Rename.log"_s))
            continue;
        QCOMPARE(result.logPath, dir.filePath(u"Rename.log"_s));
        // Undo from that log must restore the folder as it began.
        const UndoResult undone = undoRenames(dir.path(), result.logPath);
        QVERIFY(undone.left.isEmpty());
        QVERIFY(undone.logDeleted);
        QCOMPARE(onDisk(dir), start);
    }
}

void RenameRunTest::leavesRenameLogsAlone()
{
    TestDir dir;
    // Two files whose names are of log form, and one ordinary file.
    dir.createNamed({u"Rename.log"_s, u"old_RENAME_list.LOG"_s, u"catalog"_s});
    const auto result = runRenames(dir.path(),
                                   {{u"Rename.log"_s, u"X.Log"_s, true},
                                    {u"old_RENAME_list.LOG"_s, u"Y.Log"_s, true},
                                    {u"catalog"_s, u"Catalog"_s, true}},
                                   LogMode::On);
    // The rows for the two log files are passed over without counting as failures; only catalog is
    // renamed.
    QVERIFY(result.failures.isEmpty());
    QCOMPARE(result.renamed, QStringList{u"catalog"_s});
    // Rename.log is taken, so the run's own log becomes Rename1.log.
    QCOMPARE(dir.entries(), (QStringList{u"Catalog"_s, u"Rename.log"_s, u"Rename1.log"_s,
                                         u"old_RENAME_list.LOG"_s}));
    QCOMPARE(dir.read(u"Rename1.log"_s), logOf(dir.path(), {u"Catalog=catalog"_s}));
}

void RenameRunTest::noEntryNoLog()
{
    TestDir dir;
    dir.createNamed({u"a.txt"_s, u"b.txt"_s});
    // An unticked row and a row whose name does not change make no rename, so no log is made.
    const auto none = runRenames(
        dir.path(), {{u"a.txt"_s, u"A.Txt"_s, false}, {u"b.txt"_s, u"b.txt"_s, true}}, LogMode::On);
    QCOMPARE(dir.entries(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
    QVERIFY(none.logPath.isEmpty());
    // With the log off, a real rename also leaves no log.
    const auto off = runRenames(dir.path(), {{u"a.txt"_s, u"A.Txt"_s, true}}, LogMode::Off);
    QCOMPARE(dir.entries(), (QStringList{u"A.Txt"_s, u"b.txt"_s}));
    QVERIFY(none.failures.isEmpty() && off.failures.isEmpty());
}

void RenameRunTest::logNameCountsEveryEntry()
{
    if (!TestDir::makesSymlinks())
        QSKIP("this system makes no symbolic links for this user");
    TestDir dir;
    // Log-form entries of three kinds follow: plain files, a folder Rename4.log and a link
    // rename7.LOG that points nowhere.
    dir.createNamed({u"a.txt"_s, u"Rename.log"_s, u"RenameHistory.log"_s});
    dir.createFolder(u"Rename4.log"_s);
    dir.createSymlink(dir.filePath(u"nowhere"_s), u"rename7.LOG"_s);
    const auto result = runRenames(dir.path(), {{u"a.txt"_s, u"A.Txt"_s, true}}, LogMode::On);
    // The new log's number passes the highest found among them, whatever kind of entry holds it
    // and in any letter case: 7 is highest, so Rename8.log.
    QCOMPARE(result.logPath, dir.filePath(u"Rename8.log"_s));
    QCOMPARE(dir.read(u"Rename8.log"_s), logOf(dir.path(), {u"A.Txt=a.txt"_s}));
}

void RenameRunTest::goesOnAfterManyFailures()
{
    TestDir dir;
    dir.createNamed({u"here.jpg"_s});
    QList<RenameRow> rows;
    QStringList gone;
    // 25 rows for files that do not exist, then one for a file that does.
    for (int i = 0; i < 25; ++i) {
        rows.append({u"gone%1.jpg"_s.arg(i), u"new%1.jpg"_s.arg(i), true});
        gone.append(rows.last().formerName);
    }
    rows.append({u"here.jpg"_s, u"Here.Jpg"_s, true});
    const auto result = runRenames(dir.path(), rows, LogMode::On);
    // Each missing file fails on its own, in row order, and the run still reaches here.jpg.
    QCOMPARE(failedNames(result), gone);
    QCOMPARE(result.renamed, QStringList{u"here.jpg"_s});
    QCOMPARE(dir.entries(), (QStringList{u"Here.Jpg"_s, u"Rename.log"_s}));
}

void RenameRunTest::stopsWhenTheFolderIsGone()
{
    TestDir dir;
    dir.createNamed({u"pics/a.jpg"_s, u"pics/b.jpg"_s});
    // The folder itself is removed before the run.
    const QString folder = dir.filePath(u"pics"_s);
    QVERIFY(QDir(folder).removeRecursively());
    const auto result = runRenames(
        folder, {{u"a.jpg"_s, u"1.jpg"_s, true}, {u"b.jpg"_s, u"2.jpg"_s, true}}, LogMode::Off);
    // A gone folder stops the whole run at its first row with ENOENT, instead of failing row after
    // row as missing files do; failures stays empty.
    QVERIFY(result.stoppedBy);
    QCOMPARE(result.stoppedBy->formerName, u"a.jpg"_s);
    QCOMPARE(result.stoppedBy->result.code, ENOENT);
    QVERIFY(result.failures.isEmpty());
}

void RenameRunTest::stopsWhenTheFolderIsReadOnly_data()
{
    QTest::addColumn<int>("logMode");
    QTest::newRow("log on") << int(LogMode::On);
    QTest::newRow("log off") << int(LogMode::Off);
}

void RenameRunTest::stopsWhenTheFolderIsReadOnly()
{
    QFETCH(int, logMode);
    TestDir dir;
    dir.createNamed({u"a.jpg"_s, u"b.jpg"_s});
    // The folder goes to an unprivileged user and is made read and search only by mode 0555, so
    // that user's renames in it are refused; a privileged user would write regardless of the mode.
    REQUIRE_UNPRIVILEGED_USER();
    dir.chownTo(unprivilegedUid, unprivilegedGid);
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
    // Exit codes: 0 as expected, 1 not stopped, 2 not stopped at the first row.
    const int code = runUnprivileged([&] {
        // The body runs as the unprivileged user, once with the log on and once with it off.
        const auto result =
            runRenames(dir.path(), {{u"a.jpg"_s, u"1.jpg"_s, true}, {u"b.jpg"_s, u"2.jpg"_s, true}},
                       LogMode(logMode));
        // Expected: a stop, and no file renamed.
        if (!result.stoppedBy || !result.renamed.isEmpty())
            return 1;
        // The stop must name a.jpg, the first row, and no row may be reported as failed.
        return result.stoppedBy->formerName == u"a.jpg"_s && result.failures.isEmpty() ? 0 : 2;
    });
    QCOMPARE(code, 0);
    // Checked back in the test process: both files keep their names.
    QCOMPARE(dir.entries(), (QStringList{u"a.jpg"_s, u"b.jpg"_s}));
}

void RenameRunTest::stopsWhenTheDiskIsFull()
{
    REQUIRE_PRIVATE_TMPFS();
    TestDir dir;
    // Renames take no space on a tmpfs, log lines do: the log fills its few pages part way.
    QStringList names;
    QList<RenameRow> rows;
    for (int i = 0; i < 300; ++i) {
        // Each name pads its number to three digits and adds 80 x's, so every log line is long:
        // row 7 is 007- then 80 x's then .jpg, to be renamed N007.jpg.
        names.append(u"%1-%2.jpg"_s.arg(i, 3, 10, QChar(u'0')).arg(QString(80, u'x')));
        rows.append({names.last(), u"N%1.jpg"_s.arg(i, 3, 10, QChar(u'0')), true});
    }
    // Exit codes: 0 as expected, 1 not stopped part way, 2 a renamed file without its entry,
    // 3 other rows failed, 4 undo left something, 5 a file not back under its name, 9 no fixture.
    const int code = runWithTmpfs(dir.path(), 16 * 1024, [&] {
        // The files are made inside the lambda, on the fresh 16 KiB tmpfs, and stay empty.
        for (const QString &name : names) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::WriteOnly))
                return 9;
        }
        const auto result = runRenames(dir.path(), rows, LogMode::On);
        // The run must stop part way: some rows renamed, not all 300.
        if (!result.stoppedBy || result.renamed.isEmpty() || result.renamed.size() == rows.size())
            return 1;
        {
            // The block ends the RenameLog before undoRenames works on the same log.
            RenameLog log(result.logPath);
            for (const QString &former : result.renamed) {
                // rows and names were filled together, so a former name's index is its row's
                // index.
                const qsizetype i = names.indexOf(former);
                // Each renamed file must have an entry mapping its new full path back to its
                // former one: no rename done without its line.
                if (log.read(dir.filePath(rows[i].newName)).value != dir.filePath(former))
                    return 2;
            }
        }
        if (!result.failures.isEmpty())
            return 3;
        // Undo must then bring back every name and delete the log.
        const UndoResult undone = undoRenames(dir.path(), result.logPath);
        if (!undone.left.isEmpty() || !undone.logDeleted)
            return 4;
        // The folder must hold exactly the 300 original names again.
        return dir.entries() == QStringList(names.begin(), names.end()) ? 0 : 5;
    });
    QCOMPARE(code, 0);
}

// Gives the test a main() that runs the slots without a GUI application; the moc output included
// next belongs to the Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(RenameRunTest)
#include "tst_renamerun.moc"
