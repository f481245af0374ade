/*
 * Does the checkout's money arithmetic in integer fen and posts a settled sale. Decimal text is
 * read digit by digit into scaled integers. Products such as discount sums are kept in __int128
 * and rounded once through SalesRecords::DivideRounded. PostSale opens a DbTransaction and runs
 * the member and points checks. It then has SalesRecords::PostBill write the bill and draw its
 * number, writes the points, follow-up, pick-up, balance, redemption, stock and last-visit rows,
 * and commits. Only after the commit does it write the date-change log.
 */
#include "sales/CheckoutOps.h"

#include "core/Clock.h"
#include "data/Pdm.h"
#include "members/Points.h"
#include "sales/SaleScreenOps.h"

#include <cmath>
#include <cstdio>

namespace CheckoutOps {

namespace {

// Exact decimal text as an integer count of 10^-decimals units, rounded half away from zero.
// [+-]digits[.digits], at least one digit, at most 15 before the point; decimal text read
// exactly and rounded half away from zero on the first dropped digit.
std::optional<qint64> parseScaled(const QString &text, int decimals)
{
    // Surrounding whitespace is dropped; one sign, digits, an optional point and digits must then
    // fill the rest of the text.
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        negative = t.at(i++) == QLatin1Char('-');
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    const qsizetype wholeStart = i;
    while (i < t.size() && isDigit(t.at(i)))
        ++i;
    const QStringView whole = QStringView(t).mid(wholeStart, i - wholeStart);
    QStringView frac;
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        const qsizetype fracStart = ++i;
        while (i < t.size() && isDigit(t.at(i)))
            ++i;
        frac = QStringView(t).mid(fracStart, i - fracStart);
    }
    // Leftover characters, no digit at all, or more than 15 whole digits give nothing; "5." and
    // ".5" are both accepted.
    if (i != t.size() || (whole.isEmpty() && frac.isEmpty()) || whole.size() > 15)
        return std::nullopt;
    // n takes the whole digits, then decimals+1 fractional digits, with missing ones as 0 and
    // later ones ignored: "7.125" with 2 decimals grows 7, 71, 712, 7125.
    __int128 n = 0;
    for (QChar c : whole)
        n = n * 10 + (c.unicode() - '0');
    // Keep one more digit than needed to round on it.
    for (int k = 0; k <= decimals; ++k)
        n = n * 10 + (k < frac.size() ? frac.at(k).unicode() - '0' : 0);
    // DivideRounded(n, 1) drops the extra digit, turning 7125 into 713; the sign goes on
    // afterwards, so "-1.005" gives -101 as "1.005" gives 101.
    n = SalesRecords::DivideRounded(n, 1);
    return qint64(negative ? -n : n);
}

// A null string becomes an empty one, so the bound parameter carries empty text instead of a null
// value.
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

} // namespace

// ---- Money ---------------------------------------------------------------------------------

std::optional<Fen> ParseFen(const QString &text) { return parseScaled(text, 2); }

std::optional<qint64> ParseMillionths(const QString &text) { return parseScaled(text, 6); }

QString FenText(Fen fen)
{
    const Fen a = fen < 0 ? -fen : fen;
    // The magnitude is split so negatives keep both digits: -5 gives "-" + "0" + "." + "05".
    return (fen < 0 ? QStringLiteral("-") : QString()) + QString::number(a / 100) + QLatin1Char('.')
        + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
}

double FenValue(Fen fen) { return double(fen) / 100.0; }

Fen ToFen(double amount)
{
    char buf[64];
    // %.15g prints the double to 15 significant digits: 2.675 prints as "2.675" and parses to 268,
    // where 2.675 * 100 can land just under 267.5.
    std::snprintf(buf, sizeof buf, "%.15g", amount);
    if (const auto f = ParseFen(QString::fromLatin1(buf)))
        return *f;
    // Reached when the printed text does not parse, such as an exponent form like 1e+20.
    return Fen(std::llround(amount * 100));
}

// ---- Discount and rounding -------------------------------------------------------------

Fen DiscountTotal(const QList<DiscountLine> &lines, qint64 rateMillionths)
{
    __int128 sum = 0;   // in 10^-12 fen: quantity (10^-6) × fen × rate (10^-6)
    // Only lines that take part add. Rate 850000 (0.85) leaves 150000, so 2 units (2000000) at
    // 1000 fen add 3×10^14, which DivideRounded(…, 12) turns into 300 fen.
    for (const DiscountLine &l : lines)
        if (l.takesPart)
            sum += __int128(l.quantityMillionths) * l.unitPrice * (1000000 - rateMillionths);
    return Fen(SalesRecords::DivideRounded(sum, 12));
}

