#pragma once
// The birthday kept for the reminders: Emp_Birth is this year's birthday, "yyyy-MM-dd",
// made of the current year and the month and day of the birth date EmpYXQ (read in the
// member's own calendar, never converted). It stays NULL where there is none: no birth
// date ("*"), a text that is no "yyyy-MM-dd" date, or a month and day this year does not
// have (29 February in a common year, the 30th of a short lunar month read as a date).
#include <QDate>
#include <QString>

class TFdm;

namespace Birthdays {

// After a login: every member not yet rolled this year (Emp_gxsj before 1 January, or
// never) gets this year's Emp_Birth and Emp_gxsj = now; a second login the same year
// changes nothing. A row whose birth date is missing or unusable gets NULL and does not
// hold up the others. Returns the number of rows rolled, -1 on a database error (which
// is not reported: the reminders then work from last year's values).
int rollForwardAll(TFdm *dm);

// After the editor saved a member: recomputes that member's Emp_Birth for this year
// whenever it differs (a new member, a corrected birth date); Emp_gxsj is left alone.
// False on a database error, which is not reported.
bool rollForward(TFdm *dm, const QString &memberId);

// The Emp_Birth a birth date text gives in a year (invalid date when none); the same rule
// as the statements above, for callers that need it outside the database.
QDate birthdayIn(const QString &birthDate, int year);

} // namespace Birthdays
