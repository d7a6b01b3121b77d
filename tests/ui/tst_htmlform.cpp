#include "platform/textcodec.h"
#include "support/captions.h"
#include "support/controls.h"
#include "support/fakeshell.h"
#include "support/testdir.h"
#include "ui/activation.h"
#include "ui/htmlform.h"
#include "ui/listmodels.h"
#include "ui/mainform.h"
#include "ui/workprogress.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace torvane;

class HtmlformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinTestLanguage(); }
    void repairsPageAfterRun();
    void linksFollowAChain();
    void repairsSeveralPages_data();
    void repairsSeveralPages();
    void cancelLeavesTheRestAsTheyWere();
    void folderWithoutLog();
    void hugeLogIsNamed();
    void pairsAppendAndReopenStartsAfresh();
    void pairsComeFromLatestLog();
    void runWithoutPage();
    void repairFailureIsShown();
    void linksLeftAsTheyWereAreShown();
    void listsSelectTogether();
    void activation_data();
    void activation();
    void reachedAgainFromTheMenuAsksOnce();
    void dialogFilterMatchesAnyCase();
    void captionsShowWhole();
    void controlsAreNamed();
    void keyboardAlone();
    void closedWhileItsMessageIsOpen();
};

// A folder "pics" whose a.jpg and b.gif a logged run under the running number renamed, and a
// page in "site" that links to them.
static void renamePictures(TestDir &dir, FakeShell &shell, Mainform &w)
{
    dir.createFile(u"pics/a.jpg"_s);
    dir.createFile(u"pics/b.gif"_s);
    dir.createFile(u"site/index.html"_s,
                   "<p>\r\n<img SRC=\"../pics/a.jpg\"> <a href=\"../pics/b.gif\">b.gif</a>\r\n"
                   "a.jpg without a marker\r\n");
    control<QLineEdit>(w, u"Text1"_s)->setText(dir.filePath(u"pics"_s));
    w.setWorkingFolder();
    option(w, u"Option1", 4)->click();
    w.renameRun();
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(dir.entries().size(), 2);
}

static Htmlform *openRepair(Mainform &w)
{
    control<QAction>(w, u"Html"_s)->trigger();
    return w.linkRepairWindow();
}

