#include "platform/filesystem.h"
#include "support/captions.h"
#include "support/controls.h"
#include "support/fakeshell.h"
#include "support/previewrows.h"
#include "support/testdir.h"
#include "support/testfiles.h"
#include "ui/activation.h"
#include "ui/listmodels.h"
#include "ui/mainform.h"
#include "ui/messages.h"
#include "ui/workprogress.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace torvane;

class MainformTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { pinTestLanguage(); }
    void typicalRunAndUndo();
    void folderBoxTakesEnterNotTyping();
    void leavingFolderBoxRelists();
    void startFolder_data();
    void startFolder();
    void folderAccessError_data();
    void folderAccessError();
    void folderGoneWhenListedAgain();
    void ruleBoxesTakeEffectOnEnterOrLeaving_data();
    void ruleBoxesTakeEffectOnEnterOrLeaving();
    void recomputeTicksEveryRow();
    void listsStayInStep();
    void typeFilter();
    void conflictMarksFollowEveryChoice();
    void hiddenNameIsAWarning();
    void namesNotUtf8ShownRenamedAndUndone();
    void activation_data();
    void activation();
    void drops_data();
    void drops();
    void browseCancelledChangesNothing();
    void commandsDuringRunAreHeldBack();
    void runAndUndoCanBeCancelled();
    void aboutAndHelp();
    void captionsShowWhole();
    void controlsAreNamed();
    void keyboardAlone();

private:
    std::unique_ptr<Mainform> showWindow(FakeShell &shell);
};

static QStringList previewNames(const Mainform &w)
{
    return w.preview().newNames();
}

static void openFolder(Mainform &w, const QString &folder)
{
    control<QLineEdit>(w, u"Text1"_s)->setText(folder);
    w.setWorkingFolder();
}

static void clickRow(QListView *view, int row)
{
    const QRect rect = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center() + QPoint(20, 0));
}

std::unique_ptr<Mainform> MainformTest::showWindow(FakeShell &shell)
{
    auto w = std::make_unique<Mainform>(shell);
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        return {};
    return w;
}