Fen DiscountTotal(TFdm *dm, const QList<SalesRecords::SaleLine> &lines, qint64 rateMillionths)
{
    QList<DiscountLine> parts;
    for (const SalesRecords::SaleLine &l : lines) {
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        dm->execute(QStringLiteral("select xmzk from Xfxm where Xmbm=:code"),
                    {{QStringLiteral("code"), l.itemCode.trimmed()}}, &fields, &rows);
        DiscountLine d;
        d.quantityMillionths = qint64(std::llround(l.quantity * 1e6));
        d.unitPrice = ToFen(l.unitPrice);
        // No Xfxm row, or xmzk 0, means the line takes no part; one query runs per line.
        d.takesPart = !rows.isEmpty() && rows.first().value(0).toInt() != 0;
        parts.append(d);
    }
    return DiscountTotal(parts, rateMillionths);
}

Fen RoundReceivable(Fen a, const QString &precision, const QString &mode)
{
    int unit;   // fen per step
    // Precision "0" rounds to whole yuan (100 fen), "0.0" to tenths (10 fen); any other text
    // returns the amount unrounded.
    if (precision.trimmed() == QLatin1String("0"))
        unit = 100;
    else if (precision.trimmed() == QLatin1String("0.0"))
        unit = 10;
    else
        return a;
    const QString m = mode.trimmed();
    // The magnitude is rounded and the sign put back, so negative amounts mirror positive ones.
    const Fen abs = a < 0 ? -a : a;
    const Fen sign = a < 0 ? -1 : 1;
    if (m == QLatin1String("45"))
        return sign * ((abs + unit / 2) / unit * unit);
    if (m == QLatin1String("-"))
        return sign * (abs / unit * unit);
    // With unit 100, 1201 → 1300 and 1200 stays 1200. An unknown mode returns the amount
    // unrounded.
    if (m == QLatin1String("+"))
        return abs % unit == 0 ? a : sign * (abs / unit * unit + unit);
    return a;
}

qint64 PointsEarned(Fen receivable, int basis)
{
    if (basis <= 0)
        return 0;
    // With basis 10 yuan per point, 12345 fen / 1000 gives 12 points.
    return receivable / (Fen(basis) * 100);   // the fraction dropped (towards zero)
}

qint64 PointsForAmount(Fen amount, int pointsPerYuan)
{
    // 1250 fen at 3 points per yuan is 3750 hundredths, which DivideRounded(…, 2) brings to whole
    // points.
    const __int128 p = __int128(amount) * pointsPerYuan;   // in hundredths of a point
    return qint64(SalesRecords::DivideRounded(p, 2));
}

// ---- Posting -------------------------------------------------------------------------------

PostOptions ScanPaymentOptions()
{
    PostOptions o;
    o.billDateFromPicker = false;
    o.checkMember = false;
    o.checkPoints = false;
    o.pickupRecord = false;
    o.lastVisit = false;
    o.logDateChange = false;
    return o;
}

