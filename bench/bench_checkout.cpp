// One checkout of a 5-line member bill — card, cash and points, points earned, a two-level
// referral award, a follow-up call and a pick-up record — at 1,000,000 members, 1,000,000
// bills, 5,000,000 bill lines and 500,000 stock lines, each committed (WAL,
// synchronous=FULL). The same reads, inserts and updates run as prepared sqlite3 statements
// in one transaction on a second connection to the same file, alternating with the posting,
// so the ratio shows what the posting operation costs over the bare statements.
#include "BenchSales.h"
#include "TestEnv.h"
#include "data/Pdm.h"
#include "sales/CheckoutOps.h"
#include "sales/SaleScreenOps.h"

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

using namespace SalesRecords;

namespace {

const int kMembers = qEnvironmentVariableIsSet("LENSORA_BENCH_MEMBERS")
                         ? qEnvironmentVariableIntValue("LENSORA_BENCH_MEMBERS") : 1000000;
constexpr int kStockLines = 500000;

TestEnv *checkoutDatabase()
{
    static TestEnv *env = [] {
        TestEnv *e = salesDatabase();
        QSqlDatabase db = e->dm->database();
        QElapsedTimer timer;
        timer.start();
        runFixture(db, QStringLiteral("PRAGMA cache_size = -1000000"));
        runFixture(db, QStringLiteral("BEGIN"));
        // Members M0000000 …; M0000001 was referred by M0000002, who was referred by M0000003.
        runFixture(db, QStringLiteral("WITH RECURSIVE s(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM s WHERE j < %1) "
                               "INSERT INTO Emp_jbzl(Empid, EmpCard, Empcode, Empname, EmpPhone, Empje, Empjf, EmpKJF, "
                               "Emp_syd, Empcjsj, EmpIns) SELECT printf('M%07d', j), printf('C%07d', j), printf('%07d', j), "
                               "'会员' || j, '139' || printf('%08d', j), 100000, 100000, 1, '001', '2023-01-01 10:00:00', "
                               "CASE WHEN j IN (1, 2) THEN printf('M%07d', j + 1) ELSE '' END FROM s")
                .arg(kMembers - 1));
        runFixture(db, QStringLiteral("WITH RECURSIVE s(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM s WHERE j < %1) "
                               "INSERT INTO kcmx(Kcmxid, bh, kc, CkNum, yxq, ph, KcZD1, KcZD2) SELECT j + 1, "
                               "'P' || substr('0000' || (j % 2000), -4), 1000000, '001', '', '', '', '' FROM s")
                .arg(kStockLines - 1));
        runFixture(db, QStringLiteral("COMMIT"));
        runFixture(db, QStringLiteral("PRAGMA cache_size = -2000"));
        fprintf(stderr, "members and stock lines added in %.1f s\n", timer.elapsed() / 1000.0);
        TFdm *dm = e->dm.get();
        dm->Session.saleParams[SaleScreenOps::PointsBasis] = 10;
        dm->Session.saleParams[SaleScreenOps::ReferralPoints] = 10;
        dm->Session.saleParams[SaleScreenOps::ReferralEnabled] = true;
        return e;
    }();
    return env;
}

CheckoutOps::Sale memberSale()
{
    CheckoutOps::Sale s;
    Bill &b = s.bill;
    b.customerNo = QStringLiteral("M0000001");
    b.customerName = QStringLiteral("会员1");
    for (int k = 0; k < 5; ++k) {
        SaleLine l;
        l.itemCode = QStringLiteral("P%1").arg(k * 37, 4, 10, QLatin1Char('0'));
        l.itemName = QStringLiteral("商品%1").arg(k * 37);
        l.quantity = 1;
        l.unitPrice = 100;
        l.stockId = 1 + k * 37 + 2000 * k;   // a stock line of that item
        b.lines << l;
    }
    b.total = b.receivable = 500;
    b.card = 200;
    b.pointsAmount = 1;
    b.pointsCount = 100;
    b.cash = 299;
    b.tendered = 299;
    b.remark = QStringLiteral("加急");
    b.optometrist = QStringLiteral("001");
    b.assistant = QStringLiteral("002");
    b.fitter = QStringLiteral("003");
    b.inspector = QStringLiteral("004");
    for (const RefractionCell &c : RefractionCells())
        b.refraction.insert(QString::fromLatin1(c.column), QStringLiteral("-1.25"));
    for (const BinocularField &f : BinocularFields())
        b.binocular.insert(QString::fromLatin1(f.column), f.flag ? QVariant(true) : QVariant(QStringLiteral("正常")));
    s.followUp = true;
    s.followUpDate = QDate(2024, 2, 5);
    s.pickupDays = 7;
    return s;
}

// The posting's statements as prepared sqlite3 statements on their own connection.
class Bare {
public:
    explicit Bare(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_busy_timeout(m_db, 15000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        QStringList ygCols{QStringLiteral("YG_zdh"), QStringLiteral("YG_khid"), QStringLiteral("YG_khxm"),
                           QStringLiteral("YG_khjp"), QStringLiteral("YG_YGs"), QStringLiteral("YG_DGy"),
                           QStringLiteral("YG_sj"), QStringLiteral("YG_czy"), QStringLiteral("YGDBZ"),
                           QStringLiteral("YG_syd")};
        for (const RefractionCell &c : RefractionCells())
            ygCols << QString::fromLatin1(c.column);
        QStringList tvCols{QStringLiteral("Tv_emid"), QStringLiteral("Tv_Dh")};
        for (const BinocularField &f : BinocularFields())
            tvCols << QString::fromLatin1(f.column);
        const auto marks = [](int n) { return QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')); };
        const QString sql[] = {
            "select Empjf from Emp_jbzl where Empid=?",                                                 // 0
            "select max(length(Zdh)) from Jzzd",                                                        // 1
            "select Zdh from Jzzd where length(Zdh)=? and Zdh>=? and Zdh<? order by Zdh desc limit 1",  // 2
            "select max(length(jfzdh)) from jfmx",                                                      // 3
            "select jfzdh from jfmx where length(jfzdh)=? and jfzdh>=? and jfzdh<? order by jfzdh desc limit 1",
            "update Emp_jbzl set Empjf=Empjf+? where Empid=? and EmpKJF=1",                             // 5
            "insert into jfmx(jfzdh,Hyid,zdjf,Users,jfsj,jfsyd,jfbm,jfrj,jfjb,Jfjbbc,jfbz,JFIns) "
            "values(?,?,?,?,?,?,?,?,?,?,?,?)",                                                          // 6
            "select EmpIns from Emp_jbzl where Empid=?",                                                // 7
            "insert into YGCAll(CAEmpid,CAnr,CAdate,CAdh,CAbz,CAstatus,CA_syd) values(?,?,?,?,?,1,?)",  // 8
            "insert into Emp_Pd(Pd_Emp,Pd_pdsj,Pd_ldsj,Pd_User,Pd_Mark,Pd_Statu,Pd_Dh,pd_syd) "
            "values(?,?,?,?,?,?,?,?)",                                                                  // 9
            "insert into Jzzd(Zdh,zdkhbh,zdkhxm,zdxmjp,Cfdh,xfje,yhje,zsje,mlje,ysje,ssje,zlje,jzsj,Users,ZKms,jbsj,"
            "jbbc,Blh,rjsj,zdcwmc,zdsyd,zdsb,zdtrade,jzbz,zdwt) values(?,?,?,?,'',?,0,0,0,?,?,0,?,?,'',?,'*','',?,"
            "'客户姓名：',?,'','',?,1)",                                                                 // 10
            "insert into Fkmx(fkZdh,fkcode,fkmc,fkje,Fkkhbh,Fkkhxm,Fkxmjp,Created,Users,syd,symxbm,jbsj,jbbc,gzCode,"
            "gzxm) values(?,'',?,?,?,?,?,?,?,?,?,?,'*',?,?)",                                             // 11
            "insert into lbxf(JZdh,xmbm,xmmc,jp,lbbm,lbmc,xmsx,xsdj,dzbl,dqdj,xsdw,xssl,xfje,Users,ysgh,Hsgh,khbh,"
            "khxm,jbbc,jzsj,khjp,Kcid,xfbz,xmcb,xmck,xfgg,LbZD1,LbZD2,LbZD3,LbZD4,LbZD5,LbZD6,LbSyd) select ?,Xmbm,"
            "xmmc,?,xmlb,kindname,xmfl,?,1,?,Xmdw,?,?,?,?,?,?,?,'*',?,?,?,?,xmcbj,?,xmgg,'','','','','','',? "
            "from xfxm,xmlb where kinid=xmlb and Xmbm=?",                                               // 12
            QStringLiteral("insert into YGDGL(%1) values(%2)").arg(ygCols.join(QLatin1Char(',')), marks(int(ygCols.size()))),
            QStringLiteral("insert into Emp_Tv(%1) values(%2)").arg(tvCols.join(QLatin1Char(',')), marks(int(tvCols.size()))),
            "update Emp_jbzl set Empje=round(Empje-?,2) where Empid=?",                                 // 15
            "update Emp_jbzl set Empxfsj=?,Empjf=Empjf-? where Empid=?",                                // 16
            "update kcmx set kc=kc-? where Kcmxid=?",                                                   // 17
            "update Emp_jbzl set Empxfsj=? where Empid=?",                                              // 18
        };
        for (const QString &s : sql) {
            sqlite3_stmt *st = nullptr;
            const QByteArray u = s.toUtf8();
            if (sqlite3_prepare_v3(m_db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
                qFatal("%s\n%s", sqlite3_errmsg(m_db), u.constData());
            m_st.push_back(st);
        }
        m_yg = int(ygCols.size());
        m_tv = int(tvCols.size());
    }
    ~Bare()
    {
        for (sqlite3_stmt *s : m_st)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    void post(int n)
    {
        const QByteArray no = QStringLiteral("BR%1").arg(n, 8, 10, QLatin1Char('0')).toUtf8();
        const char *t = "2024-01-05 10:00:00", *m = "M0000001";
        exec("BEGIN IMMEDIATE");
        step(0, {m});
        step(1, {});
        step(2, {10, "2401050000", "2401059999"});
        step(3, {});
        step(4, {10, "2401050000", "2401059999"});
        step(5, {50, m});
        step(6, {no.constData(), m, 50, "Admin", t, "001", "结账积分", t, t, "*", "", ""});
        const char *chain[] = {"M0000001", "M0000002", "M0000003"};
        for (int i = 0; i < 3; ++i) {
            step(7, {chain[i]});
            if (i < 2) {
                step(5, {5, chain[i + 1]});
                step(6, {no.constData(), chain[i + 1], 5, "Admin", t, "001", "介绍", "", "", "*", "积", chain[i]});
            }
        }
        step(8, {m, "加急", "2024-02-05", no.constData(), "是", "001"});
        step(9, {m, "2024-01-12", "2024-01-05", "Admin", "加急", "待取", no.constData(), "001"});
        step(10, {no.constData(), m, "会员1", "HY", 500, 500, 299, t, "Admin", t, t, "001", "扣除100积分"});
        const std::pair<const char *, int> pays[] = {{"储值卡", 200}, {"积分付款", 1}, {"现金", 299}};
        for (const auto &[method, amount] : pays)
            step(11, {no.constData(), method, amount, m, "会员1", "HY", t, "Admin", "001", "*", t, m, "会员1"});
        for (int k = 0; k < 5; ++k) {
            const QByteArray code = QStringLiteral("P%1").arg(k * 37, 4, 10, QLatin1Char('0')).toUtf8();
            const QByteArray stock = QByteArray::number(1 + k * 37 + 2000 * k);
            step(17, {1, stock.constData()});
            step(12, {no.constData(), "SP", 100, 100, 1, 100, "Admin", "003", "004", m, "会员1", t, "HY",
                      stock.constData(), "加急", "001", "001", code.constData()});
        }
        std::vector<Value> yg{no.constData(), m, "会员1", "HY", "001", "002", t, "Admin", "加急", "001"};
        while (int(yg.size()) < m_yg)
            yg.push_back("-1.25");
        step(13, yg);
        std::vector<Value> tv{m, no.constData()};
        while (int(tv.size()) < m_tv)
            tv.push_back("正常");
        step(14, tv);
        step(15, {200, m});
        step(16, {"2024-01-05", 100, m});
        step(6, {"2401050001", m, -100, "Admin", t, "001", "积分结账", "", t, "*", no.constData(), ""});
        step(18, {"2024-01-05", m});
        exec("COMMIT");
    }

private:
    struct Value {
        Value(const char *s) : text(s) {}
        Value(int i) : isInt(true), number(i) {}
        const char *text = nullptr;
        bool isInt = false;
        int number = 0;
    };
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
    }
    void step(int i, const std::vector<Value> &values)
    {
        sqlite3_stmt *st = m_st[size_t(i)];
        for (size_t k = 0; k < values.size(); ++k) {
            if (values[k].isInt)
                sqlite3_bind_int(st, int(k) + 1, values[k].number);
            else
                sqlite3_bind_text(st, int(k) + 1, values[k].text, -1, SQLITE_STATIC);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            qFatal("statement %d: %s", i, sqlite3_errmsg(m_db));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_st;
    int m_yg = 0, m_tv = 0;
};

} // namespace

static void BM_Checkout(benchmark::State &state)
{
    TestEnv *env = checkoutDatabase();
    TFdm *dm = env->dm.get();
    Bare bare(dm->database().databaseName());
    const CheckoutOps::Sale sale = memberSale();
    std::vector<double> posted, direct, postedCpu, directCpu;
    static int k = 0;
    for (auto _ : state) {
        const auto timed = [](const auto &fn, std::vector<double> &cpu) {
            timespec c0, c1;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c0);
            const auto t0 = std::chrono::steady_clock::now();
            fn();
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &c1);
            cpu.push_back(double(c1.tv_sec - c0.tv_sec) + (c1.tv_nsec - c0.tv_nsec) / 1e9);
            return wall;
        };
        double p, d;
        // Alternate which goes first, so neither gains from the other's warm cache.
        if (k++ % 2) {
            p = timed([&] { CheckoutOps::PostSale(dm, sale); }, postedCpu);
            d = timed([&] { bare.post(k); }, directCpu);
        } else {
            d = timed([&] { bare.post(k); }, directCpu);
            p = timed([&] { CheckoutOps::PostSale(dm, sale); }, postedCpu);
        }
        posted.push_back(p);
        direct.push_back(d);
        state.SetIterationTime(p);
    }
    const double mp = median(posted), md = median(direct);
    state.counters["median_ms"] = mp * 1000;
    state.counters["bare_median_ms"] = md * 1000;
    state.counters["ratio"] = md > 0 ? mp / md : 0;
    // Processor time alone, without the waits for the disk, shows the layer's own cost.
    state.counters["cpu_ms"] = median(postedCpu) * 1000;
    state.counters["bare_cpu_ms"] = median(directCpu) * 1000;
    state.SetLabel(QStringLiteral("%1 members, %2 bills, %3 lines, %4 stock lines")
                       .arg(env->count("Emp_jbzl"))
                       .arg(env->count("Jzzd"))
                       .arg(env->count("lbxf"))
                       .arg(env->count("kcmx"))
                       .toStdString());
}
BENCHMARK(BM_Checkout)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
