// The engine under the data module: error kinds from either engine's codes, the database
// clock kept equal to the program clock, and on a PostgreSQL server a lost connection
// that reopens, a transaction spoilt by a failed statement that refuses to commit, and
// the schema version table.
#include "TestEnv.h"
#include "core/Clock.h"
#include "data/Pdm.h"
#include "data/Query.h"
#include "data/Schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Cases that need a live server skip themselves unless TestEnv reports PostgreSQL; the rest run on
// whichever engine the environment opened.
class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void errorKinds_data();
    void errorKinds();
    void clockFollowsTheProgramClock();
    void lostServerReopens();
    void failedStatementSpoilsTheCommit();
    void versionTableHoldsEveryStep();
    void resultNamesAsTheSchemaSpellsThem();
};

// Each row gives a native error code, the database text and the expected DbError::Kind. The
// not-null and syntax rows expect plain Sql, so only the listed codes earn a more specific kind.
void TestEngine::errorKinds_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    using K = DbError::Kind;
    QTest::newRow("pg unique") << "23505" << "duplicate key value violates unique constraint" << int(K::Unique);
    QTest::newRow("pg not null") << "23502" << "null value in column" << int(K::Sql);
    QTest::newRow("pg connection failure") << "08006" << "connection failure" << int(K::ConnectionLost);
    QTest::newRow("pg admin shutdown") << "57P01" << "terminating connection" << int(K::ConnectionLost);
    QTest::newRow("pg deadlock") << "40P01" << "deadlock detected" << int(K::Locked);
    QTest::newRow("pg serialization") << "40001" << "could not serialize access" << int(K::Locked);
    QTest::newRow("pg lock timeout") << "55P03" << "canceling statement due to lock timeout" << int(K::Locked);
    QTest::newRow("pg read-only") << "25006" << "cannot execute INSERT in a read-only transaction" << int(K::ReadOnly);
    QTest::newRow("pg syntax") << "42601" << "syntax error" << int(K::Sql);
    // With no code at all, the kind must come from the message text alone.
    QTest::newRow("libpq, no state") << "" << "server closed the connection unexpectedly" << int(K::ConnectionLost);
    QTest::newRow("sqlite unique") << "2067" << "UNIQUE constraint failed: t.a" << int(K::Unique);
    QTest::newRow("sqlite busy") << "5" << "database is locked" << int(K::Locked);
    QTest::newRow("sqlite not a database") << "26" << "file is not a database" << int(K::Damaged);
    QTest::newRow("sqlite read-only") << "8" << "attempt to write a readonly database" << int(K::ReadOnly);
}

void TestEngine::errorKinds()
{
    QFETCH(QString, code);
    QFETCH(QString, text);
    QFETCH(int, kind);
    // The text goes in as the database text and the code as the native error code, the two fields
    // kindOf has to work from.
    const QSqlError error(QString(), text, QSqlError::StatementError, code);
    QCOMPARE(int(DbError::kindOf(error)), kind);
}

void TestEngine::clockFollowsTheProgramClock()
{
    TestEnv env;
    const QString format = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    // The environment starts the program clock at 2024-01-05 10:00:00; advancing 90 seconds then
    // gives 10:01:30.
    QCOMPARE(env.dm->ServerTime(format), QDateTime(QDate(2024, 1, 5), QTime(10, 0, 0)));
    Clock::advance(90);
    QCOMPARE(env.dm->ServerTime(format), QDateTime(QDate(2024, 1, 5), QTime(10, 1, 30)));
    // A clock change seen inside a transaction that is rolled back is not lost with it.
    {
        // tx is rolled back when it leaves scope, yet the 30 seconds added inside it still count,
        // so the time stays 10:02:00 afterwards.
        DbTransaction tx(env.dm.get());
        Clock::advance(30);
        QCOMPARE(env.dm->ServerTime(format), QDateTime(QDate(2024, 1, 5), QTime(10, 2, 0)));
    }
    QCOMPARE(env.dm->ServerTime(format), QDateTime(QDate(2024, 1, 5), QTime(10, 2, 0)));
    // now() inside SQL must also follow the program clock, so the stored row reads 10:02:00 on
    // either engine.
    env.exec("insert into xtrz(xtrz_Czy,xtrz_sj,xtrz_nr,xtrz_lb) values('a',now(),'b','c')");
    QCOMPARE(env.rows("select xtrz_sj from xtrz"), (QList<QStringList>{{"2024-01-05 10:02:00"}}));
    // Back on the real clock.
    Clock::release();
    // Once released, the clock is real, so only a window of two seconds either side can be
    // checked.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    const QDateTime now = env.dm->ServerTime(format);
    QVERIFY2(now >= before && now <= QDateTime::currentDateTime().addSecs(2), qPrintable(now.toString()));
}

