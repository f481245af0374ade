#pragma once
// Staff and position changes, run without widgets: the staff list and editor gather
// the values, these post them.
#include <QDate>
#include <QString>

class TFdm;

// One staff member as the editor hands it over (texts already trimmed).
struct StaffRecord {
    QString yggh;    // staff code
    QString ygxm;    // name
    QString ygzw;    // position code (a leaf of Zwjb)
    QString ygxb;    // sex
    QString lxdz;    // address
    QString ygxl;    // education
    QString ygphone; // mobile
    QString ygtel;   // landline
    QString ygjp;    // mnemonic
    QString ygbz;    // remarks
    QString dqzt;    // state
    QDate ygsr;      // birth date; invalid = none (stored as NULL)
};

namespace StaffOps {

// The fixed root of the position tree; it is not a row of Zwjb.
inline constexpr const char *RootCode = "ZWJB";
inline constexpr const char *RootName = "员工职务级别";

// Inserts (adding) or updates the staff row; the creating workstation is the session's
// point of sale, creator/changer the current operator, time stamps the server time.
// Throws DbError; nothing is written then.
void saveStaff(TFdm *dm, const StaffRecord &staff, bool adding);

// Deletes one staff row in its own transaction; rows that name the code are kept.
// Throws DbError after rolling back.
void deleteStaff(TFdm *dm, const QString &code);

// True when a staff member holds exactly this position code.
bool positionHoldsStaff(TFdm *dm, const QString &code);

// The code for a new position below parentCode: max(id) of Zwjb (plus offset) as "0000"
// followed by the trimmed parent code.
QString newPositionCode(TFdm *dm, const QString &parentCode, int offset = 0);

// Inserts a position named name below parentCode at depth. The code is drawn inside the
// insert's transaction; when it collides with a code taken meanwhile (the unique index on
// Zwjb.kinid) the next number is tried. Returns the new code, or an empty text when the
// insert failed (nothing was written).
QString addPosition(TFdm *dm, const QString &parentCode, int depth, const QString &name);

// The code for a new staff member: the next "000" code after the staff codes, and after
// the codes of operator accounts too, so that a new staff member never takes over the
// login of a deleted one.
QString nextStaffCode(TFdm *dm);

// The staff list of the session's point of sale: every ygzl column and the position's
// name as "zwmc"; filter (Jet SQL, may be empty) is and-ed to the point-of-sale filter.
QString staffListSql(TFdm *dm, const QString &filter = QString(), const QString &order = QString());

// The operator's search text as a LIKE pattern "%text%" in which "%", "_" and a
// backslash typed by the operator match themselves (used with escape '\').
QString containsPattern(const QString &text);

// Renames / deletes a position by code; false when the statement failed.
bool renamePosition(TFdm *dm, const QString &code, const QString &name);
bool deletePosition(TFdm *dm, const QString &code);

} // namespace StaffOps