PostedSale PostSale(TFdm *dm, const Sale &sale, const PostOptions &options)
{
    using SalesRecords::SalesRefusal;
    const AppSession &s = dm->Session;
    const SalesRecords::Bill &bill = sale.bill;
    const QString number0 = bill.customerNo.trimmed();
    // A blank number and the walk-in number both post as the walk-in customer, who earns no points
    // and has no card or points amounts below.
    const bool walkIn = number0.isEmpty() || number0 == SalesRecords::WalkInNumber;
    const QString customerNo = walkIn ? SalesRecords::WalkInNumber : number0;
    const QString operatorCode = text(s.operatorCode);
    const QString pos = text(s.posCode);
    const QString remark = text(bill.remark);

    PostedSale out;
    out.serverTime = dm->ServerTime(QStringLiteral("yyyy-mm-dd HH:nn:ss"));
    // The picker date is used only when the options allow it, it is enabled and it is valid. The
    // time of day then comes from the workstation clock, with milliseconds dropped.
    if (options.billDateFromPicker && sale.saleDateEnabled && sale.saleDate.isValid()) {
        const QTime now = Clock::now().time();
        out.billTime = QDateTime(sale.saleDate, QTime(now.hour(), now.minute(), now.second()));
    } else {
        out.billTime = out.serverTime;
    }
    const QDateTime t = out.billTime;
    const QString day = t.date().toString(QStringLiteral("yyyy-MM-dd"));
    const Fen receivable = ToFen(bill.receivable);
    const int basis = s.saleParams.value(SaleScreenOps::PointsBasis).toInt();
    // Taken from the receivable rounded to fen; zero for walk-ins.
    out.pointsEarned = walkIn ? 0 : PointsEarned(receivable, basis);
    const Fen card = walkIn ? 0 : ToFen(bill.card);
    const Fen pointsAmount = walkIn ? 0 : ToFen(bill.pointsAmount);
    // Kept in hundredths through ToFen so it compares with the member's balance read the same way
    // below.
    const Fen pointsCount = walkIn ? 0 : ToFen(bill.pointsCount);   // hundredths of a point
    const bool redeeming = pointsAmount != 0 || pointsCount != 0;
    const QHash<QString, QVariant> member{{QStringLiteral("id"), customerNo}};

    SalesRecords::Bill toWrite = bill;
    toWrite.billTime = t;

    // Every refusal below is thrown before tx.commit(), so commit is never reached for a refused
    // sale.
    DbTransaction tx(dm);
    // The member row is read only when a check needs it; with checkPoints alone, a missing member
    // is let through.
    if (!walkIn && (options.checkMember || (options.checkPoints && redeeming))) {
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        dm->execute(QStringLiteral("select top 1 Empjf from Emp_jbzl where Empid=:id"), member, &fields, &rows);
        if (rows.isEmpty()) {
            if (options.checkMember)
                throw SalesRefusal(QStringLiteral("客户信息不存在！"));
        } else if (options.checkPoints && redeeming && pointsCount > ToFen(rows.first().value(0).toDouble())) {
            throw SalesRefusal(QStringLiteral("积分不足！"));
        }
    }

    // Header, payments, lines and both examination records; the bill writer draws the number.
    const QString billNo = SalesRecords::PostBill(dm, toWrite).number;
    out.billNo = billNo;
    // The points bill number comes before the bill's first ledger row.
    if (redeeming)
        out.pointsBillNo = SalesRecords::NextPointsBillNumber(dm);

    // 1. Points earned: the credit (members allowed to earn), its ledger row, the referral award.
    if (out.pointsEarned != 0) {
        // The update matches only a member row whose EmpKJF is true, bound as :ab.
        dm->execute(QStringLiteral("update Emp_jbzl set Empjf=Empjf + :aa where Empid=:id and EmpKJF=:ab"),
                    {{QStringLiteral("aa"), out.pointsEarned}, {QStringLiteral("ab"), true},
                     {QStringLiteral("id"), customerNo}});
        dm->execute(QStringLiteral("Insert into jfmx(jfzdh,Hyid,zdjf,Users,jfsj,jfsyd,jfbm,jfrj,jfjb,Jfjbbc) "
                                   "values(:jfzdh,:Hyid,:zdjf,:Users,:jfsj,:jfsyd,:jfbm,:jfrj,:jfjb,:Jfjbbc)"),
                    {{QStringLiteral("jfzdh"), billNo}, {QStringLiteral("Hyid"), customerNo},
                     {QStringLiteral("zdjf"), out.pointsEarned}, {QStringLiteral("Users"), operatorCode},
                     {QStringLiteral("jfsj"), t}, {QStringLiteral("jfsyd"), pos},
                     {QStringLiteral("jfbm"), QStringLiteral("结账积分")}, {QStringLiteral("jfrj"), t},
                     {QStringLiteral("jfjb"), t}, {QStringLiteral("Jfjbbc"), QStringLiteral("*")}});
        Points::awardReferral(dm, customerNo, billNo, double(out.pointsEarned));
    }
    // 2. Follow-up call.
    if (sale.followUp) {
        dm->execute(QStringLiteral("Insert into YGCAll(CAEmpid,CAnr,CAdate,CAdh,CAbz,CAstatus,CA_syd) "
                                   "values(:id,:nr,:CAdate,:dh,:bz,1,:syd)"),
                    {{QStringLiteral("id"), customerNo}, {QStringLiteral("nr"), remark},
                     {QStringLiteral("CAdate"), sale.followUpDate.toString(QStringLiteral("yyyy-MM-dd"))},
                     {QStringLiteral("dh"), billNo}, {QStringLiteral("bz"), QStringLiteral("是")},
                     {QStringLiteral("syd"), pos}});
    }
    // 3. Pick-up record.
    if (options.pickupRecord && sale.pickupDays >= 0) {
        // Due on the bill date plus pickupDays, so 0 makes it due the same day; Pd_ldsj records
        // the bill day.
        dm->execute(QStringLiteral("Insert into Emp_Pd(Pd_Emp,Pd_pdsj,Pd_ldsj,Pd_User,Pd_Mark,Pd_Statu,Pd_Dh,pd_syd) "
                                   "values(:id,:due,:day,:user,:mark,:statu,:dh,:syd)"),
                    {{QStringLiteral("id"), customerNo},
                     {QStringLiteral("due"), t.date().addDays(sale.pickupDays).toString(QStringLiteral("yyyy-MM-dd"))},
                     {QStringLiteral("day"), day}, {QStringLiteral("user"), operatorCode},
                     {QStringLiteral("mark"), remark}, {QStringLiteral("statu"), QStringLiteral("待取")},
                     {QStringLiteral("dh"), billNo}, {QStringLiteral("syd"), pos}});
    }
    // Stored value and points spent.
    if (card != 0)
        dm->execute(QStringLiteral("update Emp_jbzl set Empje=round(Empje - :x, 2) where Empid=:id"),
                    {{QStringLiteral("x"), FenValue(card)}, {QStringLiteral("id"), customerNo}});
    // count is back in whole points. The member's points fall by it and Empxfsj is set to the bill
    // day. The negative ledger row under pointsBillNo refers to billNo through jfbz.
    if (redeeming) {
        const double count = FenValue(pointsCount);
        dm->execute(QStringLiteral("update Emp_jbzl set Empxfsj=:d, Empjf=Empjf - :n where Empid=:id"),
                    {{QStringLiteral("d"), day}, {QStringLiteral("n"), count}, {QStringLiteral("id"), customerNo}});
        dm->execute(QStringLiteral("Insert into jfmx(jfzdh,Hyid,zdjf,Users,jfsj,jfsyd,jfbm,jfjb,Jfjbbc,jfbz) "
                                   "values(:jfzdh,:Hyid,:zdjf,:Users,:jfsj,:jfsyd,:jfbm,:jfjb,:Jfjbbc,:jfbz)"),
                    {{QStringLiteral("jfzdh"), out.pointsBillNo}, {QStringLiteral("Hyid"), customerNo},
                     {QStringLiteral("zdjf"), -count}, {QStringLiteral("Users"), operatorCode},
                     {QStringLiteral("jfsj"), t}, {QStringLiteral("jfsyd"), pos},
                     {QStringLiteral("jfbm"), QStringLiteral("积分结账")}, {QStringLiteral("jfjb"), t},
                     {QStringLiteral("Jfjbbc"), QStringLiteral("*")}, {QStringLiteral("jfbz"), billNo}});
    }
    // Stock taken, per stock row; with stock checking the row must still hold the quantity.
    for (const SalesRecords::SaleLine &l : bill.lines) {
        // A negative stockId marks a line without a stock row; it takes no stock.
        if (l.stockId < 0)
            continue;
        const QHash<QString, QVariant> p{{QStringLiteral("q"), l.quantity}, {QStringLiteral("id"), l.stockId}};
        if (sale.stockCheck) {
            // The kc>=:q condition makes the update touch no row when stock is short, and
            // execute's count of 0 then refuses the sale; without stockCheck the stock can go
            // below zero.
            if (dm->execute(QStringLiteral("Update kcmx set kc=kc-:q where Kcmxid=:id and kc>=:q"), p) == 0)
                throw SalesRefusal(l.itemName.trimmed() + QStringLiteral("的库存不足！"));
        } else {
            dm->execute(QStringLiteral("Update kcmx set kc=kc-:q where Kcmxid=:id"), p);
        }
    }
    // 9. Last visit.
    if (options.lastVisit && !walkIn)
        dm->execute(QStringLiteral("update Emp_jbzl set Empxfsj=:d where Empid=:id"),
                    {{QStringLiteral("d"), day}, {QStringLiteral("id"), customerNo}});
    // Everything above is committed together; the log below lies outside the transaction.
    tx.commit();

    if (options.logDateChange) {
        const QString f = QStringLiteral("yyyy-MM-dd HH");
        // Compared to the hour: server 10:05 and bill 10:50 on the same day log nothing, while
        // another hour or day logs both times.
        if (out.billTime.toString(f) != out.serverTime.toString(f))
            dm->WriteLog(QStringLiteral("结算单") + out.billNo + QStringLiteral("更改日期从") + out.serverTime.toString(f)
                             + QStringLiteral("到") + out.billTime.toString(f),
                         QStringLiteral("YC"));
    }
    return out;
}

} // namespace CheckoutOps
