// The optometry history and the pick-up list on 1,000,000 bills, 5,000,000 bill lines,
// 3,000,000 payment lines, 1,000,000 examination records, 1,000,000 members and
// 1,000,000 pick-up records: every bill of a member with 301 bills, the details of one
// bill (examination with binocular findings, lines with item attributes, payments) and the
// pick-up list of one day. Each beside the same translated statements run through
// QSqlQuery (prepared, every row read).
#include "BenchEnv.h"
#include "BenchSales.h"
#include "TestEnv.h"
#include "care/HistoryOps.h"
#include "care/PYgjld.h"
#include "data/JetSql.h"
#include "widgets/DBGrid.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// LENSORA_BENCH_BILLS scales the history down for a quick run.
const int kBills = qEnvironmentVariableIsSet("LENSORA_BENCH_BILLS") ? qEnvironmentVariableIntValue("LENSORA_BENCH_BILLS")
                                                                      : 1000000;
// Builds one shared SQLite history database once per process. It then times HistoryOps and the
// TFYgjld window against the same Jet statements, translated by JetSql and run bare through
// QSqlQuery. historyDatabase fills every table from recursive series whose rows derive each key
// from the series index, so bills, lines, payments, examinations and attribute records tie
// together by arithmetic alone. Each benchmark except the window one takes Arg 0 for the
// HistoryOps path and Arg 1 for rawRun, and translates before its timed loop. kMember is the
// customer whose bills and details are read.
const QString kMember = QStringLiteral("M0000042");   // every 3,333rd bill: 301 bills
// Day 782 counted from 2021-04-10 in the pick-up dates, so it holds exactly the 1,000 records j =
// 782000 to 782999.
const QDate kPickupDay(2023, 6, 1);

// Wraps an INSERT ... SELECT ... FROM s in a recursive CTE that yields j = 0 to count - 1, so
// series(2000, ...) inserts rows numbered 0 to 1999; a count of 0 still yields the seed row j = 0.
QString series(int count, const QString &insert)
{
    return QStringLiteral("WITH RECURSIVE s(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM s WHERE j < %1) %2")
        .arg(count - 1)
        .arg(insert);
}

// Bill number, time and customer of history bill `index` (an SQL expression).
QString billNo(const QString &i) { return QStringLiteral("('B' || substr('0000000' || %1, -7))").arg(i); }
// Spreads bills 1,000 to a day, 30 seconds apart from 09:00. For example, bill 2500 falls 2 days
// and 15,000 seconds on, at 2021-04-12 13:10:00. Lines and payments pass j / 5 or j / 3, so they
// share their bill's time.
QString billTime(const QString &i)
{
    return QStringLiteral("datetime('2021-04-10 09:00:00', '+' || (%1 / 1000) || ' days', '+' || ((%1 % 1000) * 30) "
                          "|| ' seconds')")
        .arg(i);
}
// Gives kMember the bills with index % 3333 == 7. Any other bill goes to a member from M0000100 up
// (100 + index % 999000, at most 999099), so no other bill lands on M0000042 and every customer
// exists among the million members.
QString customer(const QString &i)
{
    return QStringLiteral("(CASE WHEN %1 % 3333 = 7 THEN '%2' ELSE 'M' || substr('0000000' || (100 + %1 % 999000), -7) "
                          "END)")
        .arg(i, kMember);
}

