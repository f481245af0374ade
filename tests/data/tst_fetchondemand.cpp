// Lists that fetch as they scroll: rows arrive in batches, the model tells its views
// before and after every change, footers and counts cover every row.
#include "TestEnv.h"
#include "data/QueryModel.h"
#include "widgets/DBGrid.h"

#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QtTest>

class TestFetchOnDemand : public QObject {
    Q_OBJECT
private slots:
    void rowsArriveInBatches();
    void cursorWalksPastTheRowsHeld();
    void modelTellsBeforeItChanges();
    void gridFootersCoverEveryRow();
    void survivesARollbackOnTheConnection();
};

namespace {
void fill(TestEnv &env, int n)
{
    env.exec("create table t(id integer, name text, amount real)");
    env.dm->beginTransaction();
    for (int i = 0; i < n; ++i)
        env.exec("insert into t values(:i, :n, :a)", {{"i", i}, {"n", QString("n%1").arg(i)}, {"a", 0.25 + i % 10}});
    env.dm->commit();
}
} // namespace

void TestFetchOnDemand::rowsArriveInBatches()
{
    TestEnv env;
    fill(env, 1000);
    Query q(env.dm.get(), "q");
    q.setFetchOnDemand(true, 100);
    q.setSQL("select * from t order by id");
    q.Open();
    QCOMPARE(q.RecordCount(), 100);
    QVERIFY(q.canFetchMore());
    QCOMPARE(q.TotalCount(), qint64(1000));
    QCOMPARE(q.fetchMore(), 100);
    QCOMPARE(q.RecordCount(), 200);
    q.fetchAll();
    QCOMPARE(q.RecordCount(), 1000);
    QVERIFY(!q.canFetchMore());
    QCOMPARE(q.value(999, "id").toInt(), 999);
    // The same statement without the mode holds every row at once.
    Query all(env.dm.get(), "all");
    all.setSQL("select * from t");
    all.Open();
    QCOMPARE(all.RecordCount(), 1000);
    QVERIFY(!all.canFetchMore());
}

void TestFetchOnDemand::cursorWalksPastTheRowsHeld()
{
    TestEnv env;
    fill(env, 250);
    Query q(env.dm.get(), "q");
    q.setFetchOnDemand(true, 100);
    q.setSQL("select * from t order by id");
    q.Open();
    int seen = 0;
    for (q.First(); !q.Eof(); q.Next())
        QCOMPARE(q.FieldByName("id").asInteger(), seen++);
    QCOMPARE(seen, 250);
    q.Open();
    QVERIFY(q.Locate("name", "n230"));
    QCOMPARE(q.RecNo(), 230);
    q.Open();
    q.Last();
    QCOMPARE(q.FieldByName("id").asInteger(), 249);
    q.Open();
    q.setRecNo(170);
    QCOMPARE(q.FieldByName("name").asString(), QString("n170"));
}

void TestFetchOnDemand::modelTellsBeforeItChanges()
{
    TestEnv env;
    fill(env, 300);
    Query q(env.dm.get(), "q");
    q.setFetchOnDemand(true, 100);
    QueryModel model(&q);
    QSortFilterProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.setSortRole(Qt::EditRole);
    proxy.sort(0, Qt::DescendingOrder);
    // While a reset begins, the model still shows the old rows.
    int rowsAtReset = -1;
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, [&] { rowsAtReset = model.rowCount(); });
    q.setSQL("select id, name from t order by id");
    q.Open();
    QCOMPARE(rowsAtReset, 0);
    QCOMPARE(model.rowCount(), 100);
    QCOMPARE(proxy.rowCount(), 100);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QVERIFY(model.canFetchMore(QModelIndex()));
    model.fetchMore(QModelIndex());
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.first().at(1).toInt(), 100);
    QCOMPARE(inserted.first().at(2).toInt(), 199);
    QCOMPARE(proxy.rowCount(), 200);
    QCOMPARE(proxy.index(0, 0).data().toString(), QString("199"));   // the proxy sorted the new rows in
    q.Open();
    QCOMPARE(rowsAtReset, 200);
    QCOMPARE(proxy.rowCount(), 100);
    q.Close();
    QCOMPARE(proxy.rowCount(), 0);
}

void TestFetchOnDemand::gridFootersCoverEveryRow()
{
    TestEnv env;
    fill(env, 1000);
    Query q(env.dm.get(), "q");
    q.setFetchOnDemand(true, 50);
    QueryModel model(&q);
    DBGrid grid(&model);
    grid.setColumns({DBGridColumn("id", "编号").countFooter(), DBGridColumn("amount", "金额").format("0.00").sumFooter()});
    q.setSQL("select * from t where id >= :lo order by id");
    q.setParam("lo", 100);
    q.Open();
    QCOMPARE(grid.rowCount(), 50);
    QCOMPARE(grid.footerText(0), QString("900"));
    // 900 rows, amounts 0.25 + (id % 10): 90 of each of 0.25 … 9.25.
    QCOMPARE(grid.footerText(1), QString("4275.00"));
    model.fetchMore(QModelIndex());
    QCOMPARE(grid.rowCount(), 100);
    QCOMPARE(grid.cellText(99, 0), QString("199"));
    QCOMPARE(grid.footerText(0), QString("900"));
}

void TestFetchOnDemand::survivesARollbackOnTheConnection()
{
    TestEnv env;
    fill(env, 300);
    Query q(env.dm.get(), "q");
    q.setFetchOnDemand(true, 100);
    q.setSQL("select id from t order by id");
    q.Open();
    {
        DbTransaction tx(env.dm.get());
        env.exec("insert into t values(1000, 'x', 1)");
        // rolled back when it goes out of scope: pending reads on the connection are aborted
    }
    q.fetchAll();
    QCOMPARE(q.RecordCount(), 300);
    for (int r = 0; r < 300; ++r)
        QCOMPARE(q.value(r, 0).toInt(), r);
}

QTEST_MAIN(TestFetchOnDemand)
#include "tst_fetchondemand.moc"
