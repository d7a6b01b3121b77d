// Both windows on a real Wayland compositor (weston): maximizing and full screen go through the
// compositor's configure events, which a window must answer with a size that fits them or be cut
// off, and the compositor, not the program, decides which window has the focus. The offscreen
// platform shows neither. Run through tests/support/waylandsession.
#include "support/captions.h"
#include "support/controls.h"
#include "support/fakeshell.h"
#include "support/privileges.h"
#include "support/testdir.h"
#include "ui/htmlform.h"
#include "ui/mainform.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;
using namespace torvane;

namespace {

// A compositor answers in its own time; a loaded machine running tests beside is slow to.
constexpr int settleTime = 10000;

// The controls of `window` shown outside it, "; " between: the menu bar, the status bar, the
// control area and every control on it.
QString shownOutside(const QMainWindow &window)
{
    QList<const QWidget *> shown{window.menuBar(), window.statusBar(), window.centralWidget()};
    for (const QObject *child : window.centralWidget()->children()) {
        if (child->isWidgetType())
            shown.append(static_cast<const QWidget *>(child));
    }
    QStringList outside;
    for (const QWidget *control : shown) {
        if (!control->isVisible())
            continue;
        const QRect place(control->mapTo(&window, QPoint()), control->size());
        if (!window.rect().contains(place)) {
            const QString name = control->objectName().isEmpty()
                                     ? QString::fromLatin1(control->metaObject()->className())
                                     : control->objectName();
            outside.append(u"%1 at %2,%3 %4x%5"_s.arg(name)
                               .arg(place.x())
                               .arg(place.y())
                               .arg(place.width())
                               .arg(place.height()));
        }
    }
    return outside.join(u"; "_s);
}

// Whether `window` stands in `state` (Qt::WindowNoState: normal) at the size of its platform
// window. Qt takes a requested state at once; the size comes with the compositor's answer, which
// the callers wait for.
bool settledIn(const QWidget &window, Qt::WindowState state)
{
    const QWindow *handle = window.windowHandle();
    const Qt::WindowStates states = handle->windowStates() & ~Qt::WindowActive;
    return (state == Qt::WindowNoState ? states == Qt::WindowNoState : states.testFlag(state)) &&
           window.size() == handle->size();
}

// Whether the program has taken `window` as its focus window. The platform knows of the focus a
// moment before the program does, and QWidget::isActiveWindow asks the platform.
bool focusedOn(const QWidget &window)
{
    return QGuiApplication::focusWindow() == window.windowHandle();
}

// Weston's window switcher (Super+Tab) by real keys on the keyboard of its seat, which is the X
// display it runs in: to the window that had the focus before.
void switchWindow()
{
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"DISPLAY"_s, qEnvironmentVariable("TORVANE_SEAT_DISPLAY"));
    xdotool.setProcessEnvironment(environment);
    xdotool.start(u"xdotool"_s, {u"key"_s, u"super+Tab"_s});
    QVERIFY(xdotool.waitForFinished());
    QCOMPARE(xdotool.exitCode(), 0);
}

} // namespace

class WaylandTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void mainWindowFollowsTheCompositor_data();
    void mainWindowFollowsTheCompositor();
    void linkRepairReachedAgainAsksOnce();
};

void WaylandTest::initTestCase()
{
    keepSettingsPrivate();
    REQUIRE_PRIVILEGE(qEnvironmentVariable("TORVANE_NO_WAYLAND"));
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        qEnvironmentVariableIsEmpty("TORVANE_SEAT_DISPLAY"))
        REQUIRE_PRIVILEGE(
            u"needs a Wayland compositor: run through tests/support/waylandsession"_s);
    if (QGuiApplication::platformName() != u"wayland"_s)
        REQUIRE_PRIVILEGE(u"Qt's Wayland plugin (qt6-wayland) did not load or connect"_s);
}

void WaylandTest::mainWindowFollowsTheCompositor_data()
{
    QTest::addColumn<bool>("rules");
    QTest::newRow("controls") << false;
    QTest::newRow("with the rule list") << true;
}

