/*
 * Exercises Undo of rename runs on real folders. Each test builds a TestDir, gets a log either
 * from runRenames with LogMode::On or hand-made with logOf from "new=former" pairs, then calls
 * undoRenames or undoLatestRun. It checks the UndoResult (status, restored, left, kept,
 * logDeleted), then the folder's entries and what each file holds. Most files are created holding
 * their own name as content, so allBack and the "name:holds" rows can tell which file ended up
 * under which name. The last test covers deleteLogs, which removes only entries that are logs.
 */
#include "platform/filesystem.h"
#include "support/privileges.h"
#include "support/testdir.h"
#include "support/testfiles.h"
#include "workbench/folderlisting.h"
#include "workbench/renamerun.h"
#include "workbench/undo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <sys/stat.h>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

// Every file (the logs aside) is back under the name it holds.
bool allBack(const TestDir &dir, const QString &sub = {})
{
    // Entries of a subfolder are read as "sub/name"; with no sub the plain name is used.
    const QString prefix = sub.isEmpty() ? QString() : sub + u'/';
    // Hidden and system entries are listed so that dot names such as .profile are checked too;
    // folders are left out because they hold no content to compare.
    const QStringList names =
        QDir(dir.filePath(sub)).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names) {
        // Logs are skipped by their "Rename" prefix because their content is log text, not their
        // name.
        if (!name.startsWith(u"Rename"_s) && dir.read(prefix + name) != name.toUtf8())
            return false;
    }
    return true;
}

// Whether the window has anything to tell the user after this undo.
bool tellsUser(const UndoResult &result)
{
    // Any of three things gives a message: a status other than Done, an entry left in the log, or
    // kept reporting a failure. A clean undo must trip none of them.
    return result.status != UndoResult::Done || !result.left.isEmpty() || !result.kept;
}

} // namespace

class UndoTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void undoesARun_data();
    void undoesARun();
    void missingLog();
    void windowsReading_data();
    void windowsReading();
    void cancelKeepsWhatIsNotBack_data();
    void cancelKeepsWhatIsNotBack();
    void orderDoesNotMatter_data();
    void orderDoesNotMatter();
    void keysAreExact();
    void namesNoEntryCanHaveAreLeftAlone_data();
    void namesNoEntryCanHaveAreLeftAlone();
    void onlyIntoItsOwnFolder();
    void unrestoredEntriesStay();
    void otherSpellingOfTheFolder_data();
    void otherSpellingOfTheFolder();
    void chainCutOff_data();
    void chainCutOff();
    void cycleCutOff_data();
    void cycleCutOff();
    void caseRenameCutOff_data();
    void caseRenameCutOff();
    void badLogs_data();
    void badLogs();
    void millionEntryLog();
    void hugeLogIsRefused();
    void readOnlyFolderKeepsTheLog();
    void deletesOnlyLogs();
};

// Each row pairs files[i] with newNames[i] inside the given folder.
void UndoTest::undoesARun_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("newNames");

    QTest::newRow("plain") << u"pics"_s << QStringList{u"a.jpg"_s, u"b.jpg"_s}
                           << QStringList{u"00001.Jpg"_s, u"00002.Jpg"_s};
    QTest::newRow("to and from dot names") << u"pics"_s << QStringList{u"a.txt"_s, u".profile"_s}
                                           << QStringList{u".Txt"_s, u"Profile"_s};
    // Leading and trailing blanks, ';', '[', '=' and quotes must survive being written into a
    // key=value log and read back.
    QTest::newRow("names the format treats specially")
        << u"pics"_s << QStringList{u" lead.txt"_s, u"trail.txt "_s, u";semi.txt"_s, u"[br].txt"_s,
                                    u"k=v.txt"_s,   u"\"q\""_s,      u"写真.jpg"_s}
        << QStringList{u"1.txt"_s, u"2.txt"_s, u"3.txt"_s, u"4.txt"_s,
                       u"5.txt"_s, u" 6"_s,    u";[7]"_s};
    QTest::newRow("folder holding = ; [ and blanks")
        << u"a=b; [c] d "_s << QStringList{u"x.txt"_s, u"y.txt"_s}
        << QStringList{u"X.Txt"_s, u"Y.Txt"_s};
    // Each name is under 255 characters, but the relative path alone is 120 + 1 + 210 = 331, so
    // the paths go past 255 bytes.
    QTest::newRow("paths past 255 bytes")
        << QString(120, u'f') << QStringList{QString(200, u'a'), QString(200, u'b')}
        << QStringList{QString(210, u'c'), QString(210, u'd')};
}

