// The checkout of bench_checkout.cpp on a PostgreSQL shop database on the run's throwaway
// server (fsync off): the same 5-line member bill posted through CheckoutOps::PostSale, at
// the same sizes (1,000,000 members, 1,000,000 bills, 5,000,000 bill lines, 3,000,000
// payment rows, 500,000 stock lines; LENSORA_BENCH_MEMBERS / LENSORA_BENCH_BILLS scale
// them), against the same statements sent through libpq directly on a second connection:
// prepared once (PQprepare / PQexecPrepared), in one transaction opened as the data module
// opens a writing one (BEGIN, then the writers' advisory lock).
#include "BenchCheckout.h"
#include "BenchPg.h"
#include "BenchSales.h"
#include "TestEnv.h"
#include "data/Pdm.h"
#include "sales/CheckoutOps.h"
#include "sales/SaleScreenOps.h"

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <libpq-fe.h>
#include <vector>

namespace {

// A value Qt can't read as a number gives 0, and series then runs generate_series(0, -1), which
// inserts no members.
const int kMembers = qEnvironmentVariableIsSet("LENSORA_BENCH_MEMBERS")
                         ? qEnvironmentVariableIntValue("LENSORA_BENCH_MEMBERS") : 1000000;
// Scales the bills, examination and binocular records (one row per bill), the bill lines (five per
// bill) and the payment rows (three per bill) together.
const int kBills = qEnvironmentVariableIsSet("LENSORA_BENCH_BILLS") ? qEnvironmentVariableIntValue("LENSORA_BENCH_BILLS")
                                                                      : 1000000;
// Stock line j + 1 holds item P(j % 2000); memberSale's k = 4 uses 1 + 148 + 8000 = 8149, whose
// item is P(8148 % 2000) = P0148 = P(4 * 37).
constexpr int kStockLines = 500000;
// The data module's writers' lock ("LNSW").
constexpr qint64 kWriterLock = 0x4c4e5357;

// Bill number and time of history bill `index` (an SQL expression), as the SQLite history:
// 1,000 days of 1,000 bills from 2021-04-10.
QString billNo(const QString &index)
{
    // Index 1234 gives 2021-04-10 + 1, so '210411' || '0234' = '2104110234': ten characters, the
    // length the bare posting's bill-number lookups bind.
    return QStringLiteral("to_char(date '2021-04-10' + (%1 / 1000)::int, 'YYMMDD') || lpad((%1 % 1000)::text, 4, '0')")
        .arg(index);
}

QString billTime(const QString &index)
{
    // A day's bills are 30 seconds apart from 09:00: index 1234 is 2021-04-11 plus 234 * 30 = 7020
    // s, so 10:57:00; index 999 falls at 17:19:30.
    return QStringLiteral("to_char(timestamp '2021-04-10 09:00:00' + (%1 / 1000) * interval '1 day' + "
                          "((%1 % 1000) * 30) * interval '1 second', 'YYYY-MM-DD HH24:MI:SS')")
        .arg(index);
}

QString series(qint64 count, const QString &insert)
{
    // The insert's SELECT list reads j: a count of 3 runs j = 0, 1, 2. The bigint start makes j
    // bigint, to match the qint64 counts of the lines and payment rows.
    return insert + QStringLiteral(" FROM generate_series(0::bigint, %1) AS s(j)").arg(count - 1);
}

// The shop of the SQLite checkout benchmark, built on the server by bulk statements.
TestEnv *checkoutDatabase()
{
    static TestEnv *env = [] {
        TestEnv *e = newPgBenchEnv();
        TFdm *dm = e->dm.get();
        // The bare steps bind 'Admin' and '001' in these places, so both postings write the same
        // operator and codes.
        dm->Session.operatorCode = QStringLiteral("Admin");
        dm->Session.posCode = QStringLiteral("001");
        dm->Session.warehouseCode = QStringLiteral("001");
        dm->Session.saleParams[SaleScreenOps::PointsBasis] = 10;
        dm->Session.saleParams[SaleScreenOps::ReferralPoints] = 10;
        dm->Session.saleParams[SaleScreenOps::ReferralEnabled] = true;
        QSqlDatabase db = dm->database();
        QElapsedTimer timer;
        timer.start();
        fprintf(stderr, "PostgreSQL checkout shop:\n");
        runPgFixture(db, "settings", QStringLiteral("SET maintenance_work_mem = '512MB'"));
        // Statement 12 inserts a line through a join of xfxm with xmlb on kinid = xmlb, so an item
        // without its kind row would insert no line and raise no error.
        runPgFixture(db, "item kinds", QStringLiteral(
            "INSERT INTO xmlb(kinid, kindname, Parent, sign, leve, lbfl) VALUES ('K1', '单光镜片', 'XFXMFL', '1', 1, '镜片'), "
            "('K2', '金属镜架', 'XFXMFL', '1', 1, '镜架')"));
        runPgFixture(db, "items", QStringLiteral(
            "INSERT INTO xfxm(Xmbm, xmmc, Xmdw, xmcbj, xmlb, xmfl, xmgg, Xmjp) SELECT 'P' || lpad(j::text, 4, '0'), '商品' || j, "
            "'片', 10 + j % 90, CASE WHEN j % 2 = 1 THEN 'K1' ELSE 'K2' END, CASE WHEN j % 2 = 1 THEN '镜片' ELSE '镜架' END, "
            "'1.56', 'SP' FROM generate_series(0, 1999) AS s(j)"));
        const QString i = QStringLiteral("j");
        // History customers are '0000' || (200000 + j % 300000), so j = 0 gives '0000200000':
        // 300,000 of them, none a member M…; sale points cycle 001, 002, 003.
        runPgFixture(db, "bills", series(kBills, QStringLiteral(
            "INSERT INTO Jzzd(Zdh, zdkhbh, zdkhxm, zdxmjp, Cfdh, xfje, yhje, zsje, mlje, ysje, ssje, zlje, jzbz, jzsj, "
            "Users, ZKms, jbsj, jbbc, Blh, rjsj, zdcwmc, zdsyd, zdsb, zdtrade, zdwt) "
            "SELECT %1, '0000' || (200000 + j % 300000), '客户' || (j % 300000), 'KH', '', 500, 0, 0, 0, 500, 500, 0, "
            "'*', %2, 'Admin', '', %2, '*', '', %2, '客户姓名：', '00' || (1 + j % 3), '', '', 1")
                                            .arg(billNo(i), billTime(i))));
        // Five consecutive lines share bill j / 5: j = 7 is a line of bill 1 with item P0007, and
        // its customer and point follow the bill.
        const QString b5 = QStringLiteral("(j / 5)");
        runPgFixture(db, "bill lines", series(qint64(kBills) * 5, QStringLiteral(
            "INSERT INTO lbxf(JZdh, xmbm, xmmc, jp, lbbm, lbmc, xmsx, xsdj, dzbl, dqdj, xsdw, xssl, xfje, Users, ysgh, "
            "Hsgh, khbh, khxm, jbbc, jzsj, khjp, Kcid, xfbz, xmcb, xmck, xfgg, LbZD1, LbZD2, LbZD3, LbZD4, LbZD5, LbZD6, "
            "LbSyd) SELECT %1, 'P' || lpad((j % 2000)::text, 4, '0'), '商品' || (j % 2000), 'SP', 'K1', '单光镜片', "
            "'镜片', 100, 1, 100, '片', 1, 100, 'Admin', '003', '004', '0000' || (200000 + %3 % 300000), "
            "'客户' || (%3 % 300000), '*', %2, 'KH', -1, '', 40, '001', '1.56', '', '', '', '', '', '', "
            "'00' || (1 + %3 % 3)")
                                                        .arg(billNo(b5), billTime(b5), b5)));
        const QString b3 = QStringLiteral("(j / 3)");
        // Three rows per bill, j / 3, paying 300, 100 and 100, which add up to the bill's 500.
        runPgFixture(db, "payment rows", series(qint64(kBills) * 3, QStringLiteral(
            "INSERT INTO Fkmx(fkZdh, fkcode, fkmc, fkje, Fkkhbh, Fkkhxm, Fkxmjp, Created, Users, syd, symxbm, jbsj, jbbc, "
            "gzCode, gzxm) SELECT %1, '', CASE j % 3 WHEN 0 THEN '储值卡' WHEN 1 THEN '支付宝' ELSE '现金' END, "
            "CASE j % 3 WHEN 0 THEN 300 WHEN 1 THEN 100 ELSE 100 END, '0000' || (200000 + %3 % 300000), "
            "'客户' || (%3 % 300000), 'KH', %2, 'Admin', '00' || (1 + %3 % 3), '*', %2, '*', "
            "'0000' || (200000 + %3 % 300000), '客户' || (%3 % 300000)")
                                                          .arg(billNo(b3), billTime(b3), b3)));
        runPgFixture(db, "examinations", series(kBills, QStringLiteral(
            "INSERT INTO YGDGL(YG_zdh, YG_khid, YG_khxm, YG_khjp, YG_YGs, YG_DGy, YG_sj, YG_czy, YGDBZ, YG_syd, "
            "YG_RQJ, YG_LQJ, YG_RZJ, YG_LZJ, YG_RGZ, YG_LGZ, YG_TJ, YG_LTJ) SELECT %1, '0000' || (200000 + j % 300000), "
            "'客户' || (j % 300000), 'KH', '001', '002', %2, 'Admin', '', '00' || (1 + j % 3), '-1.25', '-1.50', "
            "'-0.50', '-0.75', '180', ' 5', '31', '31'")
                                                  .arg(billNo(i), billTime(i))));
        runPgFixture(db, "binocular records", series(kBills, QStringLiteral(
            "INSERT INTO Emp_Tv(Tv_emid, Tv_Dh, Tv_yg_wd, Tv_tj_up, Tv_tj_aw, Tv_tj_lens, Tv_fz_zdy) "
            "SELECT '0000' || (200000 + j % 300000), %1, '4点', 1, 0, 0, '右'")
                                                       .arg(billNo(i))));
        // Members M0000000 …; M0000001 was referred by M0000002, who was referred by M0000003.
        runPgFixture(db, "members", series(kMembers, QStringLiteral(
            "INSERT INTO Emp_jbzl(Empid, EmpCard, Empcode, Empname, EmpPhone, Empje, Empjf, EmpKJF, Emp_syd, Empcjsj, EmpIns) "
            "SELECT 'M' || lpad(j::text, 7, '0'), 'C' || lpad(j::text, 7, '0'), lpad(j::text, 7, '0'), '会员' || j, "
            "'139' || lpad(j::text, 8, '0'), 100000, 100000, 1, '001', '2023-01-01 10:00:00', "
            "CASE WHEN j IN (1, 2) THEN 'M' || lpad((j + 1)::text, 7, '0') ELSE '' END")));
        runPgFixture(db, "stock lines", series(kStockLines, QStringLiteral(
            "INSERT INTO kcmx(Kcmxid, bh, kc, CkNum, yxq, ph, KcZD1, KcZD2) SELECT j + 1, 'P' || lpad((j % 2000)::text, 4, '0'), "
            "1000000, '001', '', '', '', ''")));
        // Rows inserted with explicit ids leave kcmx's serial sequence at its start. Moving it to
        // the largest id keeps a later insert that draws the next value from reusing an existing
        // id.
        runPgFixture(db, "stock line numbering",
                     QStringLiteral("SELECT setval(pg_get_serial_sequence('kcmx', 'kcmxid'), (SELECT max(kcmxid) FROM kcmx))"));
        // It reads Jzzd, so it must follow the bills: one 50-point entry per history bill.
        runPgFixture(db, "points ledger", QString::fromUtf8(pointsLedgerSql));
        // Gives the planner statistics for the bulk-loaded tables, so the timed postings are
        // planned against their real sizes.
        runPgFixture(db, "vacuum analyze", QStringLiteral("VACUUM ANALYZE"));
        fprintf(stderr, "PostgreSQL checkout shop built in %.1f s\n", timer.elapsed() / 1000.0);
        return e;
    }();
    return env;
}

// The posting's statements prepared through libpq on their own connection.
class Bare {
public:
    explicit Bare(const QString &database) : m_posting(true)
    {
        m_conn = PQconnectdb(pgConnInfo(database).constData());
        if (PQstatus(m_conn) != CONNECTION_OK)
            qFatal("libpq: %s", PQerrorMessage(m_conn));
        for (int i = 0; i < m_posting.statements.size(); ++i) {
            // '?' markers become $1, $2 …
            QString sql;
            int n = 0;
            // Numbering restarts for each statement: 'set Empjf=Empjf+? where Empid=?' becomes
            // 'set Empjf=Empjf+$1 where Empid=$2'.
            for (const QChar c : m_posting.statements.at(i))
                sql += c == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(c);
            const QByteArray name = "s" + QByteArray::number(i);
            // No parameter types are given, so the server infers each from its use. Statement 12's
            // casts supply the types where a SELECT list gives no context. The name sN lets post()
            // find statement N through Step::statement.
            check(PQprepare(m_conn, name.constData(), sql.toUtf8().constData(), 0, nullptr), PGRES_COMMAND_OK, sql.toUtf8());
            m_names.push_back(name);
        }
    }
    ~Bare() { PQfinish(m_conn); }

