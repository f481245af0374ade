// Sales records: bill numbers, the bill writer and the void record.
#include "TestEnv.h"
#include "core/Clock.h"
#include "data/Pdm.h"
#include "sales/SalesRecords.h"
#include "util/Pinyin.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace SalesRecords;

namespace {

// Fills the session fields that later asserts read back: the operator is stored as Users, posCode
// as zdsyd, LbSyd, YG_syd and syd, and the warehouse "002" as lbxf.xmck. The empty shop code means
// bill numbers get no prefix.
void setSession(TFdm *dm, const QString &pos = "001")
{
    dm->Session.operatorCode = "Admin";
    dm->Session.posCode = pos;
    dm->Session.warehouseCode = "002";
    dm->Session.shopCode = "";
}

// Seeds two categories and three items. P001's unit, cost 10.5 and spec "1.56", and its category
// K1's name and class, are what the walk-in test expects copied into lbxf. X001 points at category
// K9, which is never inserted, so posting it must be refused.
void addItems(TestEnv &env)
{
    env.exec("insert into xmlb(kinid,kindname,Parent,sign,leve,lbfl) values('K1','单光镜片','XFXMFL','1',1,'镜片')");
    env.exec("insert into xmlb(kinid,kindname,Parent,sign,leve,lbfl) values('K2','金属镜架','XFXMFL','1',1,'镜架')");
    env.exec("insert into xfxm(Xmbm,xmmc,Xmdw,xmcbj,xmlb,xmfl,xmgg) "
             "values('P001','非球面镜片','片',10.5,'K1','镜片','1.56')");
    env.exec("insert into xfxm(Xmbm,xmmc,Xmdw,xmcbj,xmlb,xmfl,xmgg) values('F001','钛架','副',80,'K2','镜架','')");
    // An item whose category has been deleted.
    env.exec("insert into xfxm(Xmbm,xmmc,Xmdw,xmcbj,xmlb,xmfl,xmgg) values('X001','旧镜架','副',5,'K9','镜架','')");
}

// Builds one sale line. The default stockId of -1 is stored as lbxf.Kcid "-1" when no stock row is
// chosen.
SaleLine line(const QString &code, const QString &name, double qty, double price, int stock = -1)
{
    SaleLine l;
    l.itemCode = code;
    l.itemName = name;
    l.quantity = qty;
    l.unitPrice = price;
    l.stockId = stock;
    return l;
}

// A walk-in bill of one frame paid in cash.
Bill cashBill(const QString &name = QString())
{
    // Total, receivable, tendered and cash are all 100, so there is no change and no round-off.
    // The four staff codes give the bill its optometrist, assistant, fitter and inspector.
    Bill b;
    b.customerName = name;
    b.lines = {line("F001", "钛架", 1, 100)};
    b.total = 100;
    b.receivable = 100;
    b.tendered = 100;
    b.cash = 100;
    b.optometrist = "001";
    b.assistant = "002";
    b.fitter = "003";
    b.inspector = "004";
    return b;
}

// Posts in its own transaction.
PostedBill post(TFdm *dm, const Bill &b)
{
    // The commit is reached only if PostBill returns. If PostBill throws, the exception leaves
    // through tx, and the bill is not committed.
    DbTransaction tx(dm);
    const PostedBill p = PostBill(dm, b);
    tx.commit();
    return p;
}

void sql(TFdm *dm, const QString &text)
{
    // Runs on dm's own connection, so it sees that connection's open transaction. QFAIL reports
    // the driver's error text and returns from this helper.
    QSqlQuery q(dm->database());
    if (!q.exec(text))
        QFAIL(qPrintable(q.lastError().text()));
}

// Paired by index with kBillKeys: each key is the column holding the bill number in the table at
// the same position. Reorder both lists together.
const QStringList kBillTables = {"Jzzd", "lbxf", "Fkmx", "YGDGL", "Emp_Tv"};
const QStringList kBillKeys = {"Zdh", "JZdh", "fkZdh", "YG_zdh", "Tv_Dh"};

// Counts a bill's rows across all five tables. A posted cashBill has one row in each of them, so a
// complete bill gives 5. The number is pasted into the SQL, which is only suitable for the plain
// digit strings used here.
int rowsOfBill(TestEnv &env, const QString &no)
{
    int n = 0;
    for (int i = 0; i < kBillTables.size(); ++i)
        n += env.count(kBillTables[i] + " where " + kBillKeys[i] + "='" + no + "'");
    return n;
}

QStringList columnsOf(TestEnv &env, const QString &table)
{
    QStringList out;
    // PostgreSQL holds the names in lower case.
    const QSqlRecord rec = env.dm->database().record(TestEnv::onPostgres() ? table.toLower() : table);
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

} // namespace

// Each slot builds its own TestEnv. Unless a time is given, the clock stands at 2024-01-05 10:00,
// which is why first numbers read 2401050000.
class TestSalesRecords : public QObject {
    Q_OBJECT
private slots:
    void billNumbers_data();
    void billNumbers();
    void pointsBillNumbers();
    void postAsKeepsTheGivenNumber();
    void twoConnectionsGetDistinctNumbers();
    void collisionStoresUnderTheNextNumber();
    void rounding_data();
    void rounding();
    void walkInBillHasNoNullsAndOneInstant_data();
    void walkInBillHasNoNullsAndOneInstant();
    void memberBillPaymentsInOrder();
    void examinationTablesCoverTheRecords();
    void missingItemRollsBackTheBill_data();
    void missingItemRollsBackTheBill();
    void voidBill();
    void voidRefusals();
};

// A number is the shop prefix, then yyMMdd of the clock's day, then a sequence of at least four
// digits. For example, prefix "A" on 2024-01-05 gives "A240105" + "0000". Only existing numbers
// with the same prefix and day count: "A, first" ignores the unprefixed 2401050003, and "changed
// prefix" ignores A's number under B. After 9999 the sequence widens to 10000 rather than
// wrapping. A number whose tail is not numeric, such as 240105000X, is skipped.
void TestSalesRecords::billNumbers_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<QString>("expected");
    const QDate d(2024, 1, 5);
    QTest::newRow("empty prefix, first") << QStringList{} << "" << d << "2401050000";
    QTest::newRow("empty prefix, next") << QStringList{"2401050000"} << "" << d << "2401050001";
    QTest::newRow("A, first") << QStringList{"2401050003"} << "A" << d << "A2401050000";
    QTest::newRow("A, next") << QStringList{"A2401050000", "2401050005"} << "A" << d << "A2401050001";
    QTest::newRow("new day") << QStringList{"2401050007"} << "" << QDate(2024, 1, 6) << "2401060000";
    QTest::newRow("changed prefix") << QStringList{"A2401050004"} << "B" << d << "B2401050000";
    QTest::newRow("9999 then 10000") << QStringList{"2401059998", "2401059999"} << "" << d << "24010510000";
    QTest::newRow("10000 then 10001") << QStringList{"2401059999", "24010510000"} << "" << d << "24010510001";
    QTest::newRow("typed number does not count") << QStringList{"2401050002", "240105000X"} << "" << d
                                                 << "2401050003";
}