void UndoTest::undoesARun()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, files);
    QFETCH(QStringList, newNames);
    SKIP_UNLESS_NAMES_EXIST_HERE(QStringList{folder} + files + newNames);
    TestDir dir;
    dir.createFolder(folder);
    QStringList paths;
    QList<RenameRow> rows;
    for (qsizetype i = 0; i < files.size(); ++i) {
        paths.append(folder + u'/' + files[i]);
        rows.append({files[i], newNames[i], true});
    }
    dir.createNamed(paths);
    // .hidden is in no rename row, so neither the run nor the undo may touch it; that is why it is
    // in the expected listing.
    dir.createFile(folder + u"/.hidden"_s, ".hidden"); // not in the log, left alone

    const auto run = runRenames(dir.filePath(folder), rows, LogMode::On);
    QVERIFY(run.failures.isEmpty());
    QCOMPARE(run.renamed, files);
    const UndoResult undone = undoRenames(dir.filePath(folder), run.logPath);
    // A full undo must leave nothing to report to the user.
    QVERIFY(!tellsUser(undone));
    QCOMPARE(undone.restored.size(), files.size());
    QVERIFY(undone.logDeleted);
    QStringList expected = files;
    expected.append(u".hidden"_s);
    expected.sort();
    // All entries are listed, so this check also shows that the log itself is gone: expected holds
    // no Rename.log.
    QStringList after =
        QDir(dir.filePath(folder))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    after.sort();
    QCOMPARE(after, expected);
    QVERIFY(allBack(dir, folder));
}

void UndoTest::windowsReading_data()
{
    QTest::addColumn<bool>("readBeforeRun");
    QTest::newRow("reading of the renamed folder") << false;
    QTest::newRow("reading from before the run") << true;
}

// The undo takes the window's reading of the folder while it still holds, and reads the folder
// anew once it changed: a reading from before the run has none of the files the log names.
void UndoTest::windowsReading()
{
    QFETCH(bool, readBeforeRun);
    TestDir dir;
    dir.createNamed({u"a.jpg"_s, u"b.jpg"_s});
    auto readings = std::make_shared<SnapshotCache>();
    // Each call sleeps past the folder's timestamp resolution, reads the folder, and reads it
    // again. Getting back the same pointer shows the cache kept the reading.
    const auto read = [&] {
        // A reading is kept only once the folder's last change is clearly past: past the time
        // resolution the system gives the folder (two seconds on Windows).
        const auto stamp = folderStamp(dir.path());
        QVERIFY(stamp);
        // The sleep is the resolution in milliseconds plus 20 ms of margin; a 2 s resolution gives
        // 2020 ms.
        QThread::msleep(ulong(stamp->resolutionNs / 1'000'000) + 20);
        FsResult result;
        const auto first = readings->read(dir.path(), &result);
        QVERIFY(result.ok());
        QCOMPARE(readings->read(dir.path(), &result).get(), first.get());
    };
    if (readBeforeRun)
        read();
    // b.jpg takes the name a.jpg has just freed. A reading from before the run shows a.jpg as a
    // different file, so undo must not trust it.
    const auto run = runRenames(
        dir.path(), {{u"a.jpg"_s, u"c.jpg"_s, true}, {u"b.jpg"_s, u"a.jpg"_s, true}}, LogMode::On);
    QCOMPARE(run.renamed.size(), 2);
    if (!readBeforeRun)
        read();
    // The cache is passed in, so the undo can reuse the reading or must see that it is stale.
    const UndoResult undone = undoRenames(dir.path(), run.logPath, {}, readings);
    QVERIFY(!tellsUser(undone));
    QVERIFY(undone.logDeleted);
    // Only the original names remain, and the log is gone.
    QCOMPARE(dir.entries(), (QStringList{u"a.jpg"_s, u"b.jpg"_s}));
}

void UndoTest::missingLog()
{
    TestDir dir;
    dir.createNamed({u"b.jpg"_s});
    // Rename1.log is a folder, not a file, so it must count as no log. Rename.log does not exist
    // at all.
    dir.createFolder(u"Rename1.log"_s);
    for (const QString &log : {u"Rename.log"_s, u"Rename1.log"_s}) {
        const UndoResult undone = undoRenames(dir.path(), dir.filePath(log));
        QCOMPARE(undone.status, UndoResult::NoLog);
    }
    // Without any log the latest run is no run at all.
    QCOMPARE(undoLatestRun(dir.path(), {u"b.jpg"_s}).status, UndoResult::NoLog);
    // The folder named like a log survives: undo deletes nothing when it finds no log.
    QCOMPARE(dir.entries(), (QStringList{u"Rename1.log"_s, u"b.jpg"_s}));
}

void UndoTest::orderDoesNotMatter_data()
{
    // Whichever order the folder lists them in, one of these two needs a second pass.
    QTest::addColumn<QStringList>("pairs");
    // Trace: restoring 00001.jpg to 00002.jpg is blocked while 00002.jpg exists. It can only go
    // once 00002.jpg has gone back to a.jpg.
    QTest::newRow("00001 was 00002") << QStringList{u"00001.jpg=00002.jpg"_s, u"00002.jpg=a.jpg"_s};
    QTest::newRow("00002 was 00001") << QStringList{u"00002.jpg=00001.jpg"_s, u"00001.jpg=a.jpg"_s};
}

