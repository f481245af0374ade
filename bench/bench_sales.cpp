// Posting a bill on a database of 1,000,000 bills and 5,000,000 bill lines: five lines,
// three payment rows, both examination records, the bill number drawn in the posting
// transaction, each bill committed (WAL, synchronous=FULL). The same rows under a number
// given in advance run in the same loop, so the cost of numbering shows as the ratio.
#include "BenchSales.h"
#include "BenchEnv.h"
#include "TestEnv.h"
#include "data/Numbering.h"
#include "sales/SalesRecords.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <chrono>
#include <vector>

using namespace SalesRecords;

namespace {

// LENSORA_BENCH_BILLS scales the history down for a quick run.
const int kBills = qEnvironmentVariableIsSet("LENSORA_BENCH_BILLS") ? qEnvironmentVariableIntValue("LENSORA_BENCH_BILLS")
                                                                      : 1000000;
// Used both to size the generated line rows and to map line row j back to bill j / 5.
constexpr int kLinesPerBill = 5;
// Likewise maps payment row j back to bill j / 3.
constexpr int kPaymentsPerBill = 3;

// Bill number and time of history bill `index` (an SQL expression): 1,000 days of 1,000
// bills before the clock's day (2024-01-05).
QString billNo(const QString &index)
{
    // The day is index / 1000 after 2021-04-10, written as yymmdd, followed by index % 1000 padded
    // to four digits. For example, index 1234 is day 1, serial 234, giving 2104110234.
    return QStringLiteral("strftime('%y%m%d', '2021-04-10', '+' || (%1 / 1000) || ' days') || "
                          "substr('0000' || (%1 % 1000), -4)")
        .arg(index);
}

QString billTime(const QString &index)
{
    // The thousand bills of one day are 30 seconds apart from 09:00. Bill 999 of a day falls
    // 29,970 seconds later, about 17:19.
    return QStringLiteral("datetime('2021-04-10 09:00:00', '+' || (%1 / 1000) || ' days', '+' || "
                          "((%1 % 1000) * 30) || ' seconds')")
        .arg(index);
}

QString series(int count, const QString &insert)
{
    // The recursive CTE yields j from 0 to count - 1, one row per value, in front of the INSERT …
    // SELECT. A count of 0 or less still yields the row j = 0.
    return QStringLiteral("WITH RECURSIVE s(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM s WHERE j < %1) %2")
        .arg(count - 1)
        .arg(insert);
}

} // namespace

