// One checkout of a 5-line member bill — card, cash and points, points earned, a two-level
// referral award, a follow-up call and a pick-up record — at 1,000,000 members, 1,000,000
// bills, 5,000,000 bill lines and 500,000 stock lines, each committed (WAL,
// synchronous=FULL). The same reads, inserts and updates run as prepared sqlite3 statements
// in one transaction on a second connection to the same file, alternating with the posting,
// so the ratio shows what the posting operation costs over the bare statements.
#include "BenchCheckout.h"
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
        // The points ledger: each history bill earned its customer points.
        runFixture(db, QString::fromUtf8(pointsLedgerSql));
        runFixture(db, QStringLiteral("COMMIT"));
        runFixture(db, QStringLiteral("PRAGMA cache_size = -2000"));
        // A fresh connection, as a shop's program has: the gigabyte page cache the fixture ran
        // with leaves its hash table at full size, and every transaction that finds the other
        // connection's commit clears the cache by walking all of that table.
        e->dm->CloseConnection();
        if (!e->dm->OpenConnection())
            qFatal("reopening the benchmark shop: %s", qPrintable(e->dm->openError()));
        fprintf(stderr, "members, stock lines and points ledger added in %.1f s\n", timer.elapsed() / 1000.0);
        TFdm *dm = e->dm.get();
        dm->Session.saleParams[SaleScreenOps::PointsBasis] = 10;
        dm->Session.saleParams[SaleScreenOps::ReferralPoints] = 10;
        dm->Session.saleParams[SaleScreenOps::ReferralEnabled] = true;
        return e;
    }();
    return env;
}

// The posting's statements as prepared sqlite3 statements on their own connection.
class Bare {
public:
    explicit Bare(const QString &path) : m_posting(false)
    {
        sqlite3_open(path.toUtf8().constData(), &m_db);
        sqlite3_busy_timeout(m_db, 15000);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        for (const QString &s : m_posting.statements) {
            sqlite3_stmt *st = nullptr;
            const QByteArray u = s.toUtf8();
            if (sqlite3_prepare_v3(m_db, u.constData(), int(u.size()), SQLITE_PREPARE_PERSISTENT, &st, nullptr) != SQLITE_OK)
                qFatal("%s\n%s", sqlite3_errmsg(m_db), u.constData());
            m_st.push_back(st);
        }
    }
    ~Bare()
    {
        for (sqlite3_stmt *s : m_st)
            sqlite3_finalize(s);
        sqlite3_close(m_db);
    }

    void post(int n)
    {
        const QByteArray no = BarePosting::billNo(n);
        exec("BEGIN IMMEDIATE");
        for (const BarePosting::Step &s : m_posting.steps)
            step(s, no);
        exec("COMMIT");
    }

private:
    void exec(const char *sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            qFatal("%s: %s", sql, sqlite3_errmsg(m_db));
    }
    void step(const BarePosting::Step &s, const QByteArray &no)
    {
        sqlite3_stmt *st = m_st[size_t(s.statement)];
        for (size_t k = 0; k < s.values.size(); ++k) {
            const BarePosting::Value &v = s.values[k];
            if (v.isInt)
                sqlite3_bind_int(st, int(k) + 1, v.number);
            else
                sqlite3_bind_text(st, int(k) + 1, (v.isBillNo ? no : v.text).constData(), -1, SQLITE_STATIC);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            qFatal("statement %d: %s", s.statement, sqlite3_errmsg(m_db));
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }

    BarePosting m_posting;
    sqlite3 *m_db = nullptr;
    std::vector<sqlite3_stmt *> m_st;
};

} // namespace

static void BM_Checkout(benchmark::State &state)
{
    TestEnv *env = checkoutDatabase();
    TFdm *dm = env->dm.get();
    Bare bare(dm->database().databaseName());
    const CheckoutOps::Sale sale = memberSale();
    comparePostings(state, [&] { CheckoutOps::PostSale(dm, sale); }, [&](int n) { bare.post(n); });
    state.SetLabel(checkoutLabel(*env));
}
BENCHMARK(BM_Checkout)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);
