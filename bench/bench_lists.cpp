// A list grid over 1,000,000 member-sized rows: fetch-as-you-scroll against fetching every
// row, first screen and footers, scrolling to row 500,000, and peak memory. The *Pg
// benchmarks do the same on a shop database on the run's throwaway PostgreSQL server (run
// them on their own for their peak memory).
#include "BenchEnv.h"
#include "BenchPg.h"
#include "TestEnv.h"
#include "data/QueryModel.h"
#include "widgets/DBGrid.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QSqlQuery>

namespace {
// Returns the process's peak resident memory in kB, read from the VmHWM line of /proc/self/status,
// or -1 when the file cannot be opened or has no such line; callers divide by 1024, so -1 shows as
// 0 MB.
long peakRssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // For a line such as "VmHWM:   812340 kB", mid(6) drops the key, trimmed() the padding, and
    // the first space-separated token gives 812340.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Builds the SQLite table once, on first call; every SQLite benchmark shares it, and the
// environment is never freed.
TestEnv *listDatabase()
{
    static TestEnv *env = [] {
        ensureBenchApplication();
        auto *e = newBenchEnv();
        QSqlQuery q(e->dm->database());
        q.exec("CREATE TABLE biglist(Empid TEXT, Empname TEXT, EmpCard TEXT, Empsj TEXT, Empaddr TEXT, "
               "Empje REAL, Empjf REAL, Empcjsj TEXT)");
        // All 1,000,000 inserts go into one transaction and one commit, not a commit per row.
        e->dm->beginTransaction();
        q.prepare("INSERT INTO biglist VALUES(?,?,?,?,?,?,?,?)");
        // Row i = 42 gets Empid "AHOT00000042", Empname "顾客42", Empje 42.5 and Empjf 42; balances
        // repeat every 1,000 rows and points every 300.
        for (int i = 0; i < 1000000; ++i) {
            q.addBindValue(QString("AHOT%1").arg(i, 8, 10, QChar('0')));
            q.addBindValue(QString("顾客%1").arg(i));
            q.addBindValue(QString("25%1").arg(i, 8, 10, QChar('0')));
            q.addBindValue(QString("139%1").arg(i, 8, 10, QChar('0')));
            q.addBindValue(QStringLiteral("某某市某某区某某路一百二十三号"));
            q.addBindValue(double(i % 1000) + 0.5);
            q.addBindValue(double(i % 300));
            q.addBindValue(QStringLiteral("2024-01-05 10:00:00"));
            q.exec();
        }
        e->dm->commit();
        return e;
    }();
    return env;
}

// Builds the same 1,000,000 rows once, with one server-side INSERT over generate_series, then
// VACUUM ANALYZE so the planner has statistics before anything is timed.
TestEnv *pgListDatabase()
{
    static TestEnv *env = [] {
        auto *e = newPgBenchEnv(QDateTime(QDate(2026, 1, 2), QTime(9, 0, 0)));
        QSqlDatabase db = e->dm->database();
        runPgFixture(db, "biglist", QStringLiteral(
            "CREATE TABLE biglist(Empid text, Empname text, EmpCard text, Empsj text, Empaddr text, "
            "Empje double precision, Empjf double precision, Empcjsj text)"));
        runPgFixture(db, "biglist rows", QStringLiteral(
            "INSERT INTO biglist SELECT 'AHOT' || lpad(i::text, 8, '0'), '顾客' || i, '25' || lpad(i::text, 8, '0'), "
            "'139' || lpad(i::text, 8, '0'), '某某市某某区某某路一百二十三号', (i % 1000) + 0.5, i % 300, "
            "'2024-01-05 10:00:00' FROM generate_series(0, 999999) AS g(i)"));
        runPgFixture(db, "vacuum analyze", QStringLiteral("VACUUM ANALYZE biglist"));
        return e;
    }();
    return env;
}

// The footers are a count on column 0 (Empid) and sums on columns 4 (Empje) and 5 (Empjf);
// openList and the labels read footers 0 and 4.
const QVector<DBGridColumn> kColumns = {
    DBGridColumn("Empid", "编号").countFooter(), DBGridColumn("Empname", "姓名"), DBGridColumn("EmpCard", "卡号"),
    DBGridColumn("Empsj", "手机"), DBGridColumn("Empje", "余额").format("0.00").sumFooter(),
    DBGridColumn("Empjf", "积分").sumFooter()};

// Opens the list and draws its first screen (40 rows) with footers.
void openList(TestEnv *env, bool onDemand, Query &q, QueryModel &model, DBGrid &grid)
{
    // The fetch mode and the statement are both set before Open.
    q.setFetchOnDemand(onDemand);
    q.setSQL("select * from biglist");
    q.Open();
    // Reads at most 40 rows, and fewer when the grid has fewer; DoNotOptimize keeps the cell reads
    // from being dropped.
    for (int r = 0; r < 40 && r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            benchmark::DoNotOptimize(grid.cellText(r, c));
    // Footer 4 is the balance sum over the whole list, not just the rows drawn.
    benchmark::DoNotOptimize(grid.footerText(4));
}
} // namespace

// range(0) non-zero selects fetch-as-you-scroll; each iteration builds a new query, model and
// grid, so no fetched rows carry over between iterations.
static void listFirstScreen(benchmark::State &state, TestEnv *env)
{
    const bool onDemand = state.range(0) != 0;
    for (auto _ : state) {
        Query q(env->dm.get(), "list");
        QueryModel model(&q);
        DBGrid grid(&model);
        grid.setColumns(kColumns);
        grid.resize(1000, 700);
        openList(env, onDemand, q, model, grid);
        // RecordCount reports the rows the query holds after the first screen, which separates the
        // two modes; peak RSS is the whole process's high-water mark, so it includes earlier
        // benchmarks.
        state.SetLabel(QString("rows held %1, total %2, balance %3, peak RSS %4 MB")
                           .arg(q.RecordCount()).arg(grid.footerText(0), grid.footerText(4))
                           .arg(peakRssKb() / 1024).toStdString());
    }
}
static void BM_ListFirstScreen(benchmark::State &state) { listFirstScreen(state, listDatabase()); }
static void BM_ListFirstScreenPg(benchmark::State &state) { listFirstScreen(state, pgListDatabase()); }
// Fetch-as-you-scroll first, so its peak memory is not the full fetch's.
BENCHMARK(BM_ListFirstScreenPg)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFirstScreenPg)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFirstScreen)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListFirstScreen)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// Opening the list is untimed; only the jump to row 500,000 and one cell read are timed.
static void listScrollToMiddle(benchmark::State &state, TestEnv *env)
{
    for (auto _ : state) {
        state.PauseTiming();
        Query q(env->dm.get(), "list");
        QueryModel model(&q);
        DBGrid grid(&model);
        grid.setColumns(kColumns);
        openList(env, true, q, model, grid);
        state.ResumeTiming();
        q.setRecNo(500000);
        benchmark::DoNotOptimize(grid.cellText(500000, 1));
        // Row 500000 was inserted with Empname "顾客500000", so the label shows whether the jump
        // landed on that row.
        state.SetLabel(QString("row 500000: %1").arg(q.FieldByName("Empname").asString()).toStdString());
    }
}
// Both the SQLite and PostgreSQL variants run the same body; only the database passed in differs.
static void BM_ListScrollToMiddle(benchmark::State &state) { listScrollToMiddle(state, listDatabase()); }
static void BM_ListScrollToMiddlePg(benchmark::State &state) { listScrollToMiddle(state, pgListDatabase()); }
BENCHMARK(BM_ListScrollToMiddle)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListScrollToMiddlePg)->Iterations(3)->Unit(benchmark::kMillisecond);
