#include "mainform.h"

#include "platform/heap.h"
#include "renamelog/lognames.h"
#include "shell/shell.h"
#include "torvane_version.h"
#include "ui/activation.h"
#include "ui/htmlform.h"
#include "ui/listmodels.h"
#include "ui/messages.h"
#include "ui/placement.h"
#include "ui/rulepanel.h"
#include "ui/workprogress.h"
#include "workbench/filetypes.h"
#include "workbench/namelist.h"
#include "workbench/renamerun.h"
#include "workbench/undo.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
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
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStringListModel>
#include <QTimer>

#include <numeric>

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

// The inner area the window's places were made for, below the menu bar, and the room the rule
// list takes at its right.
const QSize baseArea(px(7416), px(4668));
constexpr int ruleRoom = 340;

// Where the window's size is kept between starts.
QString windowSettingsPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + u"/window.ini"_s;
}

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
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setAcceptDrops(true);
    // The size the window's places were made for.
    setFont(japaneseFont(9));
    buildControls();
    buildMenus();
    buildKeyboard();
    // Below the fixed area, so that no control moves.
    m_statusLine = new QLabel(this);
    statusBar()->addWidget(m_statusLine, 1);
    // Tags read in the background come into the preview a few times a second.
    m_tagTimer = new QTimer(this);
    m_tagTimer->setInterval(150);
    connect(m_tagTimer, &QTimer::timeout, this, &Mainform::takeTags);
    wireEvents();
    // It starts at the size its places were made for, or as the user left it.
    centralWidget()->setMinimumSize(baseArea);
    resize(baseArea.width(),
           baseArea.height() + menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
    const QSettings kept(windowSettingsPath(), QSettings::IniFormat);
    if (kept.value(u"rules"_s).toBool())
        Rules->setChecked(true);
    if (const QSize size = kept.value(u"size"_s).toSize(); size.isValid())
        resize(size.expandedTo(minimumSizeHint()));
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
    // A name marked for its bytes keeps the row as high as the preview's beside it.
    File1->setIconSize(QSize(File1->fontMetrics().ascent(), File1->fontMetrics().ascent()));
    File1->setItemDelegate(new PreviewDelegate(File1));

    Label2 = new QLabel(tr("ファイルの種類"), area);
    Label2->setObjectName(u"Label2"_s);
    Label2->setGeometry(twips(2280, 520, 1575, 255));
    Combo1 = new QComboBox(area);
    Combo1->setObjectName(u"Combo1"_s);
    Combo1->setAccessibleName(Label2->text());
    Combo1->setGeometry(twips(3600, 520, 1215, 300));
    Combo1->setEditable(false);
    Combo1->setToolTip(tr("変更するファイルの種類"));
    // A list model, not the drop-down's own items: a folder can have a hundred thousand types
    // (a name without a dot is its own), and an item each costs five times the memory.
    m_types = new QStringListModel(this);
    Combo1->setModel(m_types);

    List1 = new QListView(area);
    List1->setObjectName(u"List1"_s);
    List1->setAccessibleName(tr("新しい名前"));
    List1->setGeometry(twips(4920, 480, 2415, 4080));
    List1->setUniformItemSizes(true);
    // A name typed here is the row's own: the rules leave it alone.
    List1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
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
        // The style rings the focused button in the highlight colour, which the column's own
        // colour hides: the text colour shows it.
        fillWith(button, QPalette::Highlight, system.color(QPalette::Text));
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

    // Long names lose their middle, where names of one folder differ least; the tool tip has them
    // whole.
    for (QListView *list : {File1, List1})
        list->setTextElideMode(Qt::ElideMiddle);
    m_rulePanel = new RulePanel(area);
    m_rulePanel->hide();
    area->installEventFilter(this);
}

