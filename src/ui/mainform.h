#pragma once

#include "ui/htmlform.h"
#include "workbench/conflicts.h"
#include "workbench/folderlisting.h"
#include "workbench/namerules.h"
#include "workbench/presets.h"
#include "workbench/rulepreview.h"
#include "workbench/tagreading.h"

#include <QMainWindow>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QRadioButton;
class QTimer;
class QStringListModel;
class QMenu;
class QUrl;

namespace torvane {

class RulePanel;
struct NameListProblem;
class Shell;
class NameListModel;
class PreviewModel;

// The main window: the working folder, its listings and type filter, the rules and the preview,
// and the commands that rename, undo and delete logs.
//
// Its controls, each found by its object name, the name the window's design gives it. A member
// of an option group is named after the group and its index: "Option1_4" is Option1[4], rule 4.
//   Line4, Line3            the two-tone rule along the top edge
//   Label1                  the caption of the folder box
//   Command4                browses for a folder ("参照")
//   Text1                   the folder box: the working folder as typed
//   File1                   the file list: the folder's files of the chosen type (fileListing())
//   Label2                  the caption of the type filter
//   Combo1                  the type filter: "*" and each type found in the folder
//   List1                   the preview: each listed file's new name, with its tick
//   Frame1                  the frame of the rules ("操作")
//   Label5, Label9          the heading and the panel of the file-name column
//   Option1_0 .. Option1_8  the name rule, the index its number (_2 and _3 never show)
//   Frame2, Label3          the extension column and its heading
//   Option2_0 .. Option2_2  the extension rule: all upper case, all lower case, capital first
//   Label6 .. Label8        the names of the grid's three rows
//   Line2, Line1            the two-tone separator under the grid
//   Label4, Text2           the new extension (rule 5), shown with that rule only
//   TopL, TopS              the text put in front (rule 6), shown with that rule only
//   checkLog                whether a run writes a rename log
//   Command3                deletes the folder's rename logs
//   Command1                runs the renames, as File > Rename
//   Command2                ends the program, as File > END
//   FL, Option, Hlp         the menus File, Option and Help
//   Rename, END             File: run the renames; end the program
//   ShowMsg, Html, Undo     Option: a tick read by nothing; link repair; undo the latest run
//   Help, About             Help: the help page; the About program
// Beyond them, after Undo in the Option menu:
//   Rules                   shows or hides the rule list, RulePanel (rulepanel.h), at the right
//   NameList                new names from a text file (namelist.h)
//   Presets                 a menu: PresetSave, PresetLoad (a menu of the presets), PresetRename
//                           and PresetDelete (the same), PresetExport, PresetImport
// The window starts at the size its places were made for; when the user makes it larger, the
// file list, the preview, the folder box and the rule list grow, and every other control stays.
// File2 and File3 are listings that no control shows: typeListing(), the files the type list is
// made from, and logListing(), the folder's rename logs.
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
    // The rule list's rules, an encoding repair left to guess given the listing's guess.
    std::vector<ListRule> rulesForListing();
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
    // Shows or hides the rule list, making the window wider or narrower by its room.
    void showRules(bool shown);
    void namesFromList();
    void savePreset();
    void loadPreset(const QString &name);
    void renamePreset(const QString &name);
    void deletePreset(const QString &name);
    void exportPreset();
    void importPreset();
    // Where presets are kept; tests give a folder of their own.
    void setPresetStore(PresetStore store) { m_presets = std::move(store); }

    // The About program's command line, as one text.
    static QString aboutCommandLine(const QString &executableName);

    // The listings: what File1 shows, the files the type list is made from, and the rename logs.
    const FolderListing &fileListing() const { return m_fileListing; }
    const FolderListing &typeListing() const { return m_typeListing; }
    const FolderListing &logListing() const { return m_logListing; }
    PreviewModel &preview() const { return *m_preview; }

    // How often setWorkingFolder has run; for tests of what starts it.
    int workingFolderRuns() const { return m_workingFolderRuns; }

