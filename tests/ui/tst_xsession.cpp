// Both windows on a real X server with a window manager, driven by real input through xdotool:
// popups, dialogs, activation and focus behave here as on a desktop, which the offscreen platform
// cannot show. Run through tests/support/xsession.
#include "shell/shell.h"
#include "support/captions.h"
#include "support/controls.h"
#include "support/mediafiles.h"
#include "support/previewrows.h"
#include "support/testdir.h"
#include "ui/htmlform.h"
#include "ui/listmodels.h"
#include "ui/mainform.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

#include <cstdlib>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace torvane;

namespace {

// The real dialogs and message boxes, with a record of what was asked.
class RecordingShell : public SystemShell
{
public:
    void showMessage(QWidget *owner, const QString &text) override
    {
        messages.append(text);
        SystemShell::showMessage(owner, text);
    }
    QStringList pickOpenFiles(QWidget *owner, const QString &folder, const QString &filter,
                              const QString &current) override
    {
        ++openFileDialogs;
        return SystemShell::pickOpenFiles(owner, folder, filter, current);
    }

    QStringList messages;
    int openFileDialogs = 0;
};

// Real input through the X server. The test waits for xdotool, so everything it sends is queued
// before the program sees the first of it, as when a person clicks while the program is busy.
void xdotool(const QStringList &arguments)
{
    QCOMPARE(QProcess::execute(u"xdotool"_s, arguments), 0);
}

QStringList moveTo(const QWidget *widget, QPoint local)
{
    const QPoint global = widget->mapToGlobal(local);
    return {u"mousemove"_s, u"--sync"_s, QString::number(global.x()), QString::number(global.y())};
}

// A press and, a moment later, a release.
QStringList clickOn(const QWidget *widget, QPoint local)
{
    return moveTo(widget, local) +
           QStringList{u"mousedown"_s, u"1"_s, u"sleep"_s, u"0.05"_s, u"mouseup"_s, u"1"_s};
}

QStringList clickOn(const QWidget *widget)
{
    return clickOn(widget, widget->rect().center());
}

// Gives xdotool each command of `input` in turn once for each of the next `count` windows that
// `front` gives, as each comes to the front; keeps looking also while a dialog runs its own event
// loop. Gives how many are left.
std::shared_ptr<int> inputOnEach(const std::function<QWidget *()> &front, int count,
                                 const QList<QStringList> &input)
{
    auto *timer = new QTimer(qApp);
    auto pressed = std::make_shared<QPointer<QWidget>>();
    auto left = std::make_shared<int>(count);
    QObject::connect(timer, &QTimer::timeout, timer, [=] {
        QWidget *window = front();
        if (!window || window == *pressed)
            return;
        *pressed = window;
        for (const QStringList &command : input)
            QProcess::execute(u"xdotool"_s, command);
        if (--*left == 0)
            timer->deleteLater();
    });
    timer->start(50);
    QTimer::singleShot(20000, timer, &QObject::deleteLater);
    return left;
}

std::shared_ptr<int> pressOnEach(const std::function<QWidget *()> &front, int count,
                                 const QString &key)
{
    return inputOnEach(front, count, {{u"key"_s, key}});
}

QWidget *activeDialog()
{
    QWidget *modal = QApplication::activeModalWidget();
    return modal && modal->isActiveWindow() ? modal : nullptr;
}

QWidget *activePopup()
{
    return QApplication::activePopupWidget();
}

std::shared_ptr<int> escapeEach(const std::function<QWidget *()> &front, int count = 1)
{
    return pressOnEach(front, count, u"Escape"_s);
}

} // namespace

class XSessionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void popupsKeepUnticked_data();
    void popupsKeepUnticked();
    void typeChosenWithMouse();
    void firstClickAfterTypingFolder_data();
    void firstClickAfterTypingFolder();
    void linkRepairAsksOncePerActivation();
    void handEditAndNameListByRealInput();
    void namesNotUtf8ByRealInput();
    void conversionChosenByRealInput();
    void photosNamedByDateTakenByRealInput();

