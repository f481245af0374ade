#pragma once
// Member records: the numbers a new member receives, the captions of the six custom
// fields, and the stored form of a card password. Used by the member editor and the
// member import; run without widgets.
#include <QDate>
#include <QString>
#include <functional>

class SystemIni;
class TFdm;

namespace MemberOps {

// The customer number of a walk-in sale; no member row carries it.
inline constexpr const char *WalkInId = "0000000000";
// EmpYXQ of a member saved without a birth date.
inline constexpr const char *NoBirthDate = "*";

// A new member id: a running number behind the bill-number prefix (the shop code
// "AHOT") and "0000"; the first member of a prefix gets the day's "yymmdd"
// (0000250314), every later one the largest id of that prefix plus one, whatever the
// day (0000250315 …), growing past six digits when it must. Ids of another form (an
// imported "0000ABC") are passed over. day: the workstation's date.
QString newMemberId(TFdm *dm, const QDate &day);
// A new card number: prefix + "yymmdd" + a four-digit counter of the day's generated
// cards from "0000" (2503140000, 2503140001 …; the 10,001st is 25031410000). Typed
// cards of another form ("250314AB", "25031400001") do not count.
QString newCardNumber(TFdm *dm, const QDate &day);

// Inserts a new member through insert(id, card): the id is drawn with newMemberId, the
// card is typedCard (trimmed) or, when that is empty, drawn with newCardNumber. When the
// insert breaks a unique index (another workstation took the number meanwhile) a number
// above the one that collided is drawn and the insert runs again, in a savepoint of the
// caller's transaction. Returns {id, card} as stored. Throws DbError
// (a typed card that another member holds ends as a unique violation).
struct NewNumbers {
    QString id;
    QString card;
};
NewNumbers insertNewMember(TFdm *dm, const QDate &day, const QString &typedCard,
                           const std::function<void(const QString &id, const QString &card)> &insert);

// The label of custom field n (1..6): the caption kept in System.ini ("ZDY1".."ZDY6",
// copied from the shop parameters at login), trimmed and followed by "：", or the
// default "自定义一：" .. "自定义六：" when it is empty.
QString customFieldLabel(const SystemIni &ini, int n);
QString defaultCustomFieldLabel(int n);

// The value stored in Empmm for a typed card password: a salted hash, empty for none.
QString cardPasswordValue(const QString &typed);
// Whether a typed password opens a card whose Empmm is stored.
bool cardPasswordMatches(const QString &stored, const QString &typed);

} // namespace MemberOps