void UndoTest::orderDoesNotMatter()
{
    QFETCH(QStringList, pairs);
    TestDir dir;
    QStringList formers;
    for (const QString &pair : pairs) {
        // The file under its new name holds its former name, so allBack can confirm each file
        // landed where it was.
        dir.createFile(pair.section(u'=', 0, 0), pair.section(u'=', 1).toUtf8());
        formers.append(pair.section(u'=', 1));
    }
    formers.sort();
    dir.createFile(u"Rename.log"_s, logOf(dir.path(), pairs));
    const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
    QVERIFY(!tellsUser(undone));
    QVERIFY(undone.logDeleted);
    // The listing holds only the former names, which also shows that the log was deleted.
    QCOMPARE(dir.entries(), formers);
    QVERIFY(allBack(dir));
}

void UndoTest::keysAreExact()
{
    TestDir dir;
    dir.createNamed({u"aa.jpg"_s});
    // The log names Aa.Jpg, but the folder has aa.jpg. The lookup does not fold case, so the entry
    // finds no file.
    const QByteArray log = logOf(dir.path(), {u"Aa.Jpg=b.jpg"_s});
    dir.createFile(u"Rename.log"_s, log);
    const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
    // The logged file is gone: its entry stays and the user is told.
    QCOMPARE(dir.entries(), (QStringList{u"Rename.log"_s, u"aa.jpg"_s}));
    QCOMPARE(undone.left.size(), 1);
    QCOMPARE(undone.left[0].result.code, ENOENT);
    // A log whose only entry stays is left byte for byte as it was.
    QCOMPARE(dir.read(u"Rename.log"_s), log);
}

void UndoTest::namesNoEntryCanHaveAreLeftAlone_data()
{
    // The log says new.txt was old.txt; the reader trims the key it is asked for.
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("after");
    // "new.txt " is not the logged new.txt. Matching it would mean the key had been trimmed.
    QTest::newRow("blank at the end") << QStringList{u"new.txt "_s} << QStringList{u"new.txt "_s};
    QTest::newRow("tab beside the logged one")
        << QStringList{u"new.txt"_s, u"new.txt\t"_s} << QStringList{u"new.txt\t"_s, u"old.txt"_s};
    // A name holding '=' must not be split into key and value when looked up.
    QTest::newRow("= in the name") << QStringList{u"new.txt=x"_s} << QStringList{u"new.txt=x"_s};
}

void UndoTest::namesNoEntryCanHaveAreLeftAlone()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, after);
    SKIP_UNLESS_NAMES_EXIST_HERE(files);
    TestDir dir;
    dir.createNamed(files);
    dir.createFile(u"Rename.log"_s, logOf(dir.path(), {u"new.txt=old.txt"_s}));
    const UndoResult result = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
    // The status stays Done even for rows where nothing matched.
    QCOMPARE(result.status, UndoResult::Done);
    QCOMPARE(result.restored.contains(u"old.txt"_s), after.contains(u"old.txt"_s));
    QStringList entries = dir.entries();
    entries.removeAll(u"Rename.log"_s);
    QCOMPARE(entries, after);
    // Whatever went back is the logged file itself.
    if (after.contains(u"old.txt"_s))
        QCOMPARE(dir.read(u"old.txt"_s), QByteArray("new.txt"));
}

void UndoTest::onlyIntoItsOwnFolder()
{
    TestDir dir;
    dir.createNamed(
        {u"pics/a.jpg"_s, u"pics/b.jpg"_s, u"pics/c.jpg"_s, u"pics/d.jpg"_s, u"pics/e.jpg"_s});
    dir.createFolder(u"pics/sub"_s);
    const QString pics = dir.filePath(u"pics"_s);
    // Every former name leads out of pics: into its parent, up through "..", down into sub, or to
    // the root. The e.jpg line is appended raw, with a bare name as its former.
    const QByteArray log =
        logOf(pics, {u"a.jpg="_s + dir.filePath(u"a.jpg"_s), u"b.jpg="_s + pics + u"/../b2.jpg"_s,
                     u"c.jpg="_s + pics + u"/sub/c.jpg"_s, u"d.jpg=/"_s}) +
        (pics + u"/e.jpg=e2.jpg\r\n"_s).toUtf8();
    dir.createFile(u"pics/Rename.log"_s, log);
    const UndoResult undone = undoRenames(pics, pics + u"/Rename.log"_s);
    // All five entries are refused, so none is restored.
    QCOMPARE(undone.left.size(), 5);
    QCOMPARE(dir.entries(), QStringList{u"pics"_s});
    QStringList inPics = QDir(pics).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    inPics.sort();
    QCOMPARE(inPics, (QStringList{u"Rename.log"_s, u"a.jpg"_s, u"b.jpg"_s, u"c.jpg"_s, u"d.jpg"_s,
                                  u"e.jpg"_s, u"sub"_s}));
    // sub stays empty, so c.jpg was not moved down into it.
    QVERIFY(QDir(pics + u"/sub"_s).isEmpty());
    QCOMPARE(dir.read(u"pics/Rename.log"_s), log);
    // The refused entries were written back without error, and the log text is unchanged.
    QVERIFY(undone.kept.ok());
}

