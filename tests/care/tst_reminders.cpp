// The start-up checks and the actions of the reminder lists, without widgets.
#include "TestEnv.h"
#include "care/Reminders.h"
#include "core/Clock.h"
#include "members/Birthdays.h"
#include "util/Lunar.h"

#include <QtTest>

namespace {

// A member with a birth date (rolled into this year like after a login) and a last visit.
void addMember(TestEnv &env, const QString &id, const QString &yxq, bool solar = true, const QString &pos = "000",
               const QVariant &lastVisit = QVariant())
{
    // Empcode is the id itself; only the dates, calendar and point of sale vary between members.
    env.exec("insert into Emp_jbzl(Empid,Empcode,Empname,Emp_Sun,EmpYXQ,Emp_syd,Empxfsj) values(:i,:i,'客户',:s,:y,:p,:x)",
             {{"i", id}, {"s", solar ? 1 : 0}, {"y", yxq}, {"p", pos}, {"x", lastVisit}});
    Birthdays::rollForward(env.dm.get(), id);
}

// The defaults give a call that counts once its date has come: CAbz 是, CAstatus 1, point of sale
// "000", member m1. pos is a QVariant so that a null point of sale can be stored.
void addCall(TestEnv &env, const QString &date, const QString &bz = "是", int status = 1,
             const QVariant &pos = QStringLiteral("000"), const QString &member = "m1")
{
    env.exec("insert into YGCAll(CAEmpid,CAnr,CAdate,CAdh,CAbz,CAstatus,CA_syd) values(:e,'回访',:d,'B1',:b,:s,:p)",
             {{"e", member}, {"d", date}, {"b", bz}, {"s", status}, {"p", pos}});
}

// The first day of a year whose lunar date is month m, day d.
QDate solarDayOfLunar(int year, int m, int d)
{
    // Walks every day of the year and compares its lunar date, packed as month*100+day (lunar 2/29
    // gives 229). The loop ends when the date reaches the next year, so the result is an invalid
    // QDate if no day matches.
    for (QDate day(year, 1, 1); day.year() == year; day = day.addDays(1))
        if (LunarDate(day) == m * 100 + d)
            return day;
    return QDate();
}

} // namespace

class TestReminders : public QObject {
    Q_OBJECT

private slots:
    void birthdayCheck_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("lunarToday");   // invalid: worked out from today
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("yxq");
        QTest::addColumn<bool>("solar");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<bool>("due");

