#pragma once
// The records of a settled sale: bill header Jzzd, bill lines lbxf, payment lines Fkmx,
// the optometry record YGDGL and the binocular-vision record Emp_Tv; bill numbers and
// points bill numbers; the void record of a bill.
//
// Every way of paying (checkout, scan payment) posts through PostBill, and the voiding of
// a problem bill through VoidBill; both run inside the caller's transaction and leave the
// stock, balance, points and reminder statements to the caller.
#include "data/DbError.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>

class TFdm;

namespace SalesRecords {

// The customer number and name of a walk-in customer on every sales row.
inline const QString WalkInNumber = QStringLiteral("0000000000");
inline const QString WalkInName = QStringLiteral("散客");

// Payment method names the records themselves write.
inline const QString CardMethod = QStringLiteral("储值卡");
inline const QString PointsMethod = QStringLiteral("积分付款");
inline const QString CashMethod = QStringLiteral("现金");
inline const QString RoundOffMethod = QStringLiteral("抹零");

// A bill the records refuse: the operator's message in message(). Thrown inside the
// caller's transaction, which must then roll back.
class SalesRefusal : public DbError {
public:
    explicit SalesRefusal(const QString &message) : DbError(message) {}
};

// ---- Numbers -----------------------------------------------------------------------

// The shop code as the session holds it now, followed by the workstation's date "yymmdd".
QString BillNumberPrefix(TFdm *dm);
// The number the next bill would get now (to show; PostBill draws its own when it posts).
QString NextBillNumber(TFdm *dm);
// The next points bill number (jfmx.jfzdh): the same prefix, four digits. Draw it inside
// the posting transaction.
QString NextPointsBillNumber(TFdm *dm);

// ---- Examination records -------------------------------------------------------------

// One cell of the refraction grid: its YGDGL column, the sale screen's control, its row
// (0 近用 R, 1 近用 L, 2 远用 R, 3 远用 L) and column (0 球镜 … 10 基弧).
struct RefractionCell {
    const char *column;
    const char *control;
    int row;
    int col;
};
inline constexpr int RefractionRows = 4;
inline constexpr int RefractionColumns = 11;
// The 44 cells, row by row, each row in column order.
const std::array<RefractionCell, 44> &RefractionCells();
// Captions as the sale screen shows them ("近用R", "球    镜" …).
QString RefractionRowLabel(int row);
QString RefractionColumnLabel(int col);

// One field of the binocular-vision, accommodation and vergence tabs: its Emp_Tv column,
// the sale screen's control, the tab, a caption, and whether it is a check box (stored as
// a bit) rather than text.
struct BinocularField {
    const char *column;
    const char *control;
    const char *tab;
    const char *label;
    bool flag;
};
// The 46 fields in the order of the record (all of Emp_Tv but Tv_emid and Tv_Dh).
const std::array<BinocularField, 46> &BinocularFields();

// ---- Posting a bill ------------------------------------------------------------------

// One sale line as the sale screen holds it.
struct SaleLine {
    QString itemCode;       // xfxm.Xmbm
    QString itemName;       // as shown; gives lbxf.jp (name, unit, category, cost come from the item)
    double quantity = 1;
    double unitPrice = 0;   // before the whole-bill discount
    QString attributes[6];  // LbZD1 … LbZD6
    int stockId = -1;       // kcmx.Kcmxid the item is taken from; -1 without a stock row
};

// A payment by a custom method (Fkfs name).
struct CustomPayment {
    QString method;
    double amount = 0;
};

struct Bill {
    QString customerNo;          // Emp_jbzl.Empid; empty or WalkInNumber for a walk-in
    QString customerName;        // as shown; WalkInName for a walk-in
    double total = 0;            // xfje: sum of the line amounts before the whole-bill discount
    double discount = 0;         // yhje
    double roundOff = 0;         // mlje, also the "抹零" payment row
    double receivable = 0;       // ysje
    double tendered = 0;         // ssje
    double change = 0;           // zlje
    double rate = 1;             // whole-bill discount rate (lbxf.dzbl)
    QString discountScheme;      // ZKms: "全单折0.85", empty when none
    QString cashierCaption = QStringLiteral("客户姓名：");  // zdcwmc
    QString remark;              // the sale screen's remark: lbxf.xfbz, YGDGL.YGDBZ
    QString optometrist, assistant, fitter, inspector;  // staff codes: YG_YGs, YG_DGy, ysgh, Hsgh
    QString scanReference, scanTrade;                   // zdsb, zdtrade (scan payment)
    // Payments, written in this order when not 0: card and points (members only), the
    // custom methods, cash, then the rounding-off.
    double card = 0;
    double pointsAmount = 0;
    double pointsCount = 0;      // points redeemed; gives the bill remark "扣除N积分"
    QList<CustomPayment> custom;
    double cash = 0;
    QList<SaleLine> lines;
    QHash<QString, QString> refraction;   // YGDGL column -> text as typed
    QHash<QString, QVariant> binocular;   // Emp_Tv column -> text as typed, or bool for a flag
    QDateTime billTime;          // the bill-date picker's date and time; invalid: the server time
};

struct PostedBill {
    QString number;              // the number stored
    QDateTime time;              // the bill time in every date-time column
    QString remark;              // Jzzd.jzbz
};

// Writes the header, payment lines, bill lines, optometry and binocular-vision records of
// one bill inside the caller's transaction, under a bill number drawn in that transaction
// (a collision on the unique bill number draws again). Operator, point of sale, warehouse
// and shop code come from dm->Session. Throws SalesRefusal when a line's item or its
// category no longer exists (the message names the item), DbError otherwise. Inside a
// caller's transaction a failure after the header leaves that transaction to be rolled back.
PostedBill PostBill(TFdm *dm, const Bill &bill);
// The same rows under a number the caller already holds (a bill carried over from another
// file); no number is drawn, and a number that exists fails with a unique collision.
PostedBill PostBillAs(TFdm *dm, const Bill &bill, const QString &number);

// n / 10^shift rounded half away from zero: amounts held as scaled integers.
__int128 DivideRounded(__int128 n, int shift);
// Rounds half away from zero to two decimals through the "0.00" picture.
double Amount(double value);
// Unit price after the whole-bill discount (dqdj) and line amount (xfje), each rounded once.
double DiscountedPrice(double unitPrice, double rate);
double LineAmount(double quantity, double unitPrice, double rate);

// ---- Voiding ----------------------------------------------------------------------------

// Writes the void record of bill `billNo` inside the caller's transaction: a new bill
// number, the negated copies of its header, lines and payment lines, and marks both the
// bill and the record as voided (zdwt 0). Returns the number of the void record. Throws
// SalesRefusal when the bill does not exist or is voided already, DbError otherwise.
QString VoidBill(TFdm *dm, const QString &billNo);

} // namespace SalesRecords
