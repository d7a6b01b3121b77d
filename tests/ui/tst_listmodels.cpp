#include "ui/listmodels.h"

#include <cmath>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>

using namespace torvane;
using namespace Qt::StringLiterals;

static QList<PreviewRow> rowsOf(const QStringList &newNames)
{
    QList<PreviewRow> rows;
    for (const QString &name : newNames)
        rows.append({name});
    return rows;
}

class ListModelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesFollowTheListing();
    void previewTicks();
    void previewMarks();
    void markReadsInLightAndDark_data();
    void markReadsInLightAndDark();
};

void ListModelsTest::namesFollowTheListing()
{
    NameListModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.setNames({u"a.txt"_s, u"b.txt"_s, u"c.txt"_s});
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.data(model.index(2), Qt::DisplayRole).toString(), u"c.txt"_s);
    model.setNames({u"z.txt"_s});
    QCOMPARE(model.rowCount(), 1);
    QVERIFY(!model.data(model.index(1), Qt::DisplayRole).isValid());
    model.setNames({});
    QCOMPARE(model.rowCount(), 0);
}

void ListModelsTest::previewTicks()
{
    PreviewModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(rowsOf({u"A.Txt"_s, u"B.Txt"_s, u"C.Txt"_s}));
    QVERIFY(model.flags(model.index(1)).testFlag(Qt::ItemIsUserCheckable));

    // A view unticks a row as an int check state; only that row changes.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(1), int(Qt::Unchecked), Qt::CheckStateRole));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].value<QModelIndex>().row(), 1);
    QCOMPARE(model.data(model.index(1), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QVERIFY(model.isTicked(0) && !model.isTicked(1) && model.isTicked(2));

    // A typed name goes to the window, which remakes the row; the same tick again changes nothing.
    QSignalSpy typed(&model, &PreviewModel::nameEdited);
    QVERIFY(model.setData(model.index(0), u"x"_s, Qt::EditRole));
    QCOMPARE(typed.size(), 1);
    QCOMPARE(typed[0][1].toString(), u"x"_s);
    QCOMPARE(model.rows().at(0).newName, u"A.Txt"_s);
    model.setTicked(1, false);
    QCOMPARE(changed.size(), 1);

    // The rows go to the run as they are: names with their ticks.
    QCOMPARE(model.rows().at(1).newName, u"B.Txt"_s);
    QVERIFY(!model.rows().at(1).ticked);
    // The same names again start with every row ticked; a name typed by hand stays typed.
    model.setName(2, u"typed.txt"_s, true);
    QVERIFY(model.data(model.index(2), PreviewModel::EditedRole).toBool());
    model.tickAll();
    QVERIFY(model.isTicked(0) && model.isTicked(1) && model.isTicked(2));
    QCOMPARE(model.rows().at(2).newName, u"typed.txt"_s);
    QVERIFY(model.rows().at(2).edited);
    QCOMPARE(model.newNames(), (QStringList{u"A.Txt"_s, u"B.Txt"_s, u"typed.txt"_s}));
    // New names start with every row ticked.
    model.setTicked(0, false);
    model.setRows(rowsOf({u"A.Txt"_s, u"B.Txt"_s}));
    QVERIFY(model.isTicked(0) && model.isTicked(1));
}

void ListModelsTest::previewMarks()
{
    PreviewModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setRows(rowsOf({u"A.Txt"_s, u"A.Txt"_s, u"B.Txt"_s}));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setMarks({{{1, {Conflict::SameName, 0}}}});
    QCOMPARE(changed.size(), 1);

    const auto data = [&](int row, int role) {
        return model.data(model.index(row), role);
    };
    QVERIFY(!data(1, Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(data(1, Qt::BackgroundRole).value<QColor>().isValid());
    QCOMPARE(data(1, Qt::ToolTipRole).toString(), u"A.Txt\n1 行目と同じ名前になります"_s);
    QCOMPARE(data(1, Qt::DisplayRole).toString(), u"A.Txt"_s);
    // Unmarked rows look as they always did.
    for (const int row : {0, 2}) {
        QVERIFY(!data(row, Qt::DecorationRole).isValid());
        QVERIFY(!data(row, Qt::BackgroundRole).isValid());
        QCOMPARE(data(row, Qt::ToolTipRole).toString(), data(row, Qt::DisplayRole).toString());
    }
    // A check's marks replace the last one's.
    model.setMarks({{{2, {Conflict::Hidden}}}});
    QCOMPARE(changed.size(), 2);
    QVERIFY(!data(1, Qt::DecorationRole).isValid());
    QCOMPARE(model.rows().at(1).mark, RowConflict{});
    // A warning: its icon and reason, but not the background of a row the run refuses.
    QVERIFY(!data(2, Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!data(2, Qt::BackgroundRole).isValid());
    QCOMPARE(data(2, Qt::ToolTipRole).toString(),
             u"B.Txt\n名前が「.」で始まり、隠しファイルになります"_s);
    // No marks before or after: nothing to repaint.
    model.setMarks({});
    model.setMarks({});
    QCOMPARE(changed.size(), 3);
    // New names and the same names again come without marks.
    model.setMarks({{{0, {Conflict::TooLong}}}});
    model.tickAll();
    QVERIFY(!data(0, Qt::DecorationRole).isValid());
    model.setMarks({{{0, {Conflict::TooLong}}}});
    model.setRows(rowsOf({u"C.Txt"_s}));
    QVERIFY(!data(0, Qt::DecorationRole).isValid());
}

void ListModelsTest::markReadsInLightAndDark_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<QColor>("text");
    QTest::newRow("light") << QColor(255, 255, 255) << QColor(0, 0, 0);
    QTest::newRow("dark") << QColor(0x2a, 0x2a, 0x2a) << QColor(255, 255, 255);
    QTest::newRow("dark blue") << QColor(0x1e, 0x1e, 0x2e) << QColor(0xcd, 0xd6, 0xf4);
}

void ListModelsTest::markReadsInLightAndDark()
{
    QFETCH(QColor, base);
    QFETCH(QColor, text);
    QPalette palette;
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::Text, text);
    const QColor mark = PreviewModel::markColour(palette);
    // WCAG contrast: the text stays readable on the mark, and the mark stands out of the list.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const auto contrast = [&](const QColor &a, const QColor &b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    QVERIFY2(contrast(mark, text) >= 4.5, qPrintable(QString::number(contrast(mark, text))));
    QVERIFY2(contrast(mark, base) >= 1.2, qPrintable(QString::number(contrast(mark, base))));
}

QTEST_MAIN(ListModelsTest)
#include "tst_listmodels.moc"