    // The status line under the window's fixed area: why the last folder did not open, or
    // else how many rows are marked.
    QString statusText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void buildKeyboard();
    void wireEvents();
    // Shows a message unless there is nothing to tell.
    void tell(const QString &text);
    // Runs a command now, or after the rename run that is in progress.
    void command(const std::function<void()> &run);
    bool handleDrag(QEvent *event);
    // Lists the folder anew after a change: the listings, the preview and its marks.
    void relist();
    // Tells in the status line why the folder could not be listed, or that it could.
    void showFolderProblem(const FsResult &result);
    FsResult applyType();
    void keepPreviewInStep();
    // Marks the preview's rows that the run would refuse, and tells how many in the status line.
    void markConflicts();
    void showStatus();
    LogMode logMode() const;
    // Places the controls that grow for the central area's size.
    void placeGrowingControls();
    void fillPresetMenu(QMenu *menu, void (Mainform::*pick)(const QString &));
    void takeHandEdit(int row, const QString &name);
    // The name the rules give the row, as the last preview made it, and what its tokens lacked.
    std::pair<QString, ValueLack> ruleMadeName(int row) const;
    const std::vector<RuleFile> &ruleFilesFor(const std::vector<ListRule> &rules);
    // Starts reading the tags `rules` ask for where this listing's are not read, and gives `rows`
    // those read so far.
    void giveTags(const std::vector<ListRule> &rules, std::vector<RuleFile> &rows);
    // Takes the tags read meanwhile into the preview.
    void takeTags();
    // Waits, with a progress dialog, for the tags still being read; false if the user cancelled.
    bool waitForTags();
    const std::vector<qsizetype> &positionsFor(NumberOrder order);
    void keepWindowSize();
    void usePreset(const QString &name, std::vector<ListRule> rules);
    static QString presetProblem(const QString &what, const PresetRead &read);
    static QString nameListProblem(const NameListProblem &problem);
    NameRule nameRule() const;
    ExtensionRule extensionRule() const;

    // The controls, as listed above the class.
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
    QAction *Rules = nullptr;
    QAction *NameList = nullptr;
    RulePanel *m_rulePanel = nullptr;

    Shell &m_shell;
    std::shared_ptr<SnapshotCache> m_cache;
    FolderListing m_fileListing;
    FolderListing m_typeListing;
    FolderListing m_logListing;
    NameListModel *m_files = nullptr;
    QStringListModel *m_types = nullptr; // Combo1's entries
    PreviewModel *m_preview = nullptr;
    QLabel *m_statusLine = nullptr;
    QString m_folderProblem;
    QString m_conflictCount;
    // The folder's names for the conflict check, made for one reading and one listing.
    std::unique_ptr<NameConflicts> m_conflicts;
    QButtonGroup *m_nameRules = nullptr;
    QButtonGroup *m_extensionRules = nullptr;
    bool m_running = false;
    QList<std::function<void()>> m_heldBack;
    int m_workingFolderRuns = 0;
    QPointer<Htmlform> m_html;
    QString m_startFolder;
    PresetStore m_presets;
    QString m_presetName; // the preset last loaded or saved, offered when saving again
    HandEdits m_handEdits;
    RuleList m_ruleList;
    std::vector<ListRule> m_compiledRules;   // what m_ruleList was made of
    std::vector<EncodingFit> m_encodingFits; // of the listing m_encodingFitsOf
    QStringList m_encodingFitsOf;
    bool m_rulesUnusable = false;
    // What the rule list knows of the listed files, and the counting order, made once a listing.
    struct FileDetails
    {
        QStringList files;
        bool details = false;
        std::vector<RuleFile> rows;
    };
    std::optional<FileDetails> m_fileDetails;
    struct Counting
    {
        QStringList files;
        NumberOrder order = NumberOrder::Listing;
        std::vector<qsizetype> positions;
    };
    std::optional<Counting> m_counting;
    // The tags of the listing's files, as far as read; read on while the window goes on.
    struct TagStore
    {
        QStringList files;
        MediaKinds kinds;
        std::vector<std::shared_ptr<const MediaTags>> tags;
    };
    TagStore m_tags;
    std::unique_ptr<TagReading> m_tagReading;
    QTimer *m_tagTimer = nullptr;

    // The last preview, reused while its inputs are the same.
    struct PreviewInputs
    {
        QStringList files;
        NameRule rule;
        ExtensionRule extensionRule;
        RuleTexts texts;
        std::vector<ListRule> rules;
    };
    std::optional<PreviewInputs> m_lastPreview;
};

} // namespace torvane
