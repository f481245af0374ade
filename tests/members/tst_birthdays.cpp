// The birthday roll-forward: every member after a login, one member after a save.
#include "TestEnv.h"
#include "core/Clock.h"
#include "members/Birthdays.h"

#include <QtTest>

namespace {

// One member as inserted, plus the Emp_Birth expected after a login in each year; a nullptr column
// is bound as SQL NULL, while "<null>" is the text the expected values use for a NULL result.
struct Row {
    const char *id;
    // Emp_Sun; rows with 0 still expect the same month and day rolled forward, except "lunar
    // 2-30", whose date is no calendar day.
    int sun;
    const char *yxq;        // EmpYXQ; nullptr = NULL
    const char *gxsj;       // Emp_gxsj before; nullptr = NULL
    const char *birth;      // Emp_Birth before; nullptr = NULL
    const char *birth2025;  // Emp_Birth after a login in 2025 ("<null>" for none)
    const char *birth2024;  // … in 2024
};

// One table of members; the "rolled" row was rolled already in the login's year.
const Row kRows[] = {
    {"solar", 1, "1990-05-12", "2023-06-01 08:00:00", "2023-05-12", "2025-05-12", "2024-05-12"},
    {"lunar", 0, "1985-08-15", "2023-06-01 08:00:00", "2023-08-15", "2025-08-15", "2024-08-15"},
    {"none", 1, "*", "2023-06-01 08:00:00", nullptr, "<null>", "<null>"},
    {"empty", 1, "", "2023-06-01 08:00:00", nullptr, "<null>", "<null>"},
    {"missing", 1, nullptr, "2023-06-01 08:00:00", nullptr, "<null>", "<null>"},
    {"year only", 1, "1990", "2023-06-01 08:00:00", nullptr, "<null>", "<null>"},
    {"slashes", 1, "1990/05/12", "2023-06-01 08:00:00", nullptr, "<null>", "<null>"},
    {"feb 29", 1, "2000-02-29", "2023-06-01 08:00:00", nullptr, "<null>", "2024-02-29"},
    {"lunar 2-30", 0, "1990-02-30", "2023-06-01 08:00:00", nullptr, "<null>", "<null>"},
    {"never rolled", 1, "1970-01-01", nullptr, nullptr, "2025-01-01", "2024-01-01"},
    {"new member", 0, "1988-12-31", "1900-01-01", nullptr, "2025-12-31", "2024-12-31"},
};

// Each null pointer becomes an invalid QVariant, so the column is NULL. The extra 'rolled' row
// gets Emp_gxsj on 2 January of rolledInYear, so a login in that year treats it as done.
void insertRows(TestEnv &env, const QString &rolledInYear)
{
    for (const Row &r : kRows) {
        env.exec("insert into Emp_jbzl(Empid,Empname,Emp_Sun,EmpYXQ,Emp_gxsj,Emp_Birth) values(:i,'客户',:s,:y,:g,:b)",
                 {{"i", r.id},
                  {"s", r.sun},
                  {"y", r.yxq ? QVariant(QString::fromUtf8(r.yxq)) : QVariant()},
                  {"g", r.gxsj ? QVariant(QString::fromUtf8(r.gxsj)) : QVariant()},
                  {"b", r.birth ? QVariant(QString::fromUtf8(r.birth)) : QVariant()}});
    }
    // Rolled already this year: left as it is, even though its birthday looks stale.
    env.exec("insert into Emp_jbzl(Empid,Empname,Emp_Sun,EmpYXQ,Emp_gxsj,Emp_Birth) "
             "values('rolled','客户',1,'1990-09-09',:g,'2011-11-11')",
             {{"g", rolledInYear + "-01-02 08:00:00"}});
}

} // namespace

