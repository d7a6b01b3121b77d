#pragma once

#include <QAbstractListModel>
#include <QStringList>

class QListView;

#include <vector>

namespace torvane {

// The rows of a file list: a list of names shown as they are. Replacing the names is one reset,
// so a folder of 100,000 files fills at once.
class NameListModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    void setNames(const QStringList &names);
    const QStringList &names() const { return m_names; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

private:
    QStringList m_names;
};

// The preview: one new name per row, each with a tick.
class PreviewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every row; every row is ticked.
    void setNames(const QStringList &names);
    const QStringList &names() const { return m_names; }
    bool isTicked(int row) const { return m_ticked.at(size_t(row)); }
    void setTicked(int row, bool ticked);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_names;
    std::vector<bool> m_ticked;
};

// Keeps two lists whose rows belong together on the same row: a click or a mouse press on either
// makes the other's row of that index current. Only the highlight moves, never a tick; setting a
// row a list already shows starts nothing further.
void pairRows(QListView *first, QListView *second);

} // namespace torvane
