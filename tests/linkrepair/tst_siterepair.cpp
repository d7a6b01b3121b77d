/*
 * Tests fixPages, which rewrites the links in a list of pages after a linked file was renamed,
 * against a small site built fresh in a TestDir for each test. Each Site holds three pages that
 * link to pics/old.jpg, while only pics/new.jpg exists. Each test calls fixPages with the page
 * paths, the current file paths and the former names. It then checks the SiteRepair's per-page
 * results and total hits, the rewritten page text, the backup kept at the page path plus "BKR",
 * and that no file with the "Bk" suffix is left behind. The three tests cover these cases: a
 * failure on one page leaves the other pages repaired, the progress callback's return value stops
 * work between pages, and a file reached by several paths is repaired once.
 */
#include "linkrepair/siterepair.h"
#include "support/testdir.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cerrno>

using namespace torvane;
using namespace Qt::StringLiterals;

// Registers Failure as a metatype so QTest can hold it in a data column and QFETCH can read it
// back.
Q_DECLARE_METATYPE(torvane::LinkRepairResult::Failure)

namespace {

// pics/old.jpg was renamed to pics/new.jpg; three pages link to it, in lines that give 1, 2 and 1
// hits.
const QStringList pageNames{u"site/index.html"_s, u"site/about.html"_s, u"site/deep/links.html"_s};
// The first two pages end their lines with CRLF and the third with LF. Since repaired() only swaps
// the link text, fixPages must keep each page's line endings. The uppercase SRC still counts,
// which gives about.html its 2 hits, while the bare old.jpg line gives none.
const QList<QByteArray> pageTexts{
    "<img src=\"../pics/old.jpg\">\r\n",
    "<a href=\"../pics/old.jpg\">\r\n<img SRC=\"../pics/old.jpg\">\r\nold.jpg\r\n",
    "<a href=\"../../pics/old.jpg\">\n",
};

// Builds one fresh site for each test: the renamed file exists only under its new name, and each
// page holds its original text.
struct Site
{
    TestDir dir;
    QStringList currentPaths;
    // Passed to fixPages as the names the file had before, which are what the links still point
    // at.
    QStringList formerNames{u"old.jpg"_s};

    Site()
    {
        dir.createFile(u"pics/new.jpg"_s);
        currentPaths = {dir.filePath(u"pics/new.jpg"_s)};
        for (qsizetype i = 0; i < pageNames.size(); ++i)
            dir.createFile(pageNames[i], pageTexts[i]);
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Expected text of page i after a successful repair, worked out from its original text.
    QByteArray repaired(qsizetype i) const
    {
        QByteArray text = pageTexts[i];
        // Only link lines change: the last line of about.html holds no marker.
        return text.replace("/old.jpg", "/new.jpg");
    }
};

} // namespace

class SiteRepairTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachPageOnItsOwn_data();
    void eachPageOnItsOwn();
    void cancelStopsBetweenPages_data();
    void cancelStopsBetweenPages();
    void fileReachedTwiceIsRepairedOnce_data();
    void fileReachedTwiceIsRepairedOnce();
};

void SiteRepairTest::eachPageOnItsOwn_data()
{
    QTest::addColumn<QString>("broken"); // what happened to about.html after it was chosen
    QTest::addColumn<LinkRepairResult::Failure>("failure");
    QTest::addColumn<int>("code");
    using Failure = LinkRepairResult::Failure;
    // Each row pairs a way of breaking about.html with where it fails. Removed before the call, it
    // fails at Open with ENOENT. Replaced by a folder, it fails at Read with EINVAL. With a folder
    // at its BKR path, it fails at RemoveBackup with EISDIR.
    QTest::newRow("all repaired") << QString() << Failure::None << 0;
    QTest::newRow("page gone") << u"gone"_s << Failure::Open << ENOENT;
    QTest::newRow("page now a folder") << u"folder"_s << Failure::Read << EINVAL;
    QTest::newRow("backup blocked by a folder") << u"backup"_s << Failure::RemoveBackup << EISDIR;
}

