#pragma once
// The checkout benchmarks' 5-line member bill and the statements of its posting, shared by
// the SQLite run (bench_checkout.cpp) and the PostgreSQL run (bench_checkout_pg.cpp): each
// engine posts the same bill through CheckoutOps::PostSale and sends the same statements
// with the same values through its own client library directly.
#include "sales/CheckoutOps.h"
#include "sales/SalesRecords.h"

#include "BenchSales.h"
#include "TestEnv.h"

#include <benchmark/benchmark.h>
#include <QByteArray>
#include <QStringList>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

// The points ledger of the history, written in both engines' SQL: each bill earned its
// customer points under the bill's number, as a posting records it.
constexpr const char *pointsLedgerSql =
    "INSERT INTO jfmx(jfzdh, Hyid, zdjf, Users, jfsj, jfsyd, jfbm, jfrj, jfjb, Jfjbbc, jfbz, JFIns) "
    "SELECT Zdh, zdkhbh, 50, 'Admin', jzsj, zdsyd, '结账积分', jzsj, jzsj, '*', '', '' FROM Jzzd";

// Members M0000000 …; M0000001 was referred by M0000002, who was referred by M0000003.
// Items P0000 … P1999; stock line 1 + k * 37 + 2000 * k holds item P(k * 37).
inline CheckoutOps::Sale memberSale()
{
    using namespace SalesRecords;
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

// The size of a checkout benchmark's shop, for its label.
inline std::string checkoutLabel(TestEnv &env)
{
    return QStringLiteral("%1 members, %2 bills, %3 lines, %4 stock lines")
        .arg(env.count("Emp_jbzl"))
        .arg(env.count("Jzzd"))
        .arg(env.count("lbxf"))
        .arg(env.count("kcmx"))
        .toStdString();
}

// The posting of memberSale() as bare statements: the reads, inserts and updates
// PostSale sends, each with its values, in one transaction.
struct BarePosting {
    // One bound value: text, or a whole number (its text kept too, for a client that sends
    // text), or the posting's own bill number.
    struct Value {
        Value(const char *s) : text(s) {}
        Value(int i) : isInt(true), number(i), text(QByteArray::number(i)) {}
        static Value billNo()
        {
            Value v("");
            v.isBillNo = true;
            return v;
        }
        bool isInt = false;
        bool isBillNo = false;
        int number = 0;
        QByteArray text;
    };
    struct Step {
        int statement;
        std::vector<Value> values;
    };

    // The statements with '?' markers; postgres: PostgreSQL's spelling where it differs
    // (rounding a double, parameters typed in an INSERT … SELECT list).
    QStringList statements;
    std::vector<Step> steps;

    explicit BarePosting(bool postgres)
    {
        using namespace SalesRecords;
        const auto pick = [postgres](const char *sqlite, const char *pg) { return QString::fromUtf8(postgres ? pg : sqlite); };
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
        statements = QStringList{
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
            pick("insert into lbxf(JZdh,xmbm,xmmc,jp,lbbm,lbmc,xmsx,xsdj,dzbl,dqdj,xsdw,xssl,xfje,Users,ysgh,Hsgh,khbh,"
                 "khxm,jbbc,jzsj,khjp,Kcid,xfbz,xmcb,xmck,xfgg,LbZD1,LbZD2,LbZD3,LbZD4,LbZD5,LbZD6,LbSyd) select ?,Xmbm,"
                 "xmmc,?,xmlb,kindname,xmfl,?,1,?,Xmdw,?,?,?,?,?,?,?,'*',?,?,?,?,xmcbj,?,xmgg,'','','','','','',? "
                 "from xfxm,xmlb where kinid=xmlb and Xmbm=?",
                 "insert into lbxf(JZdh,xmbm,xmmc,jp,lbbm,lbmc,xmsx,xsdj,dzbl,dqdj,xsdw,xssl,xfje,Users,ysgh,Hsgh,khbh,"
                 "khxm,jbbc,jzsj,khjp,Kcid,xfbz,xmcb,xmck,xfgg,LbZD1,LbZD2,LbZD3,LbZD4,LbZD5,LbZD6,LbSyd) select "
                 "?::citext,Xmbm,xmmc,?::citext,xmlb,kindname,xmfl,?::float8,1,?::float8,Xmdw,?::float8,?::float8,"
                 "?::citext,?::citext,?::citext,?::citext,?::citext,'*',?::text,?::citext,?::bigint,?::citext,xmcbj,"
                 "?::citext,xmgg,'','','','','','',?::citext from xfxm,xmlb where kinid=xmlb and Xmbm=?"),  // 12
            QStringLiteral("insert into YGDGL(%1) values(%2)").arg(ygCols.join(QLatin1Char(',')), marks(int(ygCols.size()))),
            QStringLiteral("insert into Emp_Tv(%1) values(%2)").arg(tvCols.join(QLatin1Char(',')), marks(int(tvCols.size()))),
            pick("update Emp_jbzl set Empje=round(Empje-?,2) where Empid=?",
                 "update Emp_jbzl set Empje=round((Empje-?)::numeric,2) where Empid=?"),               // 15
            "update Emp_jbzl set Empxfsj=?,Empjf=Empjf-? where Empid=?",                                // 16
            "update kcmx set kc=kc-? where Kcmxid=?",                                                   // 17
            "update Emp_jbzl set Empxfsj=? where Empid=?",                                              // 18
        };

        const Value no = Value::billNo();
        const char *t = "2024-01-05 10:00:00", *m = "M0000001";
        const auto step = [this](int i, std::vector<Value> v) { steps.push_back({i, std::move(v)}); };
        step(0, {m});
        step(1, {});
        step(2, {10, "2401050000", "2401059999"});
        step(3, {});
        step(4, {10, "2401050000", "2401059999"});
        step(5, {50, m});
        step(6, {no, m, 50, "Admin", t, "001", "结账积分", t, t, "*", "", ""});
        const char *chain[] = {"M0000001", "M0000002", "M0000003"};
        for (int i = 0; i < 3; ++i) {
            step(7, {chain[i]});
            if (i < 2) {
                step(5, {5, chain[i + 1]});
                step(6, {no, chain[i + 1], 5, "Admin", t, "001", "介绍", "", "", "*", "积", chain[i]});
            }
        }
        step(8, {m, "加急", "2024-02-05", no, "是", "001"});
        step(9, {m, "2024-01-12", "2024-01-05", "Admin", "加急", "待取", no, "001"});
        step(10, {no, m, "会员1", "HY", 500, 500, 299, t, "Admin", t, t, "001", "扣除100积分"});
        const std::pair<const char *, int> pays[] = {{"储值卡", 200}, {"积分付款", 1}, {"现金", 299}};
        for (const auto &[method, amount] : pays)
            step(11, {no, method, amount, m, "会员1", "HY", t, "Admin", "001", "*", t, m, "会员1"});
        for (int k = 0; k < 5; ++k) {
            const QByteArray code = QStringLiteral("P%1").arg(k * 37, 4, 10, QLatin1Char('0')).toUtf8();
            step(17, {1, 1 + k * 37 + 2000 * k});
            step(12, {no, "SP", 100, 100, 1, 100, "Admin", "003", "004", m, "会员1", t, "HY", 1 + k * 37 + 2000 * k,
                      "加急", "001", "001", code.constData()});
        }
        std::vector<Value> yg{no, m, "会员1", "HY", "001", "002", t, "Admin", "加急", "001"};
        while (int(yg.size()) < ygCols.size())
            yg.push_back("-1.25");
        step(13, yg);
        std::vector<Value> tv{m, no};
        for (const BinocularField &f : BinocularFields())
            tv.push_back(f.flag ? Value(1) : Value("正常"));
        step(14, tv);
        step(15, {200, m});
        step(16, {"2024-01-05", 100, m});
        step(6, {"2401050001", m, -100, "Admin", t, "001", "积分结账", "", t, "*", no, ""});
        step(18, {"2024-01-05", m});
    }

    // The bill number of posting n.
    static QByteArray billNo(int n) { return QStringLiteral("BR%1").arg(n, 8, 10, QLatin1Char('0')).toUtf8(); }
};

// Each iteration posts the bill through the program and once more as bare statements
// (bare(n), n counting the bare postings of the run), alternating which goes first so
// neither gains from the other's warm cache. The iteration time is the program's; the
// counters give both medians, their ratio and the processor time of each alone (without
// the waits for the disk or the server it shows the client side's own cost).
template <typename Post, typename PostBare>
void comparePostings(benchmark::State &state, Post post, PostBare bare)
{
    std::vector<double> posted, direct, postedCpu, directCpu;
    static int k = 0;   // bare bill numbers stay unique across repetitions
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
    for (auto _ : state) {
        double p, d;
        if (k++ % 2) {
            p = timed(post, postedCpu);
            d = timed([&] { bare(k); }, directCpu);
        } else {
            d = timed([&] { bare(k); }, directCpu);
            p = timed(post, postedCpu);
        }
        posted.push_back(p);
        direct.push_back(d);
        state.SetIterationTime(p);
    }
    const double mp = median(posted), md = median(direct);
    state.counters["median_ms"] = mp * 1000;
    state.counters["bare_median_ms"] = md * 1000;
    state.counters["ratio"] = md > 0 ? mp / md : 0;
    state.counters["cpu_ms"] = median(postedCpu) * 1000;
    state.counters["bare_cpu_ms"] = median(directCpu) * 1000;
}