void TestSalesRecords::billNumbers()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, shop);
    QFETCH(QDate, day);
    QFETCH(QString, expected);
    // The clock is fixed at 10:00 on the row's day, so "new day" numbers under 240106.
    TestEnv env(QDateTime(day, QTime(10, 0)));
    setSession(env.dm.get());
    addItems(env);
    env.dm->Session.shopCode = shop;
    // These Jzzd rows carry only the number. They advance the sequence but are not whole bills.
    for (const QString &no : existing)
        env.exec("insert into Jzzd(Zdh) values(:n)", {{"n", no}});
    // The number previewed before posting must be the one the bill is actually stored under, with
    // all five rows written.
    QCOMPARE(NextBillNumber(env.dm.get()), expected);
    const PostedBill p = post(env.dm.get(), cashBill());
    QCOMPARE(p.number, expected);
    QCOMPARE(rowsOfBill(env, expected), 5);
}

// The points ledger has its own sequence over jfmx.jfzdh. For shop A with an empty ledger, the
// first number is A2401050000.
void TestSalesRecords::pointsBillNumbers()
{
    TestEnv env;
    setSession(env.dm.get());
    env.dm->Session.shopCode = "A";
    QCOMPARE(NextPointsBillNumber(env.dm.get()), QString("A2401050000"));
    // Several ledger rows share a number.
    env.exec("insert into jfmx(jfzdh,zdjf) values('A2401050000',5)");
    env.exec("insert into jfmx(jfzdh,zdjf) values('A2401050000',-3)");
    // Two ledger rows under one number advance the sequence once, not twice: 0000 is followed by
    // 0001.
    QCOMPARE(NextPointsBillNumber(env.dm.get()), QString("A2401050001"));
    env.exec("insert into jfmx(jfzdh,zdjf) values('A2401059999',1)");
    // As with bills, 9999 is followed by the five-digit 10000.
    QCOMPARE(NextPointsBillNumber(env.dm.get()), QString("A24010510000"));
}

