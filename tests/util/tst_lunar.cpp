/*
 * Qt Test cases for the lunar calendar helpers: counting the day of the year, reading rows of the
 * LunarTable year table, turning a Gregorian date into a lunar month-and-day number, writing that
 * as text and reading such text back as a Gregorian date. LunarDate results are compared as month
 * * 100 + day, negative for a leap month and 0 outside 1901–2050 or for an invalid date. Each data
 * slot feeds the slot of the same name through QFETCH. The continuity test checks every day of the
 * 150 years rather than samples.
 */
#include "util/Lunar.h"
#include "util/LunarTable.h"

#include <QtTest>
#include <cstdlib>

// QtTest runs each slot without the _data suffix once per row of the table built by its _data
// slot, and QFETCH reads that row's columns by name.
class TestLunar : public QObject {
    Q_OBJECT
private slots:
    void dayOfYear_data();
    void dayOfYear();
    void tellingRows_data();
    void tellingRows();
    void lunarDate_data();
    void lunarDate();
    void continuity();
    void lunarDateText_data();
    void lunarDateText();
    void lunarAsSolarDate_data();
    void lunarAsSolarDate();
    void todayRoundTrip();
};

void TestLunar::dayOfYear_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("expected");
    QTest::newRow("first") << QDate(2023, 1, 1) << 1;
    QTest::newRow("march, common year") << QDate(2023, 3, 1) << 60;
    QTest::newRow("march, leap year") << QDate(2024, 3, 1) << 61;
    // These two rows check the Gregorian century rule: a year divisible by 100 is a leap year only
    // when it is also divisible by 400, so 1 March is day 60 in 1900 and day 61 in 2000.
    QTest::newRow("1900 is no leap year") << QDate(1900, 3, 1) << 60;
    QTest::newRow("2000 is a leap year") << QDate(2000, 3, 1) << 61;
    QTest::newRow("last, leap year") << QDate(2024, 12, 31) << 366;
    QTest::newRow("last, common year") << QDate(2023, 12, 31) << 365;
    // An invalid QDate gives 0, a value no valid date can give because valid dates run from 1 to
    // 366.
    QTest::newRow("invalid") << QDate() << 0;
}

void TestLunar::dayOfYear()
{
    QFETCH(QDate, date);
    QFETCH(int, expected);
    QCOMPARE(DayOfYear(date), expected);
}

void TestLunar::tellingRows_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("1901") << 1901 << QByteArray("\x0B\x52\xBA\x00", 4);
    QTest::newRow("1902") << 1902 << QByteArray("\x16\xA9\x5D\x00", 4);
    QTest::newRow("2024") << 2024 << QByteArray("\x14\x52\xDA\x00", 4);
}

void TestLunar::tellingRows()
{
    QFETCH(int, year);
    QFETCH(QByteArray, entry);
    // Rows of kYears are indexed by the year minus kFirstYear; only the first four bytes of a row
    // are compared, as raw bytes.
    const auto *row = LunarTable::kYears[year - LunarTable::kFirstYear];
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(row), 4), entry);
}

void TestLunar::lunarDate_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("expected");
    // A value of 101 is day 1 of month 1 and 1230 is day 30 of month 12; a leap month is negative,
    // so -201 is day 1 of leap month 2.
    QTest::newRow("new year 2024") << QDate(2024, 2, 10) << 101;
    QTest::newRow("eve 2024") << QDate(2024, 2, 9) << 1230;
    QTest::newRow("1 January 2024") << QDate(2024, 1, 1) << 1120;
    QTest::newRow("leap month 2 starts") << QDate(2023, 3, 22) << -201;
    QTest::newRow("month 2 before the leap") << QDate(2023, 3, 21) << 230;
    QTest::newRow("leap month 4 of 2020") << QDate(2020, 5, 23) << -401;
    QTest::newRow("leap month 11 of 2033") << QDate(2033, 12, 22) << -1101;
    // Leap month 11 begins on 22 December 2033, so 1 January is its day 11, hence -1111; it runs
    // 29 days, to 19 January, which makes 20 January day 1 of month 12.
    QTest::newRow("leap month continues into 2034") << QDate(2034, 1, 1) << -1111;
    QTest::newRow("month 12 after the leap month 11") << QDate(2034, 1, 20) << 1201;
    QTest::newRow("first day of the table") << QDate(1901, 1, 1) << 1111;
    QTest::newRow("1 January 1902") << QDate(1902, 1, 1) << 1122;
    QTest::newRow("new year 1901") << QDate(1901, 2, 19) << 101;
    QTest::newRow("last day of the table") << QDate(2050, 12, 31) << 1118;
    // One day on either side of 1901–2050 gives 0, the same as an invalid date.
    QTest::newRow("before the table") << QDate(1900, 12, 31) << 0;
    QTest::newRow("after the table") << QDate(2051, 1, 1) << 0;
    QTest::newRow("invalid") << QDate() << 0;
}

void TestLunar::lunarDate()
{
    QFETCH(QDate, date);
    QFETCH(int, expected);
    QCOMPARE(LunarDate(date), expected);
}

