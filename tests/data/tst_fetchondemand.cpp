// Lists that fetch as they scroll: rows arrive in batches, the model tells its views
// before and after every change, footers and counts cover every row.
#include "TestEnv.h"
#include "data/QueryModel.h"
#include "widgets/DBGrid.h"

#include <QSignalSpy>
#include <QSqlQuery>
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
    void serverStreamsTheRows();
    void listInsideATransactionSeesItsChanges();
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

namespace {
// The other sessions of this test's database on the server (the list's), each as
// "pid state/wait event", read on the shared connection.
QString listSession(TestEnv &env)
{
    QSqlQuery q(env.dm->database());
    if (!q.exec("select string_agg(pid || ' ' || state || '/' || coalesce(wait_event, ''), ',') from pg_stat_activity "
                "where datname = current_database() and pid <> pg_backend_pid() and backend_type = 'client backend'")
        || !q.next())
        return QString();
    return q.value(0).toString();
}
} // namespace

// On the server a list held open streams its rows: the server is still sending while the
// first screen is shown, and other statements run meanwhile. Closing a long list early
// stops the server at once (its connection goes); a short list's connection, whose rows
// had all arrived, is kept for the next list.
void TestFetchOnDemand::serverStreamsTheRows()
{
    TestEnv env;
    if (!env.dm->isPostgres())
        QSKIP("a SQLite statement steps through its rows anyway");
    QSqlQuery fill(env.dm->database());
    QVERIFY(fill.exec("create table wide(id integer, name text)"));
    // About 22 MB, far more than the socket holds.
    QVERIFY(fill.exec("insert into wide select i, repeat('x', 100) || i from generate_series(0, 199999) as g(i)"));
    QCOMPARE(listSession(env), QString());
    Query q(env.dm.get(), "q");
    q.setFetchOnDemand(true, 100);
    // A short list closed early.
    q.setSQL("select id from wide where id < 300 order by id");
    q.Open();
    QCOMPARE(q.RecordCount(), 100);
    q.Close();
    // The server reports a session idle a moment before it shows it waiting to read.
    QTRY_VERIFY2(listSession(env).endsWith(" idle/ClientRead"), qPrintable(listSession(env)));
    const QString kept = listSession(env);
    // A long one: the server waits for the program to take more rows, on the same connection.
    q.setSQL("select id, name from wide order by id");
    q.Open();
    QCOMPARE(q.RecordCount(), 100);
    const QString pid = kept.section(' ', 0, 0);
    QTRY_COMPARE(listSession(env), pid + " active/ClientWrite");
    {
        // Sent as the statement itself: the server would run a prepared statement's EXECUTE
        // to its end before sending its first row.
        QSqlQuery q2(env.dm->database());
        QVERIFY(q2.exec("select query from pg_stat_activity where pid = " + pid) && q2.next());
        QVERIFY2(q2.value(0).toString().startsWith("SELECT", Qt::CaseInsensitive), qPrintable(q2.value(0).toString()));
    }
    // The shared connection is free meanwhile; the list goes on where it stopped.
    QVector<QVector<QVariant>> rows;
    QStringList fields;
    env.dm->execute("select count(*) from wide", {}, &fields, &rows);
    QCOMPARE(rows.value(0).value(0).toInt(), 200000);
    QCOMPARE(q.fetchMore(), 100);
    QCOMPARE(q.value(199, "id").toInt(), 199);
    QCOMPARE(q.value(150, "name").toString(), QString(100, QLatin1Char('x')) + "150");
    // Closed early: the server's statement goes with its connection.
    q.Close();
    QTRY_COMPARE(listSession(env), QString());
    // The next list opens a connection of its own again and reads to the end.
    q.Open();
    q.setRecNo(150000);
    QCOMPARE(q.FieldByName("id").asInteger(), 150000);
    q.fetchAll();
    QCOMPARE(q.RecordCount(), 200000);
    QVERIFY(!q.canFetchMore());
    QTRY_VERIFY2(listSession(env).endsWith(" idle/ClientRead"), qPrintable(listSession(env)));
}

// A list opened inside a transaction shows the rows the transaction wrote.
void TestFetchOnDemand::listInsideATransactionSeesItsChanges()
{
    TestEnv env;
    fill(env, 300);
    Query q(env.dm.get(), "q");
    q.setFetchOnDemand(true, 100);
    q.setSQL("select id from t order by id");
    DbTransaction tx(env.dm.get());
    env.exec("insert into t values(1000, 'x', 1)");
    q.Open();
    q.fetchAll();
    QCOMPARE(q.RecordCount(), 301);
    QCOMPARE(q.value(300, 0).toInt(), 1000);
}

QTEST_MAIN(TestFetchOnDemand)
#include "tst_fetchondemand.moc"
