#include "ui/listmodels.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace torvane;
using namespace Qt::StringLiterals;

class ListModelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesFollowTheListing();
    void previewTicks();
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
    model.setNames({u"A.Txt"_s, u"B.Txt"_s, u"C.Txt"_s});
    QVERIFY(model.flags(model.index(1)).testFlag(Qt::ItemIsUserCheckable));

    // A view unticks a row as an int check state; only that row changes.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(1), int(Qt::Unchecked), Qt::CheckStateRole));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed[0][0].value<QModelIndex>().row(), 1);
    QCOMPARE(model.data(model.index(1), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);
    QVERIFY(model.isTicked(0) && !model.isTicked(1) && model.isTicked(2));

    // Text is not editable; the same tick again changes nothing.
    QVERIFY(!model.setData(model.index(0), u"x"_s, Qt::EditRole));
    model.setTicked(1, false);
    QCOMPARE(changed.size(), 1);

    // New names start with every row ticked.
    model.setNames({u"A.Txt"_s, u"B.Txt"_s});
    QVERIFY(model.isTicked(0) && model.isTicked(1));
}

QTEST_GUILESS_MAIN(ListModelsTest)
#include "tst_listmodels.moc"
