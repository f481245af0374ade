// Serial numbers: the generated form only, compared as numbers, past the width; the
// insert that draws again on a unique collision.
#include "TestEnv.h"
#include "data/Numbering.h"
#include "data/Pdm.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {
// Tests NextSerial, which proposes the next code in a column for a prefix and digit pattern, and
// InsertWithNextSerial, which passes a drawn code to a callback and draws again when the write
// fails as a unique collision. nextSerial runs each case with and without the serial index, so
// both paths must agree. serialIndexServesTheDraw checks the plan of the draw query from
// SerialDrawSql on PostgreSQL or SQLite. The insert tests fake a code held elsewhere with a
// trigger from refuseAsTaken. sql runs raw statements and records a test failure on error.
void sql(TFdm *dm, const QString &text)
{
    QSqlQuery q(dm->database());
    if (!q.exec(text))
        QFAIL(qPrintable(q.lastError().text()));
}

// A trigger that refuses inserts into Jzzd as a unique collision (when: a condition on the
// new row, or empty for every row), as another workstation's row would.
void refuseAsTaken(TFdm *dm, const QString &when)
{
    // On PostgreSQL a plpgsql function raises unique_violation, the condition a real duplicate key
    // raises; an empty when becomes true.
    if (TestEnv::onPostgres()) {
        sql(dm, QStringLiteral("CREATE FUNCTION taken() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                               "IF %1 THEN RAISE unique_violation USING MESSAGE = 'duplicate key value'; END IF; "
                               "RETURN NEW; END $f$")
                    .arg(when.isEmpty() ? QStringLiteral("true") : when));
        // A BEFORE INSERT row trigger, so a refused row is never stored.
        sql(dm, "CREATE TRIGGER taken BEFORE INSERT ON jzzd FOR EACH ROW EXECUTE FUNCTION taken()");
        return;
    }
    // On SQLite a TEMP trigger, living only on this connection, aborts with the text of SQLite's
    // unique-constraint message. A non-empty when becomes a WHEN clause before BEGIN.
    sql(dm, QStringLiteral("CREATE TEMP TRIGGER taken BEFORE INSERT ON Jzzd %1"
                           "BEGIN SELECT RAISE(ABORT, 'UNIQUE constraint failed: Jzzd.Zdh'); END")
                .arg(when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when + QLatin1Char(' ')));
}
} // namespace

class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    void nextSerial_data();
    void nextSerial();
    void serialIndexServesTheDraw();
    void insertDrawsPastACollision();
    void insertWithDrawnNumberThatExists();
    void otherErrorsAreNotRetried();
    void attemptsRunOut();
};