void UndoTest::unrestoredEntriesStay()
{
    TestDir dir;
    dir.createNamed({u"X1.jpg"_s, u"X2.jpg"_s, u"b.jpg"_s});
    dir.createFile(u"Rename.log"_s,
                   logOf(dir.path(), {u"X1.jpg=a.jpg"_s, u"X2.jpg=b.jpg"_s, u"X3.jpg=c.jpg"_s}));
    const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
    // Trace: X1.jpg goes back to the free a.jpg. X2.jpg is blocked by an existing b.jpg (EEXIST).
    // X3.jpg no longer exists (ENOENT).
    QCOMPARE(undone.restored, QStringList{u"a.jpg"_s});
    QCOMPARE(undone.left.size(), 2);
    QCOMPARE(undone.left[0].name, u"X2.jpg"_s);
    QCOMPARE(undone.left[0].formerPath, dir.filePath(u"b.jpg"_s));
    QCOMPARE(undone.left[0].result.code, EEXIST);
    // Neither name is there: the file was moved or deleted since.
    QCOMPARE(undone.left[1].name, u"X3.jpg"_s);
    QCOMPARE(undone.left[1].result.code, ENOENT);
    QVERIFY(undone.kept.ok());
    QVERIFY(!undone.logDeleted);
    QCOMPARE(dir.entries(), (QStringList{u"Rename.log"_s, u"X2.jpg"_s, u"a.jpg"_s, u"b.jpg"_s}));
    // The blocked X2.jpg is untouched and still holds its own content.
    QCOMPARE(dir.read(u"X2.jpg"_s), QByteArray("X2.jpg"));
    // The log is rewritten with only the two entries still left, in their original order.
    QCOMPARE(dir.read(u"Rename.log"_s), logOf(dir.path(), {u"X2.jpg=b.jpg"_s, u"X3.jpg=c.jpg"_s}));

    // Entries given back before one that stays: only they leave the log.
    {
        TestDir tail;
        tail.createNamed({u"X1.jpg"_s, u"X2.jpg"_s});
        tail.createFile(u"Rename.log"_s, logOf(tail.path(), {u"X1.jpg=a.jpg"_s, u"X2.jpg=b.jpg"_s,
                                                             u"X3.jpg=c.jpg"_s}));
        const UndoResult some = undoRenames(tail.path(), tail.filePath(u"Rename.log"_s));
        // Here restored lists b.jpg before a.jpg, the reverse of the log's order. X3.jpg is
        // missing, so it stays as the only entry.
        QCOMPARE(some.restored, (QStringList{u"b.jpg"_s, u"a.jpg"_s}));
        QCOMPARE(tail.read(u"Rename.log"_s), logOf(tail.path(), {u"X3.jpg=c.jpg"_s}));
    }

    // Once the way is free, the next undo gives X2.jpg back; the gone file's entry still stays.
    QVERIFY(QFile::rename(dir.filePath(u"b.jpg"_s), dir.filePath(u"moved.jpg"_s)));
    // undoLatestRun gets the folder's names and finds Rename.log among them.
    const UndoResult again = undoLatestRun(dir.path(), {u"Rename.log"_s, u"X2.jpg"_s});
    QCOMPARE(again.restored, QStringList{u"b.jpg"_s});
    // X3.jpg's entry still stays, so the log is kept.
    QVERIFY(!again.logDeleted);
    QCOMPARE(dir.read(u"Rename.log"_s), logOf(dir.path(), {u"X3.jpg=c.jpg"_s}));
}

void UndoTest::otherSpellingOfTheFolder_data()
{
    QTest::addColumn<QString>("runThrough");
    QTest::addColumn<QString>("undoThrough");
    QTest::newRow("run through a link, undo through the folder") << u"link"_s << u"real"_s;
    QTest::newRow("run through the folder, undo through a link") << u"real"_s << u"link"_s;
    QTest::newRow("run through a link, undo through another") << u"link"_s << u"link2"_s;
}

