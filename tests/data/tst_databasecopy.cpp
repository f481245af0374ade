// Moving a shop's SQLite file to a PostgreSQL server: every table copied in one
// transaction, verified by row counts and checksums; a refused or failed copy leaves no
// copied row; numbers continue after the copied ones.
#include "TestEnv.h"
#include "core/SystemIni.h"
#include "data/DatabaseCopy.h"
#include "data/Schema.h"
#include "data/Pdm.h"

#include <QDir>
#include <QtTest>

class TestDatabaseCopy : public QObject {
    Q_OBJECT
private slots:
    void checksumIgnoresRowOrder();
    void checksumSeesAChange_data();
    void checksumSeesAChange();
    void refusesWithoutServerSettings();
    void copiesEveryTable();
    void failedCopyLeavesNoRowAndCanRunAgain();
};

void TestDatabaseCopy::checksumIgnoresRowOrder()
{
    const QList<QList<QVariant>> rows = {{1, "甲", 2.5}, {2, QVariant(), 0.1}, {3, "c", -7.0}};
    const QList<QList<QVariant>> reversed = {rows[2], rows[1], rows[0]};
    QCOMPARE(DatabaseCopy::checksumOf(rows), DatabaseCopy::checksumOf(reversed));
    // A whole number read as an integer on one engine and as a real on the other agrees.
    QCOMPARE(DatabaseCopy::checksumOf({{qlonglong(5), QString("x")}}), DatabaseCopy::checksumOf({{5.0, QString("x")}}));
}

void TestDatabaseCopy::checksumSeesAChange_data()
{
    QTest::addColumn<QVariant>("changed");
    QTest::newRow("text") << QVariant(QString("乙"));
    QTest::newRow("amount") << QVariant(2.51);
    QTest::newRow("null") << QVariant();
    QTest::newRow("empty text") << QVariant(QString(""));
}

void TestDatabaseCopy::checksumSeesAChange()
{
    QFETCH(QVariant, changed);
    const QList<QList<QVariant>> rows = {{1, "甲", 2.5}, {2, "b", 1.0}};
    QList<QList<QVariant>> other = rows;
    other[0][1] = changed;
    QVERIFY(DatabaseCopy::checksumOf(rows) != DatabaseCopy::checksumOf(other));
}

void TestDatabaseCopy::refusesWithoutServerSettings()
{
    QTemporaryDir dir;
    TestUi ui;
    Ui::install(&ui);
    TFdm source(dir.filePath("shop"));
    QVERIFY(source.Connected());
    DatabaseCopy::Result r = DatabaseCopy::copyTo(&source, dir.filePath("missing.ini"));
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains("missing.ini"));
    SystemIni ini(dir.filePath("server.ini"));
    ini.setDbDriver("QSQLITE");
    r = DatabaseCopy::copyTo(&source, dir.filePath("server.ini"));
    QVERIFY(!r.ok);
    QVERIFY(r.error.contains("QPSQL"));
    Ui::install(nullptr);
}

namespace {
// A SQLite shop with members, a bill with its lines and payments, stock and a log.
void fillShop(TFdm &dm)
{
    dm.execute("insert into Emp_jbzl(Empid,EmpCard,Empname,Empje,Empjf,Empcjsj) "
               "values('0000000001','C001','张三',120.5,33,'2024-01-02 09:00:00')");
    dm.execute("insert into Emp_jbzl(Empid,EmpCard,Empname,Empje,Empjf,Empcjsj) "
               "values('0000000002','c002','O''Brien',0,0,'2024-01-03 09:00:00')");
    dm.execute("insert into Jzzd(Zdh,zdkhbh,xfje,ssje,jzsj) values('A2401050001','0000000001',99.9,99.9,'2024-01-05 10:00:00')");
    dm.execute("insert into lbxf(JZdh,xmbm,xmmc,xssl,xfje,Kcid) values('A2401050001','X1','镜片',2,99.9,7)");
    for (int i = 0; i < 3; ++i)
        dm.execute("insert into Fkmx(fkZdh,fkmc,fkje) values('A2401050001','现金',:a)", {{"a", 33.3}});
    dm.execute("delete from Fkmx where fkje = 33.3 and Id = 2");
    dm.execute("insert into kcmx(bh,kc,CkNum,ph,yxq) values('X1',5,'000','B1','2026-01-01')");
}
} // namespace