void Mainform::placeGrowingControls()
{
    const QSize area = centralWidget()->size();
    const int rules = m_rulePanel->isHidden() ? 0 : ruleRoom;
    const int wider = std::max(0, area.width() - baseArea.width() - rules);
    const int taller = std::max(0, area.height() - baseArea.height());
    Text1->setGeometry(twips(1440, 120, 5892, 270).adjusted(0, 0, wider + rules, 0));
    for (const char *rule : {"Line4", "Line3"}) {
        auto *line = centralWidget()->findChild<QFrame *>(QLatin1StringView(rule));
        line->resize(px(7100) + wider + rules, line->height());
    }
    File1->setGeometry(twips(120, 480, 2055, 4032).adjusted(0, 0, 0, taller));
    List1->setGeometry(twips(4920, 480, 2415, 4080).adjusted(0, 0, wider, taller));
    m_rulePanel->setGeometry(List1->geometry().right() + 6, List1->y() - 6, ruleRoom - 10,
                             List1->height() + 6);
}

void Mainform::showRules(bool shown)
{
    if (m_rulePanel->isHidden() != shown)
        return;
    m_rulePanel->setVisible(shown);
    const int room = shown ? ruleRoom : -ruleRoom;
    centralWidget()->setMinimumSize(baseArea + QSize(shown ? ruleRoom : 0, 0));
    if (!isMaximized() && !isFullScreen())
        resize(std::max(minimumSizeHint().width(), width() + room), height());
    placeGrowingControls();
    if (shown)
        m_rulePanel->setFocus();
}

void Mainform::closeEvent(QCloseEvent *event)
{
    keepWindowSize();
    QMainWindow::closeEvent(event);
}

void Mainform::keepWindowSize()
{
    QSettings kept(windowSettingsPath(), QSettings::IniFormat);
    kept.setValue(u"size"_s, (isMaximized() || isFullScreen()) ? normalGeometry().size() : size());
    kept.setValue(u"rules"_s, Rules->isChecked());
}

