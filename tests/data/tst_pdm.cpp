// The data module's helpers: numbering, clock, scripts, lists, log, transactions.
#include "TestEnv.h"
#include "widgets/FillList.h"
#include "core/Clock.h"
#include "data/Pdm.h"

#include <QComboBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

// Each private slot is one Qt Test case; a slot named X_data only fills a table of rows, and the X
// after it runs once per row, reading that row's values with QFETCH. Each case builds its own
// TestEnv and works through the data module env.dm.
class TestPdm : public QObject {
    Q_OBJECT
private slots:
    void nextCodePatterns_data();
    void nextCodePatterns();
    void nextCodeNonNumericTail();
    void nextCodeCollisionDrawsAgain();
    void nextNumber();
    void serverTimeTruncates_data();
    void serverTimeTruncates();
    void execScriptAllOrNothing();
    void execScriptSeparatorInLiterals_data();
    void execScriptSeparatorInLiterals();
    void execSqlSwallowsErrors();
    void openQueryLocate();
    void fillListKeepsKeysInStep();
    void writeLogRow();
    void nestedTransactionRollsBackInnerOnly();
    void connectionLostMessage();
    void quotedDoublesQuotes();
    void fieldDateTimes_data();
    void fieldDateTimes();
    void executeBindsAndReadsAsQtSql_data();
    void executeBindsAndReadsAsQtSql();
    void executeReadsAsQtSqlOnServer_data();
    void executeReadsAsQtSqlOnServer();
    void serverKeepsPlansButNotForSearches();
    void serverTimeIsTheServersClock();
    void executeErrorsKeepConnectionUsable();
};

// Each row gives the codes already stored in hd.hddjh, the digit pattern, the prefix, and the code
// NextCode must return for that prefix.
void TestPdm::nextCodePatterns_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first of a prefix") << QStringList{} << "0000" << "JH230105" << "JH2301050000";
    // Only codes that begin with the prefix count. JH2301040009 and PD2301059999 have larger
    // tails, but they carry other prefixes, so the result follows 0007.
    QTest::newRow("after 0007") << QStringList{"JH2301050007", "JH2301040009", "PD2301059999"} << "0000"
                                << "JH230105" << "JH2301050008";
    // With no prefix the whole code is the number: 009 + 1 = 10, which is padded to the pattern's
    // three digits as 010.
    QTest::newRow("no prefix, three digits") << QStringList{"000", "009"} << "000" << "" << "010";
    QTest::newRow("100th code with two digits") << QStringList{"JH98"} << "00" << "JH" << "JH99";
    // The pattern sets a minimum width, not a maximum: 99 + 1 = 100 is written in full.
    QTest::newRow("past the width") << QStringList{"JH99"} << "00" << "JH" << "JH100";
    // The maximum is a text maximum: "JH99" > "JH100", so the next is again JH100.
    QTest::newRow("text maximum") << QStringList{"JH99", "JH100"} << "00" << "JH" << "JH100";
    // The underscore in the prefix is matched as itself. AXB07 is not counted even though its tail
    // is larger, so the result follows A_B01.
    QTest::newRow("prefix with wildcard characters") << QStringList{"A_B01", "AXB07"} << "00" << "A_B" << "A_B02";
    // A stored code in lower case still counts for the upper-case prefix, and the new code uses
    // the prefix exactly as it was passed.
    QTest::newRow("prefix compared without case") << QStringList{"jh2301050003"} << "0000" << "JH230105"
                                                  << "JH2301050004";
}

void TestPdm::nextCodePatterns()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, pattern);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    // A new environment for each row, so codes inserted for one row cannot affect the next.
    TestEnv env;
    for (const QString &code : existing)
        env.exec("insert into hd(hddjh) values(:c)", {{"c", code}});
    QCOMPARE(env.dm->NextCode("hddjh", "Hd", pattern, prefix), expected);
}