void TestDatabaseCopy::copiesEveryTable()
{
    if (!TestEnv::onPostgres())
        QSKIP("the copy needs the PostgreSQL test server");
    QTemporaryDir dir;
    TestUi ui;
    Ui::install(&ui);
    TFdm source(dir.filePath("shop"));
    QCOMPARE(source.engine(), TFdm::Engine::SQLite);
    fillShop(source);
    const QString serverFolder = dir.filePath("server");
    const QString db = TestEnv::prepareFolder(serverFolder, true);
    const QString ini = QDir(serverFolder).filePath("System.ini");

    const DatabaseCopy::Result r = DatabaseCopy::copyTo(&source, ini);
    QVERIFY2(r.ok, qPrintable(r.error + " " + r.detail));
    QCOMPARE(r.tables.size(), Schema::tableNames().size());
    for (const auto &t : r.tables)
        if (t.table == "Fkmx")
            QCOMPARE(t.rows, qint64(2));

    {
        TFdm server(serverFolder);
        QVERIFY(server.Connected());
        QCOMPARE(server.engine(), TFdm::Engine::PostgreSQL);
        QStringList f;
        QVector<QVector<QVariant>> rows;
        server.execute("select Empname, Empje from Emp_jbzl where EmpCard = 'C002'", {}, &f, &rows);
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0][0].toString(), QString("O'Brien"));
        rows.clear();
        server.execute("select count(*) from Userqx", {}, &f, &rows);
        QCOMPARE(rows[0][0].toInt(), 1);   // the file's operator rows, not a second set of seeds
        // Autonumbers continue after the copied ones.
        server.execute("insert into Fkmx(fkZdh,fkmc,fkje) values('A2401050002','现金',1)");
        rows.clear();
        server.execute("select Id from Fkmx where fkZdh = 'A2401050002'", {}, &f, &rows);
        QCOMPARE(rows[0][0].toInt(), 4);
    }
    // A database that already holds a shop is refused.
    const DatabaseCopy::Result again = DatabaseCopy::copyTo(&source, ini);
    QVERIFY(!again.ok);
    QVERIFY2(again.error.contains("不是空的"), qPrintable(again.error));
    TestEnv::dropDatabase(db);
    Ui::install(nullptr);
}

void TestDatabaseCopy::failedCopyLeavesNoRowAndCanRunAgain()
{
    if (!TestEnv::onPostgres())
        QSKIP("the copy needs the PostgreSQL test server");
    QTemporaryDir dir;
    TestUi ui;
    Ui::install(&ui);
    TFdm source(dir.filePath("shop"));
    fillShop(source);
    // SQLite keeps text in a real column; the server refuses it, and the copy with it.
    source.execute("insert into Emp_jbzl(Empid,EmpCard,Empname,Empje) values('0000000003','C003','李四','abc')");
    const QString serverFolder = dir.filePath("server");
    const QString db = TestEnv::prepareFolder(serverFolder, true);
    const QString ini = QDir(serverFolder).filePath("System.ini");
    const DatabaseCopy::Result r = DatabaseCopy::copyTo(&source, ini);
    QVERIFY(!r.ok);
    {
        TFdm server(serverFolder);
        QVERIFY(server.Connected());
        QStringList f;
        QVector<QVector<QVariant>> rows;
        server.execute("select count(*) from Emp_jbzl", {}, &f, &rows);
        QCOMPARE(rows[0][0].toInt(), 0);
    }
    // Mended, the copy runs again into the same database.
    source.execute("update Emp_jbzl set Empje = 0 where Empid = '0000000003'");
    const DatabaseCopy::Result second = DatabaseCopy::copyTo(&source, ini);
    QVERIFY2(second.ok, qPrintable(second.error + " " + second.detail));
    TestEnv::dropDatabase(db);
    Ui::install(nullptr);
}

QTEST_MAIN(TestDatabaseCopy)
#include "tst_databasecopy.moc"