// Shared with the checkout benchmark (bench/BenchSales.h).
TestEnv *salesDatabase()
{
    // Built once per process. The session codes set first are the ones the timed postings use.
    static TestEnv *env = [] {
        ensureBenchApplication();
        auto *e = newBenchEnv();
        TFdm *dm = e->dm.get();
        dm->Session.operatorCode = QStringLiteral("Admin");
        dm->Session.posCode = QStringLiteral("001");
        dm->Session.warehouseCode = QStringLiteral("001");
        QElapsedTimer timer;
        timer.start();
        QSqlDatabase db = dm->database();
        // A negative cache size is in KiB, so this is about 1 GB for the bulk load. It is set back
        // to 2,000 KiB after the commit so the timed postings run with a normal cache.
        runFixture(db, QStringLiteral("PRAGMA cache_size = -1000000"));
        // The whole fill runs in one transaction, so there is one commit instead of one per row.
        runFixture(db, QStringLiteral("BEGIN"));
        runFixture(db, QStringLiteral("INSERT INTO xmlb(kinid, kindname, Parent, sign, leve, lbfl) "
                               "VALUES ('K1', '单光镜片', 'XFXMFL', '1', 1, '镜片'), ('K2', '金属镜架', 'XFXMFL', '1', 1, '镜架')"));
        // Creates 2,000 items, P0000 to P1999. Odd j go into category K1 lenses and even j into K2
        // frames, so every item code used by the lines and by the test bill exists.
        runFixture(db, series(2000, QStringLiteral(
                                 "INSERT INTO xfxm(Xmbm, xmmc, Xmdw, xmcbj, xmlb, xmfl, xmgg, Xmjp) "
                                 "SELECT 'P' || substr('0000' || j, -4), '商品' || j, '片', 10 + j % 90, "
                                 "CASE WHEN j % 2 THEN 'K1' ELSE 'K2' END, CASE WHEN j % 2 THEN '镜片' ELSE '镜架' END, "
                                 "'1.56', 'SP' FROM s")));
        // Passing the CTE column j makes billNo and billTime produce expressions over each
        // generated row's own index.
        const QString i = QStringLiteral("j");
        const auto bill = billNo;
        const auto time = billTime;
        // Headers.
        runFixture(db, series(kBills, QStringLiteral(
            "INSERT INTO Jzzd(Zdh, zdkhbh, zdkhxm, zdxmjp, Cfdh, xfje, yhje, zsje, mlje, ysje, ssje, zlje, jzbz, jzsj, "
            "Users, ZKms, jbsj, jbbc, Blh, rjsj, zdcwmc, zdsyd, zdsb, zdtrade, zdwt) "
            "SELECT %1, '0000' || (200000 + j % 300000), '客户' || (j % 300000), 'KH', '', 500, 0, 0, 0, 500, 500, 0, "
            "'*', %2, 'Admin', '', %2, '*', '', %2, '客户姓名：', '00' || (1 + j % 3), '', '', 1 FROM s")
                                   .arg(bill(i), time(i))));
        // Lines: five per bill.
        const QString b5 = QStringLiteral("(j / %1)").arg(kLinesPerBill);
        // Line row j belongs to bill j / 5, so rows 0 to 4 share the first bill's number and time.
        // The customer expressions use the same bill index, so each line carries its header's
        // customer (bill 7 gives 0000200007). Item codes cycle through all 2,000 items by j %
        // 2000.
        runFixture(db, series(kBills * kLinesPerBill, QStringLiteral(
            "INSERT INTO lbxf(JZdh, xmbm, xmmc, jp, lbbm, lbmc, xmsx, xsdj, dzbl, dqdj, xsdw, xssl, xfje, Users, ysgh, "
            "Hsgh, khbh, khxm, jbbc, jzsj, khjp, Kcid, xfbz, xmcb, xmck, xfgg, LbZD1, LbZD2, LbZD3, LbZD4, LbZD5, LbZD6, "
            "LbSyd) SELECT %1, 'P' || substr('0000' || (j % 2000), -4), '商品' || (j % 2000), 'SP', 'K1', '单光镜片', "
            "'镜片', 100, 1, 100, '片', 1, 100, 'Admin', '003', '004', '0000' || (200000 + %3 % 300000), "
            "'客户' || (%3 % 300000), '*', %2, 'KH', -1, '', 40, '001', '1.56', '', '', '', '', '', '', "
            "'00' || (1 + %3 % 3) FROM s")
                                                      .arg(bill(b5), time(b5), b5)));
        // Payment rows: three per bill.
        const QString b3 = QStringLiteral("(j / %1)").arg(kPaymentsPerBill);
        // Payment rows cycle on j % 3: 300 on the stored-value card, then 100 each for the other
        // two kinds. A bill's three rows therefore add up to the header's 500.
        runFixture(db, series(kBills * kPaymentsPerBill, QStringLiteral(
            "INSERT INTO Fkmx(fkZdh, fkcode, fkmc, fkje, Fkkhbh, Fkkhxm, Fkxmjp, Created, Users, syd, symxbm, jbsj, jbbc, "
            "gzCode, gzxm) SELECT %1, '', CASE j % 3 WHEN 0 THEN '储值卡' WHEN 1 THEN '支付宝' ELSE '现金' END, "
            "CASE j % 3 WHEN 0 THEN 300 WHEN 1 THEN 100 ELSE 100 END, '0000' || (200000 + %3 % 300000), "
            "'客户' || (%3 % 300000), 'KH', %2, 'Admin', '00' || (1 + %3 % 3), '*', %2, '*', "
            "'0000' || (200000 + %3 % 300000), '客户' || (%3 % 300000) FROM s")
                                                         .arg(bill(b3), time(b3), b3)));
        // Examination records.
        runFixture(db, series(kBills, QStringLiteral(
            "INSERT INTO YGDGL(YG_zdh, YG_khid, YG_khxm, YG_khjp, YG_YGs, YG_DGy, YG_sj, YG_czy, YGDBZ, YG_syd, "
            "YG_RQJ, YG_LQJ, YG_RZJ, YG_LZJ, YG_RGZ, YG_LGZ, YG_TJ, YG_LTJ) SELECT %1, '0000' || (200000 + j % 300000), "
            "'客户' || (j % 300000), 'KH', '001', '002', %2, 'Admin', '', '00' || (1 + j % 3), '-1.25', '-1.50', "
            "'-0.50', '-0.75', '180', ' 5', '31', '31' FROM s")
                                   .arg(bill(i), time(i))));
        // One Emp_Tv row per bill, keyed by the same customer as that bill's header.
        runFixture(db, series(kBills, QStringLiteral(
            "INSERT INTO Emp_Tv(Tv_emid, Tv_Dh, Tv_yg_wd, Tv_tj_up, Tv_tj_aw, Tv_tj_lens, Tv_fz_zdy) "
            "SELECT '0000' || (200000 + j % 300000), %1, '4点', 1, 0, 0, '右' FROM s")
                                   .arg(bill(i))));
        runFixture(db, QStringLiteral("COMMIT"));
        runFixture(db, QStringLiteral("PRAGMA cache_size = -2000"));
        // The build time goes to stderr, apart from the benchmark report.
        fprintf(stderr, "sales database built in %.1f s\n", timer.elapsed() / 1000.0);
        return e;
    }();
    return env;
}

