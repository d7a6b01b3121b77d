#include "listmodels.h"

#include <QListView>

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
    endResetModel();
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
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return m_names.at(index.row());
    case Qt::CheckStateRole:
        return m_ticked[size_t(index.row())] ? Qt::Checked : Qt::Unchecked;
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
