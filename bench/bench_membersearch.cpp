// Member search and the member list over 1,000,000 members.
//
//   BM_MemberIndexBuild     filling the search index from the members already there (once)
//   BM_MemberPickerReplay/1 keystrokes typed into the referrer picker, through the index
//   BM_MemberPickerReplay/0 the same keystrokes with the plain LIKE statement
//   BM_MemberInsert/1       one member inserted (the triggers keep the index) / 0 without index
//   BM_MemberRollForward    the login's birthday roll-forward of every member, index present
//   BM_MemberListOpen       the member list on "显示所有": first screen and footers
// MEMBER_BENCH_VERBOSE=1 prints each keystroke: term, path, milliseconds.
#include "BenchEnv.h"
#include "BenchMemberSearch.h"
#include "TestEnv.h"
#include "core/Clock.h"
#include "data/MemberIndex.h"
#include "data/QueryModel.h"
#include "members/Birthdays.h"
#include "members/MemberSearch.h"
#include "members/Pjsrxz.h"
#include "members/Pkhjbxxgl.h"
#include "util/Pinyin.h"
#include "widgets/DBGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

namespace {

const int kMembers = searchMembers();

void native(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

qint64 scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0).toLongLong();
}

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

struct Shop {
    TestEnv env{QDateTime(QDate(2026, 1, 2), QTime(9, 0, 0))};
    double buildMs = 0;
    qint64 indexBytes = 0;

    Shop()
    {
        removeAtExit(env.dir.path());
        QSqlDatabase db = env.dm->database();
        QString surnameInitials, givenInitials;
        for (const QChar c : kSurnames)
            surnameInitials += PinyinCode(QString(c), PinyinMarkUnknown, 1).left(1).leftJustified(1, QLatin1Char('?'));
        for (const QChar c : kGiven)
            givenInitials += PinyinCode(QString(c), PinyinMarkUnknown, 1).left(1).leftJustified(1, QLatin1Char('?'));
        const int ns = kSurnames.size(), ng = kGiven.size();
        env.dm->beginTransaction();
        for (const char *t : {"emp_search_ai", "emp_search_ad", "emp_search_au"})
            native(db, QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(t)));
        // Names of a surname and one or two given characters; one member in 20,000 has a
        // rare character (鑫, 犇) in the name. (No printf formats here: "%07d" would be taken
        // for an argument of QString::arg.) Phones, landlines, addresses, cards
        // "25" + 8 digits (the self-number the same), registered over five years.
        native(db, QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1), "
            "p(i, s, g1, g2) AS (SELECT i, (i * 7919) % %2 + 1, (i * 104729) % %3 + 1, "
            "CASE WHEN i % 3 = 0 THEN 0 ELSE (i * 1299709) % %3 + 1 END FROM n) "
            "INSERT INTO Emp_jbzl (Empid, EmpCard, Empcode, Empname, Emppym, EmpSex, EmpPhone, Emptel, Empdz, Empdj, "
            "Empcjsj, EmpYXQ, Emp_Sun, Emp_syd, Emp_gxsj, Empje, Empjf) "
            "SELECT '0000' || substr('0000000' || i, -7), '25' || substr('00000000' || i, -8), '25' || substr('00000000' || i, -8), "
            "substr('%4', s, 1) || substr('%5', g1, 1) || CASE WHEN i % 20000 = 7 THEN '鑫犇' WHEN g2 > 0 "
            "THEN substr('%5', g2, 1) ELSE '' END, "
            "substr('%6', s, 1) || substr('%7', g1, 1) || CASE WHEN i % 20000 = 7 THEN 'XB' WHEN g2 > 0 "
            "THEN substr('%7', g2, 1) ELSE '' END, "
            "CASE i % 2 WHEN 0 THEN '男' ELSE '女' END, '1' || (30 + i % 60) || substr('00000000' || ((i * 48271) % 100000000), -8), "
            "CASE WHEN i % 4 = 0 THEN '0571-' || substr('00000000' || ((i * 16807) % 100000000), -8) END, "
            "'浙江省杭州市' || substr('西湖上城拱墅滨江萧山余杭', (i % 6) * 2 + 1, 2) || '区' || (i % 500) || '号', "
            "'0000', datetime('2021-01-01', '+' || (i * 157 / 1000) || ' seconds'), "
            "date('1950-01-01', '+' || ((i * 7919) % 20000) || ' days'), i % 2, '000', '2025-01-02 08:00:00', 0, 0 "
            "FROM p").arg(kMembers).arg(ns).arg(ng).arg(kSurnames, kGiven, surnameInitials, givenInitials));
        native(db, QStringLiteral("UPDATE Emp_jbzl SET Emp_Birth = '2025' || substr(EmpYXQ, 5, 6)"));
        const qint64 pagesBefore = scalar(db, QStringLiteral("PRAGMA page_count"));
        QElapsedTimer t;
        t.start();
        MemberIndex::createIndex(db);
        env.dm->commit();
        buildMs = t.nsecsElapsed() / 1e6;
        native(db, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        indexBytes = (scalar(db, QStringLiteral("PRAGMA page_count")) - pagesBefore) *
                     scalar(db, QStringLiteral("PRAGMA page_size"));
        native(db, QStringLiteral("ANALYZE"));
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

} // namespace