namespace {

// The amounts are set, not computed. 500 less the 50 discount is the 450 receivable, paid as 200
// card, 150 custom and 100 cash. Item codes step by 37, from P0000 to P0148, all within the seeded
// items. Quantities alternate 1 and 2.
Bill fiveLineBill()
{
    Bill b;
    b.customerNo = QStringLiteral("0000240001");
    b.customerName = QStringLiteral("张三");
    for (int k = 0; k < kLinesPerBill; ++k) {
        SaleLine l;
        l.itemCode = QStringLiteral("P%1").arg(k * 37, 4, 10, QLatin1Char('0'));
        l.itemName = QStringLiteral("商品%1").arg(k * 37);
        l.quantity = 1 + k % 2;
        l.unitPrice = 59.9 + k;
        l.attributes[0] = QStringLiteral("-1.25");
        b.lines << l;
    }
    b.total = 500;
    b.rate = 0.9;
    b.discountScheme = QStringLiteral("全单折0.9");
    b.discount = 50;
    b.receivable = 450;
    b.card = 200;
    b.custom = {{QStringLiteral("支付宝"), 150}};
    b.cash = 100;
    b.tendered = 100;
    b.remark = QStringLiteral("加急");
    b.optometrist = QStringLiteral("001");
    b.assistant = QStringLiteral("002");
    b.fitter = QStringLiteral("003");
    b.inspector = QStringLiteral("004");
    // Every refraction cell and binocular field is filled, so the posting writes both examination
    // records with all their columns.
    for (const RefractionCell &c : RefractionCells())
        b.refraction.insert(QString::fromLatin1(c.column), QStringLiteral("-1.25"));
    for (const BinocularField &f : BinocularFields())
        b.binocular.insert(QString::fromLatin1(f.column), f.flag ? QVariant(true) : QVariant(QStringLiteral("正常")));
    return b;
}

// Returns the wall-clock seconds for opening the transaction, posting and committing. An empty
// fixedNumber lets PostBill draw the number inside the transaction; any other text posts the bill
// under that number.
double post(TFdm *dm, const Bill &b, const QString &fixedNumber)
{
    const auto t0 = std::chrono::steady_clock::now();
    DbTransaction tx(dm);
    if (fixedNumber.isEmpty())
        PostBill(dm, b);
    else
        PostBillAs(dm, b, fixedNumber);
    tx.commit();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

static void BM_PostBill(benchmark::State &state)
{
    TestEnv *env = salesDatabase();
    TFdm *dm = env->dm.get();
    const Bill b = fiveLineBill();
    std::vector<double> numbered, fixed;
    // Static, so k keeps counting across repetitions and a FX number is never posted twice.
    static int k = 0;   // given numbers stay unique across repetitions
    for (auto _ : state) {
        // Alternate which goes first, so neither gains from the other's warm cache.
        const QString given = QStringLiteral("FX%1").arg(k, 6, 10, QLatin1Char('0'));
        double n, f;
        // When k is odd the numbered posting goes first; when k is even the fixed posting goes
        // first.
        if (k++ % 2) {
            n = post(dm, b, QString());
            f = post(dm, b, given);
        } else {
            f = post(dm, b, given);
            n = post(dm, b, QString());
        }
        numbered.push_back(n);
        fixed.push_back(f);
        // Manual time reports only the numbered posting. The fixed postings are kept for their own
        // median.
        state.SetIterationTime(n);
    }
    const double mn = median(numbered), mf = median(fixed);
    state.counters["median_ms"] = mn * 1000;
    state.counters["fixed_median_ms"] = mf * 1000;
    // A ratio above 1 is the extra cost of drawing the number. The guard gives 0 rather than
    // dividing by a zero median.
    state.counters["ratio"] = mf > 0 ? mn / mf : 0;
    // The counts include the bills this benchmark posted, two per iteration.
    state.SetLabel(QStringLiteral("%1 bills, %2 lines").arg(env->count("Jzzd")).arg(env->count("lbxf")).toStdString());
}
BENCHMARK(BM_PostBill)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);

static void BM_NextBillNumber(benchmark::State &state)
{
    TestEnv *env = salesDatabase();
    for (auto _ : state)
        benchmark::DoNotOptimize(NextBillNumber(env->dm.get()));
}
BENCHMARK(BM_NextBillNumber)->Unit(benchmark::kMicrosecond);

static void BM_NextSerialPastTheWidth(benchmark::State &state)
{
    // A day that went past "9999": the largest number is no longer the text maximum.
    TestEnv *env = salesDatabase();
    // The static lambda runs once per process and adds ZZ2401050000 through ZZ24010510499. From n
    // = 10000 on, the four-digit padding no longer holds, so those codes have five digits.
    static const bool filled = [&] {
        DbTransaction tx(env->dm.get());
        for (int n = 0; n < 10500; ++n)
            env->exec("insert into Jzzd(Zdh) values(:z)", {{"z", "ZZ240105" + QString("%1").arg(n, 4, 10, QChar('0'))}});
        tx.commit();
        return true;
    }();
    for (auto _ : state)
        benchmark::DoNotOptimize(NextSerial(env->dm.get(), "Zdh", "Jzzd", "0000", "ZZ240105"));
    // The label shows the serial computed after the timed loop.
    state.SetLabel(NextSerial(env->dm.get(), "Zdh", "Jzzd", "0000", "ZZ240105").toStdString() + (filled ? "" : "?"));
}
BENCHMARK(BM_NextSerialPastTheWidth)->Unit(benchmark::kMicrosecond);

static void BM_CommitFloor(benchmark::State &state)
{
    // One small row committed on the same connection: what any commit costs on this disk.
    TestEnv *env = salesDatabase();
    // Per-iteration times are kept so the median can be reported next to BM_PostBill's medians.
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        DbTransaction tx(env->dm.get());
        env->exec("insert into xtrz(xtrz_Czy,xtrz_nr) values('Admin','bench')");
        tx.commit();
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        times.push_back(t);
        state.SetIterationTime(t);
    }
    state.counters["median_ms"] = median(times) * 1000;
}
BENCHMARK(BM_CommitFloor)->UseManualTime()->Iterations(400)->Unit(benchmark::kMillisecond);
