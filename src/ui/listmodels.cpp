/*
 * Item models and view helpers for the program's lists. NameListModel shows a flat list of names
 * and flags those holding kept bytes or awkward names. PreviewModel holds the rename preview rows
 * with their ticks, hand-made names and conflict marks, and keeps m_marked as a count of marks
 * set, so clearing can stop early and repainting can be skipped. A name typed into the preview is
 * not stored by the model: it is emitted as nameEdited, and the window writes it back through
 * setName. PreviewDelegate italicises hand-made names and sizes every row as if it had no icon;
 * announceRowChanges and pairRows connect views to assistive tools and to each other.
 */
#include "listmodels.h"

#include "platform/textcodec.h"
#include "ui/messages.h"
#include "workbench/renamerows.h"

#include <QAccessible>
#include <QApplication>
#include <QListView>
#include <QStyle>

namespace torvane {

void NameListModel::setNames(const QStringList &names)
{
    // A full reset makes attached views drop their rows and current index and read the list again.
    beginResetModel();
    m_names = names;
    endResetModel();
}

int NameListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: no index has children.
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    // A row past the end, for example after the list shrinks, yields no data.
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    const QString &name = m_names.at(index.row());
    // Names the user may want to repair: bytes that are not UTF-8, or what other systems refuse.
    const auto why = [&name]() -> QString {
        if (holdsKeptBytes(name))
            return Messages::keptBytes();
        if (isAwkwardName(name))
            return Messages::awkwardName();
        return {};
    };
    switch (role) {
    case Qt::DisplayRole:
        return showKeptBytes(name);
    case Qt::ToolTipRole:
        if (const QString reason = why(); !reason.isEmpty())
            return QString(showKeptBytes(name) + u'\n' + reason);
        // Without a reason, the tool tip is the stored name itself, not the showKeptBytes form.
        return name;
    case Qt::AccessibleDescriptionRole:
        return why();
    case Qt::DecorationRole:
        if (why().isEmpty())
            return {};
        // The warning icon is fetched once, on the first flagged row asked for, and cached in a
        // member that data() may change although it is const.
        if (m_markIcon.isNull())
            m_markIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return m_markIcon;
    default:
        return {};
    }
}

void PreviewModel::setRows(QList<PreviewRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The count is rebuilt from the new rows, so marks carried in with them are counted.
    m_marked = std::count_if(m_rows.cbegin(), m_rows.cend(), [](const PreviewRow &row) {
        return row.mark.reason != Conflict::None;
    });
    endResetModel();
}

void PreviewModel::tickAll()
{
    beginResetModel();
    for (PreviewRow &row : m_rows)
        row = {std::move(row.newName), true, {}, row.edited};
    m_marked = 0;
    endResetModel();
}

QStringList PreviewModel::newNames() const
{
    QStringList names;
    names.reserve(m_rows.size());
    for (const PreviewRow &row : m_rows)
        names.append(row.newName);
    return names;
}

void PreviewModel::clearMarks()
{
    // The walk stops once every counted mark is cleared, so with no marks no rows are visited. No
    // signal is sent here; setMarks sends one.
    for (qsizetype i = 0; m_marked > 0 && i < m_rows.size(); ++i) {
        if (m_rows[i].mark.reason != Conflict::None) {
            m_rows[i].mark = {};
            --m_marked;
        }
    }
}

void PreviewModel::setMarks(const ConflictMarks &marks)
{
    // Remembers whether any mark was showing, so that clearing old marks with no new ones still
    // repaints the rows.
    const bool before = m_marked > 0;
    clearMarks();
    for (const MarkedRow &m : marks.marked) {
        // Marks for rows beyond the end are ignored.
        if (m.row < m_rows.size()) {
            m_rows[m.row].mark = m.conflict;
            ++m_marked;
        }
    }
    // No signal when there are no rows, or when nothing was marked before and nothing is marked
    // now.
    if (m_rows.isEmpty() || (!before && m_marked == 0))
        return;
    // One signal covers every row, for the roles that a mark changes: icon, background, tool tip
    // and description.
    Q_EMIT dataChanged(
        index(0), index(int(m_rows.size()) - 1),
        {Qt::DecorationRole, Qt::BackgroundRole, Qt::ToolTipRole, Qt::AccessibleDescriptionRole});
}

// Mixes 35% amber into the palette's base colour and rounds each channel. On a white base, green
// is 255*0.65+170*0.35=225.25, which gives 225, and blue is 165.75, which gives 166; the result is
// (255, 225, 166).
QColor PreviewModel::markColour(const QPalette &palette)
{
    const QColor base = palette.color(QPalette::Base);
    const QColor amber(255, 170, 0);
    constexpr double tint = 0.35;
    const auto mix = [&](int a, int b) {
        return int(a * (1 - tint) + b * tint + 0.5);
    };
    return QColor(mix(base.red(), amber.red()), mix(base.green(), amber.green()),
                  mix(base.blue(), amber.blue()));
}

void PreviewModel::setTicked(int row, bool ticked)
{
    // Out-of-range rows and unchanged ticks send no signal.
    if (row < 0 || row >= m_rows.size() || m_rows[row].ticked == ticked)
        return;
    m_rows[row].ticked = ticked;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::CheckStateRole});
}

void PreviewModel::setName(int row, const QString &name, bool edited, ValueLack lack)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].newName = name;
    m_rows[row].edited = edited;
    m_rows[row].lack = lack;
    const QModelIndex changed = index(row);
    // EditedRole is included so that the delegate redraws the row in or out of italics.
    Q_EMIT dataChanged(changed, changed,
                       {Qt::DisplayRole, Qt::EditRole, Qt::ToolTipRole,
                        Qt::AccessibleDescriptionRole, EditedRole});
}

int PreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant PreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const PreviewRow &row = m_rows.at(index.row());
    const Conflict reason = row.mark.reason;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return showKeptBytes(row.newName);
    case Qt::ToolTipRole:
    case Qt::AccessibleDescriptionRole: {
        // A reader has the name already: its description is what the tool tip adds.
        QStringList lines;
        if (role == Qt::ToolTipRole)
            lines.append(showKeptBytes(row.newName));
        if (row.edited)
            lines.append(tr("手で付けた名前 (空にするとルールの名前に戻ります)"));
        if (reason != Conflict::None)
            lines.append(Messages::conflict(row.mark));
        if (holdsKeptBytes(row.newName))
            lines.append(Messages::keptBytes());
        return lines.join(u'\n');
    }
    case EditedRole:
        return row.edited;
    case Qt::CheckStateRole:
        return row.ticked ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (reason == Conflict::None)
            return {};
        // A log keeps its name as it always has: a note, not a warning.
        if (reason == Conflict::KeptAsLog) {
            if (m_noteIcon.isNull())
                m_noteIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
            return m_noteIcon;
        }
        if (m_markIcon.isNull())
            m_markIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return m_markIcon;
    case Qt::BackgroundRole:
        // Only conflicts that refuses() reports get the amber background; other marks show just
        // their icon.
        if (!refuses(reason))
            return {};
        return markColour(QGuiApplication::palette());
    default:
        return {};
    }
}

bool PreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    if (role == Qt::EditRole) {
        // A name left as shown keeps its bytes: "\\xE9" typed is those four characters.
        const QString typed = value.toString();
        // Text left exactly as shown returns without a signal, so the stored name, kept bytes
        // included, stays as it is.
        if (typed == showKeptBytes(m_rows.at(index.row()).newName))
            return true;
        // The window decides what a typed name does to the rows: it remakes them.
        Q_EMIT nameEdited(index.row(), typed);
        return true;
    }
    if (role != Qt::CheckStateRole)
        return false;
    // Anything other than Checked unticks the row; setTicked sends the change signal.
    setTicked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags PreviewModel::flags(const QModelIndex &index) const
{
    // The root is no row: it carries no tick.
    if (!index.isValid())
        return QAbstractListModel::flags(index);
    // Every row is checkable and editable.
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable | Qt::ItemIsEditable;
}

void PreviewDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A name typed by hand stands apart in the view's own font.
    if (index.data(PreviewModel::EditedRole).toBool())
        option->font.setItalic(true);
}

QSize PreviewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The width comes from the base size hint; the height is worked out again below.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    // With the decoration taken out, a marked row with an icon has the same height as an unmarked
    // one, so all rows stay uniform.
    plain.features &= ~QStyleOptionViewItem::HasDecoration;
    plain.icon = {};
    plain.decorationSize = {};
    const QWidget *widget = option.widget;
    // When the option names no widget, the application's style is used.
    const QStyle *style = widget ? widget->style() : QApplication::style();
    size.setHeight(style->sizeFromContents(QStyle::CT_ItemViewItem, &plain, {}, widget).height());
    return size;
}

void announceRowChanges(QListView *view)
{
    QObject::connect(
        view->model(), &QAbstractItemModel::dataChanged, view,
        [view](const QModelIndex &first, const QModelIndex &last, const QList<int> &roles) {
            // Nothing is sent while no assistive tool is active.
            if (!QAccessible::isActive())
                return;
            QAccessibleInterface *list = QAccessible::queryAccessibleInterface(view);
            QAccessibleTableInterface *table = list ? list->tableInterface() : nullptr;
            // A view that exposes no table interface gets no announcements.
            if (!table)
                return;
            const auto cell = [&](int row) {
                return table->cellAt(row, 0);
            };
            // A tick change is announced for every row in the changed range.
            if (roles.contains(Qt::CheckStateRole)) {
                QAccessible::State changed;
                changed.checked = true;
                for (int row = first.row(); row <= last.row(); ++row) {
                    if (QAccessibleInterface *item = cell(row)) {
                        QAccessibleStateChangeEvent event(item, changed);
                        QAccessible::updateAccessibility(&event);
                    }
                }
            }
            if (roles.contains(Qt::AccessibleDescriptionRole)) {
                // Every row's marks are made anew at once: a reader hears of the row it is on.
                const int current = view->currentIndex().row();
                // A single-row change is announced for that row; a wider range is announced only
                // for the current row, and only if that row lies within the range, so a view with
                // no current row hears nothing.
                const bool one = first.row() == last.row();
                const int row = one ? first.row() : current;
                if (row >= first.row() && row <= last.row()) {
                    if (QAccessibleInterface *item = cell(row)) {
                        QAccessibleEvent event(item, QAccessible::DescriptionChanged);
                        QAccessible::updateAccessibility(&event);
                    }
                }
            }
        });
}

void pairRows(QListView *first, QListView *second)
{
    // Copies the current row to the other view when that view has that row. The equality check
    // keeps the two views from setting each other in a loop.
    const auto follow = [](QListView *from, QListView *to) {
        const int row = from->currentIndex().row();
        if (row < 0 || row >= to->model()->rowCount() || to->currentIndex().row() == row)
            return;
        to->setCurrentIndex(to->model()->index(row, 0));
    };
    // Only mouse presses and clicks are followed; moving the current row with the keyboard leaves
    // the other view where it is. After a press, the click that follows finds the rows already
    // equal.
    for (auto signal : {&QListView::pressed, &QListView::clicked}) {
        QObject::connect(first, signal, second, [=] { follow(first, second); });
        QObject::connect(second, signal, first, [=] { follow(second, first); });
    }
}

} // namespace torvane
