/*
 * Tests SystemShell's dialogs by running a check inside each modal dialog it opens. whenModal
 * queues a zero-delay timer before the shell call. The shell call blocks in its dialog's event
 * loop, and that loop fires the timer. The callback records the dialog's title, options or
 * filters, then closes it, by a button, reject or accept. Once the shell call returns, the test
 * compares both its result and what the callback recorded. whenModal must therefore come before
 * the blocking call, or the timer would never meet the dialog.
 */
#include "shell/shell.h"
#include "support/testdir.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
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
    void pickOpenFilesGivesEveryChosenFile();
    void missingDocumentAndProgramShowNothing();
    void messageHasTitleAndOkOnly();
};

// Runs `act` on the modal dialog as soon as it is up.
static void whenModal(const std::function<void(QWidget *)> &act)
{
    // A zero timer fires only once an event loop runs, which here is the dialog's own loop.
    // QTRY_VERIFY then polls until that dialog has become the active modal widget.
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
    // Rejecting the dialog must make pickFolder return an empty string, not a path.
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
        // Records whether files are listed too; the test expects ShowDirsOnly to be set, so this
        // ends false.
        filesShown = !dialog->testOption(QFileDialog::ShowDirsOnly);
        dialog->selectFile(dir.filePath(u"pics"_s));
        // Calls accept by name through the meta-object system rather than as a C++ member.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    QCOMPARE(shell.pickFolder(nullptr, u"Select RenameFiles Directory"_s), dir.filePath(u"pics"_s));
    QVERIFY(!filesShown);
}

// The row of the dialog's file list that shows `name`, once the folder has been read.
static QModelIndex rowNamed(const QListView *list, const QString &name)
{
    const QAbstractItemModel *model = list->model();
    // Counts rows under the list's root index, the folder shown. An invalid index means the name
    // is not listed yet, which the caller's QTRY_VERIFY waits out.
    for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
        const QModelIndex index = model->index(row, 0, list->rootIndex());
        if (index.data().toString() == name)
            return index;
    }
    return {};
}

void ShellTest::pickOpenFilesGivesEveryChosenFile()
{
    TestDir dir;
    dir.createFile(u"index.html"_s);
    dir.createFile(u"about.HTML"_s);
    dir.createFile(u"notes.txt"_s);
    SystemShell shell;
    QString folder, preselected;
    QStringList filters;
    whenModal([&](QWidget *widget) {
        auto *dialog = qobject_cast<QFileDialog *>(widget);
        folder = dialog->directory().absolutePath();
        filters = dialog->nameFilters();
        auto *list = dialog->findChild<QListView *>(u"listView"_s);
        auto *name = dialog->findChild<QLineEdit *>(u"fileNameEdit"_s);
        auto *buttons = dialog->findChild<QDialogButtonBox *>();
        QVERIFY(list && name && buttons);
        preselected = name->text();
        // As the user picks two pages with the mouse, the second with Ctrl held.
        QTRY_VERIFY(rowNamed(list, u"about.HTML"_s).isValid());
        const QRect first = list->visualRect(rowNamed(list, u"about.HTML"_s));
        const QRect second = list->visualRect(rowNamed(list, u"index.html"_s));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
        // Ctrl adds index.html to the selection instead of replacing about.HTML.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, second.center());
        QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    });
    const QStringList chosen =
        shell.pickOpenFiles(nullptr, dir.path(), u"Pages|*.html"_s, dir.filePath(u"index.html"_s));
    QCOMPARE(folder, dir.path());
    QCOMPARE(filters, QStringList{u"Pages (*.[hH][tT][mM][lL])"_s});
    QCOMPARE(preselected, u"index.html"_s);
    // Both clicked files come back, as full paths in the test folder.
    QCOMPARE(chosen, (QStringList{dir.filePath(u"about.HTML"_s), dir.filePath(u"index.html"_s)}));
}

// A document or program that cannot be found must leave no modal dialog and no window behind.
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
    // The message box carries the fixed title "Torvane", whatever the message says.
    QCOMPARE(title, u"Torvane"_s);
    QCOMPARE(text, u"a.txt is not rename"_s);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

QTEST_MAIN(ShellTest)
#include "tst_shell.moc"
