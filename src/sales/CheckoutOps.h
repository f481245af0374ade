#pragma once
// Settling a sale without widgets: money in integer fen, the whole-bill discount, the
// rounding of the amount receivable, points earned and redeemed, and the one posting
// operation that writes a settled sale in one transaction (bill, payments, lines,
// examination records, stock, balance, points, referral award, follow-up and pick-up).
//
// The checkout posts through PostSale; the scan payment posts the same sale through it
// with ScanPaymentOptions().
#include "sales/SalesRecords.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class TFdm;

namespace CheckoutOps {

// ---- Money -------------------------------------------------------------------------------

// An amount in fen (hundredths of a yuan).
using Fen = qint64;

// Decimal text read exactly ("12.345" → 1235, "-0.005" → -1, " 3 " → 300), rounded half
// away from zero to the fen as the "0.00" picture rounds; nothing when the text is empty or
// is no plain decimal number (no exponent, no thousands separators).
std::optional<Fen> ParseFen(const QString &text);
// The fen as "0.00" text: 10456 → "104.56", -44 → "-0.44"; zero never takes a sign.
QString FenText(Fen fen);
// As the bill writer stores it: fen / 100.
double FenValue(Fen fen);
// A double amount rounded to the fen (half away from zero, on its 15 significant digits).
Fen ToFen(double amount);

// A rate or quantity as typed, in millionths: "0.85" → 850000; nothing when no number.
std::optional<qint64> ParseMillionths(const QString &text);

// ---- The whole-bill discount and rounding ---------------------------------------------

struct DiscountLine {
    qint64 quantityMillionths = 1000000;
    Fen unitPrice = 0;
    bool takesPart = false;   // xfxm.xmzk
};
// Σ quantity × price × (1 − rate) over the lines that take part, rounded half away from
// zero once, at the end.
Fen DiscountTotal(const QList<DiscountLine> &lines, qint64 rateMillionths);
// The same over sale lines, reading xmzk of each item ("select xmzk from Xfxm where
// Xmbm=…"); an item that is gone takes no part. Throws DbError.
Fen DiscountTotal(TFdm *dm, const QList<SalesRecords::SaleLine> &lines, qint64 rateMillionths);

// The amount receivable after rounding with the precision ("0", "0.0", else none) and
// mode ("45" half away from zero, "-" cut off, "+" raise) of JZYSJE.
Fen RoundReceivable(Fen amount, const QString &precision, const QString &mode);

// Points earned: the amount receivable divided by the basis (yuan per point), the fraction
// dropped; 0 when the basis is 0 or less.
qint64 PointsEarned(Fen receivable, int basis);
// Points to deduct for a points payment: rate × amount, to the nearest whole point.
qint64 PointsForAmount(Fen amount, int pointsPerYuan);

// ---- Posting ---------------------------------------------------------------------------

// What differs between the ways of paying that post a sale.
struct PostOptions {
    bool billDateFromPicker = true;   // false: the bill time is always the server time
    bool checkMember = true;          // refuse a customer number without a member row
    bool checkPoints = true;          // refuse redeeming more points than the member holds
    bool pickupRecord = true;         // write Emp_Pd when pickupDays ≥ 0
    bool lastVisit = true;            // update Emp_jbzl.Empxfsj at the end
    bool logDateChange = true;        // after the commit: "YC" when the bill date was moved
};
// The scan payment: server time, no checks of the checkout, no pick-up record, no last visit
// and no date-change log.
PostOptions ScanPaymentOptions();

struct Sale {
    // The bill as the bill writer takes it: customer, amounts, payments, lines, staff,
    // examination. Its billTime is ignored: see saleDate.
    SalesRecords::Bill bill;
    // The bill-date picker: when enabled (and the options allow it), the bill time is that
    // date at the workstation's time of day; otherwise the server time.
    QDate saleDate;
    bool saleDateEnabled = false;
    bool followUp = false;            // "需要回访": a YGCAll row due on followUpDate
    QDate followUpDate;
    int pickupDays = -1;              // ≥ 0: an Emp_Pd row due that many days after the bill
    bool stockCheck = false;          // SYD_KFSEE: refuse a line above its stock row's stock
};

struct PostedSale {
    QString billNo;
    QString pointsBillNo;             // the number of the redemption row ("" without one)
    QDateTime billTime;
    QDateTime serverTime;
    qint64 pointsEarned = 0;
};

// Posts one sale in its own transaction (BEGIN IMMEDIATE), all or nothing; both numbers
// are drawn inside it (a bill number taken meanwhile by another workstation is drawn again).
// The member, points and stock checks run inside the transaction. Points earned and the
// referral award follow the sale parameters in dm->Session (HYJFBZ, HYJFINS). After the
// commit the "YC" log row is written when the bill date was moved to another hour.
// Throws SalesRefusal (message for the cashier: "客户信息不存在！", "积分不足！",
// item + "的库存不足！", a vanished item) or DbError; nothing is then written.
PostedSale PostSale(TFdm *dm, const Sale &sale, const PostOptions &options = {});

} // namespace CheckoutOps
