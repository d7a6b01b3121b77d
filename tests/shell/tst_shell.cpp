#include "shell/shell.h"
#include "support/testdir.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace torvane;

class ShellTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pickFolderShowsTitleAndCancelGivesNothing();
    void pickFolderGivesChosenFolder();
    void missingDocumentAndProgramShowNothing();
    void messageHasTitleAndOkOnly();
};

// Runs `act` on the modal dialog as soon as it is up.
static void whenModal(const std::function<void(QWidget *)> &act)
{
    QTimer::singleShot(0, [act] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        act(QApplication::activeModalWidget());
    });
}

void ShellTest::pickFolderShowsTitleAndCancelGivesNothing()
{
    SystemShell shell;
    QString title;
    whenModal([&](QWidget *dialog) {
        title = dialog->windowTitle();
        qobject_cast<QDialog *>(dialog)->reject();
    });
    QCOMPARE(shell.pickFolder(nullptr, u"Select Directory"_s), QString());
    QCOMPARE(title, u"Select Directory"_s);
}

void ShellTest::pickFolderGivesChosenFolder()
{
    TestDir dir;
    dir.createFolder(u"pics"_s);
    dir.createFile(u"file.txt"_s);
    SystemShell shell;
    bool filesShown = true;
    whenModal([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        filesShown = !dialog->testOption(QFileDialog::ShowDirsOnly);
        dialog->selectFile(dir.filePath(u"pics"_s));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QCOMPARE(shell.pickFolder(nullptr, u"Select RenameFiles Directory"_s), dir.filePath(u"pics"_s));
    QVERIFY(!filesShown);
}

void ShellTest::missingDocumentAndProgramShowNothing()
{
    SystemShell shell;
    shell.openDocument(nullptr, u"NoSuchHelp.HTM"_s);
    shell.startProgram(u"no-such-about"_s, {u"x"_s});
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

void ShellTest::messageHasTitleAndOkOnly()
{
    SystemShell shell;
    QString title, text;
    QMessageBox::StandardButtons buttons;
    whenModal([&](QWidget *widget) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        title = box->windowTitle();
        text = box->text();
        buttons = box->standardButtons();
        box->accept();
    });
    shell.showMessage(nullptr, u"a.txt is not rename"_s);
    QCOMPARE(title, u"Torvane"_s);
    QCOMPARE(text, u"a.txt is not rename"_s);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