void Mainform::buildKeyboard()
{
    // Labels hand their key to their box; the captions stay as they are, so the keys are
    // shortcuts, told in the tool tips and to assistive tools.
    Label1->setBuddy(Text1);
    Label2->setBuddy(Combo1);
    Label4->setBuddy(Text2);
    TopL->setBuddy(TopS);
    const auto focusKey = [this](QWidget *box, const QString &key) {
        auto *shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, box,
                [box] { box->setFocus(Qt::ShortcutFocusReason); });
    };
    focusKey(Text1, tr("Alt+D"));
    focusKey(Combo1, tr("Alt+T"));
    focusKey(List1, tr("Alt+N"));
    giveKey(Command4, tr("Alt+B"));
    giveKey(Command1, tr("Alt+R"));
    giveKey(Command3, tr("Alt+L"));
    giveKey(Command2, tr("Alt+X"));

    // Tab goes down the columns as they stand: the folder, the files, the rules and the
    // buttons, then the new names; the rule list comes after them.
    QList<QWidget *> order{Command4, Text1, File1, Combo1};
    for (QRadioButton *button : Option1)
        order.append(button);
    for (QRadioButton *button : Option2)
        order.append(button);
    order += {Text2, TopS, checkLog, Command3, Command1, Command2, List1};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void Mainform::buildMenus()
{
    // Each menu and item is named as its caption reads, but the menus File and Help.
    // Their first letters are their access keys.
    const auto menu = [this](const QString &name, const QString &caption) {
        QMenu *added = menuBar()->addMenu(u'&' + caption);
        added->setObjectName(name);
        return added;
    };
    const auto item = [](QMenu *into, const QString &caption) {
        QAction *added = into->addAction(u'&' + caption);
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
    option->addSeparator();
    Rules = option->addAction(tr("ルール一覧(&L)"));
    Rules->setObjectName(u"Rules"_s);
    Rules->setCheckable(true);
    NameList = option->addAction(tr("名前をリストから読み込む(&N)..."));
    NameList->setObjectName(u"NameList"_s);
    QMenu *presets = option->addMenu(tr("プリセット(&P)"));
    presets->setObjectName(u"Presets"_s);
    const auto presetItem = [presets](const QString &name, const QString &caption) {
        QAction *added = presets->addAction(caption);
        added->setObjectName(name);
        return added;
    };
    connect(presetItem(u"PresetSave"_s, tr("保存...")), &QAction::triggered, this,
            &Mainform::savePreset);
    QMenu *load = presets->addMenu(tr("読み込み"));
    load->setObjectName(u"PresetLoad"_s);
    QMenu *rename = presets->addMenu(tr("名前の変更"));
    rename->setObjectName(u"PresetRename"_s);
    QMenu *remove = presets->addMenu(tr("削除"));
    remove->setObjectName(u"PresetDelete"_s);
    presets->addSeparator();
    connect(presetItem(u"PresetExport"_s, tr("ファイルに書き出す...")), &QAction::triggered, this,
            &Mainform::exportPreset);
    connect(presetItem(u"PresetImport"_s, tr("ファイルから読み込む...")), &QAction::triggered, this,
            &Mainform::importPreset);
    // The presets are listed as they are when the menu opens.
    connect(presets, &QMenu::aboutToShow, this, [=, this] {
        fillPresetMenu(load, &Mainform::loadPreset);
        fillPresetMenu(rename, &Mainform::renamePreset);
        fillPresetMenu(remove, &Mainform::deletePreset);
    });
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
    // Tab into a group of option buttons lands on the chosen one, as on other desktops (Qt
    // stops at the group's first button), so that a reader names the rule in force; the arrow
    // keys choose among them.
    for (QButtonGroup *group : {m_nameRules, m_extensionRules}) {
        const auto tabOnChosen = [group] {
            for (QAbstractButton *button : group->buttons())
                button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
        };
        tabOnChosen();
        connect(group, &QButtonGroup::buttonToggled, this, tabOnChosen);
    }
    connect(Text1, &QLineEdit::returnPressed, this, &Mainform::setWorkingFolder);
    connect(Command4, &QPushButton::clicked, this, &Mainform::browse);

    pairRows(File1, List1);
    announceRowChanges(List1);
    connect(m_preview, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                if (roles.contains(Qt::CheckStateRole))
                    markConflicts();
            });
    connect(checkLog, &QCheckBox::toggled, this, &Mainform::markConflicts);
    connect(m_preview, &PreviewModel::nameEdited, this, &Mainform::takeHandEdit);
    connect(m_rulePanel, &RulePanel::rulesChanged, this,
            [this] { command([this] { getNfilename(); }); });
    connect(Rules, &QAction::toggled, this, &Mainform::showRules);
    connect(NameList, &QAction::triggered, this, [this] { command([this] { namesFromList(); }); });

    connect(Combo1, &QComboBox::activated, this, &Mainform::applyFileType);
    // Toggled, not clicked: the keyboard and a reader's Toggle action choose a rule too.
    connect(m_nameRules, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            selectNameRule(id);
    });
    connect(m_extensionRules, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            getNfilename();
    });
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
    case QEvent::Resize:
        if (watched == centralWidget())
            placeGrowingControls();
        break;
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
    const QString former = m_fileListing.folder();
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
    // Another folder's names typed by hand are no names for this one; times may have changed.
    if (m_fileListing.folder() != former)
        m_handEdits.clear();
    m_fileDetails.reset();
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
    m_types->setStringList(fileTypeList(m_typeListing.names()));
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

std::vector<ListRule> Mainform::rulesForListing()
{
    const std::vector<ListRule> &rules = m_rulePanel->rules();
    if (!repairsEncoding(rules)) {
        m_encodingFits.clear();
        m_encodingFitsOf.clear();
        return rules;
    }
    // The candidates are looked at once a listing, not once a change of the rules.
    const QStringList &files = m_fileListing.names();
    if (m_encodingFitsOf.constData() != files.constData() || m_encodingFits.empty() ||
        m_encodingFitsOf.size() != files.size()) {
        m_encodingFits = encodingFits(files);
        m_encodingFitsOf = files;
        m_rulePanel->showEncodingFits(m_encodingFits);
    }
    return withEncodingGuessed(rules, bestFit(m_encodingFits));
}