void MainformTest::typicalRunAndUndo()
{
    TestDir dir;
    dir.createFile(u"b.txt"_s, "B");
    dir.createFile(u"a.txt"_s, "A");
    dir.createFile(u"c.jpg"_s, "C");
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    auto *folderBox = control<QLineEdit>(*w, u"Text1"_s);
    auto *undo = control<QAction>(*w, u"Undo"_s);
    auto *previewList = control<QListView>(*w, u"List1"_s);

    folderBox->clear();
    QTest::keyClicks(folderBox, dir.path());
    QTest::keyClick(folderBox, Qt::Key_Return);
    QCOMPARE(w->fileListing().names(), (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.jpg"_s}));
    QVERIFY(!undo->isEnabled());

    QTest::mouseClick(option(*w, u"Option1", 4), Qt::LeftButton);
    QCOMPARE(previewNames(*w), (QStringList{u"00001.Txt"_s, u"00002.Txt"_s, u"00003.Jpg"_s}));

    clickRow(previewList, 1);
    QTest::keyClick(previewList, Qt::Key_Space);
    QCOMPARE(ticks(*w), (QList<bool>{true, false, true}));

    QTest::mouseClick(control<QPushButton>(*w, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(dir.entries(),
             (QStringList{u"00001.Txt"_s, u"00003.Jpg"_s, u"Rename.log"_s, u"b.txt"_s}));
    QCOMPARE(dir.read(u"00003.Jpg"_s), QByteArray("C"));
    const QByteArray log = dir.read(u"Rename.log"_s);
    const QByteArray entry = QFile::encodeName(dir.filePath(u"00001.Txt"_s)) + '=' +
                             QFile::encodeName(dir.filePath(u"a.txt"_s));
    QVERIFY(log.contains(entry));
    QVERIFY(!log.contains("b.txt"));
    // The window shows the folder as it now is, every row ticked again.
    QCOMPARE(w->fileListing().names(),
             (QStringList{u"00001.Txt"_s, u"00003.Jpg"_s, u"b.txt"_s, u"Rename.log"_s}));
    QCOMPARE(ticks(*w), (QList<bool>{true, true, true, true}));
    QVERIFY(undo->isEnabled());
    // The log keeps its name, as a run leaves logs: noted in its row, not counted as refused.
    const QModelIndex logRow = w->preview().index(3);
    QVERIFY(w->preview().data(logRow, Qt::ToolTipRole).toString().contains(u"RenameLog"_s));
    QVERIFY(!w->preview().data(logRow, Qt::DecorationRole).isNull());
    QVERIFY(w->preview().data(logRow, Qt::BackgroundRole).isNull());
    QCOMPARE(w->statusText(), QString());

    undo->trigger();
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(dir.entries(), (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.jpg"_s}));
    QCOMPARE(dir.read(u"a.txt"_s), QByteArray("A"));
    QCOMPARE(w->fileListing().names(), (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.jpg"_s}));
    QVERIFY(!undo->isEnabled());
}

void MainformTest::folderBoxTakesEnterNotTyping()
{
    TestDir dir;
    dir.createFile(u"x.txt"_s);
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    auto *folderBox = control<QLineEdit>(*w, u"Text1"_s);
    const QString before = w->fileListing().folder();
    const int runs = w->workingFolderRuns();
    folderBox->setFocus();
    folderBox->clear();
    QTest::keyClicks(folderBox, dir.path());
    QCOMPARE(w->workingFolderRuns(), runs);
    QCOMPARE(w->fileListing().folder(), before);
    QTest::keyClick(folderBox, Qt::Key_Enter);
    QCOMPARE(w->fileListing().folder(), dir.path());
    QCOMPARE(w->fileListing().names(), QStringList{u"x.txt"_s});
}

void MainformTest::leavingFolderBoxRelists()
{
    TestDir dir;
    dir.createFile(u"x.txt"_s);
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    auto *folderBox = control<QLineEdit>(*w, u"Text1"_s);
    folderBox->setFocus();
    folderBox->setText(dir.path());
    // Opening a menu is not leaving the box.
    QMenu *menu = w->menuBar()->actions().first()->menu();
    menu->popup(w->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->close();
    QCOMPARE(w->fileListing().names().contains(u"x.txt"_s), false);
    // Clicking another control of the window is.
    QTest::mouseClick(control<QListView>(*w, u"File1"_s)->viewport(), Qt::LeftButton);
    QTRY_COMPARE(w->fileListing().folder(), dir.path());
}

void MainformTest::startFolder_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<bool>("opens");
    QTest::newRow("a folder") << u"photos"_s << true;
    QTest::newRow("a folder named with blanks") << u"my photos"_s << true;
    QTest::newRow("a file") << u"photos/a.jpg"_s << false;
    QTest::newRow("nothing there") << u"gone"_s << false;
}

// The folder the program is started on is in the box before the window first shows and is
// opened on its first activation, just as if it had been typed there.
void MainformTest::startFolder()
{
    QFETCH(QString, given);
    QFETCH(bool, opens);
    TestDir dir;
    dir.createFile(u"photos/a.jpg"_s);
    dir.createFile(u"my photos/b.jpg"_s);
    FakeShell shell;
    Mainform typed(shell);
    openFolder(typed, dir.filePath(given));

    Mainform w(shell, dir.filePath(given));
    auto *folderBox = control<QLineEdit>(w, u"Text1"_s);
    QCOMPARE(folderBox->text(), dir.filePath(given));
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QTRY_COMPARE(w.workingFolderRuns(), 1);
    QCOMPARE(folderBox->text(), control<QLineEdit>(typed, u"Text1"_s)->text());
    QCOMPARE(w.fileListing().folder() == dir.filePath(given), opens);
    QCOMPARE(w.fileListing().names().size() == 1, opens);
    QCOMPARE(shell.messages, QStringList());
    // Why the lists did not follow, in the status line only, until a folder opens.
    QCOMPARE(w.statusText(), opens ? QString() : typed.statusText());
    QCOMPARE(w.statusText().startsWith(u"フォルダー「"_s +
                                       QDir::toNativeSeparators(dir.filePath(given)) +
                                       u"」を開けません（"_s),
             !opens);
    openFolder(w, dir.filePath(u"photos"_s));
    QCOMPARE(w.statusText(), QString());
}

void MainformTest::folderAccessError_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("programFolderInBox");
    QTest::newRow("a file") << u"file.txt"_s << true;
    QTest::newRow("missing folder") << u"missing"_s << false;
}

void MainformTest::folderAccessError()
{
    QFETCH(QString, typed);
    QFETCH(bool, programFolderInBox);
    TestDir dir;
    dir.createFile(u"file.txt"_s);
    dir.createFile(u"shown/a.txt"_s);
    FakeShell shell;
    Mainform w(shell);
    openFolder(w, dir.filePath(u"shown"_s));
    openFolder(w, dir.filePath(typed));
    QCOMPARE(control<QLineEdit>(w, u"Text1"_s)->text(),
             programFolderInBox ? QCoreApplication::applicationDirPath() : dir.filePath(typed));
    // The listings and the preview still show the previous folder.
    QCOMPARE(w.fileListing().folder(), dir.filePath(u"shown"_s));
    QCOMPARE(previewNames(w), QStringList{u"A.Txt"_s});
    QCOMPARE(shell.messages, QStringList());
}

void MainformTest::folderGoneWhenListedAgain()
{
    // After a run or an undo the lists are made anew; a folder gone meanwhile empties them and
    // the status line says why.
    TestDir dir;
    dir.createFile(u"shown/a.txt"_s);
    FakeShell shell;
    Mainform w(shell);
    openFolder(w, dir.filePath(u"shown"_s));
    QTest::mouseClick(control<QPushButton>(w, u"Command1"_s), Qt::LeftButton);
    QVERIFY(dir.exists(u"shown/A.Txt"_s) && dir.exists(u"shown/Rename.log"_s));
    QVERIFY(QDir(dir.filePath(u"shown"_s)).removeRecursively());
    control<QAction>(w, u"Undo"_s)->trigger();
    QCOMPARE(previewNames(w), QStringList());
    QCOMPARE(w.fileListing().names(), QStringList());
    QVERIFY2(w.statusText().startsWith(u"フォルダー「"_s +
                                       QDir::toNativeSeparators(dir.filePath(u"shown"_s))),
             qPrintable(w.statusText()));
    // Back, it lists again.
    dir.createFile(u"shown/b.txt"_s);
    openFolder(w, dir.filePath(u"shown"_s));
    QCOMPARE(previewNames(w), QStringList{u"B.Txt"_s});
    QCOMPARE(w.statusText(), QString());
}

void MainformTest::ruleBoxesTakeEffectOnEnterOrLeaving_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("afterBackspace");
    QTest::newRow("new extension") << 5 << u"png"_s << u"photo.png"_s << u"photo.pn"_s;
    QTest::newRow("prefix") << 6 << u"B"_s << u"ABphoto.Jpg"_s << u"Aphoto.Jpg"_s;
}

void MainformTest::ruleBoxesTakeEffectOnEnterOrLeaving()
{
    QFETCH(int, rule);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QString, afterBackspace);
    TestDir dir;
    dir.createFile(u"photo.jpg"_s);
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    auto *newExtension = control<QLineEdit>(*w, u"Text2"_s);
    auto *prefix = control<QLineEdit>(*w, u"TopS"_s);
    openFolder(*w, dir.path());
    QTest::mouseClick(option(*w, u"Option1", rule), Qt::LeftButton);
    QLineEdit *box = rule == 5 ? newExtension : prefix;
    QVERIFY(box->isVisible());
    QVERIFY((rule == 5 ? prefix : newExtension)->isHidden());
    const QStringList before = previewNames(*w);

    box->setFocus();
    box->end(false);
    QTest::keyClicks(box, typed);
    QCOMPARE(previewNames(*w), before);
    // Opening a menu leaves the box where it is: nothing is recomputed.
    w->preview().setTicked(0, false);
    QMenu *menu = w->menuBar()->actions().first()->menu();
    menu->popup(w->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    menu->close();
    QCOMPARE(previewNames(*w), before);
    QCOMPARE(ticks(*w), QList<bool>{false});

    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(previewNames(*w), QStringList{expected});
    QCOMPARE(ticks(*w), QList<bool>{true});

    // Leaving the box for another control applies it too.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::mouseClick(control<QListView>(*w, u"File1"_s)->viewport(), Qt::LeftButton);
    QTRY_COMPARE(previewNames(*w), QStringList{afterBackspace});
}

void MainformTest::recomputeTicksEveryRow()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s);
    dir.createFile(u"b.txt"_s);
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    openFolder(*w, dir.path());
    w->preview().setTicked(0, false);
    QTest::mouseClick(option(*w, u"Option2", 0), Qt::LeftButton);
    QCOMPARE(previewNames(*w), (QStringList{u"A.TXT"_s, u"B.TXT"_s}));
    QCOMPARE(ticks(*w), (QList<bool>{true, true}));
    w->preview().setTicked(1, false);
    QTest::mouseClick(option(*w, u"Option1", 1), Qt::LeftButton);
    QCOMPARE(ticks(*w), (QList<bool>{true, true}));
}

void MainformTest::listsStayInStep()
{
    TestDir dir;
    for (const QString &name : {u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s})
        dir.createFile(name);
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    auto *fileList = control<QListView>(*w, u"File1"_s);
    auto *previewList = control<QListView>(*w, u"List1"_s);
    openFolder(*w, dir.path());
    w->preview().setTicked(2, false);
    clickRow(fileList, 2);
    QCOMPARE(previewList->currentIndex().row(), 2);
    clickRow(previewList, 1);
    QCOMPARE(fileList->currentIndex().row(), 1);
    QCOMPARE(ticks(*w), (QList<bool>{true, true, false, true}));
}

void MainformTest::typeFilter()
{
    TestDir dir;
    for (const QString &name : {u"a.txt"_s, u"B.TXT"_s, u"c.Txt"_s, u"d.jpg"_s, u".h.png"_s})
        dir.createFile(name);
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    auto *types = control<QComboBox>(*w, u"Combo1"_s);
    openFolder(*w, dir.path());
    QStringList entries;
    for (int i = 0; i < types->count(); ++i)
        entries.append(types->itemText(i));
    // A hidden file is listed but adds no type.
    QCOMPARE(entries, (QStringList{u"*"_s, u"JPG"_s, u"TXT"_s}));
    QCOMPARE(w->fileListing().count(), 5);

    types->setFocus();
    QTest::keyClick(types, Qt::Key_End);
    QCOMPARE(types->currentText(), u"TXT"_s);
    QCOMPARE(w->fileListing().names(), (QStringList{u"a.txt"_s, u"B.TXT"_s, u"c.Txt"_s}));
    QCOMPARE(previewNames(*w), (QStringList{u"A.Txt"_s, u"B.Txt"_s, u"C.Txt"_s}));

    // The folder shown again: back to the first type.
    w->setWorkingFolder();
    QCOMPARE(types->currentIndex(), 0);
    QCOMPARE(w->fileListing().pattern(), u"*.*"_s);
}

// The marked rows of the preview as "row: tool tip", a warning's as "row warns: tool tip", with
// what a marked row shows checked: a row the run refuses has its icon and colour, a warning its
// icon alone.
static QStringList markedRows(const Mainform &w)
{
    QStringList out;
    const PreviewModel &model = w.preview();
    for (int i = 0; i < model.rowCount(); ++i) {
        const QModelIndex index = model.index(i);
        const bool icon = model.data(index, Qt::DecorationRole).isValid();
        const bool colour = model.data(index, Qt::BackgroundRole).isValid();
        if (colour && !icon)
            return {u"colour without icon at row %1"_s.arg(i)};
        if (icon)
            out.append(QString::number(i) + (colour ? u": "_s : u" warns: "_s) +
                       model.data(index, Qt::ToolTipRole).toString());
    }
    return out;
}

void MainformTest::conflictMarksFollowEveryChoice()
{
    TestDir dir;
    dir.createNamed({u"00002.Jpg"_s, u"a.jpg"_s, u"a.png"_s, u"b.jpg"_s});
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    auto *previewList = control<QListView>(*w, u"List1"_s);
    auto *newExtension = control<QLineEdit>(*w, u"Text2"_s);
    auto *types = control<QComboBox>(*w, u"Combo1"_s);
    auto *prefix = control<QLineEdit>(*w, u"TopS"_s);
    auto *logBox = control<QCheckBox>(*w, u"checkLog"_s);
    const QRect area = w->centralWidget()->geometry();
    openFolder(*w, dir.path());
    QCOMPARE(markedRows(*w), QStringList());
    QCOMPARE(w->statusText(), QString());

    // Numbers: 00002.Jpg makes way for a.jpg, so both may go.
    QTest::mouseClick(option(*w, u"Option1", 4), Qt::LeftButton);
    QCOMPARE(previewNames(*w),
             (QStringList{u"00001.Jpg"_s, u"00002.Jpg"_s, u"00003.Png"_s, u"00004.Jpg"_s}));
    QCOMPARE(markedRows(*w), QStringList());

    // Unticked, it keeps its name, and a.jpg cannot have it.
    clickRow(previewList, 0);
    QTest::keyClick(previewList, Qt::Key_Space);
    QCOMPARE(markedRows(*w),
             QStringList{u"1: 00002.Jpg\n1 行目のファイルがこの名前のまま残ります"_s});
    QCOMPARE(w->statusText(), u"1 件の新しい名前は使えません（理由は行のヒントに）"_s);
    QTest::keyClick(previewList, Qt::Key_Space);
    QCOMPARE(markedRows(*w), QStringList());
    QCOMPARE(w->statusText(), QString());

    // A new extension: a.jpg and a.png get the same name; the first keeps it. Windows takes no
    // name that ends in a dot: there every row is refused until an extension is typed, and here
    // each warns.
    QTest::mouseClick(option(*w, u"Option1", 5), Qt::LeftButton);
    if (refusesPrintableNames()) {
        const QString bad =
            u"\nファイル名に使えない名前です（空、「\\ / : * ? \" < > |」、末尾の「.」や空白、CON など）"_s;
        QCOMPARE(markedRows(*w), (QStringList{u"0: 00002."_s + bad, u"1: a."_s + bad,
                                              u"2: a."_s + bad, u"3: b."_s + bad}));
    } else {
        const QString awkward = u"\n"_s + Messages::awkwardName();
        QCOMPARE(markedRows(*w),
                 (QStringList{u"0 warns: 00002."_s + awkward, u"1 warns: a."_s + awkward,
                              u"2: a.\n2 行目と同じ名前になります"_s, u"3 warns: b."_s + awkward}));
    }
    newExtension->setFocus();
    QTest::keyClicks(newExtension, u"gif"_s);
    QCOMPARE(previewNames(*w).at(2), u"a."_s);
    QTest::keyClick(newExtension, Qt::Key_Return);
    QCOMPARE(markedRows(*w), QStringList{u"2: a.gif\n2 行目と同じ名前になります"_s});
    QCOMPARE(w->statusText(), u"1 件の新しい名前は使えません（理由は行のヒントに）"_s);
    // The mark's icon keeps to a row's height: the rows of both lists stay in line.
    const auto rowHeight = [&](int row) {
        return previewList->sizeHintForIndex(w->preview().index(row)).height();
    };
    QCOMPARE(rowHeight(2), rowHeight(0));

    // The type JPG leaves a.png out of the preview; a.gif is free again.
    types->setFocus();
    QTest::keyClick(types, Qt::Key_Down);
    QCOMPARE(types->currentText(), u"JPG"_s);
    QCOMPARE(markedRows(*w), QStringList());

    // A text in front that the log cannot hold: every row while logging is on.
    QTest::mouseClick(option(*w, u"Option1", 6), Qt::LeftButton);
    prefix->setFocus();
    prefix->selectAll();
    QTest::keyClicks(prefix, u"x="_s);
    QTest::keyClick(prefix, Qt::Key_Return);
    QCOMPARE(markedRows(*w).size(), 3);
    QCOMPARE(w->statusText(), u"3 件の新しい名前は使えません（理由は行のヒントに）"_s);
    logBox->setFocus();
    QTest::keyClick(logBox, Qt::Key_Space);
    QVERIFY(!logBox->isChecked());
    QCOMPARE(markedRows(*w), QStringList());
    QCOMPARE(w->statusText(), QString());

    // The status line lies under the fixed area, which stays where it was.
    QCOMPARE(w->centralWidget()->geometry(), area);
    QVERIFY(w->statusBar()->geometry().top() >= area.bottom());
    QVERIFY(w->rect().contains(w->statusBar()->geometry()));
}

void MainformTest::hiddenNameIsAWarning()
{
    if (!isHiddenName(u".Txt"))
        QSKIP("a name that starts with a dot is not hidden on this system");
    // Without its first character "a.txt" becomes ".Txt", a hidden file: the row warns, and the
    // run renames it all the same.
    TestDir dir;
    dir.createNamed({u"a.txt"_s, u"bc.txt"_s});
    FakeShell shell;
    Mainform w(shell);
    openFolder(w, dir.path());
    option(w, u"Option1", int(NameRule::DropFirst))->click();
    QCOMPARE(markedRows(w),
             QStringList{u"0 warns: .Txt\n名前が「.」で始まり、隠しファイルになります"_s});
    QCOMPARE(w.statusText(), QString());
    QTest::mouseClick(control<QPushButton>(w, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(dir.entries(), (QStringList{u".Txt"_s, u"Rename.log"_s, u"c.Txt"_s}));
}

// Names unpacked from a Japanese Windows archive (CP932) or written in Latin-1 are listed, shown
// with each odd byte as "\\xE9" and marked, and renamed and undone by their very bytes.
void MainformTest::namesNotUtf8ShownRenamedAndUndone()
{
#ifdef Q_OS_WIN
    QSKIP("Windows names are UTF-16, which no name fails to decode from");
#endif
    TestDir dir;
    dir.createRawFile("caf\xe9.jpg", "latin1");
    dir.createRawFile("\x8e\xca\x90\x5e.jpg", "cp932");
    dir.createRawFile("a.jpg", "plain");
    FakeShell shell;
    Mainform w(shell);
    openFolder(w, dir.path());
    const QAbstractItemModel *files = control<QListView>(w, u"File1"_s)->model();
    QStringList shown;
    for (int row = 0; row < files->rowCount(); ++row)
        shown.append(files->index(row, 0).data().toString());
    QCOMPARE(sorted(shown), (QStringList{u"\\x8E\u0290^.jpg"_s, u"a.jpg"_s, u"caf\\xE9.jpg"_s}));
    const int latin1Row = int(shown.indexOf(u"caf\\xE9.jpg"_s));
    const QModelIndex latin1 = files->index(latin1Row, 0);
    QVERIFY(latin1.data(Qt::ToolTipRole).toString().contains(u"UTF-8 でないバイト"_s));
    QVERIFY(!latin1.data(Qt::DecorationRole).isNull());
    QVERIFY(files->index(int(shown.indexOf(u"a.jpg"_s)), 0).data(Qt::DecorationRole).isNull());
    const QModelIndex latin1Preview = w.preview().index(latin1Row);
    QCOMPARE(latin1Preview.data().toString(), u"Caf\\xE9.Jpg"_s);
    // A shown name given back unchanged leaves the bytes; it is no name typed by hand.
    QVERIFY(w.preview().setData(latin1Preview, u"Caf\\xE9.Jpg"_s, Qt::EditRole));
    QVERIFY(!w.preview().rows().at(latin1Row).edited);

    QTest::mouseClick(control<QPushButton>(w, u"Command1"_s), Qt::LeftButton);
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(dir.rawEntries(),
             (QList<QByteArray>{"A.Jpg", "Caf\xe9.Jpg", "Rename.log", "\x8e\xca\x90\x5e.Jpg"}));
    QCOMPARE(dir.readRaw("Caf\xe9.Jpg"), "latin1");

    control<QAction>(w, u"Undo"_s)->trigger();
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(dir.rawEntries(), (QList<QByteArray>{"a.jpg", "caf\xe9.jpg", "\x8e\xca\x90\x5e.jpg"}));
    QCOMPARE(dir.readRaw("\x8e\xca\x90\x5e.jpg"), "cp932");
}

void MainformTest::activation_data()
{
    QTest::addColumn<QString>("sequence"); // m: main window, d: message box, h: another window,
                                           // o: another application, p: a menu
    QTest::addColumn<int>("runs");
    QTest::newRow("shown") << u"m"_s << 1;
    QTest::newRow("message box closing") << u"mdm"_s << 1;
    QTest::newRow("other application") << u"mom"_s << 1;
    QTest::newRow("menu closing") << u"mpm"_s << 1;
    QTest::newRow("menu, then the link-repair window") << u"mphm"_s << 2;
    QTest::newRow("link-repair window and back") << u"mhm"_s << 2;
    QTest::newRow("its message box, then back") << u"mhdm"_s << 2;
    QTest::newRow("twice over") << u"mhmhm"_s << 3;
}

void MainformTest::activation()
{
    QFETCH(QString, sequence);
    QFETCH(int, runs);
    FakeShell shell;
    Mainform w(shell);
    QWidget other;
    QMessageBox box;
    QMenu menu;
    ActivationTracker tracker;
    // A tracker of its own: only the activations fed here count.
    QObject::disconnect(&ActivationTracker::instance(), nullptr, &w, nullptr);
    QObject::connect(&tracker, &ActivationTracker::activated, &w, [&](QWidget *window) {
        if (window == &w)
            w.setWorkingFolder();
    });
    const int before = w.workingFolderRuns();
    for (QChar c : sequence) {
        QWidget *window = c == u'm'   ? static_cast<QWidget *>(&w)
                          : c == u'd' ? static_cast<QWidget *>(&box)
                          : c == u'h' ? &other
                          : c == u'p' ? static_cast<QWidget *>(&menu)
                                      : nullptr;
        tracker.windowActivated(window);
    }
    QCOMPARE(w.workingFolderRuns() - before, runs);
}

void MainformTest::drops_data()
{
    QTest::addColumn<QStringList>("dropped"); // names in the test folder; "text:" drops text
    QTest::addColumn<QString>("expected");    // the folder shown afterwards, "" for unchanged
    QTest::newRow("folder") << QStringList{u"pics"_s} << u"pics"_s;
    QTest::newRow("two folders, first taken") << QStringList{u"pics"_s, u"more"_s} << u"pics"_s;
    QTest::newRow("file") << QStringList{u"f.txt"_s} << QString();
    QTest::newRow("file then folder") << QStringList{u"f.txt"_s, u"pics"_s} << QString();
    QTest::newRow("hidden folder") << QStringList{u".hid"_s} << QString();
    QTest::newRow("text") << QStringList{u"text:pics"_s} << QString();
}

void MainformTest::drops()
{
    QFETCH(QStringList, dropped);
    QFETCH(QString, expected);
    TestDir dir;
    dir.createFile(u"pics/p.jpg"_s);
    dir.createFile(u"more/m.jpg"_s);
    dir.createFile(u".hid/h.jpg"_s);
    dir.createFile(u"f.txt"_s);
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    auto *folderBox = control<QLineEdit>(*w, u"Text1"_s);
    openFolder(*w, dir.path());
    const QString boxBefore = folderBox->text();

    for (QWidget *target :
         {static_cast<QWidget *>(folderBox), control<QListView>(*w, u"File1"_s)->viewport()}) {
        openFolder(*w, dir.path());
        QMimeData mime;
        if (dropped.first().startsWith(u"text:"_s)) {
            mime.setText(dir.filePath(dropped.first().mid(5)));
        } else {
            QList<QUrl> urls;
            for (const QString &name : dropped)
                urls.append(QUrl::fromLocalFile(dir.filePath(name)));
            mime.setUrls(urls);
        }
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), mime.hasUrls());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
        const QString shown = expected.isEmpty() ? dir.path() : dir.filePath(expected);
        QCOMPARE(w->fileListing().folder(), shown);
        // Dropped text never lands in the folder box.
        QCOMPARE(folderBox->text(), expected.isEmpty() ? boxBefore : dir.filePath(expected));
    }
}

void MainformTest::browseCancelledChangesNothing()
{
    TestDir dir;
    dir.createFile(u"pics/p.jpg"_s);
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    auto *folderBox = control<QLineEdit>(*w, u"Text1"_s);
    openFolder(*w, dir.path());
    const int runs = w->workingFolderRuns();
    QTest::mouseClick(control<QPushButton>(*w, u"Command4"_s), Qt::LeftButton);
    QCOMPARE(shell.folderTitles, QStringList{u"Select Directory"_s});
    QCOMPARE(folderBox->text(), dir.path());
    QCOMPARE(w->workingFolderRuns(), runs);

    shell.folderAnswer = dir.filePath(u"pics"_s);
    QTest::mouseDClick(folderBox, Qt::LeftButton);
    QCOMPARE(shell.folderTitles.size(), 2);
    QCOMPARE(w->fileListing().names(), QStringList{u"p.jpg"_s});
}

void MainformTest::commandsDuringRunAreHeldBack()
{
    TestDir dir;
    dir.createFile(u"x.txt"_s);
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    auto *runButton = control<QPushButton>(*w, u"Command1"_s);
    openFolder(*w, dir.path());
    QTest::mouseClick(option(*w, u"Option1", 6), Qt::LeftButton);
    // A second click while the run lets events through waits for the run to end; on the old
    // rows it would try x.txt again.
    QTimer::singleShot(0, w.get(), [&] { QTest::mouseClick(runButton, Qt::LeftButton); });
    QTest::mouseClick(runButton, Qt::LeftButton);
    QTRY_COMPARE(dir.entries(), (QStringList{u"AAx.Txt"_s, u"Rename.log"_s, u"Rename1.log"_s}));
    QCOMPARE(shell.messages, QStringList());
}

// Clicks Cancel in the progress dialog the next time it lets events run.
static void cancelProgressSoon(QWidget *owner, bool *clicked)
{
    QTimer::singleShot(0, owner, [owner, clicked] {
        const auto dialogs = owner->findChildren<QProgressDialog *>();
        QCOMPARE(dialogs.size(), 1);
        QVERIFY(dialogs.first()->isVisible());
        QTest::mouseClick(dialogs.first()->findChild<QPushButton *>(), Qt::LeftButton);
        *clicked = true;
    });
}

// Cancelled from the progress dialog, Undo keeps the rest for the next, and a run stops between
// two renames; the window shows the folder as it is, and Undo takes back what was done.
void MainformTest::runAndUndoCanBeCancelled()
{
    TestDir dir;
    const QStringList files{u"a.txt"_s, u"b.txt"_s, u"c.txt"_s, u"d.txt"_s};
    dir.createNamed(files);
    FakeShell shell;
    Mainform w(shell);
    auto *runButton = control<QPushButton>(w, u"Command1"_s);
    auto *undo = control<QAction>(w, u"Undo"_s);
    openFolder(w, dir.path());
    QTest::mouseClick(option(w, u"Option1", 4), Qt::LeftButton);
    const int showAfter = std::exchange(WorkProgress::showAfter, 0);
    const auto restore = qScopeGuard([&] { WorkProgress::showAfter = showAfter; });
    const auto cancelled = [&](const std::function<void()> &command) {
        shell.messages.clear();
        bool clicked = false;
        cancelProgressSoon(&w, &clicked);
        command();
        QVERIFY(clicked);
        QVERIFY(w.findChildren<QProgressDialog *>().isEmpty());
        QCOMPARE(shell.messages.size(), 1);
        QVERIFY2(shell.messages.first().contains(u"取り消し"_s),
                 qPrintable(shell.messages.first()));
    };

    QTest::mouseClick(runButton, Qt::LeftButton);
    QCOMPARE(shell.messages, QStringList());
    // The dialog shows at the second file and lets events run at the third.
    cancelled([&] { undo->trigger(); });
    QCOMPARE(w.fileListing().names(), (QStringList{u"00001.Txt"_s, u"00002.Txt"_s, u"c.txt"_s,
                                                   u"d.txt"_s, u"Rename.log"_s}));
    undo->trigger();
    QCOMPARE(dir.entries(), files);

    QTest::mouseClick(option(w, u"Option1", 4), Qt::LeftButton);
    cancelled([&] { QTest::mouseClick(runButton, Qt::LeftButton); });
    QCOMPARE(w.fileListing().names(), (QStringList{u"00001.Txt"_s, u"00002.Txt"_s, u"c.txt"_s,
                                                   u"d.txt"_s, u"Rename.log"_s}));
    shell.messages.clear();
    undo->trigger();
    QCOMPARE(shell.messages, QStringList());
    QCOMPARE(dir.entries(), files);
}

void MainformTest::aboutAndHelp()
{
    QCOMPARE(Mainform::aboutCommandLine(u"torvane"_s),
             u"about1.exe torvane/1.2.3/ファイルネームの一括変更、Htmlのリンク修正をします。"_s);
    FakeShell shell;
    Mainform w(shell);
    auto *showMsg = control<QAction>(w, u"ShowMsg"_s);
    control<QAction>(w, u"About"_s)->trigger();
    QCOMPARE(shell.programs, QStringList{programFileName(u"about1"_s)});
    QCOMPARE(
        shell.programArguments.first(),
        QStringList{u"tst_mainform/1.2.3/ファイルネームの一括変更、Htmlのリンク修正をします。"_s});
    control<QAction>(w, u"Help"_s)->trigger();
    QCOMPARE(shell.documents, QStringList{u"TorvaneHelp.HTM"_s});
    showMsg->trigger();
    showMsg->trigger();
    QVERIFY(showMsg->isChecked());
}

void MainformTest::captionsShowWhole()
{
    // Also run at 125% scaling (QT_SCALE_FACTOR): every caption whole at the window's fixed size,
    // in each state of the rule options.
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    for (int rule : {8, 5, 6}) {
        QTest::mouseClick(option(*w, u"Option1", rule), Qt::LeftButton);
        const QStringList cut = cutCaptions(w.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u"; ")));
    }
    // The rule list, with the fields of each kind of rule.
    control<QAction>(*w, u"Rules"_s)->trigger();
    auto *kinds = control<QComboBox>(*w, u"RuleKind"_s);
    for (int kind = 0; kind < kinds->count(); ++kind) {
        kinds->setCurrentIndex(kind);
        QTest::mouseClick(control<QPushButton>(*w, u"RuleAdd"_s), Qt::LeftButton);
        const QStringList cut = cutCaptions(w.get());
        QVERIFY2(cut.isEmpty(), qPrintable(kinds->currentText() + u": " + cut.join(u"; ")));
    }
}

// Each control is found by its name alone, is of its kind, and tells assistive tools what it is
// in words of the language shown.
void MainformTest::controlsAreNamed()
{
    QList<std::pair<QString, const char *>> controls{
        {u"Line4"_s, "QFrame"},
        {u"Line3"_s, "QFrame"},
        {u"Label1"_s, "QLabel"},
        {u"Command4"_s, "QPushButton"},
        {u"Text1"_s, "QLineEdit"},
        {u"File1"_s, "QListView"},
        {u"Label2"_s, "QLabel"},
        {u"Combo1"_s, "QComboBox"},
        {u"List1"_s, "QListView"},
        {u"Frame1"_s, "QGroupBox"},
        {u"Label5"_s, "QLabel"},
        {u"Label9"_s, "QLabel"},
        {u"Frame2"_s, "QWidget"},
        {u"Label3"_s, "QLabel"},
        {u"Label6"_s, "QLabel"},
        {u"Label7"_s, "QLabel"},
        {u"Label8"_s, "QLabel"},
        {u"Line2"_s, "QFrame"},
        {u"Line1"_s, "QFrame"},
        {u"Label4"_s, "QLabel"},
        {u"TopL"_s, "QLabel"},
        {u"Text2"_s, "QLineEdit"},
        {u"TopS"_s, "QLineEdit"},
        {u"checkLog"_s, "QCheckBox"},
        {u"Command3"_s, "QPushButton"},
        {u"Command1"_s, "QPushButton"},
        {u"Command2"_s, "QPushButton"},
        {u"FL"_s, "QMenu"},
        {u"Option"_s, "QMenu"},
        {u"Hlp"_s, "QMenu"},
        {u"Rename"_s, "QAction"},
        {u"END"_s, "QAction"},
        {u"ShowMsg"_s, "QAction"},
        {u"Html"_s, "QAction"},
        {u"Undo"_s, "QAction"},
        {u"Help"_s, "QAction"},
        {u"About"_s, "QAction"},
        {u"Rules"_s, "QAction"},
        {u"NameList"_s, "QAction"},
        {u"Presets"_s, "QMenu"},
        {u"PresetSave"_s, "QAction"},
        {u"PresetLoad"_s, "QMenu"},
        {u"PresetRename"_s, "QMenu"},
        {u"PresetDelete"_s, "QMenu"},
        {u"PresetExport"_s, "QAction"},
        {u"PresetImport"_s, "QAction"},
        {u"RulePanel"_s, "QGroupBox"},
        {u"RuleItems"_s, "QListWidget"},
        {u"RuleKind"_s, "QComboBox"},
        {u"RuleAdd"_s, "QPushButton"},
        {u"RuleRemove"_s, "QPushButton"},
        {u"RuleUp"_s, "QPushButton"},
        {u"RuleDown"_s, "QPushButton"},
        {u"RulePart"_s, "QComboBox"},
        {u"RuleFind"_s, "QLineEdit"},
        {u"RuleReplacement"_s, "QLineEdit"},
        {u"RuleRegex"_s, "QCheckBox"},
        {u"RuleCaseSensitive"_s, "QCheckBox"},
        {u"RuleFirstOnly"_s, "QCheckBox"},
        {u"RuleText"_s, "QLineEdit"},
        {u"RulePosition"_s, "QSpinBox"},
        {u"RuleCount"_s, "QSpinBox"},
        {u"RuleFromEnd"_s, "QCheckBox"},
        {u"RuleStyle"_s, "QComboBox"},
        {u"RuleStart"_s, "QSpinBox"},
        {u"RuleStep"_s, "QSpinBox"},
        {u"RuleWidth"_s, "QSpinBox"},
        {u"RulePlace"_s, "QComboBox"},
        {u"RuleOrder"_s, "QComboBox"},
        {u"RuleProblem"_s, "QLabel"},
    };
    for (int i = 0; i < 9; ++i)
        controls.append({u"Option1_%1"_s.arg(i), "QRadioButton"});
    for (int i = 0; i < 3; ++i)
        controls.append({u"Option2_%1"_s.arg(i), "QRadioButton"});
    FakeShell shell;
    Mainform w(shell);
    const QStringList wrong = misnamedControls(w, controls);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; ")));
}

void MainformTest::keyboardAlone()
{
    TestDir dir;
    dir.createNamed({u"a.txt"_s, u"b.txt"_s, u"c.jpg"_s});
    FakeShell shell;
    auto w = showWindow(shell);
    QVERIFY(w);
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : w.get(), key, modifiers);
    };
    const auto focused = [] {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };

    // The folder box by its key: the folder typed, Enter lists it.
    press(Qt::Key_D, Qt::AltModifier);
    QCOMPARE(focused(), u"Text1"_s);
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), dir.path());
    press(Qt::Key_Return);
    QCOMPARE(w->fileListing().names(), (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.jpg"_s}));

    // The type box, then Tab to the rules, landing on the one in force; Up chooses the one
    // above it, all lower case, and Up again all upper case.
    press(Qt::Key_T, Qt::AltModifier);
    QCOMPARE(focused(), u"Combo1"_s);
    press(Qt::Key_Tab);
    QCOMPARE(focused(), u"Option1_8"_s);
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    QCOMPARE(focused(), u"Option1_0"_s);
    QCOMPARE(previewNames(*w), (QStringList{u"A.Txt"_s, u"B.Txt"_s, u"C.Jpg"_s}));
    // On to the extension rules, the chosen one, and back to the name rule just chosen.
    press(Qt::Key_Tab);
    QCOMPARE(focused(), u"Option2_2"_s);
    press(Qt::Key_Backtab);
    QCOMPARE(focused(), u"Option1_0"_s);

    // The new names by their key: Down to the second row, Space unticks it.
    press(Qt::Key_N, Qt::AltModifier);
    QCOMPARE(focused(), u"List1"_s);
    press(Qt::Key_Home);
    press(Qt::Key_Down);
    press(Qt::Key_Space);
    QCOMPARE(ticks(*w), (QList<bool>{true, false, true}));

    // Run by its key, Undo from the menu by its access keys.
    press(Qt::Key_R, Qt::AltModifier);
    // A button's key presses it as a click, which ends a moment later.
    QTRY_COMPARE(dir.entries(), (QStringList{u"A.Txt"_s, u"C.Jpg"_s, u"Rename.log"_s, u"b.txt"_s}));
    press(Qt::Key_O, Qt::AltModifier);
    auto *optionMenu = control<QMenu>(*w, u"Option"_s);
    QTRY_VERIFY(optionMenu->isVisible());
    QTest::keyClick(optionMenu, Qt::Key_U);
    QTRY_COMPARE(dir.entries(), (QStringList{u"a.txt"_s, u"b.txt"_s, u"c.jpg"_s}));
    QCOMPARE(shell.messages, QStringList());
}

QTEST_MAIN(MainformTest)
#include "tst_mainform.moc"
