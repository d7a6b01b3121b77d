// What assistive technology is told and can do in the main window: the same rule through a
// reader's action as through a click, and events for ticks, marks and the status line.

#include "support/captions.h"
#include "support/controls.h"
#include "support/fakeshell.h"
#include "support/testdir.h"
#include "ui/listmodels.h"
#include "ui/mainform.h"

#include <QAccessible>
#include <QLineEdit>
#include <QListView>
#include <QRadioButton>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

using namespace Qt::StringLiterals;
using namespace torvane;

namespace {

// An event as a reader receives it: its kind, the text of what it concerns, and for a state
// change whether the tick was what changed.
struct Heard
{
    QAccessible::Event type;
    QString name;
    bool checkedChanged = false;
};

QList<Heard> heard;

void listen(QAccessibleEvent *event)
{
    QAccessibleInterface *about = event->accessibleInterface();
    Heard h{event->type(), about ? about->text(QAccessible::Name) : QString()};
    if (event->type() == QAccessible::StateChanged)
        h.checkedChanged =
            static_cast<QAccessibleStateChangeEvent *>(event)->changedStates().checked;
    heard.append(h);
}

// Whether a reader heard an event of `type` about the control or row named `name`.
bool told(QAccessible::Event type, const QString &name)
{
    return std::any_of(heard.cbegin(), heard.cend(),
                       [&](const Heard &h) { return h.type == type && h.name == name; });
}

void openFolder(Mainform &w, const QString &folder)
{
    control<QLineEdit>(w, u"Text1"_s)->setText(folder);
    w.setWorkingFolder();
}

// The preview row `row` as a reader reaches it: a cell of the list's table.
QAccessibleInterface *previewCell(Mainform &w, int row)
{
    QAccessibleInterface *list =
        QAccessible::queryAccessibleInterface(control<QListView>(w, u"List1"_s));
    return list && list->tableInterface() ? list->tableInterface()->cellAt(row, 0) : nullptr;
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        pinTestLanguage();
        // As when a reader is running: events are made and handed to the handler.
        QAccessible::installUpdateHandler(listen);
        QPlatformAccessibility *platform =
            QGuiApplicationPrivate::platformIntegration()->accessibility();
        QVERIFY2(platform, "this platform has no accessibility");
        platform->setActive(true);
        QVERIFY(QAccessible::isActive());
    }
    void init() { heard.clear(); }
    void readerActionChoosesTheRuleAsAClick_data();
    void readerActionChoosesTheRuleAsAClick();
    void tickChangeIsAStateChange();
    void markReasonIsTheRowsDescription();
};

void AccessibilityTest::readerActionChoosesTheRuleAsAClick_data()
{
    QTest::addColumn<QString>("button");
    for (const char *name : {"Option1_0", "Option1_1", "Option1_4", "Option1_5", "Option1_6",
                             "Option1_7", "Option2_0", "Option2_1"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void AccessibilityTest::readerActionChoosesTheRuleAsAClick()
{
    QFETCH(QString, button);
    TestDir dir;
    dir.createNamed({u"bAr.Txt"_s, u"foo.jpG"_s});
    FakeShell shell;

    Mainform clicked(shell);
    openFolder(clicked, dir.path());
    const QStringList before = clicked.preview().newNames();
    QTest::mouseClick(control<QRadioButton>(clicked, button), Qt::LeftButton);
    const QStringList byClick = clicked.preview().newNames();
    QVERIFY2(byClick != before, "the click changed no name: the case shows nothing");

    Mainform read(shell);
    openFolder(read, dir.path());
    QAccessibleInterface *option =
        QAccessible::queryAccessibleInterface(control<QRadioButton>(read, button));
    QVERIFY(option && option->actionInterface());
    const QStringList actions = option->actionInterface()->actionNames();
    const QString action = actions.contains(QAccessibleActionInterface::toggleAction())
                               ? QAccessibleActionInterface::toggleAction()
                               : QAccessibleActionInterface::pressAction();
    QVERIFY2(actions.contains(action), qPrintable(actions.join(u", ")));
    option->actionInterface()->doAction(action);
    QTRY_VERIFY(option->state().checked);
    QTRY_COMPARE(read.preview().newNames(), byClick);
}

void AccessibilityTest::tickChangeIsAStateChange()
{
    TestDir dir;
    dir.createNamed({u"a.txt"_s, u"b.txt"_s});
    FakeShell shell;
    Mainform w(shell);
    openFolder(w, dir.path());
    heard.clear();
    PreviewModel &preview = w.preview();
    QVERIFY(preview.setData(preview.index(1), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(!preview.isTicked(1));

    const QString row = preview.data(preview.index(1), Qt::DisplayRole).toString();
    const bool tickHeard = std::any_of(heard.cbegin(), heard.cend(), [&](const Heard &h) {
        return h.type == QAccessible::StateChanged && h.checkedChanged && h.name == row;
    });
    QVERIFY2(tickHeard, qPrintable(u"no tick change heard for "_s + row));
    QCOMPARE(previewCell(w, 1)->state().checked, false);
    QCOMPARE(previewCell(w, 0)->state().checked, true);
}

void AccessibilityTest::markReasonIsTheRowsDescription()
{
    TestDir dir;
    // Dropping the first character makes both "a.txt": the second is refused.
    dir.createNamed({u"xa.txt"_s, u"ya.txt"_s});
    FakeShell shell;
    Mainform w(shell);
    openFolder(w, dir.path());
    QTest::mouseClick(control<QRadioButton>(w, u"Option1_7"_s), Qt::LeftButton);
    QAccessibleInterface *cell = previewCell(w, 1);
    QVERIFY(cell);
    const QString why = cell->text(QAccessible::Description);
    QVERIFY2(why.contains(u"1 行目"_s), qPrintable(why));
    // The name is read already; the description does not say it twice.
    QVERIFY(!why.contains(u"a.txt"_s));
    QVERIFY(previewCell(w, 0)->text(QAccessible::Description).isEmpty());

    // The reader is on the refused row when the first is unticked and frees its name: it hears
    // the row's description change, and the count in the status line.
    control<QListView>(w, u"List1"_s)->setCurrentIndex(w.preview().index(1));
    const QString statusBefore = w.statusText();
    heard.clear();
    QVERIFY(w.preview().setData(w.preview().index(0), Qt::Unchecked, Qt::CheckStateRole));
    QTRY_VERIFY(previewCell(w, 1)->text(QAccessible::Description).isEmpty());
    QVERIFY(told(QAccessible::DescriptionChanged, previewCell(w, 1)->text(QAccessible::Name)));
    QVERIFY(w.statusText() != statusBefore);
    QVERIFY2(told(QAccessible::NameChanged, w.statusText()), qPrintable(w.statusText()));
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