void Mainform::getNfilename()
{
    const RuleTexts texts{Text2->text(), TopS->text()};
    const NameRule rule = nameRule();
    const ExtensionRule extension = extensionRule();
    const QStringList &files = m_fileListing.names();
    const std::vector<ListRule> rules = rulesForListing();
    const bool sameFiles = m_lastPreview && m_lastPreview->files.constData() == files.constData() &&
                           m_lastPreview->files.size() == files.size();
    if (m_compiledRules != rules) {
        m_ruleList = RuleList(rules); // expressions compiled once a change
        m_compiledRules = rules;
    }
    m_rulesUnusable = m_ruleList.invalidRule() >= 0;
    m_rulePanel->showProblem(m_ruleList.invalidRule(),
                             m_rulesUnusable
                                 ? tr("ルール %1 の正規表現が使えません (%2 文字目): %3")
                                       .arg(m_ruleList.invalidRule() + 1)
                                       .arg(m_ruleList.errorOffset() + 1)
                                       .arg(m_ruleList.error())
                                 : QString());
    Command1->setEnabled(!m_rulesUnusable);
    Rename->setEnabled(!m_rulesUnusable);
    // A list that cannot be used leaves the preview as it was, while it still fits the listing.
    if (m_rulesUnusable && sameFiles) {
        Undo->setEnabled(m_logListing.count() > 0);
        return;
    }
    // The same names under the same rules give the same preview; only the ticks start afresh.
    const bool same = sameFiles && m_lastPreview->rule == rule &&
                      m_lastPreview->extensionRule == extension &&
                      m_lastPreview->texts.newExtension == texts.newExtension &&
                      m_lastPreview->texts.prefix == texts.prefix && m_lastPreview->rules == rules;
    if (same) {
        m_preview->tickAll();
    } else {
        m_lastPreview = PreviewInputs{files, rule, extension, texts, rules};
        // The old rows go before the new are made: a million of them hold some 100 MB.
        m_preview->setRows({});
        QList<PreviewRow> rows =
            m_ruleList.isEmpty() || m_rulesUnusable
                ? previewRows(files, rule, extension, texts)
                : previewRows(files, rule, extension, texts, m_ruleList, ruleFilesFor(rules),
                              positionsFor(m_ruleList.numberOrder()));
        applyHandEdits(rows, files, m_handEdits);
        m_preview->setRows(std::move(rows));
    }
    markConflicts();
    Undo->setEnabled(m_logListing.count() > 0);
}

const std::vector<RuleFile> &Mainform::ruleFilesFor(const std::vector<ListRule> &rules)
{
    const QStringList &files = m_fileListing.names();
    const bool details = readsFileDetails(rules);
    if (!m_fileDetails || m_fileDetails->files.constData() != files.constData() ||
        m_fileDetails->files.size() != files.size() || m_fileDetails->details != details)
        m_fileDetails =
            FileDetails{files, details, ruleFiles(m_fileListing.folder(), files, details)};
    giveTags(rules, m_fileDetails->rows);
    return m_fileDetails->rows;
}

void Mainform::giveTags(const std::vector<ListRule> &rules, std::vector<RuleFile> &rows)
{
    const MediaKinds kinds = mediaKindsRead(rules);
    if (!kinds) {
        // No rule reads tags any more: what was being read is not worth the disk's time.
        if (m_tagReading) {
            m_tagReading.reset();
            m_tagTimer->stop();
            m_tags = {};
        }
        return;
    }
    const QStringList &files = m_fileListing.names();
    const bool sameFiles =
        m_tags.files.constData() == files.constData() && m_tags.files.size() == files.size();
    if (!sameFiles || (m_tags.kinds & kinds) != kinds) {
        // What was read of these files is read again with the new kind.
        m_tagReading.reset();
        m_tags = {files, sameFiles ? m_tags.kinds | kinds : kinds,
                  std::vector<std::shared_ptr<const MediaTags>>(size_t(files.size()))};
        m_tagReading = std::make_unique<TagReading>(m_fileListing.folder(), files, m_tags.kinds);
        m_tagTimer->start();
    }
    for (size_t i = 0; i < rows.size() && i < m_tags.tags.size(); ++i)
        rows[i].tags = m_tags.tags[i];
}