// The function-local static builds the database on the first call only, and every benchmark shares
// it after that, so the load time stays outside their timings.
TestEnv *historyDatabase()
{
    static TestEnv *env = [] {
        ensureBenchApplication();
        auto *e = newBenchEnv();
        TFdm *dm = e->dm.get();
        dm->Session.operatorCode = QStringLiteral("Admin");
        dm->Session.posCode = QStringLiteral("001");
        QElapsedTimer timer;
        timer.start();
        QSqlDatabase db = dm->database();
        // A negative cache_size is in KiB, about 1 GB for the load. It is cut back to about 2 MB
        // once loading ends, so the benchmarks run with the small cache.
        runFixture(db, QStringLiteral("PRAGMA cache_size = -1000000"));
        // One transaction around all the inserts; without it, each INSERT would commit on its own.
        runFixture(db, QStringLiteral("BEGIN"));
        runFixture(db, QStringLiteral("INSERT INTO xmlb(kinid, kindname, Parent, sign, leve, lbfl) "
                               "VALUES ('K1', '单光镜片', 'XFXMFL', '1', 1, '镜片')"));
        // Creates 2000 items, P0000 to P1999, under category K1. Every bill line below names one
        // of them, so the lines always join to Xfxm.
        runFixture(db, series(2000, QStringLiteral(
            "INSERT INTO xfxm(Xmbm, xmmc, Xmdw, xmcbj, xmlb, xmfl, xmgg, xmys, xmcz, xmjm, xmQGD, xmSGD, xmcj, xmwh) "
            "SELECT 'P' || substr('0000' || j, -4), '商品' || j, '片', 10, 'K1', '镜片', '1.56', '透明', '树脂', '绿膜', "
            "'-2.00', '-0.50', '明月', '国械注准' || j FROM s")));
        // Creates a fixed million members, M0000000 to M0999999, whatever kBills is, covering
        // every code that customer() and the pick-up records can give.
        runFixture(db, series(1000000, QStringLiteral(
            "INSERT INTO Emp_jbzl(Empid, EmpCard, Empcode, Empname, EmpSex, EmpPhone, Emptel, Empdz, Emppym, Emp_syd) "
            "SELECT 'M' || substr('0000000' || j, -7), 'K' || j, 'C' || j, '顾客' || j, '女', '139' || substr('00000000' "
            "|| j, -8), '', '某某路' || j || '号', 'GK', '001' FROM s")));
        const QString i = QStringLiteral("j");
        runFixture(db, series(kBills, QStringLiteral(
            "INSERT INTO Jzzd(Zdh, zdkhbh, zdkhxm, zdxmjp, Cfdh, xfje, yhje, zsje, mlje, ysje, ssje, zlje, jzbz, jzsj, "
            "Users, ZKms, jbsj, jbbc, Blh, rjsj, zdcwmc, zdsyd, zdsb, zdtrade, zdwt) "
            "SELECT %1, %3, '顾客', 'GK', '', 500, 0, 0, 0, 500, 500, 0, '*', %2, 'Admin', '', %2, '*', '', %2, "
            "'客户姓名：', '001', '', '', 1 FROM s")
                                   .arg(billNo(i), billTime(i), customer(i))));
        // Line j belongs to bill j / 5, so each bill has five lines, each for item P(j % 2000) at
        // price 100.
        const QString b5 = QStringLiteral("(j / 5)");
        runFixture(db, series(kBills * 5, QStringLiteral(
            "INSERT INTO lbxf(JZdh, xmbm, xmmc, jp, lbbm, lbmc, xmsx, xsdj, dzbl, dqdj, xsdw, xssl, xfje, Users, ysgh, "
            "Hsgh, khbh, khxm, jbbc, jzsj, khjp, Kcid, xfbz, xmcb, xmck, xfgg, LbSyd) "
            "SELECT %1, 'P' || substr('0000' || (j % 2000), -4), '商品' || (j % 2000), 'SP', 'K1', '单光镜片', '镜片', "
            "100, 1, 100, '片', 1, 100, 'Admin', '003', '004', %3, '顾客', '*', %2, 'GK', -1, '', 10, '001', '1.56', "
            "'001' FROM s")
                                       .arg(billNo(b5), billTime(b5), customer(b5))));
        // Each bill gets three payments chosen by j % 3: 储值卡 300, 支付宝 100 and 现金 100, which sum to
        // the bill's 500.
        const QString b3 = QStringLiteral("(j / 3)");
        runFixture(db, series(kBills * 3, QStringLiteral(
            "INSERT INTO Fkmx(fkZdh, fkcode, fkmc, fkje, Fkkhbh, Fkkhxm, Fkxmjp, Created, Users, syd, symxbm, jbsj, jbbc, "
            "gzCode, gzxm) SELECT %1, '', CASE j % 3 WHEN 0 THEN '储值卡' WHEN 1 THEN '支付宝' ELSE '现金' END, "
            "CASE j % 3 WHEN 0 THEN 300 ELSE 100 END, %3, '顾客', 'GK', %2, 'Admin', '001', '*', %2, '*', %3, '顾客' "
            "FROM s")
                                       .arg(billNo(b3), billTime(b3), customer(b3))));
        // One examination per bill, found by its bill number in YG_zdh.
        runFixture(db, series(kBills, QStringLiteral(
            "INSERT INTO YGDGL(YG_zdh, YG_khid, YG_khxm, YG_khjp, YG_YGs, YG_DGy, YG_sj, YG_czy, YGDBZ, YG_syd, "
            "YG_RQJ, YG_LQJ, YG_RZJ, YG_LZJ, YG_RGZ, YG_LGZ, YG_TJ, YG_LTJ) SELECT %1, %3, '顾客', 'GK', '001', '002', "
            "%2, 'Admin', '初诊', '001', '-1.25', '-1.50', '-0.50', '-0.75', '180', '5', '31', '31' FROM s")
                                   .arg(billNo(i), billTime(i), customer(i))));
        // One record per bill with Tv_Dh equal to the bill number; it is the right side of the
        // examination's left join.
        runFixture(db, series(kBills, QStringLiteral(
            "INSERT INTO Emp_Tv(Tv_emid, Tv_Dh, Tv_yg_wd, Tv_tj_up, Tv_tj_aw, Tv_tj_lens, Tv_fz_zdy) "
            "SELECT %2, %1, '4点', 1, 0, 0, '右' FROM s")
                                   .arg(billNo(i), customer(i))));
        // Pick-up records: 1,000 a day over 1,000 days, three points of sale, half picked up.
        runFixture(db, series(1000000, QStringLiteral(
            "INSERT INTO Emp_Pd(Pd_Emp, Pd_pdsj, Pd_ldsj, Pd_User, Pd_Mark, Pd_Statu, Pd_Dh, pd_syd) "
            "SELECT 'M' || substr('0000000' || (j * 7 % 1000000), -7), date('2021-04-10', '+' || (j / 1000) || ' days'), "
            "date('2021-04-03', '+' || (j / 1000) || ' days'), 'Admin', '初配', CASE WHEN j % 2 THEN '已取' ELSE '待取' END, "
            "'B' || j, '00' || (1 + j % 3) FROM s")));
        runFixture(db, QStringLiteral("COMMIT"));
        // ANALYZE runs after COMMIT so the planner has statistics on the full tables before any
        // benchmark query.
        runFixture(db, QStringLiteral("ANALYZE"));
        runFixture(db, QStringLiteral("PRAGMA cache_size = -2000"));
        fprintf(stderr, "history database built in %.1f s\n", timer.elapsed() / 1000.0);
        return e;
    }();
    return env;
}