// A code under the prefix whose tail is not made of digits makes NextCode throw DbError instead of
// returning a code.
void TestPdm::nextCodeNonNumericTail()
{
    TestEnv env;
    env.exec("insert into hd(hddjh) values('JHAB')");
    QVERIFY_THROWS_EXCEPTION(DbError, env.dm->NextCode("hddjh", "Hd", "00", "JH"));
}

void TestPdm::nextCodeCollisionDrawsAgain()
{
    // Two workstations on one database: this one draws a number (and shows it), the
    // other saves a row with that very number first; the insert collides on the
    // unique index and the next number is drawn.
    TestEnv env;
    // A second data module opened on the same folder stands for the other workstation.
    TFdm other(env.folder());
    QVERIFY(other.Connected());
    // ygzl is empty, so with pattern 000 and no prefix the first code drawn is 000.
    const QString drawn = env.dm->NextCode("yggh", "ygzl", "000", "");
    QCOMPARE(drawn, QString("000"));
    // The other module draws the same 000 and saves a row with it, so the code this module drew is
    // now taken.
    other.execute("insert into ygzl(yggh,ygxm) values('" + other.NextCode("yggh", "ygzl", "000", "") + "','甲')");
    int attempts = 0;
    // InsertWithNextCode first calls the callback with the code passed last (drawn). That insert
    // fails on the unique index, so it draws again and calls the callback with 001.
    const QString used = env.dm->InsertWithNextCode("yggh", "ygzl", "000", "", [&](const QString &code) {
        ++attempts;
        env.dm->execute("insert into ygzl(yggh,ygxm) values(:c,'乙')", {{"c", code}});
    }, drawn);
    // Two calls: one that fails with 000 and one that succeeds with 001.
    QCOMPARE(attempts, 2);
    QCOMPARE(used, QString("001"));
    QCOMPARE(env.rows("select yggh, ygxm from ygzl order by yggh"),
             (QList<QStringList>{{"000", "甲"}, {"001", "乙"}}));
    // The failed attempt left no transaction open.
    QCOMPARE(env.dm->transactionDepth(), 0);
}

void TestPdm::nextNumber()
{
    TestEnv env;
    env.exec("delete from base");   // a new file holds the warehouse "000"
    // With the table empty, NextNumber returns the start value 000 itself.
    QCOMPARE(env.dm->NextNumber("code", "base", "000"), QString("000"));
    env.exec("insert into base(code,mc) values('007','总库')");
    // 007 + 1 gives 8, padded to three digits as 008.
    QCOMPARE(env.dm->NextNumber("code", "base", "000"), QString("008"));
    env.exec("insert into base(code,mc) values('x9','坏')");
    // Once x9 is in the column the result is an empty string, whereas NextCode throws for a tail
    // that is not numeric.
    QCOMPARE(env.dm->NextNumber("code", "base", "000"), QString());
}

void TestPdm::serverTimeTruncates_data()
{
    // Each format sets how much of the clock ServerTime keeps. The rows mix letter case (YYYY and
    // yyyy, HH and hh), and in them nn stands for minutes.
    QTest::addColumn<QString>("format");
    QTest::addColumn<QDateTime>("expected");
    const QDate d(2024, 1, 5);
    // Date only: 23:59:41 becomes midnight of the same day, not the next day.
    QTest::newRow("date only") << "YYYY-MM-DD" << QDateTime(d, QTime(0, 0));
    QTest::newRow("to the second") << "yyyy-mm-dd HH:nn:ss" << QDateTime(d, QTime(23, 59, 41));
    // To the minute: the 41 seconds are dropped, not rounded up to 24:00.
    QTest::newRow("to the minute") << "yyyy-mm-dd hh:nn" << QDateTime(d, QTime(23, 59));
}

