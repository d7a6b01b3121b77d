#pragma once

#include "workbench/folderlisting.h"

#include <QWidget>

class QLabel;
class QListView;
class QListWidget;
class QPushButton;

namespace torvane {

class Shell;
class NameListModel;

// The link-repair window: a folder, the name pairs of its latest rename log, the page to repair
// and the command that repairs it. It is not modal and has no owner; closing it unloads it.
//
// Its controls, each found by its object name, the name the window's design gives it:
//   Label2, Label1  the page's caption and the page box: double-click to choose pages
//   ChoosePage      the button at the end of the page box, which chooses pages too
//   Label3, Rfiles  the folder's caption and the folder box: double-click to choose one
//   ChooseFolder    the button at the end of the folder box, which chooses one too
//   Label4, List1   the heading and the list of the pairs' current full paths
//   Label5, List2   the heading and the list of the pairs' former names
//   dumlist         a list with no role, never shown
//   Command1        repairs the chosen pages ("実行")
//   Command2        closes the window ("終了")
// File1 and File2 are listings that no control shows: folderListing(), the folder's files, and
// logListing(), its rename logs. The open-file dialog (CommonDialog1) is the shell's.
class Htmlform : public QWidget
{
    Q_OBJECT

public:
    explicit Htmlform(Shell &shell, QWidget *parent = nullptr);
    ~Htmlform() override;

    // Sets the text of Rfiles; a text that differs from the shown one runs the folder change.
    void setFolderText(const QString &folder);

    // The window procedures.
    void GetFilenames();
    void pickHtmlFile();
    void chooseFolder();
    void activation();
    void run();

    const QStringList &currentPaths() const;
    const QStringList &formerNames() const;
    // The pages chosen in the open dialog, in its order; Run repairs each.
    const QStringList &pages() const { return m_pages; }
    // The folder's files and its rename logs.
    const FolderListing &folderListing() const { return m_folderListing; }
    const FolderListing &logListing() const { return m_logListing; }

    // The open-file dialog's filter: HTML pages of any letter case.
    static const QString pageFilter;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    struct Busy;
    void folderChange();

    // The controls, as listed above the class.
    QLabel *Label2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Rfiles = nullptr;
    QPushButton *ChoosePage = nullptr;
    QPushButton *ChooseFolder = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QListView *List1 = nullptr;
    QListView *List2 = nullptr;
    QListWidget *dumlist = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

    Shell &m_shell;
    int m_busy = 0;               // procedures under way, each of which may wait on a dialog
    bool m_closeWhenFree = false; // closed meanwhile: closes once they are done
    FolderListing m_folderListing;
    FolderListing m_logListing;
    bool m_listed = false;
    NameListModel *m_current = nullptr;
    NameListModel *m_former = nullptr;
    QStringList m_pages; // what the open dialog holds while the window is loaded
};

} // namespace torvane