void TestSalesRecords::postAsKeepsTheGivenNumber()
{
    TestEnv env;
    setSession(env.dm.get());
    addItems(env);
    // Both posts run inside one transaction. The duplicate raises DbError as a unique violation
    // instead of being renumbered.
    DbTransaction tx(env.dm.get());
    QCOMPARE(PostBillAs(env.dm.get(), cashBill(), "IMP0001").number, QString("IMP0001"));
    try {
        PostBillAs(env.dm.get(), cashBill(), "IMP0001");
        QFAIL("posted twice");
    } catch (const DbError &e) {
        QVERIFY(e.isUniqueViolation());
    }
    // Committing after the caught failure leaves exactly one bill with its five rows, so the
    // refused attempt added nothing to the shared transaction.
    tx.commit();
    QCOMPARE(rowsOfBill(env, "IMP0001"), 5);
    QCOMPARE(env.count("Jzzd"), 1);
}

void TestSalesRecords::twoConnectionsGetDistinctNumbers()
{
    // Two workstations on one database file post in turn; one of them showed a number
    // before the other posted: every bill still gets its own number, the one returned.
    TestEnv env;
    setSession(env.dm.get(), "001");
    addItems(env);
    // A second connection on the same database folder, acting as point of sale 002.
    TFdm other(env.folder());
    QVERIFY(other.Connected());
    setSession(&other, "002");

    const QString shown = NextBillNumber(env.dm.get());
    QStringList numbers;
    for (int i = 0; i < 6; ++i) {
        // Even iterations post through point of sale 001 and odd ones through 002. Each bill has
        // the cashBill frame plus a P001 line, so 2 lbxf rows, and only a cash payment, so 1 Fkmx
        // row.
        TFdm *dm = i % 2 ? &other : env.dm.get();
        Bill b = cashBill(QStringLiteral("客户%1").arg(i));
        b.customerNo = QStringLiteral("C%1").arg(i);
        b.lines << line("P001", "非球面镜片", 2, 50);
        numbers << post(dm, b).number;
    }
    // The preview taken before any post equals the first number issued. Each later post still
    // receives the next free number, whichever connection posts it.
    QCOMPARE(shown, QString("2401050000"));
    QCOMPARE(numbers, (QStringList{"2401050000", "2401050001", "2401050002", "2401050003", "2401050004",
                                   "2401050005"}));
    QCOMPARE(env.count("Jzzd"), 6);
    for (int i = 0; i < 6; ++i) {
        const QString no = numbers[i];
        const QString c = QStringLiteral("C%1").arg(i);
        // Each table's rows carry the customer number of the bill they belong to, so no bill
        // picked up another's rows.
        QCOMPARE(env.count("lbxf where JZdh='" + no + "' and khbh='" + c + "'"), 2);
        QCOMPARE(env.count("Fkmx where fkZdh='" + no + "' and Fkkhbh='" + c + "'"), 1);
        QCOMPARE(env.count("YGDGL where YG_zdh='" + no + "' and YG_khid='" + c + "'"), 1);
        QCOMPARE(env.count("Emp_Tv where Tv_Dh='" + no + "' and Tv_emid='" + c + "'"), 1);
        // zdsyd is the point of sale of the connection that posted, alternating 001 and 002.
        QCOMPARE(env.scalar("select zdsyd from Jzzd where Zdh='" + no + "'").toString(),
                 QString(i % 2 ? "002" : "001"));
    }
}

