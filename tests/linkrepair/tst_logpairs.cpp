#include "linkrepair/linkrewriter.h"
#include "linkrepair/logpairs.h"
#include "support/testdir.h"
#include "support/testfiles.h"
#include "workbench/renamerun.h"

#include <QFile>
#include <QTest>

using namespace torvane;
using namespace Qt::StringLiterals;

namespace {

const QString page = u"site/index.html"_s;
const QByteArray pageText = "<img src=\"../pics/a.jpg\">\r\n<a href=\"../pics/b.jpg\">b</a>\r\n";

// pics/a.jpg and pics/b.jpg, reached also through the links "link" and "link2" (a link to the
// link); a page links to both files.
struct Site
{
    TestDir dir;

    Site()
    {
        dir.createNamed({u"pics/a.jpg"_s, u"pics/b.jpg"_s});
        dir.createFolder(u"other"_s);
        if (TestDir::makesSymlinks()) {
            dir.createSymlink(dir.filePath(u"pics"_s), u"link"_s);
            dir.createSymlink(dir.filePath(u"link"_s), u"link2"_s);
        }
        dir.createFile(page, pageText);
    }
    // As written, "." and ".." kept.
    QString path(const QString &spelling) const { return dir.path() + u'/' + spelling; }
};

// Skips a case that reaches the folder through a link where the system makes none.
#define SKIP_WITHOUT_LINKS(spellings)                                                              \
    do {                                                                                           \
        for (const QString &spelling_ : spellings) {                                               \
            if (spelling_.contains(u"link") && !TestDir::makesSymlinks())                          \
                QSKIP("this system makes no symbolic links for this user");                        \
        }                                                                                          \
    } while (false)

} // namespace

// The pairs of a folder's latest log, however the folder is reached.
class LogPairsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void anySpellingOfTheFolder_data();
    void anySpellingOfTheFolder();
    void notAnotherFolderWithTheSameNames_data();
    void notAnotherFolderWithTheSameNames();
};

void LogPairsTest::anySpellingOfTheFolder_data()
{
    QTest::addColumn<QString>("runThrough");
    QTest::addColumn<QString>("readThrough");
    QTest::newRow("the same path") << u"pics"_s << u"pics"_s;
    QTest::newRow("run through a link, read through the folder") << u"link"_s << u"pics"_s;
    QTest::newRow("run through the folder, read through a link") << u"pics"_s << u"link"_s;
    QTest::newRow("run through a link, read through another") << u"link"_s << u"link2"_s;
    QTest::newRow("read through a path with ..") << u"pics"_s << u"other/../pics"_s;
    QTest::newRow("read through a link and ..") << u"pics"_s << u"link/../pics"_s;
}

void LogPairsTest::anySpellingOfTheFolder()
{
    QFETCH(QString, runThrough);
    QFETCH(QString, readThrough);
    SKIP_WITHOUT_LINKS((QStringList{runThrough, readThrough}));
    Site site;
    const RenameRunResult run =
        runRenames(site.path(runThrough),
                   {{u"a.jpg"_s, u"1.jpg"_s, true}, {u"b.jpg"_s, u"2.jpg"_s, true}}, LogMode::On);
    QCOMPARE(run.renamed.size(), 2);

    const QString folder = site.path(readThrough);
    const QStringList names = entriesOf(folder);
    const LinkPairs pairs = pairsFromLatestLog(folder, names, names);
    QVERIFY(pairs.problem.ok());
    // The current paths are in the spelling the pairs were read through.
    QCOMPARE(pairs.currentPaths, (QStringList{folder + u"/1.jpg"_s, folder + u"/2.jpg"_s}));
    QCOMPARE(pairs.formerNames, (QStringList{u"a.jpg"_s, u"b.jpg"_s}));

    const LinkRepairResult fixed = fixLinks(site.path(page), pairs.currentPaths, pairs.formerNames);
    QVERIFY(fixed.ok());
    QCOMPARE(fixed.hits, 2);
    QCOMPARE(site.dir.read(page),
             "<img src=\"../pics/1.jpg\">\r\n<a href=\"../pics/2.jpg\">b</a>\r\n"_ba);
}

void LogPairsTest::notAnotherFolderWithTheSameNames_data()
{
    QTest::addColumn<QString>("runThrough");
    QTest::addColumn<QString>("other");
    QTest::newRow("another name") << u"pics"_s << u"copy"_s;
    QTest::newRow("another name, run through a link") << u"link"_s << u"copy"_s;
    // Where names keep their letter case, a folder named so is another folder.
    QTest::newRow("the name in another case") << u"pics"_s << u"PICS"_s;
}

void LogPairsTest::notAnotherFolderWithTheSameNames()
{
    // A log copied into another folder still names the folder its run renamed: the files of the
    // other folder that have the logged names are other files.
    QFETCH(QString, runThrough);
    QFETCH(QString, other);
    SKIP_WITHOUT_LINKS((QStringList{runThrough, other}));
    Site site;
    if (site.dir.exists(other))
        QSKIP("this file system ignores letter case");
    site.dir.createNamed({other + u"/1.jpg"_s, other + u"/2.jpg"_s});
    const RenameRunResult run =
        runRenames(site.path(runThrough),
                   {{u"a.jpg"_s, u"1.jpg"_s, true}, {u"b.jpg"_s, u"2.jpg"_s, true}}, LogMode::On);
    QCOMPARE(run.renamed.size(), 2);
    QVERIFY(QFile::copy(run.logPath, site.path(other + u"/Rename.log"_s)));

    const QStringList names = entriesOf(site.path(other));
    const LinkPairs pairs = pairsFromLatestLog(site.path(other), names, names);
    QVERIFY(pairs.problem.ok());
    QCOMPARE(pairs.currentPaths, QStringList());
    QCOMPARE(pairs.formerNames, QStringList());
}

QTEST_GUILESS_MAIN(LogPairsTest)
#include "tst_logpairs.moc"
