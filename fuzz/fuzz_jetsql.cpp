// libFuzzer target: any text through the Jet SQL translator, and every translation that
// SQLite accepts is run on a small database with the Jet functions registered.
// Checks: only JetSqlError escapes the translator, the '?' count matches the parameter
// names, and the cache hands back the same translation.
#include "core/Clock.h"
#include "data/JetSql.h"

#include <sqlite3.h>

#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

int stopLongRuns(void *counter)
{
    return ++*static_cast<int *>(counter) > 2000; // interrupt runaway statements
}

const char *kSchema =
    "create table users(user_bh TEXT COLLATE NOCASE, user_mc TEXT COLLATE NOCASE, n INTEGER, d TEXT, r REAL);"
    "create table kcmx(Kcmxid INTEGER PRIMARY KEY, bh TEXT COLLATE NOCASE, kc REAL);"
    "insert into users values('0001','Admin',1,'2024-01-05',1.5),('0002',NULL,NULL,'2024-02-29 10:00:00',-2);"
    "insert into kcmx(bh,kc) values('0001',3),('0002',4);";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    static bool once = [] {
        Clock::setFixed(QDateTime(QDate(2024, 1, 5), QTime(10, 0, 0)));
        return true;
    }();
    (void)once;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    JetSql::Translation t;
    try {
        t = JetSql::translate(text);
    } catch (const JetSqlError &) {
        return 0;
    }
    JetSql::clearCache();
    if (JetSql::translateCached(text).sql != t.sql)
        abort();

    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    JetSql::registerFunctions(db);
    sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    int steps = 0;
    sqlite3_progress_handler(db, 1000, stopLongRuns, &steps);
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = t.sql.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, &tail) == SQLITE_OK && st) {
        if (sqlite3_bind_parameter_count(st) != int(t.params.size()))
            abort();
        for (int i = 1; i <= t.params.size(); ++i)
            sqlite3_bind_text(st, i, "d", 1, SQLITE_STATIC);
        for (int rows = 0; rows < 100 && sqlite3_step(st) == SQLITE_ROW; ++rows) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                sqlite3_column_text(st, c);
        }
        // one statement in, one statement out
        while (tail && *tail == ' ')
            ++tail;
        if (tail && *tail)
            abort();
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return 0;
}