void SiteRepairTest::eachPageOnItsOwn()
{
    QFETCH(QString, broken);
    QFETCH(LinkRepairResult::Failure, failure);
    QFETCH(int, code);
    Site site;
    QStringList pages;
    for (const QString &name : pageNames)
        pages.append(site.path(name));
    const QString about = pages[1];
    // The break is made after the page paths are collected, so fixPages is handed a path whose
    // file has changed since it was chosen.
    if (broken == u"gone" || broken == u"folder")
        QVERIFY(QFile::remove(about));
    if (broken == u"folder")
        QVERIFY(QDir().mkdir(about));
    if (broken == u"backup")
        QVERIFY(QDir().mkdir(about + u"BKR"));

    const SiteRepair repair = fixPages(pages, site.currentPaths, site.formerNames);
    QCOMPARE(repair.pages.size(), 3);
    for (qsizetype i = 0; i < 3; ++i)
        QCOMPARE(repair.pages[i].page, pages[i]);
    QCOMPARE(repair.pages[1].result.failure, failure);
    QCOMPARE(repair.pages[1].result.failedResult.code, code);
    // Hits are summed over pages: 1 + 2 + 1 = 4 when all succeed. A failed about.html counts 0,
    // which leaves 1 + 1 = 2.
    QCOMPARE(repair.pages[1].result.hits, broken.isEmpty() ? 2 : 0);
    QCOMPARE(repair.hits(), broken.isEmpty() ? 4 : 2);

    // The pages around the failed one are repaired all the same, each with its own backup.
    for (qsizetype i : {0, 2}) {
        QVERIFY2(repair.pages[i].result.ok(), qPrintable(pages[i]));
        QCOMPARE(site.dir.read(pageNames[i]), site.repaired(i));
        QCOMPARE(site.dir.read(pageNames[i] + u"BKR"), pageTexts[i]);
        QVERIFY(!site.dir.exists(pageNames[i] + u"Bk"));
    }
    if (broken.isEmpty()) {
        QCOMPARE(site.dir.read(pageNames[1]), site.repaired(1));
        QCOMPARE(site.dir.read(pageNames[1] + u"BKR"), pageTexts[1]);
    } else if (broken == u"backup") {
        QCOMPARE(site.dir.read(pageNames[1]), pageTexts[1]);
    }
    // Whatever failed, no Bk file is left beside about.html.
    QVERIFY(!site.dir.exists(pageNames[1] + u"Bk"));
}

void SiteRepairTest::cancelStopsBetweenPages_data()
{
    QTest::addColumn<int>("cancelAt"); // the page before which Cancel is pressed
    QTest::newRow("before the first") << 0;
    QTest::newRow("before the second") << 1;
    QTest::newRow("before the last") << 2;
    QTest::newRow("never") << 3;
}

// The callback is called before each page with the number of pages done and the total, and
// fixPages goes on only while it returns true. With cancelAt 1, it is called with 0 and returns
// true, so index.html is repaired. It is then called with 1 and returns false, so one page is done
// and two are listed as notReached.
void SiteRepairTest::cancelStopsBetweenPages()
{
    QFETCH(int, cancelAt);
    Site site;
    QStringList pages;
    for (const QString &name : pageNames)
        pages.append(site.path(name));
    QList<qint64> told;
    const SiteRepair repair =
        fixPages(pages, site.currentPaths, site.formerNames, [&](qint64 done, qint64 total) {
            told.append(done);
            return total == 3 && done < cancelAt;
        });
    // No call follows the last page, so three pages give at most three calls: cancelAt 3 gives 3
    // calls, not 4.
    QCOMPARE(told.size(), std::min(cancelAt + 1, 3));
    QCOMPARE(repair.pages.size(), cancelAt);
    // Pages not started are reported in their given order, and they get no backup.
    QCOMPARE(repair.notReached, pages.mid(cancelAt));
    for (qsizetype i = 0; i < 3; ++i) {
        QCOMPARE(site.dir.read(pageNames[i]), i < cancelAt ? site.repaired(i) : pageTexts[i]);
        QCOMPARE(site.dir.exists(pageNames[i] + u"BKR"), i < cancelAt);
        QVERIFY(!site.dir.exists(pageNames[i] + u"Bk"));
    }
}

void SiteRepairTest::fileReachedTwiceIsRepairedOnce_data()
{
    QTest::addColumn<QString>("again"); // how index.html is reached the second time
    QTest::newRow("chosen twice") << u"site/index.html"_s;
    QTest::newRow("through a link to it") << u"site/home.html"_s;
    QTest::newRow("through a linked folder") << u"mirror/index.html"_s;
    QTest::newRow("by a path with ..") << u"site/deep/../index.html"_s;
}

// index.html is given a second time under another path; fixPages must recognise it as the same
// file and leave the second entry alone.
void SiteRepairTest::fileReachedTwiceIsRepairedOnce()
{
    QFETCH(QString, again);
    Site site;
    // home.html links to index.html and mirror links to the whole site folder. Rows that need
    // neither link still run where links cannot be made.
    if (TestDir::makesSymlinks()) {
        site.dir.createSymlink(site.path(u"site/index.html"_s), u"site/home.html"_s);
        site.dir.createSymlink(site.path(u"site"_s), u"mirror"_s);
    } else if (again.contains(u"home") || again.contains(u"mirror")) {
        QSKIP("this system makes no symbolic links for this user");
    }
    const QStringList pages{site.path(pageNames[0]), site.path(again), site.path(pageNames[1])};

    const SiteRepair repair = fixPages(pages, site.currentPaths, site.formerNames);
    // A second run would have made the repaired text the backup: the page as it was is kept.
    QCOMPARE(site.dir.read(pageNames[0]), site.repaired(0));
    QCOMPARE(site.dir.read(pageNames[0] + u"BKR"), pageTexts[0]);
    // The repeated entry gets no result of its own, so the second result belongs to about.html,
    // and hits are 1 + 2 = 3.
    QCOMPARE(repair.pages.size(), 2);
    QCOMPARE(repair.pages[1].page, pages[2]);
    QCOMPARE(repair.hits(), 3);
    QCOMPARE(site.dir.read(pageNames[1]), site.repaired(1));
}

QTEST_GUILESS_MAIN(SiteRepairTest)
#include "tst_siterepair.moc"