void TestSalesRecords::collisionStoresUnderTheNextNumber()
{
    // Another workstation's row holds 2401050000 where this connection cannot see it:
    // the unique bill number refuses the first attempt.
    TestEnv env;
    setSession(env.dm.get());
    addItems(env);
    // Installs a failure named "taken" on Jzzd inserts whose Zdh is 2401050000. This stands for a
    // row the connection cannot see, so the first number PostBill tries is refused.
    QVERIFY(TestEnv::failChanges(env.dm.get(), "taken", "INSERT", "Jzzd", "NEW.Zdh = '2401050000'", true));
    Bill b = cashBill();
    b.lines << line("P001", "非球面镜片", 2, 50);
    DbTransaction tx(env.dm.get());
    // A statement of the caller's own, run inside the same transaction before the bill. It must
    // outlive the refused attempt.
    env.exec("insert into YGCAll(CAEmpid,CAnr) values('C1','before')");
    const PostedBill p = PostBill(env.dm.get(), b);
    tx.commit();
    // The bill lands under the next number, 2401050001.
    QCOMPARE(p.number, QString("2401050001"));
    // No rows of the refused attempt remain under 2401050000.
    QCOMPARE(rowsOfBill(env, "2401050000"), 0);
    QCOMPARE(env.count("Jzzd"), 1);
    QCOMPARE(env.count("lbxf"), 2);
    QCOMPARE(env.count("lbxf where JZdh='2401050001'"), 2);
    // Every payment row belongs to the stored number, so no payments were left behind by the first
    // try.
    QCOMPARE(env.count("Fkmx where fkZdh='2401050001'"), env.count("Fkmx"));
    QCOMPARE(env.count("YGDGL where YG_zdh='2401050001'"), 1);
    QCOMPARE(env.count("Emp_Tv where Tv_Dh='2401050001'"), 1);
    QCOMPARE(env.count("YGDGL"), 1);
    QCOMPARE(env.count("Emp_Tv"), 1);
    // The caller's own statement before the bill survives the failed attempt.
    QCOMPARE(env.count("YGCAll where CAnr='before'"), 1);
}

// DiscountedPrice is price × rate rounded to cents, e.g. 19.90 × 0.85 = 16.915 → 16.92. LineAmount
// is not quantity × that rounded price: 3 × 16.92 would be 50.76, but the expected value is 50.75,
// from 3 × 19.90 × 0.85 = 50.745. Other rows: 0.5 × 2.25 = 1.125 → 1.13; 1.15 × 0.5 = 0.575 →
// 0.58; and a quantity of -1 gives -16.92.
void TestSalesRecords::rounding_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("dqdj");
    QTest::addColumn<QString>("xfje");
    QTest::newRow("3 x 19.90 at 0.85") << 3.0 << 19.90 << 0.85 << "16.92" << "50.75";
    QTest::newRow("0.5 x 2.25") << 0.5 << 2.25 << 1.0 << "2.25" << "1.13";
    QTest::newRow("price rounded first") << 1.0 << 10.005 << 1.0 << "10.01" << "10.01";
    QTest::newRow("returned line") << -1.0 << 19.90 << 0.85 << "16.92" << "-16.92";
    QTest::newRow("1.15 x 0.5") << 1.0 << 1.15 << 0.5 << "0.58" << "0.58";
}

void TestSalesRecords::rounding()
{
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(double, rate);
    QFETCH(QString, dqdj);
    QFETCH(QString, xfje);
    // Compared as two-decimal text so that binary floating-point noise cannot fail the test.
    QCOMPARE(QString::number(DiscountedPrice(price, rate), 'f', 2), dqdj);
    QCOMPARE(QString::number(LineAmount(quantity, price, rate), 'f', 2), xfje);

    TestEnv env;
    setSession(env.dm.get());
    addItems(env);
    Bill b = cashBill();
    b.rate = rate;
    b.lines = {line("P001", "非球面镜片", quantity, price)};
    post(env.dm.get(), b);
    // The stored dqdj and xfje must match the functions, and dzbl holds the rate as
    // QString::number prints it, e.g. "0.85" or "1".
    QCOMPARE(env.rows("select dqdj, xfje, dzbl from lbxf"),
             (QList<QStringList>{{dqdj, xfje, QString::number(rate)}}));
}