void TestPdm::serverTimeTruncates()
{
    QFETCH(QString, format);
    QFETCH(QDateTime, expected);
    // The environment is built with the fixed moment 2024-01-05 23:59:41, which each expected
    // value truncates.
    TestEnv env(QDateTime(QDate(2024, 1, 5), QTime(23, 59, 41)));
    QCOMPARE(env.dm->ServerTime(format), expected);
}

void TestPdm::execScriptAllOrNothing()
{
    TestEnv env;
    env.exec("delete from base");   // a new file holds the warehouse "000"
    env.exec("insert into base(code,mc) values('001','一库')");
    // ghs gets a row so that the second, succeeding script has something to update.
    env.exec("insert into ghs(Ghscode,Ghsname) values('001','甲')");
    // The second statement fails: the first is rolled back.
    QVERIFY(!env.dm->ExecScript("update base set mc='改' where code='001'~ update nosuchtable set y=2~"));
    QCOMPARE(env.scalar("select mc from base where code='001'").toString(), QString("一库"));
    // Both statements succeed and are applied together.
    QVERIFY(env.dm->ExecScript("update base set mc='改' where code='001'~ update ghs set Ghsname='乙'~"));
    QCOMPARE(env.scalar("select mc from base where code='001'").toString(), QString("改"));
    QCOMPARE(env.scalar("select Ghsname from ghs").toString(), QString("乙"));
    // ExecScript closed its transaction on both the failing and the succeeding run.
    QCOMPARE(env.dm->transactionDepth(), 0);
}

// "~" separates statements only outside quoted values, names and dates.
void TestPdm::execScriptSeparatorInLiterals_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("names");   // mc of base, by code
    QTest::newRow("single quotes") << "insert into base(code,mc) values('001','A~B')~" << QStringList{"A~B"};
    // A doubled quote does not end the literal, so the ~ after it stays text. The blank after the
    // last ~ forms an empty statement, which must not make the script fail.
    QTest::newRow("doubled quote inside") << "insert into base(code,mc) values('001','it''s ~ok')~ "
                                          << QStringList{"it's ~ok"};
    // No trailing ~: the last statement runs without a separator.
    QTest::newRow("double quotes") << "insert into base(code,mc) values('001',\"x~y\")" << QStringList{"x~y"};
    // Two statements, each holding a single or a doubled ~ inside its quotes.
    QTest::newRow("two statements") << "insert into base(code,mc) values('001','~')~insert into base(code,mc) values('002','~~')"
                                    << QStringList{"~", "~~"};
    // The bracketed name and the #…# date reach the database and mc reads back as 2024-01-05; the
    // closing ~~ leaves an empty statement between the separators.
    QTest::newRow("bracketed name and date") << "insert into [base](code,mc) values('001',#2024-01-05#)~~"
                                             << QStringList{"2024-01-05"};
}

void TestPdm::execScriptSeparatorInLiterals()
{
    QFETCH(QString, script);
    QFETCH(QStringList, names);
    TestEnv env;
    env.exec("delete from base");   // a new file holds the warehouse "000"
    QVERIFY(env.dm->ExecScript(script));
    QStringList stored;
    // Rows come back ordered by code, so names lists the mc values in code order.
    for (const QStringList &r : env.rows("select mc from base order by code"))
        stored << r.first();
    QCOMPARE(stored, names);
}

void TestPdm::execSqlSwallowsErrors()
{
    TestEnv env;
    // ExecSql reports a failing statement by returning false; it does not throw, and the same
    // query object works for the next call.
    QVERIFY(!env.dm->ExecSql(env.dm->ADOQpub, "delete from nosuchtable"));
    QVERIFY(env.dm->ExecSql(env.dm->ADOQpub, "delete from base"));
}