    void post(int n)
    {
        const QByteArray no = BarePosting::billNo(n);
        // BEGIN comes first, then the advisory lock. The lock answers with one row and is released
        // at COMMIT.
        check(PQexec(m_conn, "BEGIN"), PGRES_COMMAND_OK, "BEGIN");
        check(PQexec(m_conn, m_lock.constData()), PGRES_TUPLES_OK, m_lock);
        // The vector is reused for every step. Its pointers into no and the steps' texts stay
        // valid until PQexecPrepared returns.
        std::vector<const char *> values;
        for (const BarePosting::Step &s : m_posting.steps) {
            values.clear();
            // Every value goes as text, integers through the text Value keeps for them.
            for (const BarePosting::Value &v : s.values)
                values.push_back((v.isBillNo ? no : v.text).constData());
            PGresult *r = PQexecPrepared(m_conn, m_names[size_t(s.statement)].constData(), int(values.size()),
                                         values.data(), nullptr, nullptr, 0);
            const ExecStatusType st = PQresultStatus(r);
            // Reads answer TUPLES_OK and writes answer COMMAND_OK; any other status ends the run.
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
                qFatal("statement %d: %s", s.statement, PQresultErrorMessage(r));
            PQclear(r);
        }
        check(PQexec(m_conn, "COMMIT"), PGRES_COMMAND_OK, "COMMIT");
    }

private:
    void check(PGresult *r, ExecStatusType want, const QByteArray &what)
    {
        // Ends the run with the server's message and the statement text unless the status is the
        // wanted one; only then is the result cleared.
        if (PQresultStatus(r) != want)
            qFatal("%s\n%s", PQresultErrorMessage(r), what.constData());
        PQclear(r);
    }

    BarePosting m_posting;
    PGconn *m_conn = nullptr;
    std::vector<QByteArray> m_names;
    const QByteArray m_lock = "SELECT pg_advisory_xact_lock(" + QByteArray::number(kWriterLock) + ")";
};

} // namespace

static void BM_CheckoutPg(benchmark::State &state)
{
    TestEnv *env = checkoutDatabase();
    TFdm *dm = env->dm.get();
    // Opens a second connection, by name, to the database the data module posts into.
    Bare bare(dm->database().databaseName());
    const CheckoutOps::Sale sale = memberSale();
    comparePostings(state, [&] { CheckoutOps::PostSale(dm, sale); }, [&](int n) { bare.post(n); });
    state.SetLabel(checkoutLabel(*env));
}
// The iteration time reported is PostSale's own, set by comparePostings; the bare posting shows
// only in the counters.
BENCHMARK(BM_CheckoutPg)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
