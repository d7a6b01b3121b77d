#pragma once

#include "workbench/conflicts.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QStringList>
#include <QStyledItemDelegate>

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

// The preview: one new name per row, each with a tick. A row whose new name the run would
// refuse is marked: a warning icon, a background of its own and the reason in its tool tip.
class PreviewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Replaces every row; every row is ticked and none is marked.
    void setNames(const QStringList &names);
    const QStringList &names() const { return m_names; }
    bool isTicked(int row) const { return m_ticked.at(size_t(row)); }
    const std::vector<bool> &ticks() const { return m_ticked; }
    void setTicked(int row, bool ticked);
    void setMarks(ConflictMarks marks);
    const ConflictMarks &marks() const { return m_marks; }

    // The background of a marked row: the palette's base tinted amber, so the palette's text
    // stays readable on it in light and dark palettes alike.
    static QColor markColour(const QPalette &palette);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_names;
    std::vector<bool> m_ticked;
    ConflictMarks m_marks;
    mutable QIcon m_markIcon;
    mutable QIcon m_noteIcon;
};

// Draws the preview's rows, a mark's icon within the height of a row without one: the rows of
// the preview stay in line with those of the file list beside it.
class PreviewDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Keeps two lists whose rows belong together on the same row: a click or a mouse press on either
// makes the other's row of that index current. Only the highlight moves, never a tick; setting a
// row a list already shows starts nothing further.
void pairRows(QListView *first, QListView *second);

} // namespace torvane