void TestPdm::openQueryLocate()
{
    TestEnv env;
    env.exec("delete from base");   // a new file holds the warehouse "000"
    for (const char *c : {"001", "002", "003"})
        env.exec(QString("insert into base(code,mc) values('%1','库%1')").arg(c));
    Query *q = env.dm->ADOQcxfx;
    // The third argument is a value looked up in the named field, and the query is left on the
    // matching row 002.
    QVERIFY(env.dm->OpenQuery(q, "select * from base order by code", "002", "code"));
    QCOMPARE(q->FieldByName("mc").asString(), QString("库002"));
    // A key made only of blanks locates nothing and leaves RecNo at 0.
    QVERIFY(env.dm->OpenQuery(q, "select * from base order by code", "  ", "code"));
    QCOMPARE(q->RecNo(), 0);
    // A key with no match also leaves RecNo at 0, and OpenQuery still returns true because rows
    // were found.
    QVERIFY(env.dm->OpenQuery(q, "select * from base order by code", "999", "code"));
    QCOMPARE(q->RecNo(), 0);
    // A statement that yields no rows makes OpenQuery return false.
    QVERIFY(!env.dm->OpenQuery(q, "select * from base where code='x'"));
}

void TestPdm::fillListKeepsKeysInStep()
{
    TestEnv env;
    env.exec("delete from base");   // a new file holds the warehouse "000"
    // The code and the name are stored with blanks around them, to check that both are trimmed.
    env.exec("insert into base(code,mc) values(' 001 ',' 一库 ')");
    env.exec("insert into base(code,mc) values('002','二库')");
    QComboBox combo;
    // An old item that FillList has to clear first.
    combo.addItem("旧");
    FillList(env.dm.get(), &combo, "select * from base order by code", "mc", "code");
    // Two rows give two items, so the old item is gone, and the text is trimmed.
    QCOMPARE(combo.count(), 2);
    QCOMPARE(combo.itemText(0), QString("一库"));
    // KeyList ends with three entries while the combo holds two items; only the first two are
    // checked, the trimmed codes in item order.
    QCOMPARE(env.dm->KeyList.size(), 3);
    QCOMPARE(env.dm->KeyList.at(0), QString("001"));
    QCOMPARE(env.dm->KeyList.at(1), QString("002"));
}

void TestPdm::writeLogRow()
{
    TestEnv env;
    // WriteLog takes the operator code from the session, not from its arguments.
    env.dm->Session.operatorCode = "Admin";
    // Writes one xtrz row holding the operator, time, text and kind.
    env.dm->WriteLog("操作员Admin登录系统", "DL");
    const auto rows = env.rows("select xtrz_Czy, xtrz_sj, xtrz_nr, xtrz_lb from xtrz");
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first(), (QStringList{"Admin", "2024-01-05 10:00:00", "操作员Admin登录系统", "DL"}));
}

void TestPdm::nestedTransactionRollsBackInnerOnly()
{
    TestEnv env;
    env.exec("delete from base");   // a new file holds the warehouse "000"
    {
        // The outer transaction is committed explicitly below.
        DbTransaction outer(env.dm.get());
        env.exec("insert into base(code,mc) values('001','一库')");
        try {
            // The inner transaction is destroyed during the throw without a commit, so only its
            // insert of 002 is undone.
            DbTransaction inner(env.dm.get());
            env.exec("insert into base(code,mc) values('002','二库')");
            throw DbError("boom");
        } catch (const DbError &) {
        }
        // 001 is committed and survives, although the inner scope was rolled back.
        outer.commit();
    }
    QCOMPARE(env.rows("select code from base"), (QList<QStringList>{{"001"}}));
    {
        // Never committed: leaving the scope rolls back 003, so one row remains.
        DbTransaction dropped(env.dm.get());
        env.exec("insert into base(code,mc) values('003','三库')");
    }
    QCOMPARE(env.count("base"), 1);
}

void TestPdm::connectionLostMessage()
{
    TestEnv env;
    // After CloseConnection, HasRows throws DbError carrying the fixed message checked below; it
    // does not return false.
    env.dm->CloseConnection();
    try {
        env.dm->HasRows("select * from ver");
        QFAIL("no error on a closed connection");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QString("连接失败"));
    }
    // The same module connects again and queries work once more.
    QVERIFY(env.dm->OpenConnection());
    QVERIFY(env.dm->HasRows("select * from ver"));
}