private:
    // The main window shown and active on `folder`, ready for real input.
    std::unique_ptr<Mainform> showOn(Shell &shell, const QString &folder);
    bool backIn(const QWidget *window);
    // Opens the rule list from the menu by its keys; whether its controls came up.
    bool openRuleList(Mainform &w);
    // Opens the drop-down with a click and reaches entry `index` with the arrow keys from the one
    // shown; whether the drop-down opened.
    static bool openAndReach(QComboBox *box, int index);
};

void XSessionTest::initTestCase()
{
    keepSettingsPrivate();
    if (QGuiApplication::platformName() != u"xcb"_s)
        QSKIP("needs an X display with a window manager: run through tests/support/xsession");
    if (QStandardPaths::findExecutable(u"xdotool"_s).isEmpty())
        QSKIP("needs xdotool to give real input");
}

std::unique_ptr<Mainform> XSessionTest::showOn(Shell &shell, const QString &folder)
{
    auto w = std::make_unique<Mainform>(shell);
    w->show();
    if (!QTest::qWaitForWindowActive(w.get()))
        return {};
    control<QLineEdit>(*w, u"Text1"_s)->setText(folder);
    w->setWorkingFolder();
    return w;
}

// Whether the program's focus is back in `window` itself, no popup or dialog in front; by then
// every change of the active window has been delivered.
bool XSessionTest::backIn(const QWidget *window)
{
    return QTest::qWaitFor([window] {
        return QGuiApplication::focusWindow() == window->windowHandle() && !activePopup() &&
               !QApplication::activeModalWidget();
    });
}

bool XSessionTest::openRuleList(Mainform &w)
{
    xdotool({u"key"_s, u"alt+o"_s});
    if (!QTest::qWaitFor([] { return activePopup() != nullptr; }))
        return false;
    xdotool({u"key"_s, u"l"_s});
    auto *kind = control<QComboBox>(w, u"RuleKind"_s);
    return QTest::qWaitFor([kind] { return kind->isVisible(); }) && backIn(&w);
}

bool XSessionTest::openAndReach(QComboBox *box, int index)
{
    xdotool(clickOn(box));
    if (!QTest::qWaitFor([] { return activePopup() != nullptr; }))
        return false;
    const int from = box->currentIndex();
    QStringList keys{u"key"_s, u"--delay"_s, u"30"_s};
    for (int i = 0; i < std::abs(index - from); ++i)
        keys.append(index > from ? u"Down"_s : u"Up"_s);
    if (index != from)
        xdotool(keys);
    return true;
}

void XSessionTest::popupsKeepUnticked_data()
{
    QTest::addColumn<QString>("popup");
    QTest::newRow("File menu") << u"menu 0"_s;
    QTest::newRow("Option menu") << u"menu 1"_s;
    QTest::newRow("Help menu") << u"menu 2"_s;
    QTest::newRow("type drop-down") << u"drop-down"_s;
    QTest::newRow("tool tip") << u"tool tip"_s;
    QTest::newRow("message box") << u"message"_s;
    QTest::newRow("folder dialog") << u"folder dialog"_s;
}

void XSessionTest::popupsKeepUnticked()
{
    QFETCH(QString, popup);
    TestDir dir;
    for (const QString &name : {u"a.jpg"_s, u"b.jpg"_s, u"c.txt"_s})
        dir.createFile(name);
    RecordingShell shell;
    auto w = showOn(shell, dir.path());
    QVERIFY(w);
    auto *previewList = control<QListView>(*w, u"List1"_s);
    auto *typeFilter = control<QComboBox>(*w, u"Combo1"_s);
    const QRect second = previewList->visualRect(previewList->model()->index(1, 0));
    xdotool(clickOn(previewList->viewport(), second.center()) + QStringList{u"key"_s, u"space"_s});
    QTRY_COMPARE(ticks(*w), (QList<bool>{true, false, true}));
    const int runs = w->workingFolderRuns();

    if (popup == u"tool tip"_s) {
        xdotool(moveTo(typeFilter, typeFilter->rect().center()));
        QTRY_VERIFY(QToolTip::isVisible());
        xdotool(moveTo(previewList, previewList->rect().center()));
        QTRY_VERIFY(!QToolTip::isVisible());
    } else if (popup == u"message"_s) {
        const auto left = escapeEach(activeDialog);
        shell.showMessage(w.get(), u"message"_s);
        QCOMPARE(*left, 0);
    } else {
        const bool dialog = popup == u"folder dialog"_s;
        const auto left = escapeEach(dialog ? activeDialog : activePopup);
        if (dialog) {
            xdotool(clickOn(control<QPushButton>(*w, u"Command4"_s)));
        } else if (popup == u"drop-down"_s) {
            xdotool(clickOn(typeFilter));
        } else {
            QMenuBar *bar = w->menuBar();
            QAction *menu = bar->actions().at(popup.mid(5).toInt());
            xdotool(clickOn(bar, bar->actionGeometry(menu).center()));
        }
        QTRY_COMPARE(*left, 0);
    }
    QVERIFY(backIn(w.get()));
    QCOMPARE(ticks(*w), (QList<bool>{true, false, true}));
    QCOMPARE(w->workingFolderRuns(), runs);
}