void TestSalesRecords::walkInBillHasNoNullsAndOneInstant_data()
{
    QTest::addColumn<QDateTime>("billTime");
    QTest::addColumn<QString>("stored");
    // A null billTime means the bill takes the clock's time. A set billTime is stored to the
    // second.
    QTest::newRow("server time") << QDateTime() << "2024-01-05 10:00:00";
    QTest::newRow("bill-date picker") << QDateTime(QDate(2024, 1, 3), QTime(9, 15, 27)) << "2024-01-03 09:15:27";
}

void TestSalesRecords::walkInBillHasNoNullsAndOneInstant()
{
    QFETCH(QDateTime, billTime);
    QFETCH(QString, stored);
    TestEnv env;
    setSession(env.dm.get());
    addItems(env);
    Bill b;
    // Whatever name is typed for the walk-in number, the bill stores 散客.
    b.customerNo = WalkInNumber;
    b.customerName = "王小明";  // a walk-in is always 散客
    b.lines = {line("P001", "非球面镜片", 2, 50, 7), line("F001", "钛架", 1, 100)};
    b.total = 200;
    b.rate = 0.85;
    b.discountScheme = "全单折0.85";
    b.discount = 30;
    b.roundOff = 0.40;
    b.receivable = 169.60;
    b.tendered = 200;
    b.change = 30.40;
    // Card and points are given here, but the walk-in expectations below list only cash and
    // round-off payments.
    b.card = 20;           // no card or points rows for a walk-in
    b.pointsAmount = 5;
    b.pointsCount = 500;
    b.cash = 169.60;
    b.billTime = billTime;
    // Refraction values keep their blanks, e.g. " 5" and "62 ". Columns not given, such as YG_LTJ,
    // are stored as "".
    b.refraction = {{"YG_RGZ", " 5"}, {"YG_RQJ", "-1.25"}, {"YG_TJ", "62 "}, {"YG_YY_LT", "31"}};
    // A true binocular flag is stored as "1". An unset flag, Tv_tj_aw, is stored as "0".
    b.binocular = {{"Tv_yg_wd", "4点"}, {"Tv_tj_up", true}};
    const PostedBill p = post(env.dm.get(), b);
    QCOMPARE(p.number, QString("2401050000"));
    QCOMPARE(p.time.toString("yyyy-MM-dd HH:mm:ss"), stored);
    QCOMPARE(p.remark, QString("*"));

    QCOMPARE(env.rows("select zdkhbh, zdkhxm, zdxmjp, jzbz, ZKms, zdwt from Jzzd"),
             (QList<QStringList>{{"0000000000", "散客", PinyinCode("散客", 2, 255), "*", "全单折0.85", "1"}}));
    QCOMPARE(env.rows("select fkmc, fkje from Fkmx order by Id"),
             (QList<QStringList>{{"现金", "169.6"}, {"抹零", "0.4"}}));
    QCOMPARE(env.rows("select xmbm, xmmc, lbbm, lbmc, xmsx, xsdw, xmcb, xmck, xfgg, Kcid, LbSyd, khxm from lbxf "
                      "order by xmbm desc"),
             (QList<QStringList>{{"P001", "非球面镜片", "K1", "单光镜片", "镜片", "片", "10.5", "002", "1.56", "7", "001",
                                  "散客"},
                                 {"F001", "钛架", "K2", "金属镜架", "镜架", "副", "80", "002", "", "-1", "001", "散客"}}));
    // Measurements exactly as typed, blanks included.
    QCOMPARE(env.rows("select YG_RGZ, YG_RQJ, YG_TJ, YG_YY_LT, YG_LTJ, YG_syd from YGDGL"),
             (QList<QStringList>{{" 5", "-1.25", "62 ", "31", "", "001"}}));
    QCOMPARE(env.rows("select Tv_yg_wd, Tv_tj_up, Tv_tj_aw, Tv_emid from Emp_Tv"),
             (QList<QStringList>{{"4点", "1", "0", "0000000000"}}));

    // No NULL anywhere but the two columns no operation writes.
    for (const QString &table : kBillTables) {
        // Every column of every bill table is checked for NULL, except lbxf.jbsj and Fkmx.fkrj.
        for (const QString &col : columnsOf(env, table)) {
            if ((table == "lbxf" && col == "jbsj") || (table == "Fkmx" && col == "fkrj"))
                continue;
            QVERIFY2(env.count(table + " where " + col + " is null") == 0, qPrintable(table + "." + col));
        }
    }
    // lbxf.jbsj is NULL on both lines, so this exception is real and not just tolerated.
    QCOMPARE(env.count("lbxf where jbsj is null"), 2);
    // One instant in every date-time column.
    QCOMPARE(env.count("Jzzd where jzsj='" + stored + "' and jbsj='" + stored + "' and rjsj='" + stored + "'"), 1);
    QCOMPARE(env.count("lbxf where jzsj='" + stored + "'"), 2);
    QCOMPARE(env.count("Fkmx where Created='" + stored + "' and jbsj='" + stored + "'"), 2);
    QCOMPARE(env.count("YGDGL where YG_sj='" + stored + "'"), 1);
}

