// Birthday roll-forward and start-up reminders over 1,000,000 members (three points of sale,
// solar and lunar birthdays, 90% lapsed) and 1,000,000 follow-up calls.
//
//   BM_FirstLogin           the yearly roll-forward of every member, on a fresh copy of the file
//   BM_FirstLoginNativeSql  the same update written by hand against the SQLite C interface, on a copy
//   BM_SecondLogin          the roll-forward once everyone is rolled
//   BM_Check/…              each start-up check, with a match and without (a point of sale with
//                           nothing due), and the original statements forced to scan (NOT INDEXED)
//   BM_LapsedList           the lapsed-customer list with 900,000 rows: first screen and count
#include "BenchEnv.h"
#include "TestEnv.h"
#include "care/PEMPREASH.h"
#include "care/Reminders.h"
#include "core/Clock.h"
#include "data/JetSql.h"
#include "members/Birthdays.h"
#include "widgets/DBGrid.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

constexpr int kMembers = 1000000;
const QDateTime kFirstLogin(QDate(2026, 1, 2), QTime(9, 0, 0));

long procStatusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

void native(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// The members as rolled in 2025, the calls, and a copy of the file in that state.
struct Shop {
    TestEnv env{kFirstLogin};
    QString pristine;   // the file before the 2026 roll-forward
    QTemporaryDir copies;

    Shop()
    {
        // The shop lives for the whole run; its folders (gigabytes) go when the run ends.
        removeAtExit(env.dir.path());
        removeAtExit(copies.path());
        QSqlDatabase db = env.dm->database();
        env.dm->beginTransaction();
        // Birth dates spread over 70 years; a lunar member's month and day as lunar months
        // have them (the 30th of the 2nd month included); one member in ten without.
        native(db, QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO Emp_jbzl (Empid, EmpCard, Empcode, Empname, EmpSex, EmpPhone, Empdj, Emp_Sun, EmpYXQ, "
            "Emp_syd, Empxfsj, Emp_gxsj, Empje, Empjf) "
            "SELECT printf('0000%06d', i), printf('25%08d', i), printf('25%08d', i), '顾客' || i, "
            "CASE i % 2 WHEN 0 THEN '男' ELSE '女' END, printf('139%08d', i), '01', "
            "CASE WHEN i % 4 = 0 THEN 0 ELSE 1 END, "
            "CASE WHEN i % 10 = 0 THEN '*' WHEN i % 4 = 0 "
            "  THEN printf('%04d-%02d-%02d', 1940 + i % 70, (i / 7) % 12 + 1, (i / 3) % 30 + 1) "
            "  ELSE date('1940-01-01', '+' || ((i * 7919) % 25550) || ' days') END, "
            "printf('%03d', i % 3), "
            "CASE WHEN i % 100 < 9 THEN date('2026-01-02', '-' || (i % 15) || ' days') "
            "  WHEN i % 100 = 9 THEN NULL "
            "  ELSE date('2026-01-02', '-' || (15 + (i * 13) % 1500) || ' days') END, "
            "'2025-01-02 08:00:00', 0, 0 FROM n").arg(kMembers));
        native(db, QStringLiteral(
            "UPDATE Emp_jbzl SET Emp_Birth = CASE WHEN date('2025' || substr(EmpYXQ, 5, 6), '+0 days') = "
            "'2025' || substr(EmpYXQ, 5, 6) THEN '2025' || substr(EmpYXQ, 5, 6) END"));
        // Calls over two and a half years; one in twenty still to be made.
        native(db, QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO YGCAll (CAEmpid, CAnr, CAdate, CAdh, CAbz, CAstatus, CA_syd) "
            "SELECT printf('0000%06d', (i * 7) % %1 + 1), '复查', date('2024-01-01', '+' || (i % 900) || ' days'), "
            "printf('B%08d', i), CASE WHEN i % 20 = 0 THEN '是' ELSE '否' END, 1, printf('%03d', i % 3) FROM n")
                       .arg(kMembers));
        env.dm->commit();
        native(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        pristine = copies.path() + QStringLiteral("/pristine.dat");
        QFile::copy(env.dm->databasePath(), pristine);
    }

    // A fresh program folder holding a copy of the pristine file.
    QString freshFolder(const QString &name)
    {
        const QString folder = copies.path() + QLatin1Char('/') + name;
        QDir(folder).removeRecursively();
        QDir().mkpath(folder + QStringLiteral("/database"));
        QFile::copy(pristine, folder + QStringLiteral("/database/LNSDB.dat"));
        return folder;
    }
};

Shop &shop()
{
    static Shop *s = [] {
        ensureBenchApplication();
        return new Shop;
    }();
    return *s;
}

// The main file rolled into 2026 (as after the first login), for the checks and the list.
TFdm *rolledShop()
{
    static TFdm *dm = [] {
        TFdm *d = shop().env.dm.get();
        Birthdays::rollForwardAll(d);
        return d;
    }();
    return dm;
}

} // namespace