void HtmlformTest::repairsPageAfterRun()
{
    TestDir dir;
    FakeShell shell;
    Mainform w(shell);
    renamePictures(dir, shell, w);
    shell.openFileAnswer = dir.filePath(u"site/index.html"_s);

    Htmlform *html = openRepair(w);
    QVERIFY(html);
    QVERIFY(QTest::qWaitForWindowExposed(html));
    QCOMPARE(control<QLabel>(*html, u"Rfiles"_s)->text(), dir.filePath(u"pics"_s));
    QCOMPARE(html->currentPaths(),
             (QStringList{dir.filePath(u"pics/00001.Jpg"_s), dir.filePath(u"pics/00002.Gif"_s)}));
    QCOMPARE(html->formerNames(), (QStringList{u"a.jpg"_s, u"b.gif"_s}));
    // Shown with a log and no page yet: the open dialog comes, in the folder, without a message.
    QTRY_COMPARE(control<QLabel>(*html, u"Label1"_s)->text(), dir.filePath(u"site/index.html"_s));
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(shell.openFileCalls.first().first(), dir.filePath(u"pics"_s));

    QTest::mouseClick(control<QPushButton>(*html, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(shell.messages, QStringList{u"2ヶ所修正しました。"_s});
    QCOMPARE(
        dir.read(u"site/index.html"_s),
        QByteArray("<p>\r\n<img SRC=\"../pics/00001.Jpg\"> "
                   "<a href=\"../pics/00002.Gif\">00002.Gif</a>\r\na.jpg without a marker\r\n"));
    QVERIFY(dir.read(u"site/index.htmlBKR"_s).contains("../pics/a.jpg"));
    QVERIFY(!dir.exists(u"site/index.htmlBk"_s));
    html->close();
}

void HtmlformTest::linksFollowAChain()
{
    // "first character off": aab.jpg takes ab.jpg's name (ab.Jpg) while ab.jpg becomes b.Jpg.
    // Listed after the run, the pairs come as ab.Jpg <- aab.jpg, then b.Jpg <- ab.jpg.
    TestDir dir;
    FakeShell shell;
    Mainform w(shell);
    dir.createFile(u"aab.jpg"_s);
    dir.createFile(u"ab.jpg"_s);
    dir.createFile(u"site/index.html"_s, "<img src=\"../aab.jpg\"><img src=\"../ab.jpg\">\n");
    control<QLineEdit>(w, u"Text1"_s)->setText(dir.path());
    w.setWorkingFolder();
    option(w, u"Option1", int(NameRule::DropFirst))->click();
    w.renameRun();
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(dir.entries(), (QStringList{u"Rename.log"_s, u"ab.Jpg"_s, u"b.Jpg"_s, u"site"_s}));
    shell.openFileAnswer = dir.filePath(u"site/index.html"_s);

    Htmlform *html = openRepair(w);
    QVERIFY(html);
    QCOMPARE(html->formerNames(), (QStringList{u"aab.jpg"_s, u"ab.jpg"_s}));
    QTRY_COMPARE(control<QLabel>(*html, u"Label1"_s)->text(), dir.filePath(u"site/index.html"_s));
    QTest::mouseClick(control<QPushButton>(*html, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(shell.messages, QStringList{u"2ヶ所修正しました。"_s});
    QCOMPARE(dir.read(u"site/index.html"_s), "<img src=\"../ab.Jpg\"><img src=\"../b.Jpg\">\n"_ba);
    html->close();
}

void HtmlformTest::repairsSeveralPages_data()
{
    QTest::addColumn<QString>("broken"); // what happens to about.html after it was chosen
    QTest::addColumn<QString>("failed"); // the lines that tell, {} standing for its path
    QTest::newRow("every page repaired") << QString() << QString();
    QTest::newRow("a page removed") << u"removed"_s << u"「{}」を開けません。（見つかりません）"_s;
    QTest::newRow("a page now a folder")
        << u"folder"_s << u"「{}」を読めません。（使えない名前か、ファイルではありません）"_s;
    QTest::newRow("a page whose backup cannot be made")
        << u"backup"_s << u"以前のバックアップ「{}BKR」を削除できません。（フォルダーです）"_s;
}

void HtmlformTest::repairsSeveralPages()
{
    QFETCH(QString, broken);
    QFETCH(QString, failed);
    TestDir dir;
    FakeShell shell;
    Mainform w(shell);
    renamePictures(dir, shell, w);
    const QByteArray about = "<a href=\"../pics/b.gif\">\n<img src=\"../pics/a.jpg\">\n";
    const QByteArray links = "<img src=\"../../pics/a.jpg\">\r\n";
    dir.createFile(u"site/about.html"_s, about);
    dir.createFile(u"site/deep/links.html"_s, links);
    const QByteArray index = dir.read(u"site/index.html"_s);
    const QStringList pages{dir.filePath(u"site/index.html"_s), dir.filePath(u"site/about.html"_s),
                            dir.filePath(u"site/deep/links.html"_s)};
    shell.openFilesAnswer = pages;

    Htmlform *html = openRepair(w);
    QVERIFY(html);
    auto *pageBox = control<QLabel>(*html, u"Label1"_s);
    QTRY_COMPARE(html->pages(), pages);
    QCOMPARE(pageBox->text(), u"3 ページ: "_s + pages.join(u"; "));
    QCOMPARE(pageBox->toolTip(), pages.join(u'\n'));
    // The dialog comes back on the first page; cancelled, it leaves the pages as they were.
    shell.openFilesAnswer.clear();
    QTest::mouseDClick(pageBox, Qt::LeftButton);
    QCOMPARE(shell.openFileCalls.size(), 2);
    QCOMPARE(shell.openFileCalls.last().last(), pages.first());
    QCOMPARE(html->pages(), pages);
    QCOMPARE(pageBox->text(), u"3 ページ: "_s + pages.join(u"; "));

    if (broken == u"removed" || broken == u"folder")
        QVERIFY(QFile::remove(pages[1]));
    if (broken == u"folder")
        dir.createFolder(u"site/about.html"_s);
    if (broken == u"backup")
        dir.createFolder(u"site/about.htmlBKR"_s);
    QTest::mouseClick(control<QPushButton>(*html, u"Command1"_s), Qt::LeftButton);

    // One message: the places repaired on all pages, then the page left as it was and why.
    QString expected = broken.isEmpty() ? u"5ヶ所修正しました。"_s : u"3ヶ所修正しました。"_s;
    if (!failed.isEmpty())
        expected += u"\n\n修正できなかった 1 ページは元のままです。\n"_s +
                    QString(failed).replace(u"{}"_s, QDir::toNativeSeparators(pages[1]));
    QCOMPARE(shell.messages, QStringList{expected});

    // Every other page is repaired and keeps the page as it was as its backup.
    QCOMPARE(
        dir.read(u"site/index.html"_s),
        QByteArray("<p>\r\n<img SRC=\"../pics/00001.Jpg\"> "
                   "<a href=\"../pics/00002.Gif\">00002.Gif</a>\r\na.jpg without a marker\r\n"));
    QCOMPARE(dir.read(u"site/index.htmlBKR"_s), index);
    QCOMPARE(dir.read(u"site/deep/links.html"_s),
             QByteArray("<img src=\"../../pics/00001.Jpg\">\r\n"));
    QCOMPARE(dir.read(u"site/deep/links.htmlBKR"_s), links);
    if (broken.isEmpty()) {
        QCOMPARE(dir.read(u"site/about.html"_s),
                 QByteArray("<a href=\"../pics/00002.Gif\">\n<img src=\"../pics/00001.Jpg\">\n"));
        QCOMPARE(dir.read(u"site/about.htmlBKR"_s), about);
    } else if (broken == u"backup") {
        QCOMPARE(dir.read(u"site/about.html"_s), about);
    }
    for (const QString &page : pages)
        QVERIFY(!QFile::exists(page + u"Bk"));
    html->close();
}

// The progress dialog's Cancel, clicked while the second page is repaired, stops before the
// third; the message says so and every page is either repaired or as it was.
void HtmlformTest::cancelLeavesTheRestAsTheyWere()
{
    TestDir dir;
    FakeShell shell;
    Mainform w(shell);
    renamePictures(dir, shell, w);
    const QByteArray page = "<img src=\"../pics/a.jpg\">\n";
    QStringList pages{dir.filePath(u"site/index.html"_s)};
    for (const QString &name : {u"site/one.html"_s, u"site/two.html"_s}) {
        dir.createFile(name, page);
        pages.append(dir.filePath(name));
    }
    shell.openFilesAnswer = pages;
    Htmlform *html = openRepair(w);
    QVERIFY(html);
    QTRY_COMPARE(html->pages(), pages);

    const int showAfter = std::exchange(WorkProgress::showAfter, 0);
    bool clicked = false;
    // Runs in the first wait for events: once the dialog shows, it lets them run.
    QTimer::singleShot(0, html, [&] {
        const auto dialogs = html->findChildren<QProgressDialog *>();
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(dialogs.first()->isVisible());
        QTest::mouseClick(dialogs.first()->findChild<QPushButton *>(), Qt::LeftButton);
        clicked = true;
    });
    QTest::mouseClick(control<QPushButton>(*html, u"Command1"_s), Qt::LeftButton);
    WorkProgress::showAfter = showAfter;
    QVERIFY(clicked);
    QVERIFY(html->findChildren<QProgressDialog *>().isEmpty());

    QCOMPARE(
        shell.messages,
        QStringList{u"3ヶ所修正しました。\n取り消したので、残りの 1 ページは元のままです。"_s});
    QCOMPARE(dir.read(u"site/one.html"_s), QByteArray("<img src=\"../pics/00001.Jpg\">\n"));
    QCOMPARE(dir.read(u"site/two.html"_s), page);
    QVERIFY(!dir.exists(u"site/two.htmlBKR"_s));
    html->close();
}

void HtmlformTest::folderWithoutLog()
{
    TestDir dir;
    dir.createFile(u"plain/a.jpg"_s);
    FakeShell shell;
    Mainform w(shell);
    control<QLineEdit>(w, u"Text1"_s)->setText(dir.filePath(u"plain"_s));
    w.setWorkingFolder();
    // The message comes first, the open dialog after it.
    bool dialogBeforeMessage = false;
    shell.onMessage = [&](const QString &) {
        dialogBeforeMessage = !shell.openFileCalls.isEmpty();
    };
    Htmlform *html = openRepair(w);
    QVERIFY(html);
    QTRY_COMPARE(shell.openFileCalls.size(), 1);
    QCOMPARE(shell.messages, QStringList{u"renamelog がありません。"_s});
    QVERIFY(!dialogBeforeMessage);
    QVERIFY(html->currentPaths().isEmpty());
    // The dialog was cancelled: the page stays empty.
    QCOMPARE(control<QLabel>(*html, u"Label1"_s)->text(), QString());
    html->close();
}

void HtmlformTest::hugeLogIsNamed()
{
    // A sparse log far larger than memory: the window says why no pairs came, and goes on.
    TestDir dir;
    dir.createFile(u"a.jpg"_s);
    dir.createFile(u"Rename.log"_s);
    QVERIFY(QFile::resize(dir.filePath(u"Rename.log"_s), qint64(64) << 30));
    FakeShell shell;
    Htmlform html(shell);
    html.setFolderText(dir.path());
    QCOMPARE(shell.messages, QStringList{u"Rename.log を読めません（大きすぎます）。"_s});
    QVERIFY(html.currentPaths().isEmpty());
}

void HtmlformTest::pairsAppendAndReopenStartsAfresh()
{
    TestDir dir;
    FakeShell shell;
    Mainform w(shell);
    renamePictures(dir, shell, w);
    dir.createFile(u"more/c.png"_s);
    dir.createFile(u"more/Rename.log"_s,
                   "[renames]\r\n" + QFile::encodeName(dir.filePath(u"more/c.png"_s)) + "=" +
                       QFile::encodeName(dir.filePath(u"more/x.png"_s)) + "\r\n");
    shell.openFileAnswer = dir.filePath(u"site/index.html"_s);
    QPointer<Htmlform> html = openRepair(w);
    QVERIFY(html);
    auto *folderBox = control<QLabel>(*html, u"Rfiles"_s);
    QCOMPARE(html->formerNames().size(), 2);

    // The same folder again adds nothing; another folder adds its pairs behind.
    openRepair(w);
    QCOMPARE(html->formerNames().size(), 2);
    shell.folderAnswer = dir.filePath(u"more"_s);
    QTest::mouseDClick(folderBox, Qt::LeftButton);
    QCOMPARE(shell.folderTitles, QStringList{u"Select RenameFiles Directory"_s});
    QCOMPARE(html->formerNames(), (QStringList{u"a.jpg"_s, u"b.gif"_s, u"x.png"_s}));
    // A cancelled folder choice changes nothing.
    shell.folderAnswer.clear();
    QTest::mouseDClick(folderBox, Qt::LeftButton);
    QCOMPARE(html->formerNames().size(), 3);
    QCOMPARE(folderBox->text(), dir.filePath(u"more"_s));

    QTRY_VERIFY(!control<QLabel>(*html, u"Label1"_s)->text().isEmpty());
    QTest::mouseClick(control<QPushButton>(*html, u"Command2"_s), Qt::LeftButton);
    QTRY_VERIFY(!html);
    QTRY_VERIFY(!w.linkRepairWindow());
    shell.openFileAnswer.clear();
    Htmlform *again = openRepair(w);
    QCOMPARE(again->formerNames(), (QStringList{u"a.jpg"_s, u"b.gif"_s}));
    QCOMPARE(control<QLabel>(*again, u"Label1"_s)->text(), QString());
    QTRY_COMPARE(shell.openFileCalls.size(), 2);
    // The new window's dialog does not remember the old page.
    QCOMPARE(shell.openFileCalls.last().last(), QString());
    again->close();
}

void HtmlformTest::pairsComeFromLatestLog()
{
    TestDir dir;
    dir.createFile(u"a.jpg"_s);
    dir.createFile(u"b.jpg"_s);
    const auto log = [&](const char *name, const char *former) {
        dir.createFile(QString::fromLatin1(name),
                       "[renames]\r\n" + QFile::encodeName(dir.filePath(u"a.jpg"_s)) + "=" +
                           QFile::encodeName(dir.filePath(QString::fromLatin1(former))) + "\r\n" +
                           QFile::encodeName(dir.filePath(u"b.jpg"_s)) + "=\r\n");
    };
    log("Rename.log", "zero.jpg");
    log("Rename9.log", "nine.jpg");
    log("Rename10.log", "ten.jpg");
    log("RenameHistory.log", "history.jpg");
    FakeShell shell;
    Htmlform html(shell);
    html.setFolderText(dir.path());
    // Rename10.log is the latest; an entry without a former name gives no pair.
    QCOMPARE(html.currentPaths(), QStringList{dir.filePath(u"a.jpg"_s)});
    QCOMPARE(html.formerNames(), QStringList{u"ten.jpg"_s});
}

void HtmlformTest::runWithoutPage()
{
    TestDir dir;
    dir.createFile(u"page.html"_s, "x");
    FakeShell shell;
    Htmlform html(shell);
    auto *run = control<QPushButton>(html, u"Command1"_s);
    html.setFolderText(dir.path());
    QTest::mouseClick(run, Qt::LeftButton);
    shell.openFileAnswer = dir.filePath(u"page.html"_s);
    html.pickHtmlFile();
    QVERIFY(QFile::remove(dir.filePath(u"page.html"_s)));
    QTest::mouseClick(run, Qt::LeftButton);
    QCOMPARE(shell.messages, (QStringList{u"FileLost"_s, u"FileLost"_s}));
    QVERIFY(dir.entries().isEmpty());
}

void HtmlformTest::repairFailureIsShown()
{
    TestDir dir;
    dir.createFile(u"page.html"_s, "<a href=\"a.jpg\">\r\n");
    // A folder where the backup must go: the backup cannot be made.
    dir.createFolder(u"page.htmlBKR"_s);
    FakeShell shell;
    Htmlform html(shell);
    html.setFolderText(dir.path());
    shell.openFileAnswer = dir.filePath(u"page.html"_s);
    html.pickHtmlFile();
    html.run();
    QCOMPARE(shell.messages.size(), 1);
    QVERIFY(!shell.messages.first().contains(u"ヶ所修正しました"_s));
    QVERIFY(!shell.messages.first().isEmpty());
    QCOMPARE(shell.messages.first(),
             u"以前のバックアップ「%1」を削除できません。\n（フォルダーです）"_s.arg(
                 QDir::toNativeSeparators(dir.filePath(u"page.htmlBKR"_s))));
    QCOMPARE(dir.read(u"page.html"_s), QByteArray("<a href=\"a.jpg\">\r\n"));
    QCOMPARE(dir.entries(), (QStringList{u"page.html"_s, u"page.htmlBKR"_s}));
}

void HtmlformTest::linksLeftAsTheyWereAreShown()
{
    TestDir dir;
    // The log is in the system's code page, which must hold the name (CP932 has no 😀).
    const auto log =
        TextCodec::system().encode(QString(u"[renames]\r\n"_s + dir.filePath(u"😀.jpg"_s) + u'=' +
                                           dir.filePath(u"a.jpg"_s) + u"\r\n"_s));
    if (!log)
        QSKIP("the system's code page cannot hold 😀");
    dir.createFile(u"😀.jpg"_s);
    dir.createFile(u"Rename.log"_s, *log);
    // Shift_JIS cannot hold the new name: the link stays and the user is told why.
    const QByteArray page = "<meta charset=\"Shift_JIS\">\r\n<a href=\"a.jpg\">\r\n";
    dir.createFile(u"page.html"_s, page);
    FakeShell shell;
    Htmlform html(shell);
    html.setFolderText(dir.path());
    QCOMPARE(html.formerNames(), QStringList{u"a.jpg"_s});
    shell.openFileAnswer = dir.filePath(u"page.html"_s);
    html.pickHtmlFile();
    html.run();
    QCOMPARE(shell.messages.size(), 2);
    QCOMPARE(shell.messages.first(), u"0ヶ所修正しました。"_s);
    QVERIFY(shell.messages.last().contains(u"😀.jpg"_s));
    QCOMPARE(dir.read(u"page.html"_s), page);
}

void HtmlformTest::listsSelectTogether()
{
    TestDir dir;
    FakeShell shell;
    Mainform w(shell);
    renamePictures(dir, shell, w);
    Htmlform html(shell);
    html.setFolderText(dir.filePath(u"pics"_s));
    auto *currentList = control<QListView>(html, u"List1"_s);
    auto *formerList = control<QListView>(html, u"List2"_s);
    html.show();
    QVERIFY(QTest::qWaitForWindowExposed(&html));
    const QRect second = currentList->visualRect(currentList->model()->index(1, 0));
    QTest::mouseClick(currentList->viewport(), Qt::LeftButton, {}, second.center());
    QCOMPARE(formerList->currentIndex().row(), 1);
    const QRect first = formerList->visualRect(formerList->model()->index(0, 0));
    QTest::mouseClick(formerList->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(currentList->currentIndex().row(), 0);
}

void HtmlformTest::activation_data()
{
    QTest::addColumn<QString>("sequence"); // h: this window, d: its dialog, m: the main window
    QTest::addColumn<int>("dialogs");
    QTest::newRow("shown") << u"h"_s << 1;
    QTest::newRow("its own dialog closing") << u"hdh"_s << 1;
    QTest::newRow("from the main window") << u"hmh"_s << 2;
}

void HtmlformTest::activation()
{
    QFETCH(QString, sequence);
    QFETCH(int, dialogs);
    TestDir dir;
    FakeShell shell;
    Htmlform html(shell);
    html.setFolderText(dir.path());
    QWidget main;
    QMessageBox box;
    ActivationTracker tracker;
    QObject::disconnect(&ActivationTracker::instance(), nullptr, &html, nullptr);
    QObject::connect(&tracker, &ActivationTracker::activated, &html, [&](QWidget *window) {
        if (window == &html)
            html.activation();
    });
    for (QChar c : sequence) {
        tracker.windowActivated(c == u'h'   ? static_cast<QWidget *>(&html)
                                : c == u'd' ? static_cast<QWidget *>(&box)
                                            : &main);
    }
    // No log and no page: each activation says so once and asks for the page once.
    QCOMPARE(shell.openFileCalls.size(), dialogs);
    QCOMPARE(shell.messages.size(), dialogs);
}

void HtmlformTest::reachedAgainFromTheMenuAsksOnce()
{
    TestDir dir;
    FakeShell shell;
    Mainform w(shell);
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    control<QLineEdit>(w, u"Text1"_s)->setText(dir.path());
    w.setWorkingFolder();
    // No page chosen (the dialog cancelled): each time the window is reached it asks again.
    QPointer<Htmlform> html = openRepair(w);
    QVERIFY(QTest::qWaitForWindowActive(html));
    QTRY_COMPARE(shell.openFileCalls.size(), 1);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QCOMPARE(openRepair(w), html.data());
    QVERIFY(QTest::qWaitForWindowActive(html));
    QTRY_COMPARE(shell.openFileCalls.size(), 2);
    // The focus coming after the request is no second activation.
    QTest::qWait(100);
    QCOMPARE(shell.openFileCalls.size(), 2);
    html->close();
}

void HtmlformTest::dialogFilterMatchesAnyCase()
{
    QCOMPARE(qtFileFilter(Htmlform::pageFilter),
             u"HyperTextMarkup (*.[hH][tT][mM] *.[hH][tT][mM][lL] *.[sS][hH][tT][mM][lL])"_s);
}

void HtmlformTest::captionsShowWhole()
{
    // Also run at 125% scaling. The two boxes show a path, not a caption.
    FakeShell shell;
    Htmlform html(shell);
    html.show();
    QVERIFY(QTest::qWaitForWindowExposed(&html));
    const QStringList cut = cutCaptions(
        &html, {control<QLabel>(html, u"Label1"_s), control<QLabel>(html, u"Rfiles"_s)});
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; ")));
}

// Each control is found by its name alone, is of its kind, and tells assistive tools what it is
// in words of the language shown, the boxes also while they are empty.
void HtmlformTest::controlsAreNamed()
{
    const QList<std::pair<QString, const char *>> controls{
        {u"Label2"_s, "QLabel"},
        {u"Label1"_s, "QLabel"},
        {u"Label3"_s, "QLabel"},
        {u"Rfiles"_s, "QLabel"},
        {u"Label4"_s, "QLabel"},
        {u"Label5"_s, "QLabel"},
        {u"List1"_s, "QListView"},
        {u"List2"_s, "QListView"},
        {u"dumlist"_s, "QListWidget"},
        {u"Command1"_s, "QPushButton"},
        {u"Command2"_s, "QPushButton"},
        {u"ChoosePage"_s, "QPushButton"},
        {u"ChooseFolder"_s, "QPushButton"},
    };
    FakeShell shell;
    Htmlform html(shell);
    QCOMPARE(misnamedControls(html, controls), QStringList());

    // A window to assistive tools, not a part of one.
    QCOMPARE(QAccessible::queryAccessibleInterface(&html)->role(), QAccessible::Window);

    // The boxes tell their path besides what they hold.
    TestDir dir;
    html.setFolderText(dir.path());
    QCOMPARE(QAccessible::queryAccessibleInterface(control<QLabel>(html, u"Rfiles"_s))
                 ->text(QAccessible::Description),
             dir.path());
}

void HtmlformTest::keyboardAlone()
{
    TestDir dir;
    FakeShell shell;
    Mainform w(shell);
    renamePictures(dir, shell, w);
    shell.openFileAnswer = dir.filePath(u"site/index.html"_s);
    Htmlform *html = openRepair(w);
    QVERIFY(QTest::qWaitForWindowActive(html));
    QTRY_COMPARE(shell.openFileCalls.size(), 1);

    // Tab goes through every control that acts, in the order they stand.
    QStringList order;
    QWidget *start = QApplication::focusWidget();
    QVERIFY(start);
    do {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    } while (QApplication::focusWidget() != start && order.size() < 20);
    order.removeLast();
    order.prepend(start->objectName());
    const QStringList expected{u"ChoosePage"_s, u"ChooseFolder"_s, u"List1"_s,
                               u"List2"_s,      u"Command1"_s,     u"Command2"_s};
    while (order.first() != expected.first())
        order.append(order.takeFirst());
    QCOMPARE(order, expected);

    // Enter and Space open the dialogs the double-clicks open.
    auto *choosePage = control<QPushButton>(*html, u"ChoosePage"_s);
    choosePage->setFocus();
    QTest::keyClick(choosePage, Qt::Key_Space);
    QCOMPARE(shell.openFileCalls.size(), 2);
    auto *chooseFolder = control<QPushButton>(*html, u"ChooseFolder"_s);
    chooseFolder->setFocus();
    QTest::keyClick(chooseFolder, Qt::Key_Return);
    QCOMPARE(shell.folderTitles, QStringList{u"Select RenameFiles Directory"_s});

    // 実行 by its key, which presses it as a click a moment later.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_R, Qt::AltModifier);
    QTRY_COMPARE(shell.messages, QStringList{u"2ヶ所修正しました。"_s});
    QVERIFY(dir.read(u"site/index.html"_s).contains("00001.Jpg"));
    html->close();
}

void HtmlformTest::closedWhileItsMessageIsOpen()
{
    // A reader's action presses 終了 while the window's own message is open: the message's loop
    // would delete the window under the procedure that showed it.
    TestDir dir;
    FakeShell shell;
    Mainform w(shell);
    control<QLineEdit>(w, u"Text1"_s)->setText(dir.path());
    w.setWorkingFolder();
    QPointer<Htmlform> html;
    bool aliveInMessage = false;
    shell.onMessage = [&](const QString &) {
        html->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        aliveInMessage = !html.isNull();
    };
    html = openRepair(w);
    QTRY_COMPARE(shell.messages.size(), 1);
    QVERIFY(aliveInMessage);
    // Closed once the procedure is done.
    QTRY_VERIFY(html.isNull());
}

QTEST_MAIN(HtmlformTest)
#include "tst_htmlform.moc"