void UndoTest::otherSpellingOfTheFolder()
{
    // Every row needs links, so the whole test is skipped without them.
    if (!TestDir::makesSymlinks())
        QSKIP("this system makes no symbolic links for this user");
    QFETCH(QString, runThrough);
    QFETCH(QString, undoThrough);
    TestDir dir;
    dir.createFolder(u"real"_s);
    dir.createNamed({u"real/a.jpg"_s, u"real/b.jpg"_s});
    QVERIFY(QFile::link(dir.filePath(u"real"_s), dir.filePath(u"link"_s)));
    // link2 points at link, which points at real, giving a chain of two links.
    QVERIFY(QFile::link(dir.filePath(u"link"_s), dir.filePath(u"link2"_s)));
    const auto run =
        runRenames(dir.filePath(runThrough),
                   {{u"a.jpg"_s, u"1.jpg"_s, true}, {u"b.jpg"_s, u"2.jpg"_s, true}}, LogMode::On);
    QCOMPARE(run.renamed.size(), 2);
    // The log's lines carry the folder path as the run spelled it. Undo through another spelling
    // must still see the same folder.
    const UndoResult undone = undoLatestRun(dir.filePath(undoThrough), {u"Rename.log"_s});
    QVERIFY(!tellsUser(undone));
    QCOMPARE(undone.restored.size(), 2);
    QVERIFY(undone.logDeleted);
    // Only real is listed, because the links sit beside it in dir.
    QCOMPARE(QDir(dir.filePath(u"real"_s)).entryList(QDir::Files),
             (QStringList{u"a.jpg"_s, u"b.jpg"_s}));
    QVERIFY(allBack(dir, u"real"_s));
}

// The log holds "Y.jpg=X.jpg" then "X.jpg=Z.jpg".
void UndoTest::chainCutOff_data()
{
    // The run renamed X.jpg to Y.jpg, then Z.jpg to the name so freed. Files are "name:holds".
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<bool>("logDeleted");
    const QStringList start{u"X.jpg:X.jpg"_s, u"Z.jpg:Z.jpg"_s};
    QTest::newRow("cut off before either rename") << start << start << true;
    QTest::newRow("cut off between them")
        << QStringList{u"Y.jpg:X.jpg"_s, u"Z.jpg:Z.jpg"_s} << start << true;
    // Trace: X.jpg, holding Z's content, goes back to Z.jpg, then Y.jpg goes back to the freed
    // X.jpg.
    QTest::newRow("both done") << QStringList{u"X.jpg:Z.jpg"_s, u"Y.jpg:X.jpg"_s} << start << true;
    // X.jpg still holds its own file: it must not take Z.jpg's place.
    QTest::newRow("cut off before either, Z.jpg gone since")
        << QStringList{u"X.jpg:X.jpg"_s} << QStringList{u"X.jpg:X.jpg"_s} << false;
}

void UndoTest::cancelKeepsWhatIsNotBack_data()
{
    // The progress callback lets this many renames back through before it stops the undo.
    QTest::addColumn<int>("cancelAt"); // renames back done when the user stops
    QTest::newRow("before the first") << 0;
    QTest::newRow("midway") << 2;
    QTest::newRow("before the last") << 3;
}

// Stopped, Undo keeps in the log exactly the entries of the files not yet back; the next Undo
// takes back the rest.
void UndoTest::cancelKeepsWhatIsNotBack()
{
    QFETCH(int, cancelAt);
    TestDir dir;
    const QStringList files{u"a"_s, u"b"_s, u"c"_s, u"d"_s};
    dir.createNamed(files);
    QList<RenameRow> rows;
    for (const QString &name : files)
        rows.append({name, name.toUpper(), true});
    const RenameRunResult run = runRenames(dir.path(), rows, LogMode::On);
    QCOMPARE(run.renamed, files);

    // Returning false stops the undo. With cancelAt 2, calls at done 0 and 1 go on and the call at
    // done 2 stops, so two files are restored and two are left.
    const UndoResult stopped = undoRenames(dir.path(), run.logPath, [&](qint64 done, qint64 total) {
        return total == 4 && done < cancelAt;
    });
    QCOMPARE(stopped.restored.size(), cancelAt);
    QCOMPARE(stopped.left.size(), 4 - cancelAt);
    for (const UndoLeft &left : stopped.left)
        QCOMPARE(left.result.code, ECANCELED);
    // kept is true: the remaining entries were written back to the log.
    QVERIFY(stopped.kept);
    QVERIFY(!stopped.logDeleted);
    for (const QString &name : stopped.restored)
        QVERIFY(dir.exists(name));

    // The same log path is used again and now holds only the entries not yet back.
    const UndoResult rest = undoRenames(dir.path(), run.logPath);
    QCOMPARE(rest.restored.size(), 4 - cancelAt);
    QVERIFY(rest.left.isEmpty());
    QVERIFY(rest.logDeleted);
    QCOMPARE(dir.entries(), files);
}

