#pragma once
// Saving a member from the member editor, and moving a member to a new card: the
// statements behind TFkhjbxx and TFhykgh, run without widgets.
#include <QDateTime>
#include <QString>

class TFdm;

namespace MemberSave {

// What the editor gathers (texts as typed; trimmed here).
struct Member {
    QString card, selfNo, name, sex, level, phone, landline, address, source;
    QString birthDate;      // "yyyy-MM-dd", or empty for none
    bool solar = false;     // 阳历
    bool earnsPoints = false;
    QDateTime firstVisit;
    QString doctor, allergy, firstNotes;
    QString custom[6];
    QString referrer;       // Empid of the referrer, empty for none
};

// New member. drawnCard: the card number the editor drew into its card box (empty when
// none); when the card box still holds it, the card is drawn again inside the transaction,
// past any number another workstation took meanwhile, and a self-number that followed the
// drawn card follows the card stored. Returns the new Empid. Throws DbError.
struct Saved {
    QString id;
    QString card;
    QString selfNo;
};
Saved insertMember(TFdm *dm, const Member &m, const QString &drawnCard);

// Whether a typed card number (trimmed) is taken.
bool cardTaken(TFdm *dm, const QString &card);
// Whether a self-number (trimmed) is carried by a member other than exceptId.
bool selfNoTaken(TFdm *dm, const QString &selfNo, const QString &exceptId = QString());

// Edit: updates the member with that id (the card, balances, password and point of sale
// are left alone). Returns the number of rows changed (0: the member is gone). Throws.
int updateMember(TFdm *dm, const QString &id, const Member &m);

// EmpYXQ for a birth date text: the date, or "*" for none.
QString storedBirthDate(const QString &birthDate);

// ---- card change ----------------------------------------------------------------------
struct CardChange {
    QString id;
    QString oldSelfNo, name;
    QString newCard, newSelfNo, newPassword;
};
// Writes the new card, self-number and password (stored as a hash, empty for none) and the
// log row (XG) in one transaction. Throws DbError.
void changeCard(TFdm *dm, const CardChange &c);
// The log text of a card change.
QString cardChangeLog(TFdm *dm, const CardChange &c);

} // namespace MemberSave
