#pragma once
// Solar date -> Chinese lunar calendar, for birthdays kept by the lunar calendar.
#include <QDate>
#include <QString>

// 1..366; 0 for an invalid date.
int DayOfYear(const QDate &date);

// month * 100 + day; negated for a leap month; 0 outside 1901-2050.
int LunarDate(const QDate &date);

// "<year>-<lunar month>-<lunar day>", numbers without leading zeros and without the
// leap sign; the caller gives the year (the current one, not the date's).
QString LunarDateText(const QDate &date, int year);

// A LunarDateText result read back as a solar date of that year, for comparing with
// birthdays; a day the month cannot have moves to the 1st of the next month.
QDate LunarAsSolarDate(const QString &text);
