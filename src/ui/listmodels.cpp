#include "listmodels.h"

#include "ui/messages.h"

#include <QApplication>
#include <QListView>
#include <QStyle>

namespace torvane {

void NameListModel::setNames(const QStringList &names)
{
    beginResetModel();
    m_names = names;
    endResetModel();
}

int NameListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant NameListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return m_names.at(index.row());
    return {};
}

void PreviewModel::setNames(const QStringList &names)
{
    beginResetModel();
    m_names = names;
    m_ticked.assign(size_t(names.size()), true);
    m_marks = {};
    endResetModel();
}

void PreviewModel::setMarks(ConflictMarks marks)
{
    const bool before = m_marks.count() > 0;
    m_marks = std::move(marks);
    if (m_names.isEmpty() || (!before && m_marks.count() == 0))
        return;
    Q_EMIT dataChanged(index(0), index(int(m_names.size()) - 1),
                       {Qt::DecorationRole, Qt::BackgroundRole, Qt::ToolTipRole});
}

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
    if (row < 0 || row >= m_names.size() || m_ticked[size_t(row)] == ticked)
        return;
    m_ticked[size_t(row)] = ticked;
    const QModelIndex changed = index(row);
    Q_EMIT dataChanged(changed, changed, {Qt::CheckStateRole});
}

int PreviewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_names.size());
}

QVariant PreviewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_names.size())
        return {};
    const RowConflict conflict = m_marks.count() > 0 ? m_marks.at(index.row()) : RowConflict{};
    const bool marked = conflict.reason != Conflict::None;
    switch (role) {
    case Qt::DisplayRole:
        return m_names.at(index.row());
    case Qt::ToolTipRole:
        if (marked)
            return QString(m_names.at(index.row()) + u'\n' + Messages::conflict(conflict));
        return m_names.at(index.row());
    case Qt::CheckStateRole:
        return m_ticked[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
    case Qt::DecorationRole:
        if (!marked)
            return {};
        // A log keeps its name as it always has: a note, not a warning.
        if (conflict.reason == Conflict::KeptAsLog) {
            if (m_noteIcon.isNull())
                m_noteIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation);
            return m_noteIcon;
        }
        if (m_markIcon.isNull())
            m_markIcon = QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
        return m_markIcon;
    case Qt::BackgroundRole:
        if (!marked || conflict.reason == Conflict::KeptAsLog)
            return {};
        return markColour(QGuiApplication::palette());
    default:
        return {};
    }
}

bool PreviewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !index.isValid())
        return false;
    setTicked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

Qt::ItemFlags PreviewModel::flags(const QModelIndex &index) const
{
    // The root is no row: it carries no tick.
    if (!index.isValid())
        return QAbstractListModel::flags(index);
    return QAbstractListModel::flags(index) | Qt::ItemIsUserCheckable;
}

QSize PreviewDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem plain = option;
    initStyleOption(&plain, index);
    plain.features &= ~QStyleOptionViewItem::HasDecoration;
    plain.icon = {};
    plain.decorationSize = {};
    const QWidget *widget = option.widget;
    const QStyle *style = widget ? widget->style() : QApplication::style();
    size.setHeight(style->sizeFromContents(QStyle::CT_ItemViewItem, &plain, {}, widget).height());
    return size;
}

void pairRows(QListView *first, QListView *second)
{
    const auto follow = [](QListView *from, QListView *to) {
        const int row = from->currentIndex().row();
        if (row < 0 || row >= to->model()->rowCount() || to->currentIndex().row() == row)
            return;
        to->setCurrentIndex(to->model()->index(row, 0));
    };
    for (auto signal : {&QListView::pressed, &QListView::clicked}) {
        QObject::connect(first, signal, second, [=] { follow(first, second); });
        QObject::connect(second, signal, first, [=] { follow(second, first); });
    }
}

} // namespace torvane
