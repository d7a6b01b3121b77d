#include "htmlform.h"

#include "linkrepair/linkrewriter.h"
#include "linkrepair/logpairs.h"
#include "linkrepair/siterepair.h"
#include "renamelog/lognames.h"
#include "shell/shell.h"
#include "ui/activation.h"
#include "ui/listmodels.h"
#include "ui/messages.h"
#include "ui/placement.h"
#include "ui/workprogress.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace torvane {

namespace {

// A box that shows a path; it is named for what it holds, the path being the description.
QLabel *boxedLabel(QWidget *parent, const QString &name, const QString &role, const QRect &place)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setAccessibleName(role);
    label->setGeometry(place);
    label->setFrameStyle(QFrame::Box | QFrame::Plain);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The button at the end of a box that opens its dialog.
QPushButton *chooseButton(QWidget *parent, const QString &name, const QString &role,
                          const QRect &place)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setText(u"..."_s);
    button->setAccessibleName(role);
    button->setToolTip(role);
    button->setGeometry(place);
    // Enter opens it as Space does.
    button->setAutoDefault(true);
    return button;
}

// A window of its own, to assistive tools too: a plain widget would read as a filler.
QAccessibleInterface *windowAccessible(const QString &className, QObject *object)
{
    if (className != QLatin1String(Htmlform::staticMetaObject.className()) ||
        !object->isWidgetType())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
}

} // namespace

const QString Htmlform::pageFilter = u"HyperTextMarkup|*.htm;*.html;*.shtml"_s;

