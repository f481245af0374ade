/*
 * Turns Gregorian dates into Chinese lunar month and day numbers from one table entry per solar
 * year. lunarDate walks the entry's run of 16 lunar months from the month holding 1 January.
 * LunarDate checks the year range and first works out whether that first month continues a leap
 * month from the year before. LunarDateText writes the result with a year the caller gives, and
 * LunarAsSolarDate reads such text back as a Gregorian date.
 */
#include "util/Lunar.h"

#include "util/LunarTable.h"

#include <cstdlib>

namespace {

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// previousLeap: LunarDate of 31 December of the year before is a leap month.
int lunarDate(const QDate &date, bool previousLeap)
{
    // The callers have already checked that the year lies between kFirstYear and kLastYear, so the
    // index is in range.
    const unsigned char *entry = LunarTable::kYears[date.year() - LunarTable::kFirstYear];
    const unsigned mask = (unsigned(entry[1]) << 8) | entry[2];
    const int leap = entry[3];

    // The run of 16 months from the one containing 1 January: lengths and numbers.
    int length[16];
    int number[16];
    // Month 0 of the run reads bit 15 and month 15 reads bit 0; a set bit gives 30 days.
    for (int k = 0; k < 16; ++k)
        length[k] = (mask & (1u << (15 - k))) ? 30 : 29;
    number[0] = (entry[0] & 0x80) ? 12 : 11;
    // After the month named in byte 3 comes its leap month, stored as negative. Numbers wrap from
    // 12 to 1. With leap 4 the run goes …, 3, 4, -4, 5, ….
    for (int k = 0; k < 15; ++k) {
        if (leap == number[k])
            number[k + 1] = -leap;
        else
            number[k + 1] = std::abs(number[k]) + 1 > 12 ? 1 : std::abs(number[k]) + 1;
    }

    const int janDay = entry[0] & 0x7F;
    // e counts days from 0 at 1 January. f is the offset of the last day of month 0. For example,
    // with janDay 20 and a 30-day month 0, f is 10: e 0 gives day 20 and e 10 gives day 30. For e
    // 11 the loop stops at i 1, because 11 is not greater than 10 + 29, so the result is month
    // number[1], day 1.
    const int e = DayOfYear(date) - 1;
    const int f = length[0] - janDay;
    int month;
    int day;
    if (e <= f) {
        day = janDay + e;
        month = previousLeap ? -number[0] : number[0];
    } else {
        int s = f;
        int i = 1;
        while (i < 15 && e > s + length[i]) {
            s += length[i];
            ++i;
        }
        month = number[i];
        day = e - s;
    }
    // Leap months give negative results; for example leap month 4, day 15 gives -415.
    return month < 0 ? month * 100 - day : month * 100 + day;
}

} // namespace

// Counts days with the Gregorian leap rule. For example, 1 March of a leap year gives 31 + 29 + 1
// = 61.
int DayOfYear(const QDate &date)
{
    if (!date.isValid())
        return 0;
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int total = date.day();
    for (int m = 1; m < date.month(); ++m)
        total += days[m - 1] + (m == 2 && isLeapYear(date.year()) ? 1 : 0);
    return total;
}

int LunarDate(const QDate &date)
{
    if (!date.isValid() || date.year() < LunarTable::kFirstYear || date.year() > LunarTable::kLastYear)
        return 0;
    // Month 0 continues a leap month when the year before ended in one. Only
    // early January needs this, and 31 December never lies in its year's month 0.
    bool previousLeap = false;
    const int janDay = LunarTable::kYears[date.year() - LunarTable::kFirstYear][0] & 0x7F;
    // Only dates that can lie in month 0 need the check. The previous year's 31 December falls in
    // a leap month exactly when its own result is negative.
    if (date.year() > LunarTable::kFirstYear && DayOfYear(date) - 1 <= 30 - janDay)
        previousLeap = lunarDate(QDate(date.year() - 1, 12, 31), false) < 0;
    return lunarDate(date, previousLeap);
}

QString LunarDateText(const QDate &date, int year)
{
    // The absolute value drops the leap sign, so -415 prints month 4, day 15 after the caller's
    // year.
    const int lunar = std::abs(LunarDate(date));
    return QStringLiteral("%1-%2-%3")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(lunar / 100)
        .arg(lunar % 100);
}

QDate LunarAsSolarDate(const QString &text)
{
    // Reads fixed positions: the year from characters 0-3, the month from characters 5-6 with any
    // '-' removed, and the day from the last two characters. With "yyyy-4-31", the month is "4-"
    // and becomes "4", and the day is "31".
    const QString year = text.mid(0, 4);
    QString month = text.mid(5, 2).remove(QLatin1Char('-')).trimmed();
    QString day = text.right(2).remove(QLatin1Char('-')).trimmed();

    static const QStringList shortMonths = {
        QStringLiteral("2"), QStringLiteral("02"), QStringLiteral("4"), QStringLiteral("04"),
        QStringLiteral("6"), QStringLiteral("06"), QStringLiteral("9"), QStringLiteral("09"),
        QStringLiteral("10"), QStringLiteral("11")};
    const bool february = month == QLatin1String("2") || month == QLatin1String("02");
    // A day past the end of a short month becomes the 1st of the next month, written with two
    // digits. For example, month 4, day 31 becomes "05", day "01".
    if ((day == QLatin1String("31") && shortMonths.contains(month))
        || ((day == QLatin1String("30") || day == QLatin1String("29")) && february)) {
        day = QStringLiteral("01");
        month = QStringLiteral("%1").arg(month.toInt() + 1, 2, 10, QLatin1Char('0'));
    }

    // Read as yyyy-MM-dd; one-digit month and day numbers are accepted too.
    bool okYear = false, okMonth = false, okDay = false;
    const int y = year.toInt(&okYear);
    const int m = month.toInt(&okMonth);
    const int d = day.toInt(&okDay);
    if (!okYear || !okMonth || !okDay || year.size() != 4)
        return QDate();
    return QDate(y, m, d);
}