class TestBirthdays : public QObject {
    Q_OBJECT

private slots:
    // Runs the login case once in a common year and once in a leap year; only 2024 gives "feb 29"
    // a birthday.
    void loginRollsEveryoneOnce_data()
    {
        QTest::addColumn<int>("year");
        QTest::newRow("2025, a common year") << 2025;
        QTest::newRow("2024, a leap year") << 2024;
    }
    void loginRollsEveryoneOnce()
    {
        QFETCH(int, year);
        // The clock is fixed at 10 March 09:30 of the year, and that same time is the Emp_gxsj
        // stamp expected on every rolled row.
        TestEnv env(QDateTime(QDate(year, 3, 10), QTime(9, 30, 0)));
        insertRows(env, QString::number(year));
        const QString stamp = QStringLiteral("%1-03-10 09:30:00").arg(year);

        // The count is the 11 table rows, including those whose birthday turns NULL, because each
        // gets the new stamp; the 'rolled' row is not counted.
        QCOMPARE(Birthdays::rollForwardAll(env.dm.get()), int(std::size(kRows)));
        for (const Row &r : kRows) {
            const QList<QStringList> got =
                env.rows(QStringLiteral("select Emp_Birth,Emp_gxsj from Emp_jbzl where Empid='%1'").arg(r.id));
            QCOMPARE(got.size(), 1);
            // For example, "solar" (EmpYXQ 1990-05-12) becomes 2025-05-12 in 2025. "feb 29"
            // becomes NULL in 2025 but 2024-02-29 in 2024. "never rolled" (NULL Emp_gxsj) and "new
            // member" (1900 stamp) are rolled as well.
            QCOMPARE(got.first().at(0), QString::fromUtf8(year == 2025 ? r.birth2025 : r.birth2024));
            QCOMPARE(got.first().at(1), stamp);
        }
        // The stale 2011-11-11 birthday survives with its 2 January stamp, so only the stamp's
        // year decides whether a row is due, not the birthday's value.
        QCOMPARE(env.rows("select Emp_Birth,Emp_gxsj from Emp_jbzl where Empid='rolled'"),
                 (QList<QStringList>{{"2011-11-11", QStringLiteral("%1-01-02 08:00:00").arg(year)}}));

        // A later login the same year changes nothing.
        env.exec("update Emp_jbzl set EmpYXQ='1999-07-07' where Empid='solar'");
        // Thirty days on is 9 April, still the same year: every stamp already carries that year,
        // so nothing is counted and solar's edited EmpYXQ is not applied.
        Clock::advance(3600 * 24 * 30);
        QCOMPARE(Birthdays::rollForwardAll(env.dm.get()), 0);
        QCOMPARE(env.scalar("select Emp_Birth from Emp_jbzl where Empid='solar'").toString(),
                 QStringLiteral("%1-05-12").arg(year));
    }

    // Moving from 31 December 2025 to 1 January 2026 makes the same row due again; its birthday
    // moves to 2026 and its stamp to the new login time.
    void nextYearsFirstLoginRollsAgain()
    {
        TestEnv env(QDateTime(QDate(2025, 12, 31), QTime(23, 0, 0)));
        env.exec("insert into Emp_jbzl(Empid,Empname,Emp_Sun,EmpYXQ) values('1','客户',1,'1990-05-12')");
        QCOMPARE(Birthdays::rollForwardAll(env.dm.get()), 1);
        Clock::setFixed(QDateTime(QDate(2026, 1, 1), QTime(8, 0, 0)));
        QCOMPARE(Birthdays::rollForwardAll(env.dm.get()), 1);
        QCOMPARE(env.rows("select Emp_Birth,Emp_gxsj from Emp_jbzl"),
                 (QList<QStringList>{{"2026-05-12", "2026-01-01 08:00:00"}}));
    }

