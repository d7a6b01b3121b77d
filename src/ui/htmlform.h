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
    const FolderListing &file1() const { return File1; }
    const FolderListing &file2() const { return File2; }

    // The open-file dialog's filter: HTML pages of any letter case.
    static const QString pageFilter;

    QLabel *Label2 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Rfiles = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QListView *List1 = nullptr;
    QListView *List2 = nullptr;
    QListWidget *dumlist = nullptr; // has no role; kept, never shown
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void folderChange();

    Shell &m_shell;
    FolderListing File1;
    FolderListing File2;
    bool m_listed = false;
    NameListModel *m_current = nullptr;
    NameListModel *m_former = nullptr;
    QStringList m_pages; // what the open dialog holds while the window is loaded
};

} // namespace torvane
