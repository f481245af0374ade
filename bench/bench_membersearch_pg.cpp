// Member search as you type on a PostgreSQL shop database on the run's throwaway server:
// the members of bench_membersearch.cpp (1,000,000; LENSORA_BENCH_MEMBERS scales them),
// built on the server in one statement, and the same keystrokes typed into the referrer
// picker, timed the same way (statement and first screen read).
//
//   BM_MemberSearchPg   keystrokes through the picker; build_ms / index_MB: the member
//                       table's search indexes built over the members already there
#include "BenchMemberSearch.h"
#include "BenchPg.h"
#include "TestEnv.h"
#include "data/MemberIndex.h"
#include "members/MemberSearch.h"
#include "members/Pjsrxz.h"
#include "util/Pinyin.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

namespace {

qint64 scalar(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
    return q.value(0).toLongLong();
}

struct PgShop {
    TestEnv *env = newPgBenchEnv(QDateTime(QDate(2026, 1, 2), QTime(9, 0, 0)));
    double buildMs = 0;
    qint64 indexBytes = 0;

    PgShop()
    {
        QSqlDatabase db = env->dm->database();
        const int members = searchMembers();
        QString surnameInitials, givenInitials;
        for (const QChar c : kSurnames)
            surnameInitials += PinyinCode(QString(c), PinyinMarkUnknown, 1).left(1).leftJustified(1, QLatin1Char('?'));
        for (const QChar c : kGiven)
            givenInitials += PinyinCode(QString(c), PinyinMarkUnknown, 1).left(1).leftJustified(1, QLatin1Char('?'));
        fprintf(stderr, "PostgreSQL member search shop:\n");
        // The search indexes of the member table go while the members are added and are
        // built again afterwards (timed), as the SQLite index is built over the members there.
        QStringList indexes;
        {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT indexname, indexdef FROM pg_indexes WHERE tablename = 'emp_jbzl' "
                                       "AND indexdef ILIKE '%using gin%'")))
                qFatal("%s", qPrintable(q.lastError().text()));
            QStringList names;
            while (q.next()) {
                names << q.value(0).toString();
                indexes << q.value(1).toString();
            }
            for (const QString &n : names)
                runPgFixture(db, "drop " + n, QStringLiteral("DROP INDEX %1").arg(n));
        }
        // Names of a surname and one or two given characters; one member in 20,000 has a
        // rare character (鑫, 犇) in the name. Phones, landlines, addresses, cards "25" + 8
        // digits (the self-number the same), registered over five years, birthdays rolled
        // into 2025.
        runPgFixture(db, "members", QStringLiteral(
            "INSERT INTO Emp_jbzl (Empid, EmpCard, Empcode, Empname, Emppym, EmpSex, EmpPhone, Emptel, Empdz, Empdj, "
            "Empcjsj, EmpYXQ, Emp_Birth, Emp_Sun, Emp_syd, Emp_gxsj, Empje, Empjf) "
            "SELECT '0000' || lpad(i::text, 7, '0'), '25' || lpad(i::text, 8, '0'), '25' || lpad(i::text, 8, '0'), "
            "substr('%4', s, 1) || substr('%5', g1, 1) || CASE WHEN i % 20000 = 7 THEN '鑫犇' WHEN g2 > 0 "
            "THEN substr('%5', g2, 1) ELSE '' END, "
            "substr('%6', s, 1) || substr('%7', g1, 1) || CASE WHEN i % 20000 = 7 THEN 'XB' WHEN g2 > 0 "
            "THEN substr('%7', g2, 1) ELSE '' END, "
            "CASE i % 2 WHEN 0 THEN '男' ELSE '女' END, '1' || (30 + i % 60) || lpad(((i * 48271) % 100000000)::text, 8, '0'), "
            "CASE WHEN i % 4 = 0 THEN '0571-' || lpad(((i * 16807) % 100000000)::text, 8, '0') END, "
            "'浙江省杭州市' || substr('西湖上城拱墅滨江萧山余杭', (i % 6)::int * 2 + 1, 2) || '区' || (i % 500) || '号', "
            "'0000', to_char(timestamp '2021-01-01' + (i * 157 / 1000) * interval '1 second', 'YYYY-MM-DD HH24:MI:SS'), "
            "to_char(date '1950-01-01' + ((i * 7919) % 20000)::int, 'YYYY-MM-DD'), "
            "'2025' || to_char(date '1950-01-01' + ((i * 7919) % 20000)::int, '-MM-DD'), "
            "i % 2, '000', '2025-01-02 08:00:00', 0, 0 "
            "FROM (SELECT i, ((i * 7919) % %2 + 1)::int AS s, ((i * 104729) % %3 + 1)::int AS g1, "
            "(CASE WHEN i % 3 = 0 THEN 0 ELSE (i * 1299709) % %3 + 1 END)::int AS g2 "
            "FROM generate_series(1::bigint, %1) AS n(i)) AS p")
                                          .arg(members).arg(kSurnames.size()).arg(kGiven.size())
                                          .arg(kSurnames, kGiven, surnameInitials, givenInitials));
        runPgFixture(db, "settings", QStringLiteral("SET maintenance_work_mem = '512MB'"));
        QElapsedTimer t;
        t.start();
        for (const QString &sql : indexes)
            runPgFixture(db, "index", sql);
        MemberIndex::createIndex(db);
        buildMs = t.nsecsElapsed() / 1e6;
        indexBytes = scalar(db, QStringLiteral("SELECT coalesce(sum(pg_relation_size(indexrelid)), 0) FROM pg_index i "
                                               "JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_am a ON a.oid = c.relam "
                                               "WHERE i.indrelid = 'emp_jbzl'::regclass AND a.amname = 'gin'"));
        runPgFixture(db, "vacuum analyze", QStringLiteral("VACUUM ANALYZE Emp_jbzl"));
    }
};

PgShop &pgShop()
{
    static PgShop *s = new PgShop;
    return *s;
}

} // namespace

// The picker as the operator types: its statement, and the first screen read.
static void BM_MemberSearchPg(benchmark::State &state)
{
    PgShop &shop = pgShop();
    TFdm *dm = shop.env->dm.get();
    const QStringList keys = memberKeystrokes();
    TFjsrxz picker(dm);
    picker.resize(620, 460);
    const auto type = [&](const QString &k) -> DBGrid * {
        picker.RzEdit1->setText(k);
        return picker.DBGridEh1;
    };
    const auto path = [&](const QString &k) { return MemberSearch::pathFor(dm, k, MemberSearch::PickerColumns, 200); };
    for (auto _ : state)
        reportKeystrokes(state, timeKeystrokes(keys, type, path), int(keys.size()));
    state.counters["build_ms"] = shop.buildMs;
    state.counters["index_MB"] = shop.indexBytes / 1e6;
}
BENCHMARK(BM_MemberSearchPg)->Iterations(3)->Unit(benchmark::kMillisecond);