void TestPdm::quotedDoublesQuotes()
{
    TestEnv env;
    env.exec("delete from base");   // a new file holds the warehouse "000"
    // Text with quotes that would change the statement if it were spliced in raw.
    const QString nasty = "x' or '1'='1";
    // Quoted wraps the text in single quotes and doubles each quote inside, so the value is stored
    // exactly as given.
    env.exec("insert into base(code,mc) values('001'," + TFdm::Quoted(nasty) + ")");
    QCOMPARE(env.scalar("select mc from base").toString(), nasty);
    // Both quoted values are compared as plain text, so no row matches and HasRows is false.
    QVERIFY(!env.dm->HasRows("select * from base where mc=" + TFdm::Quoted("x") + " or code=" + TFdm::Quoted("' or ''='")));
}

void TestPdm::fieldDateTimes_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QDateTime>("expected");
    // A default QDateTime is invalid; rows that expect it expect parsing to fail.
    const QDateTime none;
    QTest::newRow("date and time") << "2024-01-05 10:20:30" << QDateTime(QDate(2024, 1, 5), QTime(10, 20, 30));
    QTest::newRow("date") << "2024-01-05" << QDateTime(QDate(2024, 1, 5), QTime(0, 0));
    QTest::newRow("blanks around") << " 2024-01-05 10:20:30 " << QDateTime(QDate(2024, 1, 5), QTime(10, 20, 30));
    // Single-digit month, day, hour, minute and second are accepted.
    QTest::newRow("short fields") << "2024-1-5 9:3:7" << QDateTime(QDate(2024, 1, 5), QTime(9, 3, 7));
    QTest::newRow("slashes") << "2024/01/05" << QDateTime(QDate(2024, 1, 5), QTime(0, 0));
    // Days and hours out of range give an invalid result; they are not rolled over into the next
    // month or day.
    QTest::newRow("no such day") << "2024-02-30" << none;
    QTest::newRow("no such hour") << "2024-01-05 24:00:00" << none;
    QTest::newRow("letters") << "2024-0a-05" << none;
    QTest::newRow("empty") << "" << none;
}

void TestPdm::fieldDateTimes()
{
    QFETCH(QString, stored);
    QFETCH(QDateTime, expected);
    const QDateTime got = Field(QStringLiteral("d"), stored).asDateTime();
    // Validity is compared on its own; the values are compared only when a date is expected.
    QCOMPARE(got.isValid(), expected.isValid());
    if (expected.isValid())
        QCOMPARE(got, expected);
}

void TestPdm::executeBindsAndReadsAsQtSql_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");   // quote() of the stored value
    QTest::newRow("no value") << QVariant() << "NULL";
    // A null QString stores NULL, while an empty QString stores ''.
    QTest::newRow("null text") << QVariant(QString()) << "NULL";
    QTest::newRow("empty text") << QVariant(QString("")) << "''";
    QTest::newRow("text") << QVariant(QString("渐进 'x'")) << "'渐进 ''x'''";
    QTest::newRow("int") << QVariant(7) << "7";
    // A bool is stored as the integer 1.
    QTest::newRow("bool") << QVariant(true) << "1";
    QTest::newRow("double") << QVariant(2.5) << "2.5";
    QTest::newRow("long long") << QVariant(qlonglong(1) << 40) << "1099511627776";
    QTest::newRow("unsigned") << QVariant(uint(4000000000u)) << "4000000000";
    QTest::newRow("date") << QVariant(QDate(2024, 1, 5)) << "'2024-01-05'";
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2024, 1, 5), QTime(10, 2, 3))) << "'2024-01-05 10:02:03'";
    // Bytes, including a zero byte, are stored as a blob, which quote() shows in its X'…' form.
    QTest::newRow("bytes") << QVariant(QByteArray("a\0b", 3)) << "X'610062'";
    // An invalid QDate stores NULL.
    QTest::newRow("invalid date") << QVariant(QDate()) << "NULL";
}

