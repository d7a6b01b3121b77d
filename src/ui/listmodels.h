#pragma once

#include "workbench/conflicts.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QStringList>
#include <QStyledItemDelegate>

class QListView;

#include <vector>

namespace torvane {

// The rows of a file list: a list of names shown as they are, bytes that are not UTF-8 marked and
// shown as "\\xE9". Replacing the names is one reset, so a folder of 100,000 files fills at once.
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
    mutable QIcon m_markIcon;
};

// The preview: one row per listed file, its new name with its tick and its mark, kept whole as
// the run takes them. A row whose new name the run would refuse is marked: a warning icon, a
// background of its own and the reason in its tool tip; a warning or a note has its icon and
// reason only.
class PreviewModel : public QAbstractListModel
{
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    // Whether the row's name was typed by hand or taken from a list.
    static constexpr int EditedRole = Qt::UserRole + 1;

    // Replaces every row.
    void setRows(QList<PreviewRow> rows);
    const QList<PreviewRow> &rows() const { return m_rows; }
    // Ticks every row again and takes every mark away.
    void tickAll();
    QStringList newNames() const;
    bool isTicked(int row) const { return m_rows.at(row).ticked; }
    void setTicked(int row, bool ticked);
    // Gives the row a new name, typed by hand (`edited`) or the rules' own again, with what the
    // rules' tokens lacked for it.
    void setName(int row, const QString &name, bool edited, ValueLack lack = ValueLack::None);
    // Marks exactly the rows of `marks`.
    void setMarks(const ConflictMarks &marks);

    // The background of a marked row: the palette's base tinted amber, so the palette's text
    // stays readable on it in light and dark palettes alike.
    static QColor markColour(const QPalette &palette);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // The user typed a new name for `row`; the rows stay as they are until the window remakes them.
    void nameEdited(int row, const QString &name);

private:
    void clearMarks();

    QList<PreviewRow> m_rows;
    qsizetype m_marked = 0; // rows with a mark
    mutable QIcon m_markIcon;
    mutable QIcon m_noteIcon;
};

// Draws the preview's rows, a mark's icon within the height of a row without one: the rows of
// the preview stay in line with those of the file list beside it.
class PreviewDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};

// Tells assistive technology what a list with ticks and marks cannot show it otherwise: a tick
// changed (a state change of its row), and a row's mark changed (its description), for the row
// changed alone or else the row the reader is on.
void announceRowChanges(QListView *view);

// Keeps two lists whose rows belong together on the same row: a click or a mouse press on either
// makes the other's row of that index current. Only the highlight moves, never a tick; setting a
// row a list already shows starts nothing further.
void pairRows(QListView *first, QListView *second);

} // namespace torvane