// The statement run through QSqlQuery: translated once, prepared and run, every value read.
int rawRun(TFdm *dm, const JetSql::Translation &t, const QHash<QString, QVariant> &params)
{
    QSqlQuery q(dm->database());
    q.setForwardOnly(true);
    q.prepare(t.sql);
    // Binds positionally, in the order the translation lists its parameters; a name missing from
    // params binds a null QVariant.
    for (const QString &p : t.params)
        q.addBindValue(params.value(p));
    // qFatal ends the process, so a failing statement stops the run instead of timing an error.
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
    int rows = 0;
    const int n = q.record().count();
    QVector<QVariant> row(n);
    // Every value of every row is copied into the reused vector, so the bare path pays for reading
    // values, not only for stepping.
    while (q.next()) {
        for (int c = 0; c < n; ++c)
            row[c] = q.value(c);
        ++rows;
    }
    return rows;
}

// Opens kMember's bills the way the history path does and takes Zdh from the current record right
// after opening, so the details benchmark always uses one of kMember's bills.
QString selectedBill(TFdm *dm)
{
    HistoryOps::openBills(dm->ADOQcxfx1, kMember, true, {}, {});
    return dm->ADOQcxfx1->FieldByName(QStringLiteral("Zdh")).asString();
}

} // namespace