// Values go in and come back through execute() exactly as through QtSql's own driver.
void TestPdm::executeBindsAndReadsAsQtSql()
{
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    TestEnv env;
    // This case checks the SQLite statement path, where an untyped column keeps the storage class
    // of each bound value.
    if (env.dm->isPostgres())
        QSKIP("SQLite's statement path: an untyped column keeps each value's own type");
    QSqlQuery q(env.dm->database());
    QVERIFY(q.exec("create table probe(v)"));   // no type: each value keeps its own
    env.dm->execute("insert into probe(v) values(:v)", {{"v", value}});
    // quote(v) shows what was stored; v as read by QSqlQuery is the value that execute must
    // reproduce.
    QVERIFY(q.exec("select quote(v), v from probe") && q.next());
    QCOMPARE(q.value(0).toString(), stored);
    const QVariant viaQt = q.value(1);
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // execute fills the column names and rows; the second name, given in double quotes, comes back
    // without them.
    env.dm->execute("select v, v as \"quoted\" from probe", {}, &fields, &rows);
    QCOMPARE(fields, QStringList({"v", "quoted"}));
    QCOMPARE(rows.size(), 1);
    // Type, nullness and value must all match what QtSql read.
    QCOMPARE(rows[0][0].typeId(), viaQt.typeId());
    QCOMPARE(rows[0][0].isNull(), viaQt.isNull());
    QCOMPARE(rows[0][0], viaQt);
}

void TestPdm::executeReadsAsQtSqlOnServer_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");   // the stored value as text, or NULL
    QTest::newRow("text") << "text" << QVariant(QString("渐进 'x' \\n")) << "渐进 'x' \\n";
    QTest::newRow("null text") << "text" << QVariant(QString()) << "NULL";
    QTest::newRow("number into text") << "text" << QVariant(7) << "7";
    QTest::newRow("citext") << "citext" << QVariant(QString("AbC")) << "AbC";
    QTest::newRow("integer") << "integer" << QVariant(7) << "7";
    QTest::newRow("no value into integer") << "integer" << QVariant() << "NULL";
    // A double bound to an integer column is rounded by the server, half away from zero: 2.5 gives
    // 3 and -2.5 gives -3.
    QTest::newRow("half into integer") << "integer" << QVariant(2.5) << "3";
    QTest::newRow("negative half into integer") << "integer" << QVariant(-2.5) << "-3";
    QTest::newRow("bigint") << "bigint" << QVariant(qlonglong(1) << 40) << "1099511627776";
    QTest::newRow("negative bigint") << "bigint" << QVariant(qlonglong(-5)) << "-5";
    QTest::newRow("unsigned into bigint") << "bigint" << QVariant(uint(4000000000u)) << "4000000000";
    // numeric(12,2) keeps two decimals, so 2.5 reads back as 2.50.
    QTest::newRow("numeric") << "numeric(12,2)" << QVariant(2.5) << "2.50";
    QTest::newRow("tenth into numeric") << "numeric(12,2)" << QVariant(0.1) << "0.10";
    // Text bound to a numeric column is converted by the server.
    QTest::newRow("text into numeric") << "numeric(12,2)" << QVariant(QString("104.56")) << "104.56";
    QTest::newRow("double") << "double precision" << QVariant(0.1) << "0.1";
    QTest::newRow("large double") << "double precision" << QVariant(1e20) << "1e+20";
    // The text t bound to a boolean column reads back as true.
    QTest::newRow("boolean") << "boolean" << QVariant(QString("t")) << "true";
    QTest::newRow("date") << "date" << QVariant(QDate(2024, 1, 5)) << "2024-01-05";
    QTest::newRow("timestamp") << "timestamp" << QVariant(QDateTime(QDate(2024, 1, 5), QTime(10, 2, 3)))
                               << "2024-01-05 10:02:03";
    QTest::newRow("time") << "time" << QVariant(QTime(10, 2, 3)) << "10:02:03";
    QTest::newRow("bytes") << "bytea" << QVariant(QByteArray("a\0b", 3)) << "a\\000b";   // the server shows bytes escaped
}