void XSessionTest::typeChosenWithMouse()
{
    TestDir dir;
    for (const QString &name : {u"a.jpg"_s, u"b.jpg"_s, u"c.txt"_s})
        dir.createFile(name);
    RecordingShell shell;
    auto w = showOn(shell, dir.path());
    QVERIFY(w);
    auto *typeFilter = control<QComboBox>(*w, u"Combo1"_s);
    xdotool(clickOn(typeFilter));
    QTRY_VERIFY(typeFilter->view()->isVisible());
    QAbstractItemView *list = typeFilter->view();
    const int row = typeFilter->findText(u"JPG"_s);
    QVERIFY(row > 0);
    xdotool(clickOn(list->viewport(), list->visualRect(list->model()->index(row, 0)).center()));
    QTRY_VERIFY(!list->isVisible());
    QVERIFY(backIn(w.get()));
    QCOMPARE(typeFilter->currentText(), u"JPG"_s);
    QCOMPARE(w->fileListing().names(), (QStringList{u"a.jpg"_s, u"b.jpg"_s}));
    QCOMPARE(w->preview().newNames(), (QStringList{u"A.Jpg"_s, u"B.Jpg"_s}));
}

void XSessionTest::firstClickAfterTypingFolder_data()
{
    QTest::addColumn<bool>("enter"); // Enter before the click; else the click leaves the box
    QTest::addColumn<bool>("run");   // the click is on 実行; else on the running-number option
    QTest::newRow("option, leaving the box") << false << false;
    QTest::newRow("実行, leaving the box") << false << true;
    QTest::newRow("option after Enter") << true << false;
    QTest::newRow("実行 after Enter") << true << true;
}

void XSessionTest::firstClickAfterTypingFolder()
{
    QFETCH(bool, enter);
    QFETCH(bool, run);
    TestDir start;
    TestDir typed;
    typed.createFile(u"b.jpg"_s, "B");
    typed.createFile(u"a.jpg"_s, "A");
    RecordingShell shell;
    auto w = showOn(shell, start.path());
    QVERIFY(w);
    auto *folderBox = control<QLineEdit>(*w, u"Text1"_s);
    xdotool(clickOn(folderBox));
    QTRY_VERIFY(folderBox->hasFocus());
    folderBox->selectAll();
    QTest::keyClicks(folderBox, typed.path());

    QAbstractButton *target =
        run ? static_cast<QAbstractButton *>(control<QPushButton>(*w, u"Command1"_s))
            : option(*w, u"Option1", 4);
    const QStringList key = enter ? QStringList{u"key"_s, u"Return"_s} : QStringList();
    xdotool(key + clickOn(target));
    // The click took effect on the typed folder, and the button came up again.
    if (run) {
        QTRY_COMPARE(typed.entries(), (QStringList{u"A.Jpg"_s, u"B.Jpg"_s, u"Rename.log"_s}));
        QCOMPARE(typed.read(u"A.Jpg"_s), QByteArray("A"));
    } else {
        QTRY_VERIFY(option(*w, u"Option1", 4)->isChecked());
        QCOMPARE(w->preview().newNames(), (QStringList{u"00001.Jpg"_s, u"00002.Jpg"_s}));
    }
    QCOMPARE(w->fileListing().folder(), typed.path());
    QVERIFY(!target->isDown());
    QCOMPARE(shell.messages, QStringList());
}