void WaylandTest::mainWindowFollowsTheCompositor()
{
    QFETCH(bool, rules);
    FakeShell shell;
    Mainform w(shell);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (rules)
        control<QAction>(w, u"Rules"_s)->trigger();
    QCOMPARE(control<QWidget>(w, u"RulePanel"_s)->isVisible(), rules);
    QTRY_VERIFY_WITH_TIMEOUT(settledIn(w, Qt::WindowNoState), settleTime);
    const QSize normal = w.size();
    auto *preview = control<QListView>(w, u"List1"_s);
    const QSize normalPreview = preview->size();
    QCOMPARE(shownOutside(w), QString());
    const QRect screen = w.screen()->geometry();

    // Maximized: larger, within the screen, the lists grown with it.
    w.showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(w.width() > normal.width() && w.height() > normal.height(),
                             settleTime);
    QVERIFY(settledIn(w, Qt::WindowMaximized));
    QVERIFY(screen.contains(QRect(screen.topLeft(), w.frameGeometry().size())));
    QVERIFY(preview->width() > normalPreview.width());
    QVERIFY(preview->height() > normalPreview.height());
    QCOMPARE(shownOutside(w), QString());

    w.showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(settledIn(w, Qt::WindowNoState) && w.size() == normal, settleTime);
    QCOMPARE(preview->size(), normalPreview);

    // Larger and smaller by the program; never below the room the controls were placed for.
    const QSize larger = normal + QSize(160, 120);
    w.resize(larger);
    QTRY_VERIFY_WITH_TIMEOUT(settledIn(w, Qt::WindowNoState) && w.size() == larger, settleTime);
    QCOMPARE(preview->size(), normalPreview + QSize(160, 120));
    QCOMPARE(shownOutside(w), QString());
    w.resize(normal - QSize(100, 100));
    QTRY_VERIFY_WITH_TIMEOUT(settledIn(w, Qt::WindowNoState) && w.width() < larger.width(),
                             settleTime);
    QCOMPARE(shownOutside(w), QString());
    QCOMPARE(w.size(), w.minimumSize());

    // Full screen: the whole output, and back.
    const QSize before = w.size();
    w.showFullScreen();
    QTRY_COMPARE_WITH_TIMEOUT(w.size(), screen.size(), settleTime);
    QVERIFY(settledIn(w, Qt::WindowFullScreen));
    QCOMPARE(shownOutside(w), QString());
    w.showNormal();
    QTRY_VERIFY_WITH_TIMEOUT(settledIn(w, Qt::WindowNoState) && w.size() == before, settleTime);
    QCOMPARE(shownOutside(w), QString());
}

void WaylandTest::linkRepairReachedAgainAsksOnce()
{
    // A folder without a log, no page chosen: each time the link-repair window is reached it asks
    // for the page once. From the menu the compositor leaves the focus where it was.
    TestDir dir;
    FakeShell shell;
    Mainform w(shell);
    w.show();
    QTRY_VERIFY_WITH_TIMEOUT(focusedOn(w), settleTime);
    control<QLineEdit>(w, u"Text1"_s)->setText(dir.path());
    w.setWorkingFolder();
    auto *html = control<QAction>(w, u"Html"_s);
    html->trigger();
    QPointer<Htmlform> repair = w.linkRepairWindow();
    QVERIFY(repair);
    // A new window gets the focus; that is no second activation.
    QTRY_VERIFY_WITH_TIMEOUT(focusedOn(*repair), settleTime);
    QTRY_COMPARE_WITH_TIMEOUT(shell.openFileCalls.size(), 1, settleTime);

    // Back on the main window, as a user switches windows.
    switchWindow();
    QTRY_VERIFY_WITH_TIMEOUT(focusedOn(w), settleTime);
    QCOMPARE(shell.openFileCalls.size(), 1);

    html->trigger();
    QCOMPARE(w.linkRepairWindow(), repair.data());
    QTRY_COMPARE_WITH_TIMEOUT(shell.openFileCalls.size(), 2, settleTime);
    QTest::qWait(200);
    QCOMPARE(shell.openFileCalls.size(), 2);
    QCOMPARE(shell.messages, QStringList(2, u"renamelog がありません。"_s));
    repair->close();
}

int main(int argc, char *argv[])
{
    // Without a compositor this runs offscreen and skips, saying why.
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
        !qEnvironmentVariableIsEmpty("TORVANE_NO_WAYLAND"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    WaylandTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_wayland.moc"
