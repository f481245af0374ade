#pragma once
// The three start-up reminders (birthdays near, follow-up calls due, lapsed customers),
// the statements of their lists and the lists' actions; run without widgets.
//
// Every check is a handful of index seeks:
//   birthdays  Emp_syd, Emp_Sun, one range of birthdays per calendar (and one more for next
//              year's birthdays when the window runs past 31 December), sought by month and
//              day so that the yearly roll-forward does not have to move index entries;
//   follow-ups CA_syd, CAbz, CAstatus, CAdate before tomorrow;
//   lapsed     Emp_syd, Empxfsj on or before now − N days (never visited: no Empxfsj).
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

class Query;

class TFdm;

namespace Reminders {

// A statement and its parameters, for a list query.
struct Statement {
    QString sql;
    QHash<QString, QVariant> params;
};

// Opens a list statement on a list query, fetching its rows as the grid scrolls.
void openList(Query *query, const Statement &statement);

// An inclusive range of Emp_Birth values of one calendar (solar = Emp_Sun true).
struct BirthRange {
    bool solar;
    QDate from;
    QDate to;
};

// The Emp_Birth ranges of members whose birthday lies within days of the reference day:
// [reference, reference + days] of each calendar, and, when that runs into next year, the
// same window a year back (the birthdays early next year are kept under this year's date).
// solarToday is today; lunarToday is today's lunar month and day placed in this year.
QVector<BirthRange> birthdayRanges(const QDate &solarToday, const QDate &lunarToday, int days);

// Today's lunar date as the reminders use it (the session's, or worked out from today).
QDate lunarToday(TFdm *dm);

// The checks of the reminder run, for the workstation's point of sale. Throw DbError.
bool birthdaysDue(TFdm *dm, int days);
bool followUpsDue(TFdm *dm);
bool lapsedDue(TFdm *dm, int days);

// The lists. Birthday list: members of this point of sale with a birthday within days
// (columns Emp_Sun, Empcode, Empname, EmpSex, Empnl, EmpPhone, Empdz, EmpYXQ). Follow-up
// list: due calls of this point of sale with their member (CAid, Empcode, Empname, EmpSex,
// Empnl, EmpPhone, Empdz, CAnr, CAdate). Lapsed list: lapsed members of every point of
// sale (Empid, Empcode, Empname, EmpSex, EmpPhone, Empxfsj, Emp_syd).
Statement birthdayList(TFdm *dm, int days);
Statement followUpList(TFdm *dm);
Statement lapsedList(TFdm *dm, int days);

// Caption of the lapsed list opened by the reminder run: "15天未到店消费客户提醒".
QString lapsedCaption(int days);

// Follow-up actions on one call: stop it ("否"), or make it due days after today.
void stopFollowUp(TFdm *dm, qint64 callId);
void postponeFollowUp(TFdm *dm, qint64 callId, int days);

// Lapsed actions on one member: the last visit moves to today + 10000 days (never
// reminded again), or to today + days − lapseDays (lapsed again in exactly days days).
void stopLapsed(TFdm *dm, const QString &memberId);
void postponeLapsed(TFdm *dm, const QString &memberId, int days, int lapseDays);

// The day counts offered by the lists' menus ("1天后提醒" …).
inline constexpr int PostponeDays[] = {1, 2, 5, 7, 10, 15};

} // namespace Reminders
