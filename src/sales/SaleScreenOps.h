#pragma once
// What the sale screen computes and reads without widgets: the sale parameters, the value
// lists of the refraction drop-downs, the item picker's statement, the staff of the point
// of sale, the member lookup and the stock check before the checkout.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class TFdm;

namespace SaleScreenOps {

// ---- Sale parameters ---------------------------------------------------------------------

// Keys of dm->Session.saleParams.
inline const QString RoundingPrecision = QStringLiteral("roundingPrecision");  // JZYSJE Zmvalue1 ("0.00")
inline const QString RoundingMode = QStringLiteral("roundingMode");            // JZYSJE Zmvalue
inline const QString PointsBasis = QStringLiteral("pointsBasis");              // HYJFBZ Intvalue
inline const QString ReferralPoints = QStringLiteral("referralPoints");        // HYJFINS Intvalue
inline const QString ReferralEnabled = QStringLiteral("referralEnabled");      // HYJFINS Bitvalue1
inline const QString RedeemEditable = QStringLiteral("redeemEditable");        // SFJZ_JIFD Zmvalue = "允许"
inline const QString PointsPerYuan = QStringLiteral("pointsPerYuan");          // SFJZ_JIFD Intvalue

// The limits of the sphere and cylinder lists ("YGDGL").
struct DioptreRange {
    double sphereMax = 10, sphereMin = -5, step = 0.25, cylinderMax = 10, cylinderMin = -5;
};

// Resets the sale parameters of dm->Session to their defaults and reads them from xtcs; the
// shop code "AHOT" goes into dm->Session.shopCode. Returns the YGDGL limits (a value that is
// no number, or a step of zero or less, keeps its default). Throws DbError.
DioptreRange LoadSaleParameters(TFdm *dm);

// ---- Value lists -----------------------------------------------------------------------------

// At most this many entries besides the empty one.
inline constexpr int MaxDioptreEntries = 2000;
// The empty entry, then min, min + step, … while not above max, each "0.00"; counted in
// hundredths (min + i × step), so a step of 0.1 reaches the maximum and no "-0.00" appears.
QStringList DioptreList(double min, double max, double step);
// Axis lists: with the leading blank form (" 0" … " 9", "10" … "180") after the empty entry;
// or the far-left form: " ", "0", " 1" … " 9", "10" … "180".
QStringList AxisList();
QStringList FarLeftAxisList();
// Acuity: the empty entry, then "1.5" … "0.1" (descending) or "0.1" … "1.5".
QStringList AcuityList(bool descending);

// ---- Item picker -------------------------------------------------------------------------------

inline const QStringList ItemTypes{QStringLiteral("所有类型"), QStringLiteral("镜架"), QStringLiteral("镜片"),
                                   QStringLiteral("护理产品"), QStringLiteral("隐形镜片"), QStringLiteral("太阳镜"),
                                   QStringLiteral("老花镜"), QStringLiteral("其他")};
// The item type (xfxm.xmfl) a type entry picks; empty for all types.
QString ItemTypeOf(const QString &entry);
// The picker's statement: items with their stock lines in the warehouse, at most 200 rows;
// with stockCheck, stock-managed items only with stock lines that hold stock. text is the
// trimmed search text (code, name, mnemonic, barcode, first two attributes), type the item
// type. Parameters :aa and :ab are both true.
QString PickerSql(TFdm *dm, const QString &warehouse, bool stockCheck, const QString &text, const QString &type);
// The plain search condition of the picker (what PickerSql's condition selects).
QString PlainPickerCondition(const QString &text);

// ---- Staff -----------------------------------------------------------------------------------

struct StaffEntry {
    QString code, name;
};
// The staff of a point of sale in one order. Throws DbError.
QList<StaffEntry> StaffOf(TFdm *dm, const QString &posCode);

// ---- Members ----------------------------------------------------------------------------------

struct MemberShown {
    QString id, code, name, sex, birthday;   // birthday "MM月dd日" or empty
    QString points, balance;                 // "0", "0.00"
    QString custom[6];
};
// "查找": the member with this code whose level exists; nothing when there is none. Throws DbError.
std::optional<MemberShown> FindMember(TFdm *dm, const QString &code);
// The same for a member id (after the member editor saved one).
std::optional<MemberShown> FindMemberById(TFdm *dm, const QString &id);

// ---- Confirmation ------------------------------------------------------------------------------

// A number typed into a sale line: plain decimal text (blanks around allowed); nothing else.
std::optional<double> LineNumber(const QString &text);
// True when the stock row holds less than quantity. Throws DbError.
bool StockShort(TFdm *dm, const QString &stockId, double quantity);

// Whole days from today to date (negative for a date in the past).
int DaysFromToday(const QDate &date);

} // namespace SaleScreenOps