    // rollForward for one member takes the birthday from the saved EmpYXQ in the clock's year
    // (2025), whatever Emp_Birth held before; "*" and 29 February give NULL.
    void oneMember_data()
    {
        QTest::addColumn<QString>("birthBefore");   // Emp_Birth before the save; "" = NULL
        QTest::addColumn<QString>("yxq");           // birth date as saved
        QTest::addColumn<QString>("expected");
        QTest::newRow("new member") << "" << "1990-05-12" << "2025-05-12";
        QTest::newRow("corrected this year") << "2025-05-12" << "1990-06-01" << "2025-06-01";
        QTest::newRow("unchanged") << "2025-05-12" << "1990-05-12" << "2025-05-12";
        QTest::newRow("last year's") << "2024-05-12" << "1990-05-12" << "2025-05-12";
        QTest::newRow("birth date removed") << "2025-05-12" << "*" << "<null>";
        QTest::newRow("29 February in a common year") << "" << "2004-02-29" << "<null>";
    }
    void oneMember()
    {
        QFETCH(QString, birthBefore);
        QFETCH(QString, yxq);
        QFETCH(QString, expected);
        TestEnv env(QDateTime(QDate(2025, 3, 10), QTime(9, 30, 0)));
        env.exec("insert into Emp_jbzl(Empid,Empname,Emp_Sun,EmpYXQ,Emp_Birth,Emp_gxsj) "
                 "values('1','客户',1,:y,:b,'2025-01-02 08:00:00')",
                 {{"y", yxq}, {"b", birthBefore.isEmpty() ? QVariant() : QVariant(birthBefore)}});
        env.exec("insert into Emp_jbzl(Empid,Empname,Emp_Sun,EmpYXQ,Emp_Birth) values('2','其他',1,'1990-01-01',null)");
        // Unlike rollForwardAll, this leaves Emp_gxsj at its 2 January value, and member '2' with
        // a NULL birthday stays NULL, so only the named member is touched.
        QVERIFY(Birthdays::rollForward(env.dm.get(), "1"));
        QCOMPARE(env.rows("select Emp_Birth,Emp_gxsj from Emp_jbzl where Empid='1'"),
                 (QList<QStringList>{{expected, "2025-01-02 08:00:00"}}));
        QCOMPARE(env.scalar("select count(*) from Emp_jbzl where Empid='2' and Emp_Birth is null").toInt(), 1);
    }

    void savedMemberIsRolledNextYear()
    {
        // Saved in 2025 without touching the roll-forward columns: its birthday is there at
        // once, and the first login of 2026 moves it.
        TestEnv env(QDateTime(QDate(2025, 3, 10), QTime(9, 30, 0)));
        // The table is still empty, so this first login of 2025 counts 0; the member inserted next
        // has a NULL Emp_gxsj.
        QCOMPARE(Birthdays::rollForwardAll(env.dm.get()), 0);
        env.exec("insert into Emp_jbzl(Empid,Empname,Emp_Sun,EmpYXQ) values('1','客户',0,'1990-04-20')");
        QVERIFY(Birthdays::rollForward(env.dm.get(), "1"));
        // rollForward gives the 2025 birthday at once without stamping the row, so the NULL stamp
        // makes the 2026 login below roll it to 2026-04-20.
        QCOMPARE(env.scalar("select Emp_Birth from Emp_jbzl").toString(), QString("2025-04-20"));
        Clock::setFixed(QDateTime(QDate(2026, 1, 3), QTime(8, 0, 0)));
        Birthdays::rollForwardAll(env.dm.get());
        QCOMPARE(env.scalar("select Emp_Birth from Emp_jbzl").toString(), QString("2026-04-20"));
    }

    // With the connection closed, failures come back only as -1 and false, and nothing is shown
    // through env.ui.
    void errorsAreNotReported()
    {
        TestEnv env;
        env.dm->CloseConnection();
        QCOMPARE(Birthdays::rollForwardAll(env.dm.get()), -1);
        QVERIFY(!Birthdays::rollForward(env.dm.get(), "1"));
        QVERIFY(env.ui.shown.isEmpty());
    }

    // birthdayIn accepts only the full yyyy-MM-dd form ("1990" and "1990-5-12" give an invalid
    // QDate). It also returns an invalid date when the month and day do not exist in the year, as
    // 29 February 2025 shows.
    void birthdayIn_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("year");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("plain") << "1990-05-12" << 2025 << QDate(2025, 5, 12);
        QTest::newRow("feb 29 leap") << "2000-02-29" << 2024 << QDate(2024, 2, 29);
        QTest::newRow("feb 29 common") << "2000-02-29" << 2025 << QDate();
        QTest::newRow("none") << "*" << 2025 << QDate();
        QTest::newRow("year only") << "1990" << 2025 << QDate();
        QTest::newRow("short month") << "1990-5-12" << 2025 << QDate();
    }
    void birthdayIn()
    {
        QFETCH(QString, text);
        QFETCH(int, year);
        QFETCH(QDate, expected);
        // Expected invalid dates compare equal to any invalid QDate result.
        QCOMPARE(Birthdays::birthdayIn(text, year), expected);
    }
};

QTEST_MAIN(TestBirthdays)
#include "tst_birthdays.moc"
