#include "mainform.h"

#include "renamelog/lognames.h"
#include "shell/shell.h"
#include "torvane_version.h"
#include "ui/activation.h"
#include "ui/htmlform.h"
#include "ui/listmodels.h"
#include "ui/messages.h"
#include "ui/placement.h"
#include "ui/workprogress.h"
#include "workbench/filetypes.h"
#include "workbench/renamerun.h"
#include "workbench/undo.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>

using namespace Qt::StringLiterals;

namespace torvane {

namespace {

void fillWith(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
    if (role == QPalette::Window)
        widget->setAutoFillBackground(true);
}

QFrame *line(QWidget *parent, const QString &name, const QRect &geometry, const QColor &color)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setAccessibleName(Mainform::tr("区切り線"));
    frame->setGeometry(geometry);
    fillWith(frame, QPalette::Window, color);
    return frame;
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

const QString renameLogPattern = u"Rename*.log"_s;

// Lets waiting events run, repaints among them, but holds back clicks and keys: a click whose press
// started this handler must not have its release delivered before the press reaches the control.
void letPendingEventsRun()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// A check box caption that wraps: a click on it toggles its box.
class ToggleLabel : public QLabel
{
public:
    ToggleLabel(const QString &text, QCheckBox *box, QWidget *parent)
        : QLabel(text, parent), m_box(box)
    {
        setWordWrap(true);
        setBuddy(box);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_box->click();
    }

private:
    QCheckBox *m_box;
};

} // namespace

Mainform::Mainform(Shell &shell, QWidget *parent) : Mainform(shell, QString(), parent) {}

Mainform::Mainform(Shell &shell, const QString &startFolder, QWidget *parent)
    : QMainWindow(parent), m_shell(shell), m_cache(std::make_shared<SnapshotCache>()),
      m_fileListing(u"*.*"_s, HiddenFiles::Include, {}, m_cache),
      m_typeListing(u"*.*"_s, HiddenFiles::Exclude, {}, m_cache),
      m_logListing(
          renameLogPattern, HiddenFiles::Exclude, [](QStringView name) { return isLogName(name); },
          m_cache),
      m_startFolder(startFolder.isEmpty() ? programFolder() : startFolder)
{
    setWindowTitle(programTitle);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    // The size the window's places were made for.
    setFont(japaneseFont(9));
    buildControls();
    buildMenus();
    // Below the fixed area, so that no control moves.
    m_statusLine = new QLabel(this);
    statusBar()->addWidget(m_statusLine, 1);
    statusBar()->setSizeGripEnabled(false);
    wireEvents();
    // Inner area 7416 x 4668 twips below the menu bar; the user cannot resize the window.
    centralWidget()->setFixedSize(px(7416), px(4668));
    setFixedSize(px(7416),
                 px(4668) + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    startUp();
}

Mainform::~Mainform() = default;

void Mainform::buildControls()
{
    auto *area = new QWidget(this);
    setCentralWidget(area);
    const QPalette system = palette();
    const QColor windowColour = system.color(QPalette::Base);             // system colour 5
    const QColor lineColour = system.color(QPalette::WindowText);         // default line
    const QColor highlightText = system.color(QPalette::HighlightedText); // system colour 14
    const QColor inactiveCaption = system.color(QPalette::Inactive, QPalette::Highlight); // 3

    // A two-tone rule along the top edge.
    line(area, u"Line4"_s, QRect(px(100), 0, px(7100), 2), windowColour);
    line(area, u"Line3"_s, QRect(px(100), 1, px(7100), 1), lineColour);

    // Captions are kept to the part of their place that no later control covers, and made
    // smaller where the font here is wider than the one the places were made for.
    Label1 = new QLabel(tr("ディレクトリ"), area);
    Label1->setObjectName(u"Label1"_s);
    Label1->setGeometry(twips(120, 120, 960 - 120, 255));
    fitText(Label1);
    Command4 = new QPushButton(tr("参照"), area);
    Command4->setObjectName(u"Command4"_s);
    Command4->setAccessibleName(tr("フォルダーを参照"));
    Command4->setGeometry(twips(960, 120, 492, 252));
    Text1 = new QLineEdit(area);
    Text1->setObjectName(u"Text1"_s);
    Text1->setAccessibleName(Label1->text());
    Text1->setGeometry(twips(1440, 120, 5892, 270));
    Text1->setAcceptDrops(true);

    File1 = new QListView(area);
    File1->setObjectName(u"File1"_s);
    File1->setAccessibleName(tr("ファイル一覧"));
    File1->setGeometry(twips(120, 480, 2055, 4032));
    File1->setFont(japaneseFont(9.65));
    File1->setUniformItemSizes(true);
    File1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    File1->setAcceptDrops(true);
    File1->viewport()->setAcceptDrops(true);
    m_files = new NameListModel(this);
    File1->setModel(m_files);

    Label2 = new QLabel(tr("ファイルの種類"), area);
    Label2->setObjectName(u"Label2"_s);
    Label2->setGeometry(twips(2280, 520, 1575, 255));
    Combo1 = new QComboBox(area);
    Combo1->setObjectName(u"Combo1"_s);
    Combo1->setAccessibleName(Label2->text());
    Combo1->setGeometry(twips(3600, 520, 1215, 300));
    Combo1->setEditable(false);
    Combo1->setToolTip(tr("変更するファイルの種類"));

    List1 = new QListView(area);
    List1->setObjectName(u"List1"_s);
    List1->setAccessibleName(tr("新しい名前"));
    List1->setGeometry(twips(4920, 480, 2415, 4080));
    List1->setUniformItemSizes(true);
    List1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A mark's icon no taller than the text, drawn within the row's height.
    const int iconSide = List1->fontMetrics().ascent();
    List1->setIconSize(QSize(iconSide, iconSide));
    List1->setItemDelegate(new PreviewDelegate(List1));
    m_preview = new PreviewModel(this);
    List1->setModel(m_preview);

    Frame1 = new QGroupBox(tr("操作"), area);
    Frame1->setObjectName(u"Frame1"_s);
    Frame1->setGeometry(twips(2280, 840, 2535, 2565));
    const int frameRoom = 2535 - 45; // inside the frame's right edge

    Label5 = new QLabel(tr("ファイルネーム"), Frame1);
    Label5->setObjectName(u"Label5"_s);
    Label5->setGeometry(twips(120, 240, 600 - 120, 372));
    Label5->setFont(japaneseFont(7.72));
    Label5->setWordWrap(true);
    fitText(Label5);
    fillWith(Label5, QPalette::Window, highlightText);
    Label9 = new QLabel(Frame1);
    Label9->setObjectName(u"Label9"_s);
    Label9->setAccessibleName(tr("ファイルネームの大文字と小文字"));
    Label9->setGeometry(twips(120, 612, 480, 840));
    fillWith(Label9, QPalette::Window, highlightText);

    m_nameRules = new QButtonGroup(this);
    const std::array<QPoint, 3> gridPlaces{QPoint(276, 700), QPoint(276, 940), QPoint(276, 1180)};
    const std::array<int, 3> gridRules{0, 1, 8};
    // Buttons without a caption are named after their row and column.
    const std::array<QString, 3> gridNames{tr("ファイルネームをすべて大文字"),
                                           tr("ファイルネームをすべて小文字"),
                                           tr("ファイルネームの先頭だけ大文字")};
    for (size_t i = 0; i < gridRules.size(); ++i) {
        auto *button = new QRadioButton(Frame1);
        button->setAccessibleName(gridNames[i]);
        button->setGeometry(twips(gridPlaces[i].x(), gridPlaces[i].y(), 252, 255));
        fillWith(button, QPalette::Window, highlightText);
        Option1[size_t(gridRules[i])] = button;
    }
    struct Captioned
    {
        int index;
        QString caption;
        QRect place;
    };
    const Captioned captioned[] = {
        {2, tr("拡張子だけ大文字"), twips(120, 1440, frameRoom - 120, 255)},
        {3, tr("拡張子だけ小文字"), twips(120, 1440, frameRoom - 120, 255)},
        {4, tr("連番を付ける"), twips(120, 1560, frameRoom - 120, 255)},
        {5, tr("拡張子を変える\r\n"), twips(120, 1800, frameRoom - 120, 255)},
        {6, tr("先頭に文字を付加"), twips(120, 2040, frameRoom - 120, 255)},
        {7, tr("一文字削除"), twips(120, 2280, frameRoom - 120, 255)},
    };
    for (const Captioned &c : captioned) {
        // A line break in a caption would push it out of its one-line row.
        auto *button = new QRadioButton(c.caption.trimmed(), Frame1);
        button->setGeometry(c.place);
        Option1[size_t(c.index)] = button;
    }
    // Rules 2 and 3 have buttons that are never shown.
    Option1[2]->hide();
    Option1[3]->hide();
    for (size_t i = 0; i < Option1.size(); ++i) {
        Option1[i]->setObjectName(u"Option1_%1"_s.arg(i));
        m_nameRules->addButton(Option1[i], int(i));
    }
    Option1[8]->setChecked(true);

    Frame2 = new QWidget(Frame1);
    Frame2->setObjectName(u"Frame2"_s);
    Frame2->setAccessibleName(tr("拡張子の大文字と小文字"));
    Frame2->setGeometry(twips(600, 240, 492, 1212));
    fillWith(Frame2, QPalette::Window, inactiveCaption);
    fillWith(Frame2, QPalette::WindowText, system.color(QPalette::Text)); // system colour 8
    Label3 = new QLabel(tr(" .拡張子"), Frame2);
    Label3->setObjectName(u"Label3"_s);
    Label3->setGeometry(twips(0, 120, 492, 252));
    Label3->setFont(japaneseFont(7.72));
    Label3->setWordWrap(true);
    fitText(Label3);
    fillWith(Label3, QPalette::WindowText, highlightText);
    m_extensionRules = new QButtonGroup(this);
    const int extensionTops[] = {420, 660, 900};
    const QString extensionNames[] = {tr("拡張子をすべて大文字"), tr("拡張子をすべて小文字"),
                                      tr("拡張子の先頭だけ大文字")};
    for (int i = 0; i < 3; ++i) {
        auto *button = new QRadioButton(i == 2 ? u" "_s : QString(), Frame2);
        button->setObjectName(u"Option2_%1"_s.arg(i));
        button->setAccessibleName(extensionNames[i]);
        button->setGeometry(twips(150, extensionTops[i], 252, 252));
        Option2[size_t(i)] = button;
        m_extensionRules->addButton(button, i);
    }
    Option2[2]->setChecked(true);

    // The row names and the options below reach to the frame's edge, which is free.
    Label6 = new QLabel(tr("すべて大文字"), Frame1);
    Label6->setObjectName(u"Label6"_s);
    Label6->setGeometry(twips(1200, 720, frameRoom - 1200, 252));
    Label7 = new QLabel(tr("すべて小文字"), Frame1);
    Label7->setObjectName(u"Label7"_s);
    Label7->setGeometry(twips(1200, 960, frameRoom - 1200, 252));
    Label8 = new QLabel(tr("先頭だけ大文字"), Frame1);
    Label8->setObjectName(u"Label8"_s);
    Label8->setGeometry(twips(1200, 1200, frameRoom - 1200, 252));
    for (QLabel *rowName : {Label6, Label7, Label8})
        fitText(rowName);
    line(Frame1, u"Line2"_s, QRect(px(120), px(1485), px(2280), 1), windowColour);
    line(Frame1, u"Line1"_s, QRect(px(120), px(1500), px(2280), 1), lineColour);

    Label4 = new QLabel(tr("新しい拡張子"), area);
    Label4->setObjectName(u"Label4"_s);
    Label4->setGeometry(twips(2280, 3480, 1215, 255));
    TopL = new QLabel(tr("接続文字"), area);
    TopL->setObjectName(u"TopL"_s);
    TopL->setGeometry(twips(2520, 3480, 855, 255));
    Text2 = new QLineEdit(area);
    Text2->setObjectName(u"Text2"_s);
    Text2->setAccessibleName(Label4->text());
    Text2->setGeometry(twips(3360, 3480, 1455, 270));
    TopS = new QLineEdit(u"A"_s, area);
    TopS->setObjectName(u"TopS"_s);
    TopS->setAccessibleName(TopL->text());
    TopS->setGeometry(twips(3360, 3480, 1455, 270));
    for (QWidget *hidden : std::initializer_list<QWidget *>{Label4, TopL, Text2, TopS})
        hidden->hide();

    // The caption wraps in two lines, as a check box caption too long for one line does; it
    // reaches to the button beside the box, so that "RenameLog" fits on its line.
    checkLog = new QCheckBox(area);
    checkLog->setObjectName(u"checkLog"_s);
    checkLog->setGeometry(twips(2280, 3720, 1092, 420));
    checkLog->setChecked(true);
    auto *caption = new ToggleLabel(tr("RenameLogをつける"), checkLog, area);
    checkLog->setAccessibleName(caption->text());
    const int box = checkLog->sizeHint().width();
    caption->setGeometry(checkLog->x() + box, checkLog->y(), px(3600) - 4 - (checkLog->x() + box),
                         checkLog->height());
    fitText(caption);
    Command3 = new QPushButton(tr("Logの削除"), area);
    Command3->setObjectName(u"Command3"_s);
    Command3->setGeometry(twips(3600, 3840, 1215, 240));
    Command1 = new QPushButton(tr("実行"), area);
    Command1->setObjectName(u"Command1"_s);
    Command1->setGeometry(twips(2280, 4200, 1215, 420));
    Command2 = new QPushButton(tr("終了"), area);
    Command2->setObjectName(u"Command2"_s);
    Command2->setGeometry(twips(3600, 4200, 1215, 420));
}

void Mainform::buildMenus()
{
    // Each menu and item is named as its caption reads, but the menus File and Help.
    const auto menu = [this](const QString &name, const QString &caption) {
        QMenu *added = menuBar()->addMenu(caption);
        added->setObjectName(name);
        return added;
    };
    const auto item = [](QMenu *into, const QString &caption) {
        QAction *added = into->addAction(caption);
        added->setObjectName(caption);
        return added;
    };
    QMenu *fl = menu(u"FL"_s, u"File"_s);
    Rename = item(fl, u"Rename"_s);
    END = item(fl, u"END"_s);
    QMenu *option = menu(u"Option"_s, u"Option"_s);
    ShowMsg = item(option, u"ShowMsg"_s);
    ShowMsg->setCheckable(true);
    ShowMsg->setChecked(true);
    Html = item(option, u"Html"_s);
    Undo = item(option, u"Undo"_s);
    QMenu *hlp = menu(u"Hlp"_s, u"Help"_s);
    Help = item(hlp, u"Help"_s);
    About = item(hlp, u"About"_s);
}

void Mainform::wireEvents()
{
    connect(&ActivationTracker::instance(), &ActivationTracker::activated, this,
            [this](QWidget *window) {
                if (window == this)
                    setWorkingFolder();
            });

    for (QObject *watched : std::initializer_list<QObject *>{Text1, Text2, TopS, File1->viewport()})
        watched->installEventFilter(this);
    connect(Text1, &QLineEdit::returnPressed, this, &Mainform::setWorkingFolder);
    connect(Command4, &QPushButton::clicked, this, &Mainform::browse);

    pairRows(File1, List1);
    connect(m_preview, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                if (roles.contains(Qt::CheckStateRole))
                    markConflicts();
            });
    connect(checkLog, &QCheckBox::toggled, this, &Mainform::markConflicts);

    connect(Combo1, &QComboBox::activated, this, &Mainform::applyFileType);
    connect(m_nameRules, &QButtonGroup::idClicked, this, &Mainform::selectNameRule);
    connect(m_extensionRules, &QButtonGroup::idClicked, this, &Mainform::getNfilename);
    connect(Text2, &QLineEdit::returnPressed, this, [this] { selectNameRule(OptionNO()); });
    connect(TopS, &QLineEdit::returnPressed, this, &Mainform::getNfilename);

    connect(Command1, &QPushButton::clicked, this, [this] { command([this] { renameRun(); }); });
    connect(Rename, &QAction::triggered, this, [this] { command([this] { renameRun(); }); });
    connect(Command3, &QPushButton::clicked, this, [this] { command([this] { deleteLogs(); }); });
    connect(Undo, &QAction::triggered, this, [this] { command([this] { undoCommand(); }); });
    connect(Html, &QAction::triggered, this, &Mainform::openLinkRepair);
    for (QObject *sender : std::initializer_list<QObject *>{Command2, END}) {
        auto quit = [] {
            QApplication::closeAllWindows();
            QCoreApplication::quit();
        };
        if (auto *button = qobject_cast<QPushButton *>(sender))
            connect(button, &QPushButton::clicked, this, quit);
        else
            connect(qobject_cast<QAction *>(sender), &QAction::triggered, this, quit);
    }
    connect(Help, &QAction::triggered, this, [this] {
        //: The help page's file beside the program: the English one where English is shown.
        m_shell.openDocument(this, tr("TorvaneHelp.HTM"));
    });
    connect(About, &QAction::triggered, this, &Mainform::about);
}

bool Mainform::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusOut: {
        // Leaving a box means the focus moved to another control of this window; a menu, a
        // message box or another application taking it is not leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        const QWidget *next = QApplication::focusWidget();
        const bool leaving = reason != Qt::ActiveWindowFocusReason &&
                             reason != Qt::PopupFocusReason && reason != Qt::MenuBarFocusReason &&
                             next && next != watched && next->window() == this;
        if (leaving && watched == Text1)
            setWorkingFolder();
        else if (leaving && watched == Text2)
            selectNameRule(OptionNO());
        else if (leaving && watched == TopS)
            getNfilename();
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (watched == Text1) {
            browse();
            return true;
        }
        break;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        if (watched == Text1 || watched == File1->viewport())
            return handleDrag(event);
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool Mainform::handleDrag(QEvent *event)
{
    auto *drop = static_cast<QDropEvent *>(event);
    // Only lists of files count; dragged text is ignored like a refused drop.
    if (!drop->mimeData()->hasUrls()) {
        drop->ignore();
        return true;
    }
    drop->acceptProposedAction();
    if (event->type() == QEvent::Drop)
        dropNames(drop->mimeData()->urls());
    return true;
}

void Mainform::dragEnterEvent(QDragEnterEvent *event)
{
    handleDrag(event);
}

void Mainform::dropEvent(QDropEvent *event)
{
    handleDrag(event);
}

void Mainform::dropNames(const QList<QUrl> &urls)
{
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    const QString name = urls.first().toLocalFile();
    if (!isPlainFolder(name))
        return;
    Text1->setText(name);
    setWorkingFolder();
}

void Mainform::browse()
{
    const QString folder = m_shell.pickFolder(this, u"Select Directory"_s);
    if (folder.isEmpty())
        return;
    Text1->setText(folder);
    setWorkingFolder();
}

void Mainform::tell(const QString &text)
{
    if (!text.isEmpty())
        m_shell.showMessage(this, text);
}

void Mainform::command(const std::function<void()> &run)
{
    // A command given while a run lets events through waits until the run has ended.
    if (m_running) {
        m_heldBack.append(run);
        return;
    }
    run();
}

void Mainform::startUp()
{
    Text1->setText(m_startFolder);
    getFattr();
    Combo1->setCurrentIndex(0);
    applyFileType();
    relist();
}

void Mainform::setWorkingFolder()
{
    ++m_workingFolderRuns;
    // A step that fails ends it without a message; what was done before stays. A folder that is
    // there but cannot be listed puts the program's folder into the box.
    // The status line says why the lists did not follow the box, until a folder opens.
    const QString typed = Text1->text();
    auto failed = [this, &typed](const FsResult &result) {
        if (result.ok())
            return false;
        keepPreviewInStep();
        if (result.error == FsError::Access)
            Text1->setText(programFolder());
        m_folderProblem = Messages::folderNotOpened(typed, result);
        showStatus();
        return true;
    };
    if (failed(m_fileListing.setFolder(Text1->text())))
        return;
    m_files->setNames(m_fileListing.names());
    if (failed(m_typeListing.setFolder(m_fileListing.folder())) ||
        failed(m_logListing.setFolder(m_fileListing.folder())))
        return;
    letPendingEventsRun();
    const FsResult refreshed = m_fileListing.refresh();
    m_files->setNames(m_fileListing.names());
    if (failed(refreshed) || failed(m_typeListing.refresh()) || failed(m_logListing.refresh()))
        return;
    getFattr();
    Combo1->setCurrentIndex(0);
    if (failed(applyType()))
        return;
    m_folderProblem.clear();
    getNfilename();
}

void Mainform::keepPreviewInStep()
{
    // The run pairs the rows of both lists by position: whenever the file list changed, so does
    // the preview.
    const QStringList &files = m_fileListing.names();
    if (!m_lastPreview || m_lastPreview->files.constData() != files.constData() ||
        m_lastPreview->files.size() != files.size())
        getNfilename();
}

void Mainform::getFattr()
{
    const QSignalBlocker blocker(Combo1);
    Combo1->clear();
    Combo1->addItems(fileTypeList(m_typeListing.names()));
    Combo1->setCurrentIndex(-1);
}

void Mainform::applyFileType()
{
    showFolderProblem(applyType());
}

FsResult Mainform::applyType()
{
    const FsResult result = m_fileListing.setPattern(patternForType(Combo1->currentText()));
    m_files->setNames(m_fileListing.names());
    getNfilename();
    return result;
}

void Mainform::getNfilename()
{
    const RuleTexts texts{Text2->text(), TopS->text()};
    const NameRule rule = nameRule();
    const ExtensionRule extension = extensionRule();
    const QStringList &files = m_fileListing.names();
    // The same names under the same rules give the same preview; only the ticks start afresh.
    const bool same = m_lastPreview && m_lastPreview->files.constData() == files.constData() &&
                      m_lastPreview->files.size() == files.size() && m_lastPreview->rule == rule &&
                      m_lastPreview->extensionRule == extension &&
                      m_lastPreview->texts.newExtension == texts.newExtension &&
                      m_lastPreview->texts.prefix == texts.prefix;
    if (same) {
        m_preview->tickAll();
    } else {
        m_lastPreview = PreviewInputs{files, rule, extension, texts};
        // The old rows go before the new are made: a million of them hold some 100 MB.
        m_preview->setRows({});
        m_preview->setRows(previewRows(files, rule, extension, texts));
    }
    markConflicts();
    Undo->setEnabled(m_logListing.count() > 0);
}

void Mainform::markConflicts()
{
    const std::shared_ptr<const FolderSnapshot> &snapshot = m_fileListing.snapshot();
    const QStringList &files = m_fileListing.names();
    if (!snapshot || m_preview->rowCount() != files.size()) {
        m_preview->setMarks({});
        m_conflictCount.clear();
        showStatus();
        return;
    }
    // The check holds the lists it is made of, so the same lists are the same reading.
    const QString &folder = m_fileListing.folder();
    if (!m_conflicts)
        m_conflicts = std::make_unique<NameConflicts>(folder, snapshot->names, snapshot->others,
                                                      files, snapshot->naming);
    else if (!m_conflicts->madeOf(folder, snapshot->names, snapshot->others, files))
        m_conflicts->reset(folder, snapshot->names, snapshot->others, files, snapshot->naming);
    const ConflictMarks marks = m_conflicts->check(m_preview->rows(), logMode());
    m_conflictCount = Messages::conflictCount(marks.refused());
    showStatus();
    m_preview->setMarks(marks);
}

void Mainform::showStatus()
{
    // A folder that did not open matters most: what the lists show is not what the box says.
    const QString text = m_folderProblem.isEmpty() ? m_conflictCount : m_folderProblem;
    m_statusLine->setText(text);
    m_statusLine->setToolTip(text);
}

QString Mainform::statusText() const
{
    return m_statusLine->text();
}

LogMode Mainform::logMode() const
{
    return checkLog->isChecked() ? LogMode::On : LogMode::Off;
}

int Mainform::OptionNO() const
{
    for (size_t i = 0; i < Option1.size(); ++i) {
        if (Option1[i]->isChecked())
            return int(i);
    }
    return 8;
}

int Mainform::OptionNO2() const
{
    for (size_t i = 0; i < Option2.size(); ++i) {
        if (Option2[i]->isChecked())
            return int(i);
    }
    return 2;
}

NameRule Mainform::nameRule() const
{
    return NameRule(OptionNO());
}

ExtensionRule Mainform::extensionRule() const
{
    return ExtensionRule(OptionNO2());
}

void Mainform::selectNameRule(int index)
{
    Text2->setVisible(index == 5);
    Label4->setVisible(index == 5);
    TopS->setVisible(index == 6);
    TopL->setVisible(index == 6);
    getNfilename();
}

void Mainform::relist()
{
    // What was made of the last reading goes first: at a million files the reading, the preview
    // and the check each hold a hundred megabytes or more.
    m_conflicts.reset();
    m_lastPreview.reset();
    m_preview->setRows({});
    m_files->setNames({});
    for (FolderListing *listing : {&m_fileListing, &m_typeListing, &m_logListing})
        listing->refresh(nullptr);
    // The three listings share one reading of the folder: right after a run the folder's time
    // stamp is too recent for a reading to be reused, and each would read it again.
    FsResult result;
    const std::shared_ptr<const FolderSnapshot> snapshot =
        m_cache->read(m_fileListing.folder(), &result);
    for (FolderListing *listing : {&m_fileListing, &m_typeListing, &m_logListing})
        listing->refresh(snapshot);
    m_files->setNames(m_fileListing.names());
    getNfilename();
    showFolderProblem(result);
}

void Mainform::showFolderProblem(const FsResult &result)
{
    m_folderProblem =
        result ? QString() : Messages::folderNotOpened(m_fileListing.folder(), result);
    showStatus();
}

void Mainform::openLinkRepair()
{
    // Loaded once; while loaded, its page and pairs stay and the new folder's pairs are added.
    if (!m_html)
        m_html = new Htmlform(m_shell);
    m_html->setFolderText(m_fileListing.folder());
    m_html->show();
    m_html->raise();
    m_html->activateWindow();
}

QString Mainform::aboutCommandLine(const QString &executableName)
{
    const QStringList version = QStringLiteral(TORVANE_VERSION).split(u'.');
    return u"about1.exe "_s + executableName + u'/' + version.value(0) + u'.' + version.value(1) +
           u'.' + version.value(2) + u"/ファイルネームの一括変更、Htmlのリンク修正をします。"_s;
}

void Mainform::about()
{
    const QString line =
        aboutCommandLine(QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName());
    // The About program lives beside this one under its platform name.
    m_shell.startProgram(programFileName(u"about1"_s),
                         {line.mid(QStringLiteral("about1.exe ").size())});
}

void Mainform::renameRun()
{
    m_running = true;
    // The run plans with the check and lets it go; marks made meanwhile make one anew.
    bool started = false;
    {
        // The result names every file renamed: gone before the folder is listed again.
        const RenameRunResult result = withProgress(
            this, tr("ファイルの名前を変えています…"), [&](const RunProgress &progress) {
                return runRenames(m_fileListing.folder(), m_fileListing.names(), m_preview->rows(),
                                  logMode(), progress, {m_cache, std::move(m_conflicts)});
            });
        tell(Messages::renameRun(result));
        started = result.started;
    }
    if (started) {
        letPendingEventsRun();
        relist();
    }
    m_running = false;
    // What the user asked for meanwhile runs now, on the renamed folder.
    for (const auto &held : std::exchange(m_heldBack, {}))
        QMetaObject::invokeMethod(this, held, Qt::QueuedConnection);
}

void Mainform::undoCommand()
{
    // The check is made anew after the undo: its tables need not wait through it. The marks it
    // made stay shown meanwhile.
    m_conflicts.reset();
    tell(Messages::undo(
        withProgress(this, tr("ファイルの名前を戻しています…"), [&](const UndoProgress &progress) {
            return undoLatestRun(m_logListing.folder(), m_logListing.names(), progress, m_cache);
        })));
    relist();
}

void Mainform::deleteLogs()
{
    tell(Messages::logDeletion(torvane::deleteLogs(m_logListing.folder(), m_logListing.names())));
    setWorkingFolder();
}

} // namespace torvane