void TestEngine::lostServerReopens()
{
    if (!TestEnv::onPostgres())
        QSKIP("a server connection ends under the program only on PostgreSQL");
    TestEnv env;
    QSqlQuery q(env.dm->database());
    QVERIFY(q.exec("SELECT pg_backend_pid()") && q.next());
    const qint64 pid = q.value(0).toLongLong();
    // finish() frees the query so the connection is idle before its backend is ended.
    q.finish();
    {
        TestEnv other;
        QSqlQuery kill(other.dm->database());
        // A second environment's connection ends the first one's server process by its id.
        QVERIFY(kill.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)));
    }
    try {
        env.scalar("select count(*) from ver");
        QFAIL("no error after the server ended the connection");
    } catch (const DbError &e) {
        QVERIFY2(e.isConnectionLost(), qPrintable(e.message()));
    }
    // After the lost connection the data module reports itself disconnected, and OpenConnection
    // must bring back a connection that sees the same data.
    QVERIFY(!env.dm->Connected());
    QVERIFY(env.dm->OpenConnection());
    QCOMPARE(env.scalar("select count(*) from ver").toInt(), 1);
}

void TestEngine::failedStatementSpoilsTheCommit()
{
    if (!TestEnv::onPostgres())
        QSKIP("SQLite keeps a transaction usable after a failed statement");
    TestEnv env;
    env.dm->beginTransaction();
    env.exec("insert into Base(code,mc) values('901','甲')");
    // On PostgreSQL the failed statement leaves the whole transaction unusable.
    QVERIFY_THROWS_EXCEPTION(DbError, env.exec("insert into nosuchtable(x) values(1)"));
    // PostgreSQL would quietly roll back on COMMIT: the data module says so instead.
    QVERIFY_THROWS_EXCEPTION(DbError, env.dm->commit());
    // The refused commit still ends the transaction, and the insert made before the failure is
    // gone.
    QCOMPARE(env.dm->transactionDepth(), 0);
    QCOMPARE(env.count("Base where code='901'"), 0);
    // A failure inside a savepoint that is rolled back leaves the outer work intact.
    env.dm->beginTransaction();
    env.exec("insert into Base(code,mc) values('902','乙')");
    try {
        // Opened while a transaction runs, this acts as a savepoint: the exception skips
        // inner.commit(), destroying inner undoes only the savepoint's work, and 902 survives the
        // outer commit.
        DbTransaction inner(env.dm.get());
        env.exec("insert into nosuchtable(x) values(1)");
        inner.commit();
    } catch (const DbError &) {
    }
    env.dm->commit();
    QCOMPARE(env.count("Base where code='902'"), 1);
}

void TestEngine::versionTableHoldsEveryStep()
{
    if (!TestEnv::onPostgres())
        QSKIP("SQLite records the version in PRAGMA user_version");
    TestEnv env;
    QSqlQuery q(env.dm->database());
    // The highest recorded step must equal the version the code expects.
    QVERIFY(q.exec("SELECT max(version) FROM lensora_schema_version") && q.next());
    QCOMPARE(q.value(0).toInt(), Schema::currentVersion());
    q.finish();
    // A second workstation opening the same database changes nothing.
    QVERIFY(q.exec("SELECT count(*) FROM lensora_schema_version") && q.next());
    const int steps = q.value(0).toInt();
    q.finish();
    {
        // A second TFdm on the same folder runs the version check again; the step count below must
        // not grow.
        TFdm second(env.folder());
        QVERIFY(second.Connected());
        QCOMPARE(second.engine(), TFdm::Engine::PostgreSQL);
    }
    QVERIFY(q.exec("SELECT count(*) FROM lensora_schema_version") && q.next());
    QCOMPARE(q.value(0).toInt(), steps);
}

void TestEngine::resultNamesAsTheSchemaSpellsThem()
{
    // Forms look result columns up by the schema's spelling, on either engine.
    TestEnv env;
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    env.dm->execute(QStringLiteral("select Fkfsmc, FKbm from Fkfs order by FKbm"), {}, &fields, &rows);
    // PostgreSQL folds unquoted names to lower case, yet the fields must come back spelled as in
    // the statement.
    QCOMPARE(fields, (QStringList{QStringLiteral("Fkfsmc"), QStringLiteral("FKbm")}));
    QVERIFY(!rows.isEmpty());
    // Checked both with every row loaded at once and with fetch on demand.
    for (const bool onDemand : {false, true}) {
        Query q(env.dm.get(), QStringLiteral("q"));
        q.setFetchOnDemand(onDemand);
        q.setSQL(QStringLiteral("select * from Fkfs"));
        q.Open();
        QVERIFY2(q.FieldNames().contains(QStringLiteral("Fkfsmc")), qPrintable(q.FieldNames().join(',')));
        QVERIFY(q.FieldNames().contains(QStringLiteral("FKbm")));
        q.Close();
    }
}

QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