void XSessionTest::linkRepairAsksOncePerActivation()
{
    // A folder without a log: each activation of the link-repair window says so and asks for the
    // page; its own message box and dialog closing are no activation.
    TestDir dir;
    dir.createFile(u"index.html"_s, "<a href=\"a.jpg\">a</a>\n");
    RecordingShell shell;
    auto w = showOn(shell, dir.path());
    QVERIFY(w);
    QMenuBar *bar = w->menuBar();
    xdotool(clickOn(bar, bar->actionGeometry(bar->actions().at(1)).center()));
    QTRY_VERIFY(activePopup());
    auto *menu = qobject_cast<QMenu *>(activePopup());
    QVERIFY(menu);
    // The message first, then the open dialog.
    auto left = escapeEach(activeDialog, 2);
    xdotool(clickOn(menu, menu->actionGeometry(control<QAction>(*w, u"Html"_s)).center()));
    QTRY_COMPARE(*left, 0);
    Htmlform *html = w->linkRepairWindow();
    QVERIFY(html);
    QVERIFY(backIn(html));
    QCOMPARE(shell.messages, QStringList{u"renamelog がありません。"_s});
    QCOMPARE(shell.openFileDialogs, 1);

    // Its own message (no page chosen) closing asks nothing more.
    left = escapeEach(activeDialog);
    xdotool(clickOn(control<QPushButton>(*html, u"Command1"_s)));
    QTRY_COMPARE(*left, 0);
    QVERIFY(backIn(html));
    QCOMPARE(shell.messages.last(), u"FileLost"_s);
    QCOMPARE(shell.openFileDialogs, 1);

    // To the main window and back: an activation each way.
    const int runs = w->workingFolderRuns();
    xdotool(clickOn(control<QListView>(*w, u"File1"_s)->viewport()));
    QTRY_COMPARE(w->workingFolderRuns(), runs + 1);
    QVERIFY(backIn(w.get()));
    left = escapeEach(activeDialog, 2);
    xdotool(clickOn(control<QListView>(*html, u"List1"_s)->viewport()));
    QTRY_COMPARE(*left, 0);
    QVERIFY(backIn(html));
    QCOMPARE(shell.messages.size(), 3);
    html->close();
}

void XSessionTest::handEditAndNameListByRealInput()
{
    TestDir dir;
    dir.createFile(u"a.txt"_s, "A");
    dir.createFile(u"b.txt"_s, "B");
    TestDir lists;
    lists.createFile(u"names.txt"_s, "b.txt\tlisted.txt\n");
    RecordingShell shell;
    auto w = showOn(shell, dir.path());
    QVERIFY(w);
    auto *preview = control<QListView>(*w, u"List1"_s);

    // A double-click opens the row's new name for typing; Enter takes what was typed.
    const QRect first = preview->visualRect(w->preview().index(0));
    xdotool(moveTo(preview->viewport(), first.center()) +
            QStringList{u"click"_s, u"--repeat"_s, u"2"_s, u"--delay"_s, u"80"_s, u"1"_s});
    QTRY_VERIFY(preview->findChild<QLineEdit *>() && preview->findChild<QLineEdit *>()->hasFocus());
    // "type" takes every later word as text: the keys go apart.
    xdotool({u"key"_s, u"ctrl+a"_s});
    xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"hand.txt"_s});
    xdotool({u"key"_s, u"Return"_s});
    QTRY_COMPARE(w->preview().rows().at(0).newName, u"hand.txt"_s);
    QVERIFY(w->preview().rows().at(0).edited);

    // Option > names from a list, the file typed into the real dialog.
    QMenuBar *bar = w->menuBar();
    xdotool(clickOn(bar, bar->actionGeometry(bar->actions().at(1)).center()));
    QTRY_VERIFY(activePopup());
    auto *menu = qobject_cast<QMenu *>(activePopup());
    QVERIFY(menu);
    auto left = inputOnEach(activeDialog, 1,
                            {{u"type"_s, u"--delay"_s, u"10"_s, lists.filePath(u"names.txt"_s)},
                             {u"key"_s, u"Return"_s}});
    xdotool(clickOn(menu, menu->actionGeometry(control<QAction>(*w, u"NameList"_s)).center()));
    QTRY_COMPARE(*left, 0);
    QTRY_COMPARE(w->preview().newNames(), (QStringList{u"hand.txt"_s, u"listed.txt"_s}));
    QVERIFY(backIn(w.get()));
    QCOMPARE(shell.messages, QStringList());

    xdotool(clickOn(control<QPushButton>(*w, u"Command1"_s)));
    QTRY_COMPARE(dir.entries(), (QStringList{u"Rename.log"_s, u"hand.txt"_s, u"listed.txt"_s}));
    QCOMPARE(dir.read(u"listed.txt"_s), QByteArray("B"));
    control<QAction>(*w, u"Undo"_s)->trigger();
    QCOMPARE(dir.entries(), (QStringList{u"a.txt"_s, u"b.txt"_s}));
}