void TestSalesRecords::memberBillPaymentsInOrder()
{
    TestEnv env;
    setSession(env.dm.get());
    addItems(env);
    Bill b;
    // A member number, so card and points payments are written this time. The padded name is
    // stored trimmed.
    b.customerNo = "0000240105";
    b.customerName = " 李四 ";
    b.lines = {line("F001", "钛架", 1, 300)};
    b.total = 300;
    b.receivable = 300;
    b.card = 100;
    b.pointsAmount = 5;
    b.pointsCount = 500;
    // 微信 has amount 0, so no row for it appears below.
    b.custom = {{"支付宝", 50}, {"微信", 0}, {"银联", 45}};
    b.cash = 100;
    b.tendered = 100;
    b.remark = "加急";
    b.scanReference = "SB1";
    b.scanTrade = "T1";
    const PostedBill p = post(env.dm.get(), b);
    // Spending points turns the bill remark into 扣除500积分, overriding "*". The payment order is
    // card, points, the custom payments in their given order, then cash.
    QCOMPARE(p.remark, QString("扣除500积分"));
    QCOMPARE(env.rows("select fkmc, fkje, symxbm, Fkkhxm, gzCode from Fkmx order by Id"),
             (QList<QStringList>{{"储值卡", "100", "*", "李四", "0000240105"},
                                 {"积分付款", "5", "扣除500积分", "李四", "0000240105"},
                                 {"支付宝", "50", "*", "李四", "0000240105"},
                                 {"银联", "45", "*", "李四", "0000240105"},
                                 {"现金", "100", "*", "李四", "0000240105"}}));
    QCOMPARE(env.rows("select zdkhxm, jzbz, zdsb, zdtrade, Users from Jzzd"),
             (QList<QStringList>{{"李四", "扣除500积分", "SB1", "T1", "Admin"}}));
    // The typed remark 加急 goes to lbxf.xfbz and YGDGL.YGDBZ, not to Jzzd.jzbz. This Bill sets no
    // staff, so ysgh and Hsgh are empty.
    QCOMPARE(env.rows("select xfbz, ysgh, Hsgh, Users from lbxf"), (QList<QStringList>{{"加急", "", "", "Admin"}}));
    QCOMPARE(env.rows("select YGDBZ, YG_khxm, YG_czy from YGDGL"), (QList<QStringList>{{"加急", "李四", "Admin"}}));
}