void TestNumbering::nextSerial_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");
    // With no matching code, the pattern itself is the first code.
    QTest::newRow("empty prefix, first") << QStringList{} << "0000" << "" << "0000";
    QTest::newRow("empty prefix, next") << QStringList{"0000", "0001"} << "0000" << "" << "0002";
    QTest::newRow("prefix A, first") << QStringList{"B0004"} << "0000" << "A" << "A0000";
    QTest::newRow("prefix A, next") << QStringList{"A0000", "A0007", "B0009"} << "0000" << "A" << "A0008";
    QTest::newRow("a day's first") << QStringList{"AHOT2401049999"} << "0000" << "AHOT240105" << "AHOT2401050000";
    // Trailing digits compare as numbers, so A10000 follows A9999 and is then the highest, even
    // though A9999 sorts after it as text.
    QTest::newRow("9999 then 10000") << QStringList{"A9998", "A9999"} << "0000" << "A" << "A10000";
    QTest::newRow("10000 then 10001") << QStringList{"A9999", "A10000"} << "0000" << "A" << "A10001";
    QTest::newRow("far past the width") << QStringList{"A9999", "A10000", "A123456"} << "0000" << "A"
                                        << "A123457";
    // Only all-digit tails count, so A12X4 and A99AB are ignored.
    QTest::newRow("typed letters do not count") << QStringList{"A0002", "A12X4", "A99AB"} << "0000" << "A"
                                                << "A0003";
    // A tail longer than the width counts only without a leading zero, so A00009 is ignored.
    QTest::newRow("longer with a leading zero does not count") << QStringList{"A0002", "A00009"} << "0000"
                                                               << "A" << "A0003";
    QTest::newRow("shorter than the width does not count") << QStringList{"A0002", "A999"} << "0000" << "A"
                                                           << "A0003";
    // After prefix A comes B, not a digit, so AB000123456 is ignored.
    QTest::newRow("longer values of another prefix") << QStringList{"A0004", "AB000123456"} << "0000" << "A"
                                                     << "A0005";
    QTest::newRow("prefix compared without case") << QStringList{"ahot2401050003"} << "0000" << "AHOT240105"
                                                  << "AHOT2401050004";
    // The prefix is matched literally: AXB07 and A%B05 do not count, and only A_B01 does.
    QTest::newRow("prefix with wildcard characters") << QStringList{"AXB07", "A_B01", "A%B05"} << "00" << "A_B"
                                                     << "A_B02";
    QTest::newRow("pattern as start value") << QStringList{} << "240105" << "0000" << "0000240105";
    // The pattern gives the width and the start value only when no code exists; with 0000240105
    // present the next is 0000240106, not 240314.
    QTest::newRow("start value, next") << QStringList{"0000240105"} << "240314" << "0000" << "0000240106";
    // Past 999999 the number simply grows to seven digits.
    QTest::newRow("start value, past 999999") << QStringList{"0000999999"} << "240314" << "0000"
                                              << "00001000000";
    // An empty pattern counts as one digit, so X9 is followed by X10.
    QTest::newRow("empty pattern is one digit") << QStringList{"X9"} << "" << "X" << "X10";
    QTest::newRow("chinese prefix") << QStringList{"门店0041"} << "0000" << "门店" << "门店0042";
}

void TestNumbering::nextSerial()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, pattern);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    TestEnv env;
    for (const QString &code : existing)
        env.exec("insert into hd(hddjh) values(:c)", {{"c", code}});
    QCOMPARE(NextSerial(env.dm.get(), "hddjh", "hd", pattern, prefix), expected);
    // The same answer without the serial index (a file that has not been upgraded).
    sql(env.dm.get(), "DROP INDEX ix_hd_serial_hddjh");
    QCOMPARE(NextSerial(env.dm.get(), "hddjh", "hd", pattern, prefix), expected);
}

void TestNumbering::serialIndexServesTheDraw()
{
    TestEnv env;
    QSqlQuery q(env.dm->database());
    const bool pg = TestEnv::onPostgres();
    // Names are quoted in the case each backend stores them: lower case on PostgreSQL.
    QString sql = SerialDrawSql(pg, pg ? "\"jzzd\"" : "\"Jzzd\"", pg ? "\"zdh\"" : "\"Zdh\"");
    if (pg) {
        // Many values of the form in the range: the plan planned for the values must step
        // the index back to the first that passes, not read the whole range and sort it.
        QVERIFY(q.exec("INSERT INTO jzzd(zdh) SELECT 'A' || lpad(g::text, 13, '0') "
                       "FROM generate_series(1, 20000) g"));
        // and many after it, of other prefixes and lengths
        QVERIFY(q.exec("INSERT INTO jzzd(zdh) SELECT 'B' || lpad(g::text, 13 + g % 2, '0') "
                       "FROM generate_series(1, 20000) g"));
        QVERIFY(q.exec("ANALYZE jzzd"));
        // PREPARE needs numbered placeholders, so each ? is replaced in order by $1, $2 and so on.
        for (int i = 1; sql.contains('?'); ++i)
            sql.replace(sql.indexOf('?'), 1, "$" + QString::number(i));
        // The types left to the server, as the program leaves them.
        QVERIFY2(q.exec("PREPARE draw AS " + sql), qPrintable(q.lastError().text()));
        // Forces a plan built for the given arguments, so the EXPLAIN shows the plan the program's
        // execution would get.
        QVERIFY(q.exec("SET plan_cache_mode = force_custom_plan"));
        QVERIFY(q.exec("EXPLAIN EXECUTE draw(14, 'A0', 'A:', 2)"));
        QString plan;
        while (q.next())
            plan += q.value(0).toString() + QLatin1Char('\n');
        // A backward index scan with no Sort means the draw reads the index from the top down
        // instead of sorting the range.
        QVERIFY2(plan.contains("Scan Backward") && !plan.contains("Sort"), qPrintable(plan));
        // A0000000000001 to A0000000020000 exist with width 13, so the next is A0000000020001; the
        // B codes do not count.
        QCOMPARE(NextSerial(env.dm.get(), "zdh", "jzzd", "0000000000000", "A"), QString("A0000000020001"));
        return;
    }
    // Every ? becomes 1, and the detail column (index 3) of the plan's first row must name the
    // serial index.
    QVERIFY(q.exec("EXPLAIN QUERY PLAN " + sql.replace("?", "1")));
    QVERIFY(q.next());
    QVERIFY2(q.value(3).toString().contains("ix_Jzzd_serial_Zdh"), qPrintable(q.value(3).toString()));
}