// On the server, values go in and come back through execute() exactly as through QtSql's
// own driver, whatever the column's type.
void TestPdm::executeReadsAsQtSqlOnServer()
{
    QFETCH(QString, type);
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    TestEnv env;
    if (!env.dm->isPostgres())
        QSKIP("the server's statement path");
    QSqlQuery q(env.dm->database());
    // Each row creates its own probe table with the column type given by that row.
    QVERIFY2(q.exec("create table probe(v " + type + ")"), qPrintable(q.lastError().text()));
    env.dm->execute("insert into probe(v) values(:v)", {{"v", value}});
    // coalesce turns NULL into the text NULL, so null and stored values are compared as strings.
    QVERIFY(q.exec("select coalesce(v::text, 'NULL'), v from probe") && q.next());
    QCOMPARE(q.value(0).toString(), stored);
    const QVariant viaQt = q.value(1);
    // Releases QtSql's result before execute runs on the same connection.
    q.finish();
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    env.dm->execute("select v from probe", {}, &fields, &rows);
    QCOMPARE(fields, QStringList({"v"}));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0][0].typeId(), viaQt.typeId());
    QCOMPARE(rows[0][0].isNull(), viaQt.isNull());
    QCOMPARE(rows[0][0], viaQt);
    // Both statements were prepared by the protocol (QtSql's driver sends PREPARE as text),
    // but for raw bytes, which QtSql's driver binds.
    QVERIFY(q.exec("select count(*) from pg_prepared_statements where not from_sql and statement like '%probe%'"));
    QVERIFY(q.next());
    // Two protocol-prepared statements, the insert and the select, or one when the value is bytes.
    QCOMPARE(q.value(0).toInt(), value.typeId() == QMetaType::QByteArray ? 1 : 2);
}

// On the server a posting's statements keep their plans, while a search ("like") is
// planned for its values at every run: a generic plan of "like $1" ignores the trigram
// indexes.
void TestPdm::serverKeepsPlansButNotForSearches()
{
    TestEnv env;
    if (!env.dm->isPostgres())
        QSKIP("the server's plans");
    env.exec("create table probe(k varchar(10), n integer)");
    env.exec("insert into probe(k, n) values('ab', 0)");
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // Eight runs, so the update has enough executions for the server's plan cache to consider a
    // generic plan.
    for (int i = 0; i < 8; ++i) {
        env.dm->execute("update probe set n = n + 1 where k = :k", {{"k", "ab"}});
        rows.clear();
        env.dm->execute("select k from probe where k like :p", {{"p", "a%"}}, &fields, &rows);
        QCOMPARE(rows.size(), 1);
    }
    // Each of the eight updates ran: n went from 0 to 8.
    QCOMPARE(env.rows("select n from probe"), (QList<QStringList>{{"8"}}));
    QSqlQuery q(env.dm->database());
    // Statements that are not from_sql were prepared through the protocol, not by a PREPARE text.
    QVERIFY(q.exec("select statement, generic_plans from pg_prepared_statements "
                   "where not from_sql and statement like '%probe%' order by statement"));
    QStringList kept;
    while (q.next()) {
        const QString statement = q.value(0).toString();
        // No statement containing like may stay prepared.
        QVERIFY2(!statement.contains("like", Qt::CaseInsensitive), qPrintable(statement));
        if (statement.startsWith("UPDATE", Qt::CaseInsensitive))
            QVERIFY(q.value(1).toInt() > 0);
        kept << statement.section(' ', 0, 0).toUpper();
    }
    QVERIFY2(kept.contains("UPDATE"), qPrintable(kept.join(',')));
}