// Names from a Japanese Windows archive and in Latin-1, tried as a person does: the pointer rests
// on one to read why it looks so, 実行 is clicked, and Undo is chosen from the menu by its keys.
void XSessionTest::namesNotUtf8ByRealInput()
{
    TestDir dir;
    dir.createRawFile("caf\xe9.jpg", "latin1");
    dir.createRawFile("\x8e\xca\x90\x5e.jpg", "cp932");
    RecordingShell shell;
    auto w = showOn(shell, dir.path());
    QVERIFY(w);
    auto *files = control<QListView>(*w, u"File1"_s);
    QModelIndex latin1;
    for (int row = 0; row < files->model()->rowCount(); ++row) {
        if (files->model()->index(row, 0).data().toString() == u"caf\\xE9.jpg"_s)
            latin1 = files->model()->index(row, 0);
    }
    QVERIFY(latin1.isValid());
    xdotool(moveTo(files->viewport(), files->visualRect(latin1).center()));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
    QVERIFY2(QToolTip::text().startsWith(u"caf\\xE9.jpg\n"_s), qPrintable(QToolTip::text()));
    QVERIFY(QToolTip::text().contains(u"UTF-8"_s));

    xdotool(clickOn(control<QPushButton>(*w, u"Command1"_s)));
    QTRY_COMPARE(dir.rawEntries(),
                 (QList<QByteArray>{"Caf\xe9.Jpg", "Rename.log", "\x8e\xca\x90\x5e.Jpg"}));
    QVERIFY(backIn(w.get()));
    xdotool({u"key"_s, u"alt+o"_s});
    QTRY_VERIFY(activePopup());
    xdotool({u"key"_s, u"u"_s});
    QTRY_COMPARE(dir.rawEntries(), (QList<QByteArray>{"caf\xe9.jpg", "\x8e\xca\x90\x5e.jpg"}));
    QCOMPARE(dir.readRaw("caf\xe9.jpg"), "latin1");
    QCOMPARE(shell.messages, QStringList());
}

