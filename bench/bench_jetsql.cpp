// What the Jet SQL cache saves: looking up an already translated statement against
// translating it afresh, and both against running the translated text on SQLite
// (prepare, bind, step, finalize) on a 10,000-row table with an index on the key.
#include "data/JetSql.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QString>

namespace {

// Times three costs for one Jet select and one Jet update. These are JetSql::translateCached on a
// statement already cached, JetSql::translate from scratch, and running the translation through
// the SQLite C API on an in-memory table. Db owns that table and connection, and registers
// JetSql's functions before any translated text runs. Arg 0 picks the select, Arg 1 the update.
const QString kSelect = QStringLiteral(
    "select top 1 Empid,Empcode,EmpSex,Empname,EmpPhone,Emptel,Empjf,Empje from Emp_jbzl where EmpCard=:aa and EmpYXQ<>'*'");
const QString kUpdate = QStringLiteral(
    "Update Emp_jbzl set Emp_Birth = iif(Emp_Sun,2024,2023) & right(EmpYXQ,len(EmpYXQ)-4) where Empid=:aa and EmpYXQ<>'*' "
    "and year(Emp_Birth)<>iif(Emp_Sun,2024,2023)");

struct Db {
    sqlite3 *db = nullptr;
    Db()
    {
        sqlite3_open(":memory:", &db);
        JetSql::registerFunctions(db);
        // Row i gets Empid i, stored as text by the column's affinity, and EmpCard C plus six
        // digits, so 5000 and C005000 each reach one row through the unique indexes.
        sqlite3_exec(db,
                     "create table Emp_jbzl(Empid TEXT COLLATE NOCASE, Empcode TEXT COLLATE NOCASE, EmpCard TEXT COLLATE NOCASE,"
                     " EmpSex TEXT, Empname TEXT COLLATE NOCASE, EmpPhone TEXT, Emptel TEXT, Empjf REAL, Empje REAL,"
                     " EmpYXQ TEXT, Emp_Birth TEXT, Emp_Sun INTEGER);"
                     "create unique index Emp_jbzl_card on Emp_jbzl(EmpCard);"
                     "create unique index Emp_jbzl_id on Emp_jbzl(Empid);"
                     "with recursive n(i) as (select 1 union all select i+1 from n where i<10000)"
                     " insert into Emp_jbzl select i, i, printf('C%06d', i), '男', 'name'||i, '', '', 0, 0, '1990-05-06', '1990-05-06', 1 from n;",
                     nullptr, nullptr, nullptr);
    }
    ~Db() { sqlite3_close(db); }
};

// Prepares, binds and finalizes on every call, so each run pays for the statement's whole life.
// SQLITE_STATIC suffices because callers pass string literals.
void runTranslated(sqlite3 *db, const JetSql::Translation &t, const char *value)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = t.sql.toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr);
    sqlite3_bind_text(st, 1, value, -1, SQLITE_STATIC);
    while (sqlite3_step(st) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
}

void BM_JetTranslateCached(benchmark::State &state)
{
    const QString &text = state.range(0) ? kUpdate : kSelect;
    // The call before the loop fills the cache, so the loop times lookups only.
    JetSql::translateCached(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(&JetSql::translateCached(text));
}
BENCHMARK(BM_JetTranslateCached)->Arg(0)->Arg(1);

void BM_JetTranslateUncached(benchmark::State &state)
{
    const QString &text = state.range(0) ? kUpdate : kSelect;
    for (auto _ : state)
        benchmark::DoNotOptimize(JetSql::translate(text));
}
BENCHMARK(BM_JetTranslateUncached)->Arg(0)->Arg(1);

void BM_JetExecuteTranslated(benchmark::State &state)
{
    Db d;
    const bool update = state.range(0);
    // For the update, the first run sets Emp_Birth of row 5000 to 2024-05-06. Later runs still
    // find the row, but its year test then fails, so they change nothing.
    const JetSql::Translation t = JetSql::translate(update ? kUpdate : kSelect);
    for (auto _ : state)
        runTranslated(d.db, t, update ? "5000" : "C005000");
}
BENCHMARK(BM_JetExecuteTranslated)->Arg(0)->Arg(1);

} // namespace