void UndoTest::chainCutOff()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, after);
    QFETCH(bool, logDeleted);
    TestDir dir;
    for (const QString &file : files)
        dir.createFile(file.section(u':', 0, 0), file.section(u':', 1).toUtf8());
    // The entries are in the run's order: X.jpg to Y.jpg first, then Z.jpg to X.jpg.
    dir.createFile(u"Rename.log"_s, logOf(dir.path(), {u"Y.jpg=X.jpg"_s, u"X.jpg=Z.jpg"_s}));
    const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
    // The log goes only when every entry is settled. With Z.jpg gone, X.jpg's entry stays.
    QCOMPARE(undone.logDeleted, logDeleted);
    QStringList found;
    for (const QString &name : dir.entries()) {
        if (name != u"Rename.log"_s)
            found.append(name + u':' + QString::fromUtf8(dir.read(name)));
    }
    QCOMPARE(found, after);
}

void UndoTest::cycleCutOff_data()
{
    // A run swapped a and b: a into the temporary name T, b to a, then T to b, whose entry
    // ("b=a") was written once a was in T. Files are "name:holds"; "Z.jpg" was renamed from
    // z.jpg, "X.jpg" from x.jpg, which is gone since.
    QTest::addColumn<QStringList>("files");
    // log rows are written as "new=former".
    QTest::addColumn<QStringList>("log");  // "new=former", T for the temporary name
    QTest::addColumn<QStringList>("kept"); // entries left in the log; empty: the log is deleted

    const QStringList start{u"a:a"_s, u"b:b"_s};
    const QStringList into{u"T=a"_s, u"a=b"_s};
    const QStringList whole{u"T=a"_s, u"a=b"_s, u"b=a"_s};
    QTest::newRow("before the first step") << start << into << QStringList{};
    QTest::newRow("a in T") << QStringList{u"T:a"_s, u"b:b"_s} << into << QStringList{};
    QTest::newRow("b moved") << QStringList{u"T:a"_s, u"a:b"_s} << into << QStringList{};
    QTest::newRow("b moved, last entry written")
        << QStringList{u"T:a"_s, u"a:b"_s} << whole << QStringList{};
    QTest::newRow("done") << QStringList{u"a:b"_s, u"b:a"_s} << whole << QStringList{};
    // An undo took b back and put a in T, then was cut off.
    QTest::newRow("an undo cut off") << QStringList{u"T:a"_s, u"b:b"_s} << whole << QStringList{};
    // Z.jpg goes back to z.jpg. X.jpg no longer exists, so only its entry is kept.
    QTest::newRow("done, entries after the last one")
        << QStringList{u"a:b"_s, u"b:a"_s, u"Z.jpg:z.jpg"_s}
        << (whole + QStringList{u"Z.jpg=z.jpg"_s, u"X.jpg=x.jpg"_s})
        << QStringList{u"X.jpg=x.jpg"_s};
}

void UndoTest::cycleCutOff()
{
    QFETCH(QStringList, files);
    QFETCH(QStringList, log);
    QFETCH(QStringList, kept);
    TestDir dir;
    // T in the rows stands for the real temporary name the cycle uses for slot 0.
    const QString temp = cycleTempName(0);
    const auto named = [&](QString name) {
        return name == u"T"_s ? temp : name;
    };
    QStringList expected{u"a:a"_s, u"b:b"_s};
    for (const QString &file : files) {
        dir.createFile(named(file.section(u':', 0, 0)), file.section(u':', 1).toUtf8());
        // A Z.jpg file is restored to z.jpg, so the expected listing gains it.
        if (file.startsWith(u"Z.jpg"_s))
            expected.append(u"z.jpg:z.jpg"_s);
    }
    QStringList pairs;
    for (const QString &pair : log)
        pairs.append(named(pair.section(u'=', 0, 0)) + u'=' + pair.section(u'=', 1));
    dir.createFile(u"Rename.log"_s, logOf(dir.path(), pairs));
    const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
    // The log is deleted exactly when no entry is kept, and each kept entry is one left.
    QCOMPARE(undone.logDeleted, kept.isEmpty());
    QCOMPARE(undone.left.size(), kept.size());
    QStringList found;
    for (const QString &name : dir.entries()) {
        if (name != u"Rename.log"_s)
            found.append(name + u':' + QString::fromUtf8(dir.read(name)));
    }
    // Every row must end with a and b holding their own content, whatever step the cut came at.
    QCOMPARE(found, expected);
    // Kept entries must be the only ones the rewritten log holds.
    if (!kept.isEmpty())
        QCOMPARE(dir.read(u"Rename.log"_s), logOf(dir.path(), kept));
}