void TestNumbering::insertDrawsPastACollision()
{
    // Another workstation holds "A0000" where this connection cannot see it: the unique
    // index refuses the first attempt, the next number above it is stored and returned,
    // and the rows written before the collision in that attempt are gone.
    TestEnv env;
    refuseAsTaken(env.dm.get(), "NEW.Zdh = 'A0000'");
    // jfmx is written in the outer transaction before the call; its row surviving shows a retry
    // rolls back only its own attempt.
    DbTransaction tx(env.dm.get());
    env.exec("insert into jfmx(jfzdh) values('kept')");
    QStringList tried;
    const QString used = InsertWithNextSerial(env.dm.get(), "Zdh", "Jzzd", "0000", "A", [&](const QString &code) {
        tried << code;
        env.exec("insert into lbxf(JZdh) values(:n)", {{"n", code}});
        env.exec("insert into Jzzd(Zdh) values(:n)", {{"n", code}});
    });
    tx.commit();
    // The first draw, A0000, is refused, and the next draw is A0001.
    QCOMPARE(tried, (QStringList{"A0000", "A0001"}));
    QCOMPARE(used, QString("A0001"));
    QCOMPARE(env.rows("select JZdh from lbxf"), (QList<QStringList>{{"A0001"}}));
    QCOMPARE(env.rows("select Zdh from Jzzd"), (QList<QStringList>{{"A0001"}}));
    QCOMPARE(env.count("jfmx where jfzdh='kept'"), 1);
}

void TestNumbering::insertWithDrawnNumberThatExists()
{
    TestEnv env;
    env.exec("insert into Jzzd(Zdh) values('A0003')");
    // The extra argument offers A0003, which is already stored; the result A0004 and a count of
    // two show it was not stored again.
    const QString used = InsertWithNextSerial(
        env.dm.get(), "Zdh", "Jzzd", "0000", "A",
        [&](const QString &code) { env.exec("insert into Jzzd(Zdh) values(:n)", {{"n", code}}); }, "A0003");
    QCOMPARE(used, QString("A0004"));
    QCOMPARE(env.count("Jzzd"), 2);
}

void TestNumbering::otherErrorsAreNotRetried()
{
    TestEnv env;
    int calls = 0;
    // An error that is not a unique collision propagates as DbError without a second attempt.
    QVERIFY_THROWS_EXCEPTION(DbError, InsertWithNextSerial(env.dm.get(), "Zdh", "Jzzd", "0000", "A",
                                                           [&](const QString &) {
                                                               ++calls;
                                                               env.exec("insert into nosuchtable(x) values(1)");
                                                           }));
    QCOMPARE(calls, 1);
}

void TestNumbering::attemptsRunOut()
{
    TestEnv env;
    refuseAsTaken(env.dm.get(), QString());
    int calls = 0;
    try {
        // Every insert is refused and the last argument limits attempts to 3, so after three calls
        // the unique-violation DbError propagates and Jzzd stays empty.
        InsertWithNextSerial(
            env.dm.get(), "Zdh", "Jzzd", "0000", "A",
            [&](const QString &code) {
                ++calls;
                env.exec("insert into Jzzd(Zdh) values(:n)", {{"n", code}});
            },
            QString(), 3);
        QFAIL("no error");
    } catch (const DbError &e) {
        QVERIFY(e.isUniqueViolation());
    }
    QCOMPARE(calls, 3);
    QCOMPARE(env.count("Jzzd"), 0);
}

QTEST_MAIN(TestNumbering)
#include "tst_numbering.moc"