// Every day of 1901-2050: the next day is day + 1 of the same month, or day 1 of
// the next month (or of the leap month of the same number); months have 29 or 30 days.
void TestLunar::continuity()
{
    // The first day seeds previous, so the loop checks each step from one day to the next,
    // starting with 2 January 1901.
    int previous = LunarDate(QDate(1901, 1, 1));
    int leapMonths = 0;
    for (QDate d(1901, 1, 2); d <= QDate(2050, 12, 31); d = d.addDays(1)) {
        const int current = LunarDate(d);
        // Integer division truncates toward zero, so the month keeps the leap sign while the day
        // uses the absolute value: -1111 splits into month -11 and day 11.
        const int pm = previous / 100, pd = std::abs(previous) % 100;
        const int cm = current / 100, cd = std::abs(current) % 100;
        const QByteArray where = d.toString(Qt::ISODate).toLatin1() + ": " + QByteArray::number(previous)
            + " -> " + QByteArray::number(current);
        // A 0 month would mean the date fell outside the table, so every day of the range must
        // give a day of 1..30 and a month of ±1..±12.
        QVERIFY2(cd >= 1 && cd <= 30 && cm != 0 && std::abs(cm) <= 12, where);
        if (cm == pm) {
            QVERIFY2(cd == pd + 1, where);
        } else {
            QVERIFY2(cd == 1 && (pd == 29 || pd == 30), where);
            const bool intoLeap = pm > 0 && cm == -pm;
            // abs(pm) % 12 + 1 wraps month 12 to month 1 and leads from leap month 11 (-11) to 12;
            // entering a leap month needs pm > 0, so two leap months never follow each other.
            const bool next = cm > 0 && cm == std::abs(pm) % 12 + 1;
            QVERIFY2(intoLeap || next, where);
            // The bool adds 1 only when this step entered a leap month.
            leapMonths += intoLeap;
        }
        previous = current;
    }
    // 55 leap months in 150 years (7 in 19).
    QCOMPARE(leapMonths, 55);
}

void TestLunar::lunarDateText_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("expected");
    // LunarDateText writes year-month-day without zero padding; 10 February 2024 is lunar month 1,
    // day 1.
    QTest::newRow("first day of a year") << QDate(2024, 2, 10) << "2031-1-1";
    QTest::newRow("month 11") << QDate(2024, 1, 1) << "2031-11-20";
    // The leap sign is dropped, so day 1 of leap month 2 gives the same text as day 1 of month 2.
    QTest::newRow("leap month without sign") << QDate(2023, 3, 22) << "2031-2-1";
    QTest::newRow("two-digit day") << QDate(2033, 12, 31) << "2031-11-10";
}

void TestLunar::lunarDateText()
{
    QFETCH(QDate, date);
    QFETCH(QString, expected);
    // The year is the one given, not the date's.
    QCOMPARE(LunarDateText(date, 2031), expected);
}

void TestLunar::lunarAsSolarDate_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("expected");
    QTest::newRow("plain") << "2024-1-15" << QDate(2024, 1, 15);
    QTest::newRow("one-digit day") << "2024-12-5" << QDate(2024, 12, 5);
    QTest::newRow("two-digit month and day") << "2024-11-20" << QDate(2024, 11, 20);
    // The rows expect any February day above 28, even 29 in the leap year 2024, and day 31 of a
    // 30-day month to become the 1st of the next month; days 28 and 30 in these rows stay as they
    // are.
    QTest::newRow("february 30") << "2024-2-30" << QDate(2024, 3, 1);
    QTest::newRow("february 29 in a leap year") << "2024-2-29" << QDate(2024, 3, 1);
    QTest::newRow("february 29 in a common year") << "2023-2-29" << QDate(2023, 3, 1);
    QTest::newRow("february 28 stays") << "2023-2-28" << QDate(2023, 2, 28);
    QTest::newRow("zero-padded february") << "2024-02-30" << QDate(2024, 3, 1);
    QTest::newRow("april 31") << "2024-4-31" << QDate(2024, 5, 1);
    QTest::newRow("november 31") << "2024-11-31" << QDate(2024, 12, 1);
    QTest::newRow("june 30 stays") << "2024-6-30" << QDate(2024, 6, 30);
    QTest::newRow("december 30 stays") << "2024-12-30" << QDate(2024, 12, 30);
    // Text that is no date gives an invalid QDate.
    QTest::newRow("not a date") << "abcd-x-y" << QDate();
}

void TestLunar::lunarAsSolarDate()
{
    QFETCH(QString, text);
    QFETCH(QDate, expected);
    QCOMPARE(LunarAsSolarDate(text), expected);
}

// The main window's use: today's lunar date as a date of this year.
void TestLunar::todayRoundTrip()
{
    // Lunar new year 2024 is 1-1 and reads back as 1 January; the second text is 2023-2-29, a
    // February day above 28, so it rolls over to 1 March.
    QCOMPARE(LunarAsSolarDate(LunarDateText(QDate(2024, 2, 10), 2024)), QDate(2024, 1, 1));
    // leap month 2, day 29
    QCOMPARE(LunarAsSolarDate(LunarDateText(QDate(2023, 4, 19), 2023)), QDate(2023, 3, 1));
}

// QTEST_GUILESS_MAIN builds main() around a QCoreApplication, so these tests run without widgets.
QTEST_GUILESS_MAIN(TestLunar)
#include "tst_lunar.moc"