// A conversion chosen as a person does: the rule list opened from the menu by its keys, the kind
// and the form picked in their real drop-downs, the form's tip read where the pointer rests.
void XSessionTest::conversionChosenByRealInput()
{
    TestDir dir;
    dir.createNamed({u"ｶﾞｲﾄﾞ.txt"_s, u"Cafe\u0301.txt"_s});
    RecordingShell shell;
    auto w = showOn(shell, dir.path());
    QVERIFY(w);
    QVERIFY(openRuleList(*w));
    auto *kind = control<QComboBox>(*w, u"RuleKind"_s);
    QVERIFY(openAndReach(kind, int(ListRuleKind::Convert)));
    xdotool({u"key"_s, u"Return"_s});
    QTRY_COMPARE(kind->currentIndex(), int(ListRuleKind::Convert));
    QVERIFY(backIn(w.get()));
    xdotool(clickOn(control<QPushButton>(*w, u"RuleAdd"_s)));
    auto *form = control<QComboBox>(*w, u"RuleForm"_s);
    QTRY_VERIFY(form->isVisible());

    QVERIFY(openAndReach(form, int(ConvertForm::FullWidthKana)));
    auto *list = qobject_cast<QAbstractItemView *>(form->view());
    const QRect entry = list->visualRect(list->model()->index(int(ConvertForm::FullWidthKana), 0));
    xdotool(moveTo(list->viewport(), entry.center()));
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 5000);
    QCOMPARE(QToolTip::text(), form->itemData(int(ConvertForm::FullWidthKana), Qt::ToolTipRole));
    xdotool({u"key"_s, u"Return"_s});
    QTRY_COMPARE(form->currentIndex(), int(ConvertForm::FullWidthKana));
    QVERIFY(backIn(w.get()));
    QTRY_COMPARE(w->preview().newNames(), (QStringList{u"Cafe\u0301.Txt"_s, u"ガイド.Txt"_s}));

    QVERIFY(openAndReach(form, int(ConvertForm::Nfc)));
    xdotool({u"key"_s, u"Return"_s});
    QTRY_COMPARE(w->preview().newNames(), (QStringList{u"Café.Txt"_s, u"ｶﾞｲﾄﾞ.Txt"_s}));
    QVERIFY(backIn(w.get()));
    xdotool(clickOn(control<QPushButton>(*w, u"Command1"_s)));
    QTRY_COMPARE(dir.entries(), (QStringList{u"Café.Txt"_s, u"Rename.log"_s, u"ｶﾞｲﾄﾞ.Txt"_s}));
    QCOMPARE(dir.read(u"Café.Txt"_s), u"Cafe\u0301.txt"_s.toUtf8());
    QCOMPARE(shell.messages, QStringList());
}

// A template typed as a person types it, then Run clicked at once: the run takes the text typed
// last and waits for the tags it reads.
void XSessionTest::photosNamedByDateTakenByRealInput()
{
    TestDir dir;
    for (const auto &[name, taken] : std::initializer_list<std::pair<QString, QString>>{
             {u"DSC_0001.JPG"_s, u"2024:05:01 10:20:30"_s},
             {u"DSC_0002.JPG"_s, u"2024:05:01 10:20:31"_s},
             {u"IMG_0001.JPG"_s, u"2023:12:31 23:59:59"_s}}) {
        if (const QString error =
                writePhoto(dir.path() + u'/' + name, {u"-DateTimeOriginal="_s + taken});
            !error.isEmpty())
            QSKIP(qPrintable(error));
    }
    RecordingShell shell;
    auto w = showOn(shell, dir.path());
    QVERIFY(w);
    QVERIFY(openRuleList(*w));
    auto *kind = control<QComboBox>(*w, u"RuleKind"_s);
    QVERIFY(openAndReach(kind, int(ListRuleKind::Template)));
    xdotool({u"key"_s, u"Return"_s});
    QTRY_COMPARE(kind->currentIndex(), int(ListRuleKind::Template));
    QVERIFY(backIn(w.get()));
    xdotool(clickOn(control<QPushButton>(*w, u"RuleAdd"_s)));
    auto *text = control<QLineEdit>(*w, u"RuleText"_s);
    QTRY_VERIFY(text->isVisible());
    xdotool(clickOn(text));
    QTRY_VERIFY(text->hasFocus());
    xdotool({u"type"_s, u"--delay"_s, u"20"_s, u"{taken:yyyyMMdd_HHmmss}"_s});
    QTRY_COMPARE(text->text(), u"{taken:yyyyMMdd_HHmmss}"_s);
    xdotool(clickOn(control<QPushButton>(*w, u"Command1"_s)));
    QTRY_COMPARE(dir.entries(), (QStringList{u"20231231_235959.Jpg"_s, u"20240501_102030.Jpg"_s,
                                             u"20240501_102031.Jpg"_s, u"Rename.log"_s}));
    QCOMPARE(shell.messages, QStringList());
}

int main(int argc, char *argv[])
{
    // Without an X display this runs offscreen and skips, saying why.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    XSessionTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xsession.moc"