void UndoTest::caseRenameCutOff_data()
{
    // Either way, the file sits under the temporary name a case-only rename passes through.
    QTest::addColumn<QString>("cutFrom"); // the name the file had when the rename was cut off
    QTest::newRow("a run cut off") << u"a.jpg"_s;
    QTest::newRow("an undo cut off") << u"A.jpg"_s;
}

void UndoTest::caseRenameCutOff()
{
    QFETCH(QString, cutFrom);
    TestDir dir;
    // The temporary name is derived from cutFrom's path, so each row leaves the file where that
    // cut would have.
    const QString temp = QFileInfo(caseRenameTempPath(dir.filePath(cutFrom))).fileName();
    dir.createFile(temp, "a.jpg");
    // Undo must find the file under the temporary name and give it back its logged former name,
    // a.jpg.
    dir.createFile(u"Rename.log"_s, logOf(dir.path(), {u"A.jpg=a.jpg"_s}));
    const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
    QVERIFY(!tellsUser(undone));
    QVERIFY(undone.logDeleted);
    QCOMPARE(dir.entries(), QStringList{u"a.jpg"_s});
    QCOMPARE(dir.read(u"a.jpg"_s), QByteArray("a.jpg"));
}

void UndoTest::badLogs_data()
{
    // after is the expected listing, and messages is 0 or 1, compared with tellsUser.
    QTest::addColumn<QByteArray>("log"); // "%D" stands for the folder
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<int>("messages"); // 1: the user is told

    const QStringList kept{u"Rename.log"_s, u"X.jpg"_s};
    // An empty log is deleted without a message, and X.jpg stays as it is.
    QTest::newRow("empty: what a cut-off run leaves")
        << QByteArray() << QStringList{u"X.jpg"_s} << 0;
    QTest::newRow("binary") << raw("\x7F"
                                   "ELF\x02\x01\x00\xFF\xFE\r\n\x00=\x00")
                            << kept << 1;
    // With no [renames] section, the log is kept and the user is told.
    QTest::newRow("only other sections")
        << QByteArray("[other]\r\n%D/X.jpg=%D/a.jpg\r\n") << kept << 1;
    QTest::newRow("UTF-8 mark, LF ends")
        << QByteArray("\xEF\xBB\xBF[renames]\n%D/X.jpg=%D/a.jpg\n") << QStringList{u"a.jpg"_s} << 0;
    // Lone CRs end the lines, and [Renames] matches in another case. The entry under [x] is
    // ignored, so nothing becomes z.jpg.
    QTest::newRow("CR ends, other sections around")
        << QByteArray("[x]\r%D/X.jpg=%D/z.jpg\r[Renames]\r%D/X.jpg=%D/a.jpg\r[y]\r")
        << QStringList{u"a.jpg"_s} << 0;
    QTest::newRow("duplicate keys: the first wins")
        << QByteArray("[renames]\r\n%D/X.jpg=%D/a.jpg\r\n%D/X.jpg=%D/z.jpg\r\n")
        << QStringList{u"a.jpg"_s} << 0;
    // A NUL inside a value makes the log refused as a whole: X.jpg is not renamed.
    QTest::newRow("NUL inside the value")
        << raw("[renames]\r\n%D/X.jpg=%D/a.jpg\x00z\r\n") << kept << 1;
}

void UndoTest::badLogs()
{
    QFETCH(QByteArray, log);
    QFETCH(QStringList, after);
    QFETCH(int, messages);
    TestDir dir;
    dir.createFile(u"X.jpg"_s, "a.jpg");
    // %D becomes the folder path in its file-system encoding, the form the log lines hold.
    log.replace("%D", QFile::encodeName(dir.path()));
    dir.createFile(u"Rename.log"_s, log);
    const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
    QCOMPARE(dir.entries(), after);
    QCOMPARE(int(tellsUser(undone)), messages);
    // A kept log must be byte for byte what was written.
    if (after.contains(u"Rename.log"_s))
        QCOMPARE(dir.read(u"Rename.log"_s), log);
}

void UndoTest::millionEntryLog()
{
    TestDir dir;
    const QByteArray d = QFile::encodeName(dir.path());
    QByteArray log = "[renames]\r\n";
    // Each line holds two folder paths plus about 30 bytes of names and separators, so this
    // reserves the whole log at once.
    log.reserve(qsizetype(d.size() * 2 + 30) * 1000000);
    for (int i = 0; i < 1000000; ++i)
        log += d + "/n" + QByteArray::number(i) + '=' + d + "/o" + QByteArray::number(i) + "\r\n";
    // Only three of the million logged files exist.
    dir.createFile(u"Rename.log"_s, log);
    dir.createFile(u"n0"_s, "o0");
    dir.createFile(u"n500000"_s, "o500000");
    dir.createFile(u"n999999"_s, "o999999");
    const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
    QCOMPARE(undone.restored.size(), 3);
    // The other files are gone; their entries stay.
    QCOMPARE(undone.left.size(), 999997);
    QVERIFY(undone.kept.ok());
    QCOMPARE(dir.entries(), (QStringList{u"Rename.log"_s, u"o0"_s, u"o500000"_s, u"o999999"_s}));
    QVERIFY(allBack(dir));
    const QByteArray kept = dir.read(u"Rename.log"_s);
    // n0's line is gone, so the first entry after the header is n1.
    QVERIFY(kept.startsWith(QByteArray("[renames]\r\n" + d + "/n1=" + d + "/o1\r\n")));
    QVERIFY(!kept.contains(QByteArray(d + "/n500000=")));
    // Newlines are the header plus 999997 kept entries: 1 + 999997 = 999998.
    QCOMPARE(kept.count('\n'), 999998);
}