void Mainform::takeTags()
{
    if (!m_tagReading)
        return;
    const TagReading::Read read = m_tagReading->take();
    const bool done = m_tagReading->left() == 0;
    if (done) {
        m_tagReading.reset();
        m_tagTimer->stop();
    }
    for (const auto &[row, tags] : read)
        m_tags.tags[size_t(row)] = tags;
    const QStringList &files = m_fileListing.names();
    const bool current =
        m_lastPreview && m_fileDetails && m_lastPreview->files.constData() == files.constData() &&
        m_tags.files.constData() == files.constData() &&
        m_fileDetails->files.constData() == files.constData() &&
        m_preview->rowCount() == files.size() && !m_ruleList.isEmpty() && !m_rulesUnusable;
    if (current && !read.empty()) {
        std::vector<RuleFile> &rows = m_fileDetails->rows;
        for (const auto &[row, tags] : read)
            rows[size_t(row)].tags = tags;
        // Counted by date taken, every row's count may change once all are read; until then
        // the rows read take their names as they come.
        std::vector<qsizetype> changed;
        if (m_ruleList.numberOrder() == NumberOrder::Taken && done) {
            m_counting.reset();
            positionsFor(NumberOrder::Taken);
            changed.resize(size_t(files.size()));
            std::iota(changed.begin(), changed.end(), 0);
        } else {
            for (const auto &item : read)
                changed.push_back(item.first);
        }
        for (const qsizetype row : changed) {
            if (m_preview->rows().at(row).edited)
                continue;
            const auto [name, lack] = ruleMadeName(int(row));
            m_preview->setName(int(row), name, false, lack);
        }
        markConflicts();
    }
    showStatus();
}

bool Mainform::waitForTags()
{
    const QStringList &files = m_fileListing.names();
    if (!m_tagReading || m_tags.files.constData() != files.constData() ||
        !mediaKindsRead(m_rulePanel->rules()))
        return true;
    const qsizetype total = qsizetype(m_tags.tags.size());
    const bool read = withProgress(this, tr("タグを読んでいます…"), [&](const auto &progress) {
        for (qsizetype left = m_tagReading->left(); left > 0; left = m_tagReading->left()) {
            if (!progress(total - left, total))
                return false;
            m_tagReading->waitForMore(50);
        }
        return true;
    });
    takeTags();
    return read;
}

const std::vector<qsizetype> &Mainform::positionsFor(NumberOrder order)
{
    // The order depends on the names alone: typing in a rule's text does not sort them again.
    const QStringList &files = m_fileListing.names();
    if (!m_counting || m_counting->files.constData() != files.constData() ||
        m_counting->files.size() != files.size() || m_counting->order != order) {
        const std::vector<RuleFile> &details =
            order == NumberOrder::Modified || order == NumberOrder::Size
                ? ruleFilesFor(m_rulePanel->rules())
                : std::vector<RuleFile>();
        m_counting = Counting{files, order, countingPositions(files, details, order)};
    }
    return m_counting->positions;
}

std::pair<QString, ValueLack> Mainform::ruleMadeName(int row) const
{
    const QStringList &files = m_fileListing.names();
    if (!m_lastPreview || row < 0 || row >= files.size())
        return {};
    const PreviewInputs &last = *m_lastPreview;
    if (m_ruleList.isEmpty() || m_rulesUnusable)
        return {newName(files[row], row, last.rule, last.extensionRule, last.texts),
                ValueLack::None};
    static const std::vector<RuleFile> noDetails;
    static const std::vector<qsizetype> listingOrder;
    RuleList::Workspace space;
    QString name = previewName(files, row, last.rule, last.extensionRule, last.texts, m_ruleList,
                               m_fileDetails ? m_fileDetails->rows : noDetails,
                               m_counting ? m_counting->positions : listingOrder, space);
    return {std::move(name), space.lack()};
}