void TestSalesRecords::examinationTablesCoverTheRecords()
{
    TestEnv env;
    QSet<QString> refraction, cells, controls;
    // Each refraction cell must have its own YGDGL column, its own grid position and its own
    // control, and both of its labels must be non-empty.
    for (const RefractionCell &c : RefractionCells()) {
        refraction.insert(QString(c.column).toLower());
        cells.insert(QStringLiteral("%1,%2").arg(c.row).arg(c.col));
        controls.insert(c.control);
        QVERIFY(!RefractionRowLabel(c.row).isEmpty() && !RefractionColumnLabel(c.col).isEmpty());
    }
    QCOMPARE(refraction.size(), 44);
    QCOMPARE(cells.size(), 44);
    QCOMPARE(controls.size(), 44);
    QSet<QString> ygdgl;
    for (const QString &c : columnsOf(env, "YGDGL"))
        ygdgl.insert(c.toLower());
    const QSet<QString> fixed{"yg_zdh", "yg_khid", "yg_khxm", "yg_khjp", "yg_ygs", "yg_dgy",
                              "yg_sj",  "yg_czy",  "ygdbz",   "yg_syd"};
    // These 44 cell columns plus the ten fixed ones must equal YGDGL's columns exactly, with
    // nothing missing or extra.
    QCOMPARE(refraction | fixed, ygdgl);

    QSet<QString> binocular, bcontrols;
    int flags = 0;
    for (const BinocularField &f : BinocularFields()) {
        binocular.insert(QString(f.column).toLower());
        bcontrols.insert(f.control);
        // flag is summed as a number, and across the 46 fields it adds up to 3.
        flags += f.flag;
    }
    QCOMPARE(binocular.size(), 46);
    QCOMPARE(bcontrols.size(), 46);
    QCOMPARE(flags, 3);
    QSet<QString> tv;
    for (const QString &c : columnsOf(env, "Emp_Tv"))
        tv.insert(c.toLower());
    // Emp_Tv is the binocular columns plus its customer and bill-number keys.
    QCOMPARE(binocular | (QSet<QString>{"tv_emid", "tv_dh"}), tv);
    QCOMPARE(RefractionRowLabel(3), QString("远用L"));
    QCOMPARE(RefractionColumnLabel(0), QString("球    镜"));
}

void TestSalesRecords::missingItemRollsBackTheBill_data()
{
    QTest::addColumn<QString>("code");
    // Z999 is absent from xfxm.
    QTest::newRow("item gone") << "Z999";
    // X001 exists, but its category K9 does not.
    QTest::newRow("category gone") << "X001";
}

void TestSalesRecords::missingItemRollsBackTheBill()
{
    QFETCH(QString, code);
    TestEnv env;
    setSession(env.dm.get());
    addItems(env);
    Bill b = cashBill();
    b.lines << line(code, "旧镜架", 1, 10);
    try {
        DbTransaction tx(env.dm.get());
        // An earlier change in the caller's transaction. It is not asserted on below.
        env.exec("update kcmx set kc=kc-1");
        PostBill(env.dm.get(), b);
        tx.commit();
        QFAIL("posted");
    } catch (const SalesRefusal &e) {
        // The refusal names both the item code and the line's name.
        QVERIFY2(e.message().contains(code) && e.message().contains("旧镜架"), qPrintable(e.message()));
    }
    for (const QString &table : kBillTables)
        QCOMPARE(env.count(table), 0);
    // After the refusal propagates out of tx, no bill row is left and no transaction is left open
    // on the connection.
    QCOMPARE(env.dm->transactionDepth(), 0);
}