        const QDate may10(2025, 5, 10);
        // With today 05-10 and 3 days, the window is 05-10 to 05-13 inclusive: 05-12 and 05-13
        // fall in, while 05-14 and the past 05-09 fall out.
        QTest::newRow("12 May, 3 days ahead") << may10 << QDate() << 3 << "1990-05-12" << true << "000" << true;
        QTest::newRow("14 May, 3 days ahead") << may10 << QDate() << 3 << "1990-05-14" << true << "000" << false;
        QTest::newRow("13 May, last day") << may10 << QDate() << 3 << "1990-05-13" << true << "000" << true;
        QTest::newRow("10 May, today") << may10 << QDate() << 3 << "1990-05-10" << true << "000" << true;
        QTest::newRow("9 May, past") << may10 << QDate() << 3 << "1990-05-09" << true << "000" << false;
        QTest::newRow("0 days, today") << may10 << QDate() << 0 << "1990-05-10" << true << "000" << true;
        QTest::newRow("no birth date") << may10 << QDate() << 3 << "*" << true << "000" << false;
        // Birthdays of another point of sale are neither due nor listed.
        QTest::newRow("other point of sale") << may10 << QDate() << 3 << "1990-05-12" << true << "002" << false;
        // A lunar member is matched only against the lunar window, 04-13 to 04-16, so 04-15 is due
        // and 05-12 is not. A solar member is matched only against the solar window.
        QTest::newRow("lunar member, solar date") << may10 << QDate(2025, 4, 13) << 3 << "1990-05-12" << false << "000"
                                                  << false;
        QTest::newRow("lunar member, lunar date") << may10 << QDate(2025, 4, 13) << 3 << "1990-04-15" << false << "000"
                                                  << true;
        QTest::newRow("solar member, lunar date") << may10 << QDate(2025, 4, 13) << 3 << "1990-04-15" << true << "000"
                                                  << false;
        // From 12-30, 5 days reach 2026-01-04, so 01-02 and 01-04 count and 01-05 does not; 12-31
        // counts within the same year.
        QTest::newRow("year end, 2 Jan") << QDate(2025, 12, 30) << QDate() << 5 << "1990-01-02" << true << "000" << true;
        QTest::newRow("year end, 4 Jan") << QDate(2025, 12, 30) << QDate() << 5 << "1990-01-04" << true << "000" << true;
        QTest::newRow("year end, 5 Jan") << QDate(2025, 12, 30) << QDate() << 5 << "1990-01-05" << true << "000" << false;
        QTest::newRow("year end, 31 Dec") << QDate(2025, 12, 30) << QDate() << 5 << "1990-12-31" << true << "000" << true;
        // The lunar window is counted like a calendar date: 12-28 plus 5 days is 01-02, the last
        // day that counts, so 01-03 is too far.
        QTest::newRow("lunar year end") << QDate(2025, 5, 10) << QDate(2025, 12, 28) << 5 << "1990-01-02" << false
                                        << "000" << true;
        QTest::newRow("lunar year end, too far") << QDate(2025, 5, 10) << QDate(2025, 12, 28) << 5 << "1990-01-03"
                                                 << false << "000" << false;
    }
    void birthdayCheck()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, lunarToday);
        QFETCH(int, days);
        QFETCH(QString, yxq);
        QFETCH(bool, solar);
        QFETCH(QString, pos);
        QFETCH(bool, due);
        TestEnv env(QDateTime(today, QTime(10, 0, 0)));
        env.dm->Session.lunarToday = lunarToday;
        addMember(env, "1", yxq, solar, pos);
        // The quick check and the list query must agree on the same member.
        QCOMPARE(Reminders::birthdaysDue(env.dm.get(), days), due);
        const Reminders::Statement list = Reminders::birthdayList(env.dm.get(), days);
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        // The Statement's SQL and parameters are run directly to count the rows the list would
        // show.
        env.dm->execute(list.sql, list.params, &fields, &rows);
        QCOMPARE(rows.size(), due ? 1 : 0);
    }

    void lunarBirthdayIsTodaysLunarDate()
    {
        // Whatever today's solar date is, a lunar member born on today's lunar month and day
        // is listed; a solar member with that month and day is not (unless it is also today).
        for (const QDate today : {QDate(2025, 2, 3), QDate(2025, 7, 21), QDate(2025, 11, 30)}) {
            // The checks below verify that the lunar date differs from the solar one on each of
            // these days, rather than assume it.
            TestEnv env(QDateTime(today, QTime(10, 0, 0)));
            const QDate lunar = Reminders::lunarToday(env.dm.get());
            QVERIFY(lunar.isValid());
            QVERIFY(lunar != today);
            addMember(env, "1", "1980-" + lunar.toString("MM-dd"), false);
            QVERIFY(Reminders::birthdaysDue(env.dm.get(), 0));
            env.exec("update Emp_jbzl set Emp_Sun=1");
            QVERIFY(!Reminders::birthdaysDue(env.dm.get(), 0));
        }
    }

    void lunarSecondMonth29thIsFirstOfMarch()
    {
        // 2025 has no 29 February, so on the day whose lunar date is the 2nd month's 29th,
        // lunarToday yields 1 March, and a lunar member born 03-01 is due.
        const QDate day = solarDayOfLunar(2025, 2, 29);
        QVERIFY(day.isValid());
        TestEnv env(QDateTime(day, QTime(10, 0, 0)));
        QCOMPARE(Reminders::lunarToday(env.dm.get()), QDate(2025, 3, 1));
        addMember(env, "1", "1990-03-01", false);
        QVERIFY(Reminders::birthdaysDue(env.dm.get(), 0));
    }

    void birthdayRanges()
    {
        // One range per calendar; one more when the window runs past 31 December.
        const auto ranges = Reminders::birthdayRanges(QDate(2025, 12, 30), QDate(2025, 11, 9), 5);
        // The window is 5 days from 2025-12-30, with lunar today 2025-11-09. The second solar
        // range is the same window a year earlier, 2024-12-30 to 2025-01-04, which catches January
        // birthdays already rolled into 2025. The lunar window ends 11-14 and does not cross the
        // year.
        QCOMPARE(ranges.size(), 3);
        QCOMPARE(ranges[0].from, QDate(2025, 12, 30));
        QCOMPARE(ranges[0].to, QDate(2026, 1, 4));
        QCOMPARE(ranges[1].from, QDate(2024, 12, 30));
        QCOMPARE(ranges[1].to, QDate(2025, 1, 4));
        QVERIFY(!ranges[2].solar);
        QCOMPARE(ranges[2].to, QDate(2025, 11, 14));
        // With no lunar date there is only the solar range; with -1 days there are none.
        QVERIFY(Reminders::birthdayRanges(QDate(2025, 5, 1), QDate(), 5).size() == 1);
        QVERIFY(Reminders::birthdayRanges(QDate(2025, 5, 1), QDate(2025, 4, 1), -1).isEmpty());
    }

    void followUpCheck_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("bz");
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariant>("pos");
        QTest::addColumn<bool>("due");
        const QVariant own = QStringLiteral("000");
        QTest::newRow("due today") << "2025-05-10" << "是" << 1 << own << true;
        QTest::newRow("overdue") << "2025-04-01" << "是" << 1 << own << true;
        // A date on today written with a 00:00:00 time is still due. A date after today, a stopped
        // call (否), status 0, and a call with no or another point of sale are not.
        QTest::newRow("due today, with a time") << "2025-05-10 00:00:00" << "是" << 1 << own << true;
        QTest::newRow("tomorrow") << "2025-05-11" << "是" << 1 << own << false;
        QTest::newRow("stopped") << "2025-05-10" << "否" << 1 << own << false;
        QTest::newRow("status 0") << "2025-05-10" << "是" << 0 << own << false;
        QTest::newRow("no point of sale") << "2025-05-10" << "是" << 1 << QVariant() << false;
        QTest::newRow("other point of sale") << "2025-05-10" << "是" << 1 << QVariant("002") << false;
    }
    void followUpCheck()
    {
        QFETCH(QString, date);
        QFETCH(QString, bz);
        QFETCH(int, status);
        QFETCH(QVariant, pos);
        QFETCH(bool, due);
        TestEnv env(QDateTime(QDate(2025, 5, 10), QTime(10, 0, 0)));
        addMember(env, "m1", "*");
        addCall(env, date, bz, status, pos);
        QCOMPARE(Reminders::followUpsDue(env.dm.get()), due);
        const Reminders::Statement list = Reminders::followUpList(env.dm.get());
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        env.dm->execute(list.sql, list.params, &fields, &rows);
        QCOMPARE(rows.size(), due ? 1 : 0);
    }

    void lapsedCheck_data()
    {
        QTest::addColumn<QVariant>("lastVisit");
        QTest::addColumn<QString>("pos");
        QTest::addColumn<bool>("due");      // the check of this point of sale
        QTest::addColumn<bool>("listed");   // the list of every point of sale
        // Now is 2025-05-10 10:00, so 15 days back is 2025-04-25 10:00. A visit before that moment
        // lapses, so the 09:00 row is due and the 11:00 row is not.
        QTest::newRow("exactly 15 days") << QVariant("2025-04-25") << "000" << true << true;
        QTest::newRow("14 days") << QVariant("2025-04-26") << "000" << false << false;
        QTest::newRow("long ago") << QVariant("2020-01-01") << "000" << true << true;
        QTest::newRow("15 days, later in the day") << QVariant("2025-04-25 11:00:00") << "000" << false << false;
        QTest::newRow("15 days, earlier in the day") << QVariant("2025-04-25 09:00:00") << "000" << true << true;
        // A null or empty last visit never lapses.
        QTest::newRow("never visited") << QVariant() << "000" << false << false;
        QTest::newRow("never visited, empty") << QVariant("") << "000" << false << false;
        // The check looks only at this point of sale but the list covers every one, so this member
        // is listed yet not due.
        QTest::newRow("other point of sale") << QVariant("2025-04-01") << "002" << false << true;
        // 2052-09-25, the date stopLapsed writes, lies in the future, so the member never lapses.
        QTest::newRow("not to be reminded") << QVariant("2052-09-25") << "000" << false << false;
    }
    void lapsedCheck()
    {
        QFETCH(QVariant, lastVisit);
        QFETCH(QString, pos);
        QFETCH(bool, due);
        QFETCH(bool, listed);
        TestEnv env(QDateTime(QDate(2025, 5, 10), QTime(10, 0, 0)));
        addMember(env, "m1", "*", true, pos, lastVisit);
        QCOMPARE(Reminders::lapsedDue(env.dm.get(), 15), due);
        const Reminders::Statement list = Reminders::lapsedList(env.dm.get(), 15);
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        env.dm->execute(list.sql, list.params, &fields, &rows);
        QCOMPARE(rows.size(), listed ? 1 : 0);
    }

    void lapsedSwitchedOff()
    {
        TestEnv env(QDateTime(QDate(2025, 5, 10), QTime(10, 0, 0)));
        addMember(env, "m1", "*", true, "000", "2020-01-01");
        // -1 turns the check off, even for a visit five years ago.
        QVERIFY(!Reminders::lapsedDue(env.dm.get(), -1));
    }

    void lapsedCaption() { QCOMPARE(Reminders::lapsedCaption(15), QString("15天未到店消费客户提醒")); }

    void followUpActions_data()
    {
        QTest::addColumn<int>("days");   // 0: stop
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("bz");
        // Stopping keeps the date and sets CAbz to 否. Each postpone sets the date to today plus d,
        // whatever the old date was, and keeps 是.
        QTest::newRow("不再提醒") << 0 << "2025-04-01" << "否";
        for (const int d : Reminders::PostponeDays)
            QTest::addRow("%d天后提醒", d) << d << QDate(2025, 5, 10).addDays(d).toString("yyyy-MM-dd") << "是";
    }
    void followUpActions()
    {
        QFETCH(int, days);
        QFETCH(QString, date);
        QFETCH(QString, bz);
        TestEnv env(QDateTime(QDate(2025, 5, 10), QTime(10, 0, 0)));
        addMember(env, "m1", "*");
        // Both calls start overdue; the second is a control that no action may change.
        addCall(env, "2025-04-01");   // overdue by more than any of the choices
        addCall(env, "2025-04-02");
        const qint64 id = env.scalar("select min(CAid) from YGCAll").toLongLong();
        if (days == 0)
            Reminders::stopFollowUp(env.dm.get(), id);
        else
            Reminders::postponeFollowUp(env.dm.get(), id, days);
        // typeof checks that the action writes CAdate as text.
        QCOMPARE(env.rows("select CAdate,CAbz,typeof(CAdate) from YGCAll order by CAid"),
                 (QList<QStringList>{{date, bz, "text"}, {"2025-04-02", "是", "text"}}));
        // Out of the list until it is due again.
        QCOMPARE(env.count("YGCAll where CAdate<'2025-05-11' and CAbz='是'"), 1);
        if (days > 0) {
            // After d days the postponed call is due again, so both calls are listed.
            Clock::advance(qint64(days) * 24 * 3600);
            const Reminders::Statement list = Reminders::followUpList(env.dm.get());
            QStringList fields;
            QVector<QVector<QVariant>> rows;
            env.dm->execute(list.sql, list.params, &fields, &rows);
            QCOMPARE(rows.size(), 2);
        }
    }

    void lapsedActions_data()
    {
        QTest::addColumn<int>("days");   // 0: stop
        QTest::addColumn<QString>("date");
        // Postponing by d stores today + d − 15 as the last visit; with d = 7 that is 2025-05-02,
        // exactly 15 days before 2025-05-17.
        QTest::newRow("不再提醒") << 0 << "2052-09-25";
        for (const int d : Reminders::PostponeDays)
            QTest::addRow("%d天后提醒", d) << d << QDate(2025, 5, 10).addDays(d - 15).toString("yyyy-MM-dd");
    }
    void lapsedActions()
    {
        QFETCH(int, days);
        QFETCH(QString, date);
        TestEnv env(QDateTime(QDate(2025, 5, 10), QTime(10, 0, 0)));
        // m2 is a control that must keep its 2020-01-01 visit.
        addMember(env, "m1", "*", true, "000", "2020-01-01");
        addMember(env, "m2", "*", true, "000", "2020-01-01");
        if (days == 0)
            Reminders::stopLapsed(env.dm.get(), "m1");
        else
            Reminders::postponeLapsed(env.dm.get(), "m1", days, 15);
        QCOMPARE(env.rows("select Empxfsj,typeof(Empxfsj) from Emp_jbzl order by Empid"),
                 (QList<QStringList>{{date, "text"}, {"2020-01-01", "text"}}));
        if (days > 0) {
            // Lapsed again exactly days days later.
            env.exec("delete from Emp_jbzl where Empid='m2'");
            // One second before midnight of the day d days ahead, m1 is just under 15 days past
            // its stored visit, a date read at midnight. One second later it reaches 15 days and
            // lapses.
            Clock::setFixed(QDateTime(QDate(2025, 5, 10).addDays(days), QTime(0, 0, 0)).addSecs(-1));
            QVERIFY(!Reminders::lapsedDue(env.dm.get(), 15));
            Clock::advance(1);
            QVERIFY(Reminders::lapsedDue(env.dm.get(), 15));
        }
    }
};

QTEST_MAIN(TestReminders)
#include "tst_reminders.moc"