void UndoTest::hugeLogIsRefused()
{
    // Sparse, so it takes no room on the disk; read whole it would not fit in memory.
    TestDir dir;
    dir.createNamed({u"X.jpg"_s});
    dir.createFile(u"Rename.log"_s, logOf(dir.path(), {u"X.jpg=a.jpg"_s}));
    // 64 << 30 bytes is 64 GiB.
    QVERIFY(QFile::resize(dir.filePath(u"Rename.log"_s), qint64(64) << 30));
    const UndoResult undone = undoRenames(dir.path(), dir.filePath(u"Rename.log"_s));
    // The log is refused by its size, before any rename.
    QCOMPARE(undone.status, UndoResult::LogUnreadable);
    QCOMPARE(undone.problem.code, EFBIG);
    QCOMPARE(dir.entries(), (QStringList{u"Rename.log"_s, u"X.jpg"_s}));
    // The refused log keeps its size: it was neither cut nor rewritten.
    QCOMPARE(QFileInfo(dir.filePath(u"Rename.log"_s)).size(), qint64(64) << 30);
}

void UndoTest::readOnlyFolderKeepsTheLog()
{
    TestDir dir;
    dir.createNamed({u"a.jpg"_s, u"b.jpg"_s});
    const auto run = runRenames(
        dir.path(), {{u"a.jpg"_s, u"1.jpg"_s, true}, {u"b.jpg"_s, u"2.jpg"_s, true}}, LogMode::On);
    const QByteArray log = dir.read(u"Rename.log"_s);
    REQUIRE_UNPRIVILEGED_USER();
    dir.chownTo(unprivilegedUid, unprivilegedGid);
    // Mode 0555 takes write permission away from the folder. The undo runs as an unprivileged user
    // because the superuser passes over permission bits.
    QVERIFY(::chmod(QFile::encodeName(dir.path()).constData(), 0555) == 0);
    // Exit codes: 0 as expected, 1 something renamed back or the log deleted, 2 not told.
    const int code = runUnprivileged([&] {
        const UndoResult undone = undoRenames(dir.path(), run.logPath);
        // Both renames back must fail and be left, and the log must stay.
        if (!undone.restored.isEmpty() || undone.logDeleted || undone.left.size() != 2)
            return 1;
        return tellsUser(undone) ? 0 : 2;
    });
    QCOMPARE(code, 0);
    // The run's names are still in place, and the log is unchanged.
    QCOMPARE(dir.entries(), (QStringList{u"1.jpg"_s, u"2.jpg"_s, u"Rename.log"_s}));
    QCOMPARE(dir.read(u"Rename.log"_s), log);
}

void UndoTest::deletesOnlyLogs()
{
    TestDir dir;
    // Only Rename.log and rename1.LOG count as logs. RenameHistory.log and a.jpg do not, whatever
    // the listing passes in.
    dir.createNamed({u"Rename.log"_s, u"rename1.LOG"_s, u"RenameHistory.log"_s, u"a.jpg"_s});
    dir.createFolder(u"Rename2.log"_s);
    const LogDeletion deletion =
        deleteLogs(dir.path(), {u"Rename.log"_s, u"rename1.LOG"_s, u"Rename2.log"_s,
                                u"RenameHistory.log"_s, u"a.jpg"_s});
    // Matching ignores case: rename1.LOG is deleted too.
    QCOMPARE(deletion.deleted, (QStringList{u"rename1.LOG"_s, u"Rename.log"_s}));
    QCOMPARE(dir.entries(), (QStringList{u"Rename2.log"_s, u"RenameHistory.log"_s, u"a.jpg"_s}));
    // The one failure is Rename2.log, a folder under a log's name, which gives EISDIR. Names that
    // are not logs are skipped without a failure.
    QCOMPARE(deletion.failed.size(), 1);
    QCOMPARE(deletion.failed[0].name, u"Rename2.log"_s);
    QCOMPARE(deletion.failed[0].result.code, EISDIR);
}

QTEST_GUILESS_MAIN(UndoTest)
#include "tst_undo.moc"
