// Settling a sale: money in fen, the whole-bill discount, rounding, points, and the posting
// of a sale with stock, balance, points, follow-up and pick-up in one transaction.
#include "TestEnv.h"
#include "core/Clock.h"
#include "data/Pdm.h"
#include "sales/CheckoutOps.h"
#include "sales/SaleScreenOps.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace CheckoutOps;
using SalesRecords::SaleLine;

namespace {

// Puts the session in the state the posting tests expect: POS 001, which later shows up in the
// follow-up and pick-up rows; warehouse 000, which matches the fixture's stock rows; and a points
// basis of 10, under which the 200.00 member sale earns 200 / 10 = 20 points.
void setSession(TFdm *dm)
{
    dm->Session.operatorCode = "Admin";
    dm->Session.posCode = "001";
    dm->Session.warehouseCode = "000";
    dm->Session.shopCode = "";
    dm->Session.saleParams[SaleScreenOps::PointsBasis] = 10;
}

// Two item kinds and two items sit under them. The xmzk flag of 1 on P001 and 0 on F001 is what
// makes only the lens take part in the whole-bill discount in discountAndPoints.
void addFixture(TestEnv &env)
{
    env.exec("insert into xmlb(kinid,kindname,Parent,sign,leve,lbfl) values('K1','单光镜片','XFXMFL','1',1,'镜片')");
    env.exec("insert into xmlb(kinid,kindname,Parent,sign,leve,lbfl) values('K2','金属镜架','XFXMFL','1',1,'镜架')");
    env.exec("insert into xfxm(Xmbm,xmmc,Xmdw,xmcbj,xmlb,xmfl,xmzk) values('P001','非球面镜片','片',10,'K1','镜片',1)");
    env.exec("insert into xfxm(Xmbm,xmmc,Xmdw,xmcbj,xmlb,xmfl,xmzk) values('F001','钛架','副',80,'K2','镜架',0)");
    // Stock ids 1 and 2 are the ones memberSale's lines point at. After one sale the stock is 10 −
    // 2 = 8 and 1 − 1 = 0, which is the "8.0,0.0" checked later.
    env.exec("insert into kcmx(Kcmxid,bh,kc,CkNum) values(1,'P001',10,'000')");
    env.exec("insert into kcmx(Kcmxid,bh,kc,CkNum) values(2,'F001',1,'000')");
    // Member M1 starts with a balance of 100 and 600 points. The refusal case "points short" asks
    // for 601, one point more than this.
    env.exec("insert into Emp_jbzl(Empid,Empname,Empje,Empjf,EmpKJF,Emp_syd) values('M1','张三',100,600,1,'001')");
}

// Builds a bill line. The stock id is the kcmx row the line draws from, and the tests pass −1
// where no stock row is meant.
SaleLine line(const QString &code, const QString &name, double qty, double price, int stock)
{
    SaleLine l;
    l.itemCode = code;
    l.itemName = name;
    l.quantity = qty;
    l.unitPrice = price;
    l.stockId = stock;
    return l;
}

// A member sale of two lenses and a frame (200.00): card 50, points 5.00 (500 points), cash.
Sale memberSale()
{
    // The payments add up to the receivable, 50 + 5 + 145 = 200. The change of 5 is tendered 150
    // less cash 145.
    Sale s;
    SalesRecords::Bill &b = s.bill;
    b.customerNo = "M1";
    b.customerName = "张三";
    b.lines = {line("P001", "非球面镜片", 2, 50, 1), line("F001", "钛架", 1, 100, 2)};
    b.total = 200;
    b.receivable = 200;
    b.card = 50;
    b.pointsAmount = 5;
    b.pointsCount = 500;
    b.cash = 145;
    b.tendered = 150;
    b.change = 5;
    b.remark = "加硬";
    s.followUp = true;
    s.followUpDate = QDate(2024, 1, 12);
    // With the bills dated 2024-01-05, three pick-up days give the pick-up date 2024-01-08
    // asserted in memberSalePostsEveryRow.
    s.pickupDays = 3;
    return s;
}

// One value of a plain SQLite statement (the checks concatenate with ||).
// The checks below are written in SQLite's SQL; on PostgreSQL the same text is adapted:
// group_concat becomes string_agg (in row order), ifnull coalesce, and the amounts joined
// into text are written as SQLite writes a real (jet_sqlt: 50.0, not 50).
QString forEngine(const QString &sql)
{
    if (!TestEnv::onPostgres())
        return sql;
    QString out = sql;
    // Only concatenating or aggregating queries get the jet_sqlt wrap. A bare select of an amount
    // keeps its native value, which is why referralAward can compare Empjf against plain "2".
    const bool joined = out.contains("||") || out.contains("group_concat");
    if (joined)
        out.replace(QRegularExpression("\\b(fkje|kc|Empje|Empjf|zdjf)\\b"), "jet_sqlt(\\1)");
    // string_agg has no fixed order of its own. Ordering by the key of kcmx or Fkmx reproduces the
    // insertion order that SQLite's group_concat gives, and other tables get no ORDER BY.
    QString order;
    if (out.contains(QRegularExpression("from kcmx\\b")))
        order = " ORDER BY kcmxid";
    else if (out.contains(QRegularExpression("from Fkmx\\b")))
        order = " ORDER BY id";
    // group_concat(x, ',') and group_concat(x): the argument runs to the matching parenthesis.
    for (int at = out.indexOf("group_concat("); at >= 0; at = out.indexOf("group_concat(")) {
        // Index at + 12 is the opening parenthesis of "group_concat(", so depth becomes 1 inside
        // the call. The comma kept is the last one at that depth, the one before the separator
        // argument.
        int depth = 0, end = at + 12, comma = -1;
        bool quoted = false;
        for (; end < out.size(); ++end) {
            // A quote toggles the quoted state, so parentheses and commas inside literals such as
            // ':' or ',' neither change the depth nor count as the separator.
            if (out[end] == '\'')
                quoted = !quoted;
            else if (quoted)
                continue;
            else if (out[end] == '(')
                ++depth;
            else if (out[end] == ')' && --depth == 0)
                break;
            else if (out[end] == ',' && depth == 1)
                comma = end;
        }
        // The argument runs up to the separator comma, or to the closing parenthesis when there is
        // none. For "group_concat(fkmc||':'||jet_sqlt(fkje), ',')" this is
        // "fkmc||':'||jet_sqlt(fkje)". The separator given is dropped and ',' is used in its
        // place.
        const QString arg = out.mid(at + 13, (comma >= 0 ? comma : end) - at - 13);
        // The cast to text lets string_agg accept numeric arguments, and the order chosen above
        // goes inside the aggregate.
        out = out.left(at) + "string_agg((" + arg + ")::text, ','" + order + ")" + out.mid(end + 1);
    }
    // Runs after the loop, so ifnull inside a group_concat argument is rewritten too.
    out.replace("ifnull(", "coalesce(");
    return out;
}

// Returns the first column of the first row as text. A failed statement or an empty result comes
// back as the error text in angle brackets, so a QCOMPARE prints the reason instead of matching an
// empty string.
QString str(TestEnv &env, const QString &sql)
{
    QSqlQuery q(env.dm->database());
    if (!q.exec(forEngine(sql)) || !q.next())
        return QStringLiteral("<%1>").arg(q.lastError().text());
    // A comparison is 1 or 0 on SQLite, a boolean on PostgreSQL.
    if (q.value(0).typeId() == QMetaType::Bool)
        return q.value(0).toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return q.value(0).toString();
}

// Counts every row carrying the bill number across the seven per-bill tables. A full member sale
// is expected to give 1 bill, 2 lines, 3 payments and one row in each of the other four, 10 in
// all.
int rowsOf(TestEnv &env, const QString &billNo)
{
    return env.count("Jzzd where Zdh='" + billNo + "'") + env.count("lbxf where JZdh='" + billNo + "'")
        + env.count("Fkmx where fkZdh='" + billNo + "'") + env.count("YGDGL where YG_zdh='" + billNo + "'")
        + env.count("Emp_Tv where Tv_Dh='" + billNo + "'") + env.count("YGCAll where CAdh='" + billNo + "'")
        + env.count("Emp_Pd where Pd_Dh='" + billNo + "'");
}

// Everything a sale may change, as one text to compare before and after.
QString state(TestEnv &env)
{
    // jfmx and xtrz are counted whole because their rows are not filtered by bill here. Stock
    // quantities and the member's balance, points and last visit are appended, so any partial
    // write changes the text.
    QStringList out;
    for (const char *t : {"Jzzd", "lbxf", "Fkmx", "YGDGL", "Emp_Tv", "YGCAll", "Emp_Pd", "jfmx", "xtrz"})
        out << QString::number(env.count(t));
    // ifnull keeps the last-visit column from turning the whole concatenation NULL before the
    // first sale sets it.
    out << str(env, "select group_concat(kc) from kcmx") << str(env, "select Empje||'/'||Empjf||'/'||ifnull(Empxfsj,'') from Emp_jbzl");
    return out.join('|');
}

} // namespace