static void BM_MemberIndexBuild(benchmark::State &state)
{
    Shop &s = shop();
    for (auto _ : state)
        benchmark::DoNotOptimize(s.buildMs);
    state.counters["build_ms"] = s.buildMs;
    state.counters["index_MB"] = s.indexBytes / 1e6;
    state.SetLabel(QString("%1 members").arg(kMembers).toStdString());
}
BENCHMARK(BM_MemberIndexBuild)->Iterations(1)->Unit(benchmark::kMillisecond);

// The picker as the operator types: its statement, and the first screen read.
static void BM_MemberPickerReplay(benchmark::State &state)
{
    TestEnv &env = shop().env;
    const bool indexed = state.range(0) != 0;
    const QStringList keys = memberKeystrokes();
    TFjsrxz picker(env.dm.get());
    picker.resize(620, 460);
    Query plain(env.dm.get(), "plain");
    QueryModel plainModel(&plain);
    DBGrid plainGrid(&plainModel);
    plainGrid.setColumns({DBGridColumn("Empname", "姓名"), DBGridColumn("EmpSex", "性别"),
                          DBGridColumn("EmpPhone", "手机"), DBGridColumn("Empdz", "联系地址")});
    const auto type = [&](const QString &k) -> DBGrid * {
        if (indexed) {
            picker.RzEdit1->setText(k);
            return picker.DBGridEh1;
        }
        const QString p = TFdm::Quoted("%" + k + "%");
        plain.Close();
        plain.setSQL(QString("select top 200 * from Emp_jbzl where (Empcode like %1)or(Empname like %1)or"
                             "(EmpPhone like %1)or(Emppym like %1) order by Empcjsj")
                         .arg(p));
        plain.Open();
        return &plainGrid;
    };
    const auto path = [&](const QString &k) {
        return indexed ? MemberSearch::pathFor(env.dm.get(), k, MemberSearch::PickerColumns, 200) : 1;
    };
    for (auto _ : state)
        reportKeystrokes(state, timeKeystrokes(keys, type, path), int(keys.size()));
}
BENCHMARK(BM_MemberPickerReplay)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberPickerReplay)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// One member inserted in its own transaction (as the editor saves), with the triggers
// keeping the index, and without them (dropped inside a transaction that is rolled back).
static void BM_MemberInsert(benchmark::State &state)
{
    TestEnv &env = shop().env;
    QSqlDatabase db = env.dm->database();
    const bool indexed = state.range(0) != 0;
    constexpr int kInserts = 1000;
    env.dm->beginTransaction();
    if (!indexed)
        for (const char *t : {"emp_search_ai", "emp_search_ad", "emp_search_au"})
            native(db, QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(t)));
    int n = 0;
    QElapsedTimer t;
    t.start();
    for (auto _ : state) {
        for (int i = 0; i < kInserts; ++i, ++n) {
            env.dm->beginTransaction();
            env.dm->execute("insert into Emp_jbzl(Empid,EmpCard,Empcode,Empname,Emppym,EmpPhone,Emptel,Empdz,EmpSex,"
                            "Empcjsj) values(:a,:b,:b,'测试会员','CSHY','13800001111','0571-1111','浙江省杭州市西湖区1号',"
                            "'男','2026-01-02 09:00:00')",
                            {{"a", QString("B%1%2").arg(indexed).arg(n)}, {"b", QString("BC%1%2").arg(indexed).arg(n)}});
            env.dm->commit();
        }
    }
    state.counters["per_insert_us"] = t.nsecsElapsed() / 1e3 / std::max(1, n);
    env.dm->rollback();
}
BENCHMARK(BM_MemberInsert)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberInsert)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// The login's roll-forward of every member into 2026, with the index present (its
// update touches no searched column, so no trigger fires).
static void BM_MemberRollForward(benchmark::State &state)
{
    TestEnv &env = shop().env;
    for (auto _ : state) {
        env.dm->beginTransaction();
        benchmark::DoNotOptimize(Birthdays::rollForwardAll(env.dm.get()));
        state.PauseTiming();
        env.dm->rollback();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MemberRollForward)->Iterations(1)->Unit(benchmark::kMillisecond);

// The member list opened on "显示所有": first screen and footers (count and two sums).
static void BM_MemberListOpen(benchmark::State &state)
{
    TestEnv &env = shop().env;
    env.dm->Config->writeInteger("CZsj", "CZsj", 2);
    long peak = 0;
    for (auto _ : state) {
        resetPeak();
        TFkhjbxxgl list(env.dm.get());
        list.resize(1180, 640);
        list.show();
        for (int r = 0; r < std::min(30, list.DBGridEh1->rowCount()); ++r)
            benchmark::DoNotOptimize(list.DBGridEh1->cellText(r, 1));
        benchmark::DoNotOptimize(list.DBGridEh1->footerText(0));
        state.PauseTiming();
        peak = std::max(peak, procStatusKb("VmHWM:"));
        state.SetLabel(list.DBGridEh1->footerText(0).toStdString());
        list.hide();
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peak / 1024.0;
}
BENCHMARK(BM_MemberListOpen)->Iterations(3)->Unit(benchmark::kMillisecond);
