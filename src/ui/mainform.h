#pragma once

#include "ui/htmlform.h"
#include "workbench/conflicts.h"
#include "workbench/folderlisting.h"
#include "workbench/namerules.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QUrl;

namespace torvane {

class Shell;
class NameListModel;
class PreviewModel;

// The shown file list: a folder listing and the view of its names.
class FileListView;

// The main window: the working folder, its listings and type filter, the rules and the preview,
// and the commands that rename, undo and delete logs.
class Mainform : public QMainWindow
{
    Q_OBJECT

public:
    explicit Mainform(Shell &shell, QWidget *parent = nullptr);
    // Starts on `startFolder` instead of the program's own folder, unless it is empty.
    Mainform(Shell &shell, const QString &startFolder, QWidget *parent = nullptr);
    ~Mainform() override;

    // The window procedures.
    void startUp();
    void setWorkingFolder();
    void getFattr();
    void applyFileType();
    void getNfilename();
    int OptionNO() const;
    int OptionNO2() const;
    void selectNameRule(int index);
    void browse();
    void dropNames(const QList<QUrl> &urls);
    void renameRun();
    void undoCommand();
    void deleteLogs();
    void about();
    void openLinkRepair();
    Htmlform *linkRepairWindow() const { return m_html; }

    // The About program's command line, as one text.
    static QString aboutCommandLine(const QString &executableName);

    // The listings. File1 is shown; File2 (the type list's source) and File3 (the logs) are not.
    const FolderListing &file1() const;
    const FolderListing &file2() const { return File2; }
    const FolderListing &file3() const { return File3; }
    PreviewModel &preview() const { return *m_preview; }

    // How often setWorkingFolder has run; for tests of what starts it.
    int workingFolderRuns() const { return m_workingFolderRuns; }

    // The status line under the window's fixed area: why the last folder did not open, or
    // else how many rows are marked.
    QString statusText() const;

    // Controls, named as the window's design names them.
    QLabel *Label1 = nullptr;
    QPushButton *Command4 = nullptr;
    QLineEdit *Text1 = nullptr;
    QListView *File1 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *Combo1 = nullptr;
    QListView *List1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QWidget *Frame2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QLabel *Label5 = nullptr;
    QLabel *Label6 = nullptr;
    QLabel *Label7 = nullptr;
    QLabel *Label8 = nullptr;
    QLabel *Label9 = nullptr;
    QLabel *TopL = nullptr;
    QLineEdit *Text2 = nullptr;
    QLineEdit *TopS = nullptr;
    QCheckBox *checkLog = nullptr;
    QPushButton *Command3 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    std::array<QRadioButton *, 9> Option1{};
    std::array<QRadioButton *, 3> Option2{};
    QAction *Rename = nullptr;
    QAction *END = nullptr;
    QAction *ShowMsg = nullptr;
    QAction *Html = nullptr;
    QAction *Undo = nullptr;
    QAction *Help = nullptr;
    QAction *About = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void wireEvents();
    // Shows a message unless there is nothing to tell.
    void tell(const QString &text);
    // Runs a command now, or after the rename run that is in progress.
    void command(const std::function<void()> &run);
    bool handleDrag(QEvent *event);
    void refreshListings();
    FsResult applyType();
    void keepPreviewInStep();
    // Marks the preview's rows that the run would refuse, and tells how many in the status line.
    void markConflicts();
    LogMode logMode() const;
    NameRule nameRule() const;
    ExtensionRule extensionRule() const;

    Shell &m_shell;
    std::shared_ptr<SnapshotCache> m_cache;
    FolderListing m_file1;
    FolderListing File2;
    FolderListing File3;
    NameListModel *m_files = nullptr;
    PreviewModel *m_preview = nullptr;
    void showStatus();
    QLabel *m_statusLine = nullptr;
    QString m_folderProblem;
    QString m_conflictCount;
    // The folder's names for the conflict check, made for one reading and one listing.
    std::unique_ptr<NameConflicts> m_conflicts;
    std::shared_ptr<const FolderSnapshot> m_conflictsSnapshot;
    QButtonGroup *m_nameRules = nullptr;
    QButtonGroup *m_extensionRules = nullptr;
    bool m_running = false;
    QList<std::function<void()>> m_heldBack;
    int m_workingFolderRuns = 0;
    QPointer<Htmlform> m_html;
    QString m_startFolder;

    // The last preview, reused while its inputs are the same.
    struct PreviewInputs
    {
        QStringList files;
        NameRule rule;
        ExtensionRule extensionRule;
        RuleTexts texts;
        QStringList names;
    };
    std::optional<PreviewInputs> m_lastPreview;
};

} // namespace torvane