class TestCheckoutOps : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the text, whether ParseFen accepts it, the expected fen and the FenText
    // rendering. Halves round away from zero, so 12.345 gives 1235 and −0.005 gives −1. Exponents,
    // letters, a lone point and trailing words are refused.
    void fen_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("fen");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "104.56" << true << 10456LL << "104.56";
        QTest::newRow("half up") << "12.345" << true << 1235LL << "12.35";
        QTest::newRow("half away from zero") << "-0.005" << true << -1LL << "-0.01";
        QTest::newRow("below half") << "2.6749" << true << 267LL << "2.67";
        QTest::newRow("blanks, integer") << " 3 " << true << 300LL << "3.00";
        QTest::newRow("leading point") << ".5" << true << 50LL << "0.50";
        QTest::newRow("trailing point") << "7." << true << 700LL << "7.00";
        QTest::newRow("empty") << "" << false << 0LL << "0.00";
        QTest::newRow("letters") << "abc" << false << 0LL << "0.00";
        QTest::newRow("injection") << "5 or 1=1" << false << 0LL << "0.00";
        QTest::newRow("exponent") << "1e3" << false << 0LL << "0.00";
        QTest::newRow("point alone") << "." << false << 0LL << "0.00";
    }
    void fen()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, fen);
        QFETCH(QString, shown);
        const auto f = ParseFen(text);
        QCOMPARE(f.has_value(), ok);
        // A refused text falls back to 0 through value_or, so its shown form is always "0.00".
        QCOMPARE(FenText(f.value_or(0)), shown);
        if (ok)
            QCOMPARE(*f, fen);
        // Negative zero must not print as "-0.00".
        QCOMPARE(FenText(-0), QStringLiteral("0.00"));
        QCOMPARE(ToFen(61.90 * 0.85), 5262);   // 52.615 in decimal, 52.6149… in binary
    }

    // 10456 fen is 104.56. Precision "0" rounds to whole yuan, "0.0" to tenths and "0.00" leaves
    // the amount as it is. Mode "45" rounds half up, "-" drops the remainder and "+" raises it,
    // while an empty mode leaves the amount unchanged. Worked cases: yuan 45 gives 105.00 because
    // 0.56 is at least a half, and tenths "-" gives 104.50.
    void rounding_data()
    {
        QTest::addColumn<QString>("precision");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<qint64>("result");
        QTest::newRow("yuan 45") << "0" << "45" << 10500LL;
        QTest::newRow("yuan -") << "0" << "-" << 10400LL;
        QTest::newRow("yuan +") << "0" << "+" << 10500LL;
        QTest::newRow("tenths 45") << "0.0" << "45" << 10460LL;
        QTest::newRow("tenths -") << "0.0" << "-" << 10450LL;
        QTest::newRow("tenths +") << "0.0" << "+" << 10460LL;
        QTest::newRow("none") << "0.00" << "45" << 10456LL;
        QTest::newRow("no mode") << "0" << "" << 10456LL;
    }
    void rounding()
    {
        QFETCH(QString, precision);
        QFETCH(QString, mode);
        QFETCH(qint64, result);
        QCOMPARE(RoundReceivable(10456, precision, mode), result);
        // Whole amounts stay whole in every mode.
        QCOMPARE(RoundReceivable(10400, precision, mode), 10400LL);
    }

    void discountAndPoints()
    {
        TestEnv env;
        addFixture(env);
        // 0.85 on 100.00 (takes part) and 50.00 (does not).
        QList<SaleLine> lines{line("P001", "非球面镜片", 1, 100, -1), line("F001", "钛架", 1, 50, -1)};
        // "0.85" parses to 850000 millionths, the same rate passed directly below. Only the 100.00
        // lens takes part, so the discount is 100.00 × 0.15 = 15.00, that is 1500 fen.
        QCOMPARE(DiscountTotal(env.dm.get(), lines, *ParseMillionths("0.85")), 1500LL);
        // Rounded once over all lines: 3 × 0.15 × 0.333 = 0.14985 per line would round to 0.15 each.
        QList<DiscountLine> thirds(3, DiscountLine{1000000, 33, true});
        QCOMPARE(DiscountTotal(thirds, 850000), 15LL);
        // A gone item takes no part.
        QCOMPARE(DiscountTotal(env.dm.get(), {line("GONE", "无", 1, 100, -1)}, 850000), 0LL);
        // 99.90 at one point per 10 yuan is 9.99, and the fraction is dropped to give 9. A basis
        // of 0 earns nothing instead of dividing by zero.
        QCOMPARE(PointsEarned(9990, 10), 9LL);
        QCOMPARE(PointsEarned(9990, 0), 0LL);
        // 5.00 at 100 points per yuan is 500. 3.33 at 3 is 9.99 and is expected to become 10, so
        // this conversion does not simply drop the fraction as PointsEarned does.
        QCOMPARE(PointsForAmount(500, 100), 500LL);
        QCOMPARE(PointsForAmount(333, 3), 10LL);
    }

    void memberSalePostsEveryRow()
    {
        TestEnv env;
        addFixture(env);
        setSession(env.dm.get());
        const PostedSale p = PostSale(env.dm.get(), memberSale());
        // The bill number is the date 240105 followed by a four-digit counter, and the counter
        // starts at 0000 on an empty day.
        QCOMPARE(p.billNo, QStringLiteral("2401050000"));
        QCOMPARE(p.pointsBillNo, QStringLiteral("2401050000"));   // empty ledger: equals the bill number
        QCOMPARE(p.pointsEarned, 20LL);
        QCOMPARE(env.count("Jzzd"), 1);
        QCOMPARE(str(env, "select group_concat(fkmc||':'||fkje, ',') from Fkmx"),
                 QStringLiteral("储值卡:50.0,积分付款:5.0,现金:145.0"));
        QCOMPARE(str(env, "select group_concat(kc) from kcmx"), QStringLiteral("8.0,0.0"));
        // 100 − 50 card; 600 + 20 earned − 500 redeemed.
        QCOMPARE(str(env, "select Empje||'/'||Empjf||'/'||Empxfsj from Emp_jbzl"), QStringLiteral("50.0/120.0/2024-01-05"));
        // Two ledger rows are written: +20 earned under 结账积分 and −500 redeemed under 积分结账. Only
        // the redemption carries the bill number in jfbz.
        QCOMPARE(str(env, "select group_concat(jfzdh||':'||zdjf||':'||jfbm||':'||ifnull(jfbz,''), ',') from jfmx"),
                 QStringLiteral("2401050000:20.0:结账积分:,2401050000:-500.0:积分结账:2401050000"));
        // The follow-up row takes the member, the sale's follow-up date, the bill remark and the
        // session POS.
        QCOMPARE(str(env, "select CAEmpid||'/'||CAdate||'/'||CAnr||'/'||CA_syd from YGCAll"),
                 QStringLiteral("M1/2024-01-12/加硬/001"));
        // Pick-up is 2024-01-05 plus the three pick-up days, giving 2024-01-08, with status 待取.
        QCOMPARE(str(env, "select Pd_pdsj||'/'||Pd_ldsj||'/'||Pd_Statu||'/'||pd_syd from Emp_Pd"),
                 QStringLiteral("2024-01-08/2024-01-05/待取/001"));
        // Without the date picker no date-change log row is written.
        QCOMPARE(env.count("xtrz where xtrz_lb='YC'"), 0);
        // The next sale of the day: a new bill number, the points number after the earned row's.
        env.exec("update Emp_jbzl set Empjf=1000");
        const PostedSale q = PostSale(env.dm.get(), memberSale());
        QCOMPARE(q.billNo, QStringLiteral("2401050001"));
        QCOMPARE(q.pointsBillNo, QStringLiteral("2401050001"));
    }

    // The referral award runs in the same transaction: the referrer gets 20 / 10 = 2 points.
    void referralAward()
    {
        TestEnv env;
        addFixture(env);
        setSession(env.dm.get());
        // The referrer starts at 0 points. Linking M1 to R1 through EmpIns is what makes R1
        // receive part of M1's earned points.
        env.exec("insert into Emp_jbzl(Empid,Empname,Empjf,EmpKJF) values('R1','李四',0,1)");
        env.exec("update Emp_jbzl set EmpIns='R1' where Empid='M1'");
        env.dm->Session.saleParams[SaleScreenOps::ReferralPoints] = 10;
        env.dm->Session.saleParams[SaleScreenOps::ReferralEnabled] = false;
        const PostedSale p = PostSale(env.dm.get(), memberSale());
        QCOMPARE(str(env, "select Empjf from Emp_jbzl where Empid='R1'"), QStringLiteral("2"));
        QCOMPARE(env.count("jfmx where Hyid='R1' and jfzdh='" + p.billNo + "'"), 1);
        // A failing bill takes the award back with it.
        QVERIFY(TestEnv::failChanges(env.dm.get(), "boom", "INSERT", "Emp_Tv"));
        QVERIFY_THROWS_EXCEPTION(DbError, PostSale(env.dm.get(), memberSale()));
        QCOMPARE(str(env, "select Empjf from Emp_jbzl where Empid='R1'"), QStringLiteral("2"));
    }

    void walkInSale()
    {
        TestEnv env;
        addFixture(env);
        setSession(env.dm.get());
        Sale s = memberSale();
        // A walk-in bill pays all 200 in cash. It earns and redeems no points and leaves M1's
        // balance and points as they were.
        s.bill.customerNo = SalesRecords::WalkInNumber;
        s.bill.customerName = SalesRecords::WalkInName;
        s.bill.card = 0;
        s.bill.pointsAmount = 0;
        s.bill.pointsCount = 0;
        s.bill.cash = 200;
        const PostedSale p = PostSale(env.dm.get(), s);
        QCOMPARE(p.pointsEarned, 0LL);
        QCOMPARE(env.count("jfmx"), 0);
        QCOMPARE(str(env, "select group_concat(fkmc) from Fkmx"), QStringLiteral("现金"));
        // The examination and pick-up rows are still written, under the walk-in number 0000000000.
        QCOMPARE(env.count("Emp_Tv where Tv_emid='0000000000'"), 1);
        QCOMPARE(env.count("Emp_Pd where Pd_Emp='0000000000'"), 1);
        QCOMPARE(str(env, "select Empje||'/'||Empjf from Emp_jbzl"), QStringLiteral("100.0/600.0"));
    }

    // Three refusals: member M9 does not exist, 601 points exceed M1's 600, and 11 lenses exceed
    // the 10 in stock while stock checking is on.
    void refusalsWriteNothing_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("stockCheck");
        QTest::addColumn<double>("quantity");
        QTest::addColumn<QString>("message");
        QTest::newRow("no member") << "M9" << 0.0 << false << 1.0 << "客户信息不存在！";
        QTest::newRow("points short") << "M1" << 601.0 << false << 1.0 << "积分不足！";
        QTest::newRow("stock short") << "M1" << 0.0 << true << 11.0 << "非球面镜片的库存不足！";
    }
    void refusalsWriteNothing()
    {
        QFETCH(QString, customer);
        QFETCH(double, points);
        QFETCH(bool, stockCheck);
        QFETCH(double, quantity);
        QFETCH(QString, message);
        TestEnv env;
        addFixture(env);
        setSession(env.dm.get());
        Sale s = memberSale();
        s.bill.customerNo = customer;
        s.bill.pointsCount = points;
        // Keeps the points amount in step with the count at 100 points per yuan, as in memberSale
        // where 500 points are 5.00.
        s.bill.pointsAmount = points / 100;
        s.bill.lines[0].quantity = quantity;
        s.stockCheck = stockCheck;
        // The snapshot is taken after setup, so any write by the refused posting shows up as a
        // difference.
        const QString before = state(env);
        try {
            PostSale(env.dm.get(), s);
            QFAIL("posted");
        } catch (const SalesRecords::SalesRefusal &e) {
            QCOMPARE(e.message(), message);
        }
        QCOMPARE(state(env), before);
        // A refusal must also leave no transaction open.
        QCOMPARE(env.dm->transactionDepth(), 0);
    }

    // A failure at each writing statement in turn leaves nothing; then the same sale posts.
    void failureAtEachStatementLeavesNothing_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("when");
        // One row per table written by a posting, covering the eight inserts, the stock update and
        // two different updates of the member row.
        for (const char *t : {"jfmx", "YGCAll", "Emp_Pd", "Jzzd", "Fkmx", "lbxf", "YGDGL", "Emp_Tv"})
            QTest::newRow(t) << "INSERT" << t << "";
        QTest::newRow("stock") << "UPDATE" << "kcmx" << "";
        QTest::newRow("balance") << "UPDATE OF Empje" << "Emp_jbzl" << "";
        // The trigger fires only for an update that names Empxfsj and leaves Empjf unchanged. This
        // singles out that statement from the other updates of the same member row.
        QTest::newRow("last visit") << "UPDATE OF Empxfsj" << "Emp_jbzl" << "NEW.Empjf = OLD.Empjf";
    }
    void failureAtEachStatementLeavesNothing()
    {
        QFETCH(QString, event);
        QFETCH(QString, table);
        QFETCH(QString, when);
        TestEnv env;
        addFixture(env);
        setSession(env.dm.get());
        // Installs a failing trigger named "boom" for the event, table and optional WHEN
        // condition.
        QVERIFY(TestEnv::failChanges(env.dm.get(), "boom", event, table, when));
        const QString before = state(env);
        QVERIFY_THROWS_EXCEPTION(DbError, PostSale(env.dm.get(), memberSale()));
        QCOMPARE(state(env), before);
        // With the trigger dropped, the same sale must post in full. This shows that the failed
        // attempt left neither rows nor a used-up state behind.
        QVERIFY(TestEnv::dropFailure(env.dm.get(), "boom", table));
        const PostedSale p = PostSale(env.dm.get(), memberSale());
        QCOMPARE(rowsOf(env, p.billNo), 1 + 2 + 3 + 1 + 1 + 1 + 1);
    }

    void billDatePicker()
    {
        TestEnv env;
        addFixture(env);
        setSession(env.dm.get());
        Sale s = memberSale();
        s.saleDateEnabled = true;
        s.saleDate = QDate(2024, 1, 3);
        const PostedSale p = PostSale(env.dm.get(), s);
        // The bill time takes the picker's date and the clock's time of day.
        QCOMPARE(p.billTime, QDateTime(QDate(2024, 1, 3), Clock::now().time()));
        QCOMPARE(p.billNo, QStringLiteral("2401050000"));   // numbered on the workstation's date
        // The clock's time here is 10:00:00, so the stored bill time is the picked date at 10:00.
        QCOMPARE(str(env, "select jzsj from Jzzd"), QStringLiteral("2024-01-03 10:00:00"));
        QCOMPARE(str(env, "select Pd_ldsj from Emp_Pd"), QStringLiteral("2024-01-03"));
        // The log records the change of date at hour precision, from the clock's 2024-01-05 10 to
        // the picked 2024-01-03 10.
        QCOMPARE(str(env, "select xtrz_nr from xtrz where xtrz_lb='YC'"),
                 QStringLiteral("结算单2401050000更改日期从2024-01-05 10到2024-01-03 10"));
        // The scan payment ignores the picker and logs nothing.
        const PostedSale scan = PostSale(env.dm.get(), s, ScanPaymentOptions());
        // With ScanPaymentOptions the bill time equals the server time. As asserted, this posting
        // adds neither a second date-change log nor a second pick-up row.
        QCOMPARE(scan.billTime, scan.serverTime);
        QCOMPARE(env.count("xtrz where xtrz_lb='YC'"), 1);
        QCOMPARE(env.count("Emp_Pd"), 1);
    }

    void manyCardPaymentsLeaveNoDrift()
    {
        TestEnv env;
        addFixture(env);
        setSession(env.dm.get());
        // A basis of 0 turns off points, so each sale only moves 0.10 off the card balance.
        env.dm->Session.saleParams[SaleScreenOps::PointsBasis] = 0;
        Sale s;
        s.bill.customerNo = "M1";
        s.bill.customerName = "张三";
        s.bill.total = s.bill.receivable = s.bill.card = 0.1;
        s.bill.lines = {line("F001", "钛架", 1, 0.1, -1)};
        env.exec("update Emp_jbzl set Empje=30");
        // Unrounded, 30 − 300 × 0.1 leaves −1.57e-13 in binary floating point.
        for (int i = 0; i < 300; ++i)
            PostSale(env.dm.get(), s);
        // The comparison is done in SQL, and str maps PostgreSQL's boolean to "1" so both engines
        // give the same answer.
        QCOMPARE(str(env, "select Empje = 0 from Emp_jbzl"), QStringLiteral("1"));
        QCOMPARE(env.count("Jzzd"), 300);
    }
};

QTEST_MAIN(TestCheckoutOps)
#include "tst_checkoutops.moc"
