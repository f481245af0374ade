#pragma once
// The statements of the optometry and fitting history and of the pick-up list, run
// without widgets: the bills of a member, one bill's examination, lines and payments,
// complaint notes, the reprint's arguments, the examination as a template for the sale
// screen; the pick-up records of this point of sale and their confirmation.
#include "widgets/Hooks.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class Query;
class TFdm;

namespace HistoryOps {

// The statuses of a pick-up record.
inline const QString Waiting = QStringLiteral("待取");
inline const QString PickedUp = QStringLiteral("已取");

// The bills of a member, newest first; with all false only those of the days from..to
// (from 00:00:00 to 23:59:59). Opens them on query. Throws DbError.
void openBills(Query *query, const QString &memberNo, bool all, const QDate &from, const QDate &to);
// The examination of bill billNo (YGDGL left joined with Emp_Tv, at most one row).
void openExamination(Query *query, const QString &billNo);
// The lines of bill billNo; with attributes the item's columns come along (xmgg, xmys …).
void openLines(Query *query, const QString &billNo, bool attributes);
// The first five payment lines of bill billNo in the order they were written.
void openPayments(Query *query, const QString &billNo);

// The eight item columns the lines grid shows with attributes, and their titles.
const QStringList &AttributeColumns();
const QStringList &AttributeTitles();

// Appends ";" + note to the complaints (YGDBZ) of bill billNo; a record without
// complaints gets ";" + note. Returns the number of records changed (0: the bill has no
// examination record). Throws DbError.
int appendComplaint(TFdm *dm, const QString &billNo, const QString &note);

// The receipt arguments of a reprint of the bill on the current row of a bills query.
ReceiptArgs reprintArgs(const Query *bills);

// The examination of bill billNo keyed by YGDGL / Emp_Tv column: the 44 refraction cells
// and the 46 binocular fields (text as stored, bool for a flag; a bill without binocular
// record gives empty texts and false flags). Empty when the bill has no examination
// record. Throws DbError.
QHash<QString, QVariant> examinationTemplate(TFdm *dm, const QString &billNo);

// The name of member memberNo; empty when there is none. Throws DbError.
QString memberName(TFdm *dm, const QString &memberNo);

// ---- Pick-up records -------------------------------------------------------------------

struct PickupFilter {
    QDate from, to;       // days to be worn, both included
    QString status;       // Waiting or PickedUp
    QString keyword;      // matched anywhere in card number, phones, address, name, sex, pinyin
    QString posCode;      // point of sale
};
// The records of the filter with their member, by the day to be worn. Throws DbError.
void openPickups(Query *query, const PickupFilter &filter);
// Marks record id as picked up; returns the number of records changed. Throws DbError.
int confirmPickup(TFdm *dm, qint64 id);

} // namespace HistoryOps