static void BM_FirstLogin(benchmark::State &state)
{
    Shop &s = shop();
    int rolled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dm = std::make_unique<TFdm>(s.freshFolder(QStringLiteral("mine")));
        state.ResumeTiming();
        rolled = Birthdays::rollForwardAll(dm.get());
        state.PauseTiming();
        dm.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = rolled;
}
BENCHMARK(BM_FirstLogin)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_FirstLoginNativeSql(benchmark::State &state)
{
    Shop &s = shop();
    int rolled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray path = (s.freshFolder(QStringLiteral("native")) + QStringLiteral("/database/LNSDB.dat")).toUtf8();
        sqlite3 *db = nullptr;
        sqlite3_open(path.constData(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        rolled = 0;
        for (const char *where : {"Emp_gxsj < ?3", "Emp_gxsj IS NULL"}) {
            const QByteArray sql = QByteArray("UPDATE Emp_jbzl SET Emp_gxsj = ?1, Emp_Birth = CASE WHEN date(?2 || "
                                              "substr(EmpYXQ, 5, 6), '+0 days') = ?2 || substr(EmpYXQ, 5, 6) THEN ?2 || "
                                              "substr(EmpYXQ, 5, 6) END WHERE ") + where;
            sqlite3_stmt *st = nullptr;
            sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr);
            sqlite3_bind_text(st, 1, "2026-01-02 09:00:00", -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 2, "2026", -1, SQLITE_STATIC);
            if (sqlite3_bind_parameter_count(st) >= 3)
                sqlite3_bind_text(st, 3, "2026-01-01", -1, SQLITE_STATIC);
            if (sqlite3_step(st) != SQLITE_DONE)
                state.SkipWithError(sqlite3_errmsg(db));
            rolled += sqlite3_changes(db);
            sqlite3_finalize(st);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.counters["rows"] = rolled;
}
BENCHMARK(BM_FirstLoginNativeSql)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_SecondLogin(benchmark::State &state)
{
    TFdm *dm = rolledShop();
    int rolled = -1;
    for (auto _ : state)
        rolled = Birthdays::rollForwardAll(dm);
    state.counters["rows"] = rolled;
}
BENCHMARK(BM_SecondLogin)->Unit(benchmark::kMillisecond);

namespace {

enum Check { Birthday, FollowUp, Lapsed };

// The checks as first written, run with the table scanned (the comparison the indexes are
// measured against).
bool originalCheck(TFdm *dm, Check check, const QString &pos)
{
    const QString s = TFdm::Quoted(pos);
    const QString l = Reminders::lunarToday(dm).toString(QStringLiteral("yyyy-MM-dd"));
    QString jet;
    QHash<QString, QVariant> params;
    switch (check) {
    case Birthday:
        jet = "select top 1 Emp_Sun from Emp_jbzl where Emp_syd=" + s + " and EmpYXQ<>'*' and  DateAdd(:ab,:aa,iif(Emp_Sun,date(),#"
              + l + "#))>=Emp_Birth and DateDiff(:ad,iif(Emp_Sun,date(),#" + l + "#),Emp_Birth)>=:ae and Emp_Birth>=iif(Emp_Sun,date(),#"
              + l + "#)";
        params = {{"ab", "d"}, {"ad", "d"}, {"aa", 3}, {"ae", 0}};
        break;
    case FollowUp:
        jet = "select top 1 CAdate from YGCAll where CA_syd=" + s + " and CAbz='是' and  CAdate<=:aa and CAstatus=1";
        params = {{"aa", kFirstLogin.date().toString("yyyy-MM-dd")}};
        break;
    case Lapsed:
        jet = "select top 1 Emp_Sun from Emp_jbzl where Emp_syd=" + s + " and DateAdd(:ab,:aa,Empxfsj)<=now()";
        params = {{"ab", "d"}, {"aa", 15}};
        break;
    }
    JetSql::Translation t = JetSql::translate(jet);
    t.sql.replace(QRegularExpression(QStringLiteral("FROM (Emp_jbzl|YGCAll)"), QRegularExpression::CaseInsensitiveOption),
                  QStringLiteral("FROM \\1 NOT INDEXED"));
    QSqlQuery q(dm->database());
    q.prepare(t.sql);
    for (const QString &p : t.params)
        q.addBindValue(params.value(p));
    if (!q.exec())
        qFatal("%s", qPrintable(q.lastError().text()));
    return q.next();
}

bool check(TFdm *dm, Check c)
{
    switch (c) {
    case Birthday: return Reminders::birthdaysDue(dm, 3);
    case FollowUp: return Reminders::followUpsDue(dm);
    case Lapsed: return Reminders::lapsedDue(dm, 15);
    }
    return false;
}

} // namespace

// range(0): the check; range(1): 1 = a point of sale with rows due, 0 = one with nothing;
// range(2): 1 = the original statement with the table scanned.
static void BM_Check(benchmark::State &state)
{
    TFdm *dm = rolledShop();
    const Check c = Check(state.range(0));
    dm->Session.posCode = state.range(1) ? QStringLiteral("001") : QStringLiteral("009");
    bool found = false;
    for (auto _ : state)
        found = state.range(2) ? originalCheck(dm, c, dm->Session.posCode) : check(dm, c);
    if (found != (state.range(1) != 0))
        state.SkipWithError("unexpected result");
    static const char *const names[] = {"birthday", "follow-up", "lapsed"};
    state.SetLabel(std::string(names[c]) + (state.range(1) ? " match" : " no match")
                   + (state.range(2) ? " original NOT INDEXED" : ""));
    dm->Session.posCode = QStringLiteral("000");
}
BENCHMARK(BM_Check)
    ->ArgsProduct({{Birthday, FollowUp, Lapsed}, {1, 0}, {0}})
    ->ArgsProduct({{Birthday, FollowUp, Lapsed}, {0}, {1}})
    ->Unit(benchmark::kMicrosecond);

static void BM_LapsedList(benchmark::State &state)
{
    TFdm *dm = rolledShop();
    dm->Config->writeInteger(QStringLiteral("EMPREASH"), QStringLiteral("EMPREASH"), 15);
    QString count;
    resetPeak();
    const long before = procStatusKb("VmRSS:");
    for (auto _ : state) {
        TFEMPREASH form(dm);
        form.show();
        DBGrid *grid = form.DBGridEh1;
        for (int r = 0; r < 40 && r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                benchmark::DoNotOptimize(grid->cellText(r, c));
        count = grid->footerText(1);
        form.close();
    }
    state.counters["lapsed"] = count.toDouble();
    state.counters["peak_rss_growth_MB"] = double(procStatusKb("VmHWM:") - before) / 1024.0;
}
BENCHMARK(BM_LapsedList)->Unit(benchmark::kMillisecond);