void TestSalesRecords::voidBill()
{
    TestEnv env;
    setSession(env.dm.get(), "003");
    addItems(env);
    Bill b;
    b.customerNo = "0000240105";
    b.customerName = "李四";
    b.lines = {line("P001", "非球面镜片", 2, 50), line("F001", "钛架", 1, 36)};
    b.lines[0].attributes[0] = "-1.25";
    b.total = 136;
    b.roundOff = 0.40;
    b.receivable = 135.60;
    b.card = 100;
    b.cash = 35.60;
    b.tendered = 40;
    b.change = 4.40;
    const QString bill = post(env.dm.get(), b).number;

    // Moves the clock from 10:00 to 11:00, so the void's own time can be told apart from the
    // bill's.
    Clock::advance(3600);
    env.dm->Session.posCode = "009";   // voided at another point of sale
    env.dm->Session.operatorCode = "U2";
    QString n;
    {
        DbTransaction tx(env.dm.get());
        // The void receives the next bill number of the day, 2401050001.
        n = VoidBill(env.dm.get(), bill);
        tx.commit();
    }
    QCOMPARE(n, QString("2401050001"));
    // The void row keeps the original's point of sale 003, user Admin, customer and jbsj of 10:00,
    // even though the session now says 009 and U2. Only jzsj is the void's time. Amounts are
    // negated (136 → -136, round-off 0.4 → -0.4), and jzbz is 作废单据 followed by the original
    // number.
    QCOMPARE(env.rows("select Zdh, zdwt, jzbz, xfje, yhje, zsje, mlje, ysje, ssje, zlje, zdsyd, Users, jzsj, jbsj, "
                      "zdkhbh, zdsb from Jzzd order by Zdh"),
             (QList<QStringList>{{bill, "0", "*", "136", "0", "0", "0.4", "135.6", "40", "4.4", "003", "Admin",
                                  "2024-01-05 10:00:00", "2024-01-05 10:00:00", "0000240105", ""},
                                 {n, "0", "作废单据" + bill, "-136", "0", "0", "-0.4", "-135.6", "-40", "-4.4", "003",
                                  "Admin", "2024-01-05 11:00:00", "2024-01-05 10:00:00", "0000240105", ""}}));
    // Void lines negate quantity and amount and keep point of sale 003.
    QCOMPARE(env.rows("select xmbm, xssl, xfje, LbSyd, LbZD1 from lbxf where JZdh='" + n + "' order by xmbm desc"),
             (QList<QStringList>{{"P001", "-2", "-100", "003", ""}, {"F001", "-1", "-36", "003", ""}}));
    // Payments are negated in the original's order, card, cash, round-off, and stamped 11:00.
    QCOMPARE(env.rows("select fkmc, fkje, syd, Created from Fkmx where fkZdh='" + n + "' order by Id"),
             (QList<QStringList>{{"储值卡", "-100", "003", "2024-01-05 11:00:00"},
                                 {"现金", "-35.6", "003", "2024-01-05 11:00:00"},
                                 {"抹零", "-0.4", "003", "2024-01-05 11:00:00"}}));
    // Sums of the day, per point of sale, net out.
    QCOMPARE(env.rows("select zdsyd, round(sum(ysje),2), round(sum(xfje),2) from Jzzd where jzsj>='2024-01-05' "
                      "group by zdsyd"),
             (QList<QStringList>{{"003", "0", "0"}}));
    QCOMPARE(env.rows("select LbSyd, round(sum(xfje),2), sum(xssl) from lbxf group by LbSyd"),
             (QList<QStringList>{{"003", "0", "0"}}));
    QCOMPARE(env.rows("select syd, fkmc, round(sum(fkje),2) from Fkmx group by syd, fkmc order by fkmc"),
             (QList<QStringList>{{"003", "储值卡", "0"}, {"003", "抹零", "0"}, {"003", "现金", "0"}}));
    // The examination records are not copied.
    QCOMPARE(env.count("YGDGL"), 1);
    QCOMPARE(env.count("Emp_Tv"), 1);
}

void TestSalesRecords::voidRefusals()
{
    TestEnv env;
    setSession(env.dm.get());
    addItems(env);
    const QString bill = post(env.dm.get(), cashBill()).number;
    QString n;
    {
        DbTransaction tx(env.dm.get());
        // Voids the bill once, successfully, so the loop below can try again.
        n = VoidBill(env.dm.get(), bill);
        tx.commit();
    }
    // Voiding the original again and voiding the void itself are both refused as already voided. A
    // number never issued is refused as not existing.
    const QStringList refused{bill, n, "2401059999"};
    for (const QString &no : refused) {
        try {
            DbTransaction tx(env.dm.get());
            VoidBill(env.dm.get(), no);
            tx.commit();
            QFAIL(qPrintable("voided " + no));
        } catch (const SalesRefusal &e) {
            QVERIFY2(e.message().contains(no), qPrintable(e.message()));
            QVERIFY(e.message().contains(no == "2401059999" ? "不存在" : "已经作废"));
        }
    }
    // Refusals add nothing: only the bill and its void, one cash row and one line each.
    QCOMPARE(env.count("Jzzd"), 2);
    QCOMPARE(env.count("Fkmx"), 2);
    QCOMPARE(env.count("lbxf"), 2);
}

QTEST_MAIN(TestSalesRecords)
#include "tst_salesrecords.moc"