Htmlform::Htmlform(Shell &shell, QWidget *parent)
    : QWidget(parent, Qt::Window), m_shell(shell), m_folderListing(u"*.*"_s, HiddenFiles::Include),
      m_logListing(u"rename*.log"_s, HiddenFiles::Exclude,
                   [](QStringView name) { return isLogName(name); })
{
    static const bool factoryInstalled = (QAccessible::installFactory(windowAccessible), true);
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(u"Html Link"_s);
    setFont(japaneseFont(9));
    resize(twips(0, 0, 7656, 4164).size());

    Label2 = new QLabel(u"HtmlFile"_s, this);
    Label2->setObjectName(u"Label2"_s);
    Label2->setGeometry(twips(120, 120, 735, 255));
    // Each box ends in a button that the keyboard reaches; a double-click on the box still works.
    Label1 = boxedLabel(this, u"Label1"_s, tr("修正するページ"), twips(1200, 120, 6075, 255));
    ChoosePage =
        chooseButton(this, u"ChoosePage"_s, tr("修正するページを選ぶ"), twips(7305, 120, 270, 255));
    Label2->setBuddy(ChoosePage);
    Label3 = new QLabel(u"RenameFiles"_s, this);
    Label3->setObjectName(u"Label3"_s);
    Label3->setGeometry(twips(120, 480, 1095, 255));
    Rfiles = boxedLabel(this, u"Rfiles"_s, tr("名前を変えたファイルのフォルダー"),
                        twips(1200, 480, 6075, 255));
    ChooseFolder =
        chooseButton(this, u"ChooseFolder"_s, tr("名前を変えたファイルのフォルダーを選ぶ"),
                     twips(7305, 480, 270, 255));
    Label3->setBuddy(ChooseFolder);
    Label4 = new QLabel(tr("現在のファイル名"), this);
    Label4->setObjectName(u"Label4"_s);
    Label4->setGeometry(twips(120, 960, 1455, 255));
    Label5 = new QLabel(tr("以前のファイル名"), this);
    Label5->setObjectName(u"Label5"_s);
    Label5->setGeometry(twips(5040, 960, 1455, 255));

    m_current = new NameListModel(this);
    m_former = new NameListModel(this);
    List1 = new QListView(this);
    List1->setObjectName(u"List1"_s);
    List1->setAccessibleName(Label4->text());
    List1->setGeometry(twips(120, 1200, 4815, 2400));
    List1->setModel(m_current);
    List2 = new QListView(this);
    List2->setObjectName(u"List2"_s);
    List2->setAccessibleName(Label5->text());
    List2->setGeometry(twips(5040, 1200, 2535, 2400));
    List2->setModel(m_former);
    for (QListView *list : {List1, List2}) {
        list->setUniformItemSizes(true);
        list->setEditTriggers(QAbstractItemView::NoEditTriggers);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    // Has no role: kept, never shown.
    dumlist = new QListWidget(this);
    dumlist->setObjectName(u"dumlist"_s);
    dumlist->setAccessibleName(tr("空のリスト"));
    dumlist->setGeometry(twips(720, 2880, 855, 1224));
    dumlist->hide();

    Command1 = new QPushButton(tr("実行"), this);
    Command1->setObjectName(u"Command1"_s);
    Command1->setGeometry(twips(4800, 3720, 1335, 375));
    Command2 = new QPushButton(tr("終了"), this);
    Command2->setObjectName(u"Command2"_s);
    Command2->setGeometry(twips(6360, 3720, 1215, 375));
    giveKey(Command1, tr("Alt+R"));
    giveKey(Command2, tr("Alt+X"));

    Label1->installEventFilter(this);
    Rfiles->installEventFilter(this);
    pairRows(List1, List2);
    connect(ChoosePage, &QPushButton::clicked, this, &Htmlform::pickHtmlFile);
    connect(ChooseFolder, &QPushButton::clicked, this, &Htmlform::chooseFolder);
    connect(Command1, &QPushButton::clicked, this, &Htmlform::run);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
    connect(&ActivationTracker::instance(), &ActivationTracker::activated, this,
            [this](QWidget *window) {
                // After the activation has been delivered: it may open a dialog.
                if (window == this)
                    QMetaObject::invokeMethod(this, &Htmlform::activation, Qt::QueuedConnection);
            });
}

// Marks a procedure of the window that may wait on a dialog. A reader's action can reach the
// window's 終了 behind a message box; the window must outlive the procedure, so it closes after.
struct Htmlform::Busy
{
    explicit Busy(Htmlform &owner) : form(owner) { ++form.m_busy; }
    ~Busy()
    {
        if (--form.m_busy == 0 && form.m_closeWhenFree)
            QMetaObject::invokeMethod(&form, &QWidget::close, Qt::QueuedConnection);
    }
    Q_DISABLE_COPY_MOVE(Busy)
    Htmlform &form;
};

Htmlform::~Htmlform() = default;

void Htmlform::closeEvent(QCloseEvent *event)
{
    if (m_busy > 0) {
        m_closeWhenFree = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

const QStringList &Htmlform::currentPaths() const
{
    return m_current->names();
}

const QStringList &Htmlform::formerNames() const
{
    return m_former->names();
}

bool Htmlform::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == Label1) {
            pickHtmlFile();
            return true;
        }
        if (watched == Rfiles) {
            chooseFolder();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Htmlform::setFolderText(const QString &folder)
{
    // As a label's change event: only a new text is a change.
    if (folder == Rfiles->text())
        return;
    Rfiles->setText(folder);
    Rfiles->setAccessibleDescription(folder);
    folderChange();
}

void Htmlform::folderChange()
{
    // A folder that cannot be listed adds no pairs.
    m_listed = m_folderListing.setFolder(Rfiles->text()).ok() &&
               m_logListing.setFolder(Rfiles->text()).ok() && m_folderListing.refresh().ok() &&
               m_logListing.refresh().ok();
    GetFilenames();
}

void Htmlform::GetFilenames()
{
    const Busy busy(*this);
    if (!m_listed || m_logListing.count() == 0)
        return;
    const LinkPairs pairs =
        pairsFromLatestLog(m_folderListing.folder(), m_folderListing.names(), m_logListing.names());
    if (!pairs.problem)
        m_shell.showMessage(this, Messages::logUnreadable(pairs.log, pairs.problem));
    if (pairs.currentPaths.isEmpty())
        return;
    // Appended behind the pairs of folders chosen before.
    m_current->setNames(m_current->names() + pairs.currentPaths);
    m_former->setNames(m_former->names() + pairs.formerNames);
}

void Htmlform::chooseFolder()
{
    const Busy busy(*this);
    const QString folder = m_shell.pickFolder(this, u"Select RenameFiles Directory"_s);
    if (!folder.isEmpty())
        setFolderText(folder);
}

void Htmlform::pickHtmlFile()
{
    const Busy busy(*this);
    const QStringList chosen =
        m_shell.pickOpenFiles(this, m_folderListing.folder(), pageFilter, m_pages.value(0));
    if (!chosen.isEmpty())
        m_pages = chosen;
    // The box keeps its size: with several pages the count comes first, where it is never cut.
    Label1->setText(m_pages.size() > 1 ? Messages::chosenPages(m_pages) : m_pages.value(0));
    Label1->setAccessibleDescription(Label1->text());
    Label1->setToolTip(m_pages.size() > 1 ? m_pages.join(u'\n') : QString());
}

void Htmlform::activation()
{
    const Busy busy(*this);
    if (!m_listed || m_logListing.count() == 0)
        m_shell.showMessage(this, Messages::noRenameLog());
    if (m_pages.isEmpty())
        pickHtmlFile();
}

void Htmlform::run()
{
    const Busy busy(*this);
    if (m_pages.size() > 1) {
        const SiteRepair repair = withProgress(
            this, tr("ページのリンクを修正しています…"), [&](const PageProgress &progress) {
                return fixPages(m_pages, currentPaths(), formerNames(), progress);
            });
        // One message for them all: a whole site must not mean a box for every page.
        m_shell.showMessage(this, Messages::pagesRepaired(repair));
        return;
    }
    const QString page = m_pages.value(0);
    if (page.isEmpty() || !isOrdinaryFile(page)) {
        m_shell.showMessage(this, Messages::fileLost());
        return;
    }
    const LinkRepairResult result = fixLinks(page, currentPaths(), formerNames());
    if (!result.ok()) {
        m_shell.showMessage(this, Messages::linkRepairFailure(result));
        return;
    }
    m_shell.showMessage(this, Messages::repaired(result));
    // What the count leaves out: links the page's encoding kept from being repaired.
    if (const QString left = Messages::linksLeftOut(result); !left.isEmpty())
        m_shell.showMessage(this, left);
}

} // namespace torvane