// On PostgreSQL the time comes from the server's clock (in the session's zone), also
// between its reads.
void TestPdm::serverTimeIsTheServersClock()
{
    TestEnv env;
    if (!env.dm->isPostgres())
        QSKIP("the server's clock");
    Clock::release();
    QSqlQuery q(env.dm->database());
    // Five hours off this workstation's zone, so the server's reading is told apart.
    QVERIFY(q.exec("select set_config('TimeZone', 'Etc/GMT+5', false)"));
    // Reads the server's clock_timestamp as text in the session zone; an invalid QDateTime means
    // the query failed.
    const auto serverNow = [&] {
        return q.exec("select to_char(clock_timestamp(), 'YYYY-MM-DD HH24:MI:SS')") && q.next()
                   ? QDateTime::fromString(q.value(0).toString(), "yyyy-MM-dd HH:mm:ss")
                   : QDateTime();
    };
    const QDateTime before = serverNow();
    const QDateTime t1 = env.dm->ServerTime("yyyy-mm-dd hh:nn:ss");
    QVERIFY(before.isValid());
    // The session zone is five hours off this workstation's, so a reading taken from the local
    // clock would fail this two-second check.
    QVERIFY2(qAbs(before.secsTo(t1)) <= 2, qPrintable(before.toString() + " / " + t1.toString()));
    // Waits 1.2 s so that a second reading must move forward by at least one second.
    QTest::qWait(1200);
    const QDateTime t2 = env.dm->ServerTime("yyyy-mm-dd hh:nn:ss");
    const QDateTime after = serverNow();
    // t2 must lie 1 to 3 seconds after t1, so a reading that did not advance fails.
    QVERIFY2(t1.secsTo(t2) >= 1 && t1.secsTo(t2) <= 3, qPrintable(t1.toString() + " / " + t2.toString()));
    QVERIFY2(qAbs(after.secsTo(t2)) <= 2, qPrintable(after.toString() + " / " + t2.toString()));
}

// A failed statement leaves no lock and no spoilt statement behind.
void TestPdm::executeErrorsKeepConnectionUsable()
{
    TestEnv env;
    // k is the primary key, so a second row with the same k is refused.
    env.exec("create table probe(k varchar(10) primary key, n integer)");
    const QString insert = "insert into probe(k, n) values(:k, :n)";
    env.dm->execute(insert, {{"k", "a"}, {"n", 1}});
    try {
        // The same k again: DbError of kind Unique.
        env.dm->execute(insert, {{"k", "a"}, {"n", 2}});
        QFAIL("a duplicate key was written");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Unique);
    }
    try {
        // :n is left unbound: the message names the missing parameter.
        env.dm->execute(insert, {{"k", "b"}});
        QFAIL("a missing parameter ran");
    } catch (const DbError &e) {
        QVERIFY(e.message().contains(":n"));
    }
    // The same statement text runs again after both failures.
    env.dm->execute(insert, {{"k", "b"}, {"n", 2}});
    DbTransaction tx(env.dm.get());   // no statement holds the file
    env.dm->execute("update probe set n = n + 1", {});
    tx.commit();
    // a holds 1 and b holds 2; after each n is raised by one, 2 + 3 = 5.
    QCOMPARE(env.scalar("select sum(n) from probe").toInt(), 5);
    // execute returns the number of rows affected: only b, with n = 3, exceeds 2.
    QCOMPARE(env.dm->execute("delete from probe where n > :n", {{"n", 2}}), 1);
}

// QTEST_MAIN rather than the GUI-less form, since fillListKeepsKeysInStep creates a QComboBox.
QTEST_MAIN(TestPdm)
#include "tst_pdm.moc"