void Mainform::takeHandEdit(int row, const QString &name)
{
    const QStringList &files = m_fileListing.names();
    if (row < 0 || row >= files.size() || row >= m_preview->rowCount())
        return;
    // An emptied name gives the row back to the rules.
    if (name.isEmpty()) {
        m_handEdits.remove(files[row]);
        const auto [made, lack] = ruleMadeName(row);
        m_preview->setName(row, made, false, lack);
    } else {
        m_handEdits.insert(files[row], name);
        m_preview->setName(row, name, true);
    }
    markConflicts();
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
    QString text = m_folderProblem.isEmpty() ? m_conflictCount : m_folderProblem;
    if (m_tagReading && m_folderProblem.isEmpty()) {
        const QString reading = tr("タグを読んでいます（残り %1 件）").arg(m_tagReading->left());
        text = text.isEmpty() ? reading : text + u"　" + reading;
    }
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
    // Names typed for the files as they were named belong to no file now.
    m_handEdits.clear();
    m_fileDetails.reset();
    m_counting.reset();
    // What was made of the last reading goes first: at a million files the reading, the preview
    // and the check each hold a hundred megabytes or more.
    m_conflicts.reset();
    m_lastPreview.reset();
    m_preview->setRows({});
    m_files->setNames({});
    for (FolderListing *listing : {&m_fileListing, &m_typeListing, &m_logListing})
        listing->refresh(nullptr);
    // What the run or the undo freed would stay with the program beside the new reading.
    returnFreedMemory();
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
    // The request is its activation: a desktop that will not move the focus on its own (Wayland)
    // still gets the window's activation step, and where the focus does follow, that is no
    // second activation.
    ActivationTracker::instance().windowActivated(m_html);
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
    m_rulePanel->finishTyping();
    if (m_rulesUnusable) {
        tell(tr("ルール一覧に使えないルールがあります。直すまで実行できません。"));
        return;
    }
    // The names wait for the tags they are made of; a cancel cancels the run, not the reading.
    if (!waitForTags())
        return;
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
    returnFreedMemory();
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

void Mainform::namesFromList()
{
    const QStringList chosen = m_shell.pickOpenFiles(
        this, m_fileListing.folder(), tr("テキストファイル|*.txt;*.csv;*.tsv|すべてのファイル|*"),
        QString());
    if (chosen.isEmpty())
        return;
    const QStringList &files = m_fileListing.names();
    const NameListRead read = readNameList(chosen.first(), files);
    if (!read.result) {
        tell(tr("%1 を読めませんでした。\n%2").arg(chosen.first(), Messages::reason(read.result)));
        return;
    }
    if (!read.problems.isEmpty()) {
        // Nothing is taken from a list with a bad line: the rows would be named on a guess.
        QStringList lines;
        for (const NameListProblem &problem :
             read.problems.first(std::min<qsizetype>(read.problems.size(), 10)))
            lines.append(tr("%1 行目: %2").arg(problem.line).arg(nameListProblem(problem)));
        if (read.problems.size() > 10)
            lines.append(tr("ほか %1 行").arg(read.problems.size() - 10));
        tell(tr("名前のリストに使えない行があるため、名前を変えませんでした。\n%1")
                 .arg(lines.join(u'\n')));
        return;
    }
    for (qsizetype row = 0; row < files.size() && size_t(row) < read.names.size(); ++row) {
        if (const std::optional<QString> &name = read.names[size_t(row)]) {
            m_handEdits.insert(files[row], *name);
            m_preview->setName(int(row), *name, true);
        }
    }
    markConflicts();
}

QString Mainform::nameListProblem(const NameListProblem &problem)
{
    switch (problem.kind) {
    case NameListProblem::Kind::TooManyLines:
        return tr("ファイルの数より多い行です");
    case NameListProblem::Kind::UnknownName:
        return tr("「%1」という名前のファイルは一覧にありません").arg(problem.text);
    case NameListProblem::Kind::NamedTwice:
        return tr("同じファイルが二度出てきます");
    case NameListProblem::Kind::EmptyName:
        return tr("新しい名前がありません");
    case NameListProblem::Kind::BadColumns:
        return tr("現在の名前と新しい名前に分けられません");
    case NameListProblem::Kind::Undecodable:
        return tr("文字コードを読み取れません");
    }
    return {};
}

void Mainform::fillPresetMenu(QMenu *menu, void (Mainform::*pick)(const QString &))
{
    menu->clear();
    const QStringList names = m_presets.names();
    for (const QString &name : names) {
        QAction *item = menu->addAction(name);
        connect(item, &QAction::triggered, this, [this, pick, name] { (this->*pick)(name); });
    }
    menu->setEnabled(!names.isEmpty());
}

QString Mainform::presetProblem(const QString &what, const PresetRead &read)
{
    switch (read.status) {
    case PresetRead::Status::Read:
        return {};
    case PresetRead::Status::Missing:
    case PresetRead::Status::Unreadable:
        return tr("プリセット %1 を読めませんでした。\n%2")
            .arg(what, Messages::reason(read.result));
    case PresetRead::Status::Damaged:
        return tr("プリセット %1 は壊れているため使えません。\n%2").arg(what, read.problem);
    case PresetRead::Status::Newer:
        return tr("プリセット %1 はこのプログラムより新しい版で作られたため使えません。").arg(what);
    }
    return {};
}

void Mainform::usePreset(const QString &name, std::vector<ListRule> rules)
{
    m_presetName = name;
    Rules->setChecked(true);
    m_rulePanel->setRules(std::move(rules));
}

void Mainform::savePreset()
{
    const std::optional<QString> name = m_shell.askText(this, tr("プリセットの名前"), m_presetName);
    if (!name || name->trimmed().isEmpty())
        return;
    if (m_presets.names().contains(*name) &&
        !m_shell.confirm(this, tr("プリセット %1 を置き換えますか？").arg(*name)))
        return;
    const FsResult saved = m_presets.save(*name, m_rulePanel->rules());
    if (saved.code == EEXIST) {
        tell(tr("プリセット %1 のファイルは壊れているか新しい版のため、書き換えませんでした。")
                 .arg(*name));
        return;
    }
    if (!saved) {
        tell(tr("プリセット %1 を保存できませんでした。\n%2").arg(*name, Messages::reason(saved)));
        return;
    }
    m_presetName = *name;
}

void Mainform::loadPreset(const QString &name)
{
    PresetRead read = m_presets.load(name);
    if (!read.ok()) {
        tell(presetProblem(name, read));
        return;
    }
    usePreset(name, std::move(read.rules));
}

void Mainform::renamePreset(const QString &name)
{
    const std::optional<QString> to = m_shell.askText(this, tr("プリセットの新しい名前"), name);
    if (!to || to->trimmed().isEmpty() || *to == name)
        return;
    const FsResult renamed = m_presets.rename(name, *to);
    if (renamed.code == EEXIST)
        tell(tr("プリセット %1 はもうあります。").arg(*to));
    else if (renamed.code == EINVAL)
        tell(presetProblem(name, m_presets.load(name)));
    else if (!renamed)
        tell(tr("プリセット %1 の名前を変えられませんでした。\n%2")
                 .arg(name, Messages::reason(renamed)));
    else if (m_presetName == name)
        m_presetName = *to;
}

void Mainform::deletePreset(const QString &name)
{
    if (!m_shell.confirm(this, tr("プリセット %1 を削除しますか？").arg(name)))
        return;
    if (const FsResult removed = m_presets.remove(name); !removed)
        tell(tr("プリセット %1 を削除できませんでした。\n%2").arg(name, Messages::reason(removed)));
}

void Mainform::exportPreset()
{
    const QString name = m_presetName.isEmpty() ? tr("ルール") : m_presetName;
    const QString path =
        m_shell.pickSaveFile(this, QDir::homePath(), tr("プリセット|*.json"), name + u".json"_s);
    if (path.isEmpty())
        return;
    if (const FsResult written = PresetStore::exportTo(path, name, m_rulePanel->rules()); !written)
        tell(tr("%1 に書き出せませんでした。\n%2").arg(path, Messages::reason(written)));
}

void Mainform::importPreset()
{
    const QStringList chosen =
        m_shell.pickOpenFiles(this, QDir::homePath(), tr("プリセット|*.json"), QString());
    if (chosen.isEmpty())
        return;
    PresetRead read = PresetStore::importFrom(chosen.first());
    if (!read.ok()) {
        tell(presetProblem(chosen.first(), read));
        return;
    }
    usePreset(read.name, std::move(read.rules));
}

} // namespace torvane