static void BM_HistoryAllBills(benchmark::State &state)
{
    TFdm *dm = historyDatabase()->dm.get();
    const bool raw = state.range(0) != 0;
    // Translated once, outside the loop, so the bare path times only prepare, bind, execution and
    // reads. With a million bills it returns 301 rows; the counter keeps the last iteration's
    // count.
    const JetSql::Translation t =
        JetSql::translate(QStringLiteral("select * from Jzzd where zdkhbh=:kh order by jzsj desc"));
    int rows = 0;
    for (auto _ : state) {
        if (raw) {
            rows = rawRun(dm, t, {{QStringLiteral("kh"), kMember}});
        } else {
            HistoryOps::openBills(dm->ADOQcxfx1, kMember, true, {}, {});
            rows = dm->ADOQcxfx1->RecordCount();
        }
    }
    state.counters["bills"] = rows;
    state.SetLabel(raw ? "QSqlQuery" : "history");
}
BENCHMARK(BM_HistoryAllBills)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// For any bill of these fixtures, the bare path returns 1 + 5 + 3 = 9 rows. That is one
// examination joined to its one attribute record, five lines each matching an item, and three
// payments, under the top 5 limit.
static void BM_HistoryBillDetails(benchmark::State &state)
{
    TFdm *dm = historyDatabase()->dm.get();
    const bool raw = state.range(0) != 0;
    const QString bill = selectedBill(dm);
    const JetSql::Translation exam = JetSql::translate(QStringLiteral(
        "select top 1 * from (YGDGL a left join Emp_Tv b on a.YG_zdh=b.Tv_Dh)  where YG_zdh=:zdh"));
    const JetSql::Translation lines = JetSql::translate(QStringLiteral(
        "select xmsx,xsdj,xssl,xfje,ysgh,Hsgh,xfbz,dqdj,(dqdj*xssl)as ys,Xfxm.* from lbxf,Xfxm "
        "where lbxf.Xmbm=Xfxm.xmbm and JZdh=:zdh order by jzsj asc"));
    const JetSql::Translation pays =
        JetSql::translate(QStringLiteral("select top 5 fkmc,fkje from Fkmx where fkZdh=:zdh order by Created,Id"));
    const QHash<QString, QVariant> p = {{QStringLiteral("zdh"), bill}};
    int rows = 0;
    for (auto _ : state) {
        if (raw) {
            rows = rawRun(dm, exam, p) + rawRun(dm, lines, p) + rawRun(dm, pays, p);
        } else {
            HistoryOps::openExamination(dm->ADOQcxfx2, bill);
            HistoryOps::openLines(dm->ADOQcxfx3, bill, true);
            HistoryOps::openPayments(dm->ADOQcxfx4, bill);
            rows = dm->ADOQcxfx2->RecordCount() + dm->ADOQcxfx3->RecordCount() + dm->ADOQcxfx4->RecordCount();
        }
    }
    state.counters["rows"] = rows;
    state.SetLabel(raw ? "QSqlQuery" : "history");
}
BENCHMARK(BM_HistoryBillDetails)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The window's "显示全部记录": the bill list with its grid and the newest bill's details.
static void BM_HistoryWindowAllRecords(benchmark::State &state)
{
    TFdm *dm = historyDatabase()->dm.get();
    TFYgjld form(dm, kMember, QStringLiteral("顾客"), 0);
    form.resize(1180, 700);
    // The radio button is set once, before the loop, and RzBitBtn1Click then reloads with that
    // choice on each iteration.
    form.RzRadioButton2->setChecked(true);
    for (auto _ : state) {
        form.RzBitBtn1Click();
        // The footer is read inside the loop, so its summary is produced within the timed span.
        benchmark::DoNotOptimize(form.DBGridEh1->footerText(0));
    }
    // The label shows the footer text left by the last click.
    state.SetLabel(form.DBGridEh1->footerText(0).toStdString());
}
BENCHMARK(BM_HistoryWindowAllRecords)->Unit(benchmark::kMillisecond);

// Arg 0 runs HistoryOps::openPickups with a filter of one day, Waiting status and point of sale
// 001. Arg 1 runs the translated statement over the half-open range from that day to the next.
static void BM_PickupDay(benchmark::State &state)
{
    TFdm *dm = historyDatabase()->dm.get();
    const bool raw = state.range(0) != 0;
    HistoryOps::PickupFilter f;
    f.from = f.to = kPickupDay;
    f.status = HistoryOps::Waiting;
    f.posCode = QStringLiteral("001");
    const JetSql::Translation t = JetSql::translate(QStringLiteral(
        "select Emp_Pd.*,Empname,EmpSex,EmpPhone,Empdz from Emp_jbzl,Emp_Pd where Empid=Pd_Emp and Pd_Statu=:zt "
        "and Pd_pdsj<:aa and Pd_pdsj>=:ab and pd_syd=:syd order by Pd_pdsj asc"));
    // Dates are bound as yyyy-MM-dd text, the form date() wrote into Pd_pdsj, so text comparison
    // orders them: ab is 2023-06-01 inclusive and aa 2023-06-02 exclusive. Of that day's j, even
    // ones are 待取 and those with j % 3 == 0 are at 001, so the 待取 rows at 001 are the 166
    // multiples of 6.
    const QHash<QString, QVariant> p = {{QStringLiteral("zt"), f.status},
                                        {QStringLiteral("aa"), kPickupDay.addDays(1).toString(QStringLiteral("yyyy-MM-dd"))},
                                        {QStringLiteral("ab"), kPickupDay.toString(QStringLiteral("yyyy-MM-dd"))},
                                        {QStringLiteral("syd"), f.posCode}};
    int rows = 0;
    for (auto _ : state) {
        if (raw) {
            rows = rawRun(dm, t, p);
        } else {
            HistoryOps::openPickups(dm->ADOQcxfx1, f);
            rows = dm->ADOQcxfx1->RecordCount();
        }
    }
    state.counters["records"] = rows;
    state.SetLabel(raw ? "QSqlQuery" : "pick-up list");
}
BENCHMARK(BM_PickupDay)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
