/*
 * Copies every schema table from an open SQLite data module into a PostgreSQL database named by an
 * INI file. A throwaway probe connection first checks that the target holds no tables, or only
 * what a failed copy left behind. A second data module is then opened on the target from a scratch
 * INI so that it builds the schema there. Inside one transaction each table is emptied, filled by
 * a prepared insert fed from a forward-only select on the source, its identity sequences moved
 * past the copied values, and read back. Both sides feed an Accumulator that must agree before the
 * next table starts; any mismatch or DbError rolls the whole transaction back.
 */
#include "data/DatabaseCopy.h"

#include "core/SystemIni.h"
#include "data/DbError.h"
#include "data/Pdm.h"
#include "data/Schema.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <cmath>

namespace DatabaseCopy {

namespace {

QString quoteId(const QString &name)
{
    // Doubles every embedded double quote and wraps the name in double quotes, so a"b becomes
    // "a""b". A quoted name keeps its case on both engines, which is why target names are lowered
    // before quoting.
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// One value as text that is the same on both engines.
QString canonical(const QVariant &v)
{
    // An invalid or null value becomes the two characters backslash and N, so it is kept apart
    // from empty text in the joined row.
    if (!v.isValid() || v.isNull())
        return QStringLiteral("\\N");
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    // Every integer type goes through toLongLong, so a SQLite INTEGER and a PostgreSQL int4 or
    // int8 give the same digits.
    case QMetaType::UShort: return QString::number(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        // A whole double below 1e15 is written as an integer, so 5.0 gives "5" and matches an
        // integer column on the other side. Other doubles use 17 significant digits, e.g. 0.1
        // gives 0.10000000000000001.
        if (std::isfinite(d) && std::floor(d) == d && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    // Text and every other type use QVariant's own string form, so such a value matches only when
    // both drivers convert it to the same text.
    default: return v.toString();
    }
}

// Order-independent sum of row hashes, and the row count.
struct Accumulator {
    // The sum wraps modulo 2^64 and addition is commutative, so rows may arrive in any order. A
    // duplicate row adds its hash twice and still counts.
    quint64 sum = 0;
    qint64 rows = 0;
    void add(const QList<QVariant> &row)
    {
        QStringList parts;
        parts.reserve(row.size());
        for (const QVariant &v : row)
            parts << canonical(v);
        // The values are joined with the 0x1f unit separator so that ("ab","c") and ("a","bc")
        // hash differently; the hash is SHA-256 of the UTF-8 text.
        const QByteArray h = QCryptographicHash::hash(parts.join(QChar(0x1f)).toUtf8(), QCryptographicHash::Sha256);
        // The first 8 hash bytes are read big-endian into one 64-bit number.
        quint64 x = 0;
        for (int i = 0; i < 8; ++i)
            x = (x << 8) | quint8(h.at(i));
        sum += x;
        ++rows;
    }
    // Always 16 hex digits, zero-padded: a sum of 255 gives 00000000000000ff.
    QString hex() const { return QStringLiteral("%1").arg(sum, 16, 16, QLatin1Char('0')); }
};

// Runs one statement and turns a failure into a DbError that carries the SQL. BEGIN, COMMIT and
// the DDL all go through this, on the same connection as the copy queries.
void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError::fromSql(q.lastError(), sql);
}

QStringList sqliteColumns(QSqlDatabase &db, const QString &table)
{
    QStringList out;
    QSqlQuery q(db);
    const QString sql = QStringLiteral("PRAGMA table_info(%1)").arg(quoteId(table));
    if (!q.exec(sql))
        throw DbError::fromSql(q.lastError(), sql);
    while (q.next())
        out << q.value(1).toString();
    return out;
}

// Lower-case column name -> whether it is an identity column.
QHash<QString, bool> serverColumns(QSqlDatabase &db, const QString &table)
{
    // Keys are lowered, and the table name is lowered for the lookup, so source names match the
    // server's however they are cased. The query is limited to current_schema so tables of the
    // same name in other schemas do not mix in; is_identity is the text YES or NO.
    QHash<QString, bool> out;
    QSqlQuery q(db);
    const QString sql = QStringLiteral("SELECT column_name, is_identity FROM information_schema.columns "
                                       "WHERE table_schema = current_schema() AND table_name = ?");
    q.prepare(sql);
    q.addBindValue(table.toLower());
    if (!q.exec())
        throw DbError::fromSql(q.lastError(), sql);
    while (q.next())
        out.insert(q.value(0).toString().toLower(), q.value(1).toString() == QLatin1String("YES"));
    return out;
}

// Rows of a select, fed to the accumulator and handed to each (forward only).
template <typename Fn>
void eachRow(QSqlDatabase &db, const QString &sql, Fn each)
{
    // Forward-only, so the driver need not keep the rows it has passed. The one row list is reused
    // and overwritten for each row, so a callback must copy anything it keeps; the callers here
    // only bind or hash it.
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        throw DbError::fromSql(q.lastError(), sql);
    // The column count is read once after exec; every row then fills the same n slots.
    const int n = q.record().count();
    QList<QVariant> row(n);
    while (q.next()) {
        for (int i = 0; i < n; ++i)
            row[i] = q.value(i);
        each(row);
    }
}

} // namespace

QString checksumOf(const QList<QList<QVariant>> &rows)
{
    // Uses the same accumulator as copyTo, so the result matches a copied table's reported
    // checksum for the same rows in any order. An empty list gives sixteen zeros.
    Accumulator a;
    for (const auto &row : rows)
        a.add(row);
    return a.hex();
}

Result copyTo(TFdm *source, const QString &targetIni)
{
    Result r;
    // These checks return before anything touches the server.
    if (!source->Connected() || source->engine() != TFdm::Engine::SQLite) {
        r.error = QStringLiteral("只能从打开的 SQLite 数据库文件复制。");
        return r;
    }
    if (!QFile::exists(targetIni)) {
        r.error = QStringLiteral("找不到服务器设置文件 %1。").arg(targetIni);
        return r;
    }
    SystemIni settings(targetIni);
    // The driver name is compared trimmed and case-insensitively, so " qpsql" passes.
    if (settings.dbDriver().trimmed().toUpper() != QLatin1String("QPSQL")) {
        r.error = QStringLiteral("服务器设置文件 %1 的 [Database] Driver 必须是 QPSQL。").arg(targetIni);
        return r;
    }
    // Builds the place shown in messages, in the form "name (host:port)".
    const QString where = QStringLiteral("%1 (%2:%3)").arg(settings.dbName(), settings.dbHost()).arg(settings.dbPort());

    // The target must not hold a shop yet: asked before the schema is made there.
    {
        // A separately named connection, so the application's other connections are untouched. The
        // inner block ends the QSqlDatabase handle before removeDatabase runs, which Qt needs so
        // the connection is not still in use.
        const QString probeName = QStringLiteral("lensora-copy-probe");
        {
            QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), probeName);
            probe.setHostName(settings.dbHost().trimmed());
            probe.setPort(settings.dbPort());
            probe.setDatabaseName(settings.dbName().trimmed());
            probe.setUserName(settings.dbUser().trimmed());
            probe.setPassword(settings.dbServerPassword());
            if (!probe.open()) {
                r.error = QStringLiteral("无法连接数据库服务器 %1。").arg(where);
                r.detail = probe.lastError().text();
            } else {
                QSqlQuery q(probe);
                // Empty, or left by a copy that failed (its marker table is still there).
                if (!q.exec(QStringLiteral("SELECT count(*), coalesce(sum(CASE WHEN table_name = 'lensora_copy_pending' "
                                           "THEN 1 ELSE 0 END), 0) FROM information_schema.tables "
                                           "WHERE table_schema = current_schema()"))
                    || !q.next()) {
                    r.error = QStringLiteral("无法读取数据库 %1 的内容。").arg(where);
                    r.detail = q.lastError().text();
                } else if (q.value(0).toInt() > 0 && q.value(1).toInt() == 0) {
                    r.error = QStringLiteral("数据库 %1 不是空的，只能复制到空数据库。").arg(where);
                }
                // The result is released before the probe closes.
                q.finish();
                probe.close();
            }
        }
        QSqlDatabase::removeDatabase(probeName);
        if (!r.error.isEmpty())
            return r;
    }

    // The schema, its rows for a new shop and the function library, made by a data module
    // of its own on the target.
    QTemporaryDir scratch;
    {
        // The scratch INI carries the target's settings under driver QPSQL. The block ends the
        // SystemIni before the data module opens the folder.
        SystemIni ini(QDir(scratch.path()).filePath(QStringLiteral("System.ini")));
        ini.setDbDriver(QStringLiteral("QPSQL"));
        ini.setDbHost(settings.dbHost());
        ini.setDbPort(settings.dbPort());
        ini.setDbName(settings.dbName());
        ini.setDbUser(settings.dbUser());
        ini.setDbPassword(settings.dbServerPassword());
    }
    // The data module reads the scratch folder and, per the comment above, builds the schema, its
    // rows for a new shop and the function library on the target. If it fails to connect, its own
    // error texts are returned.
    TFdm target(scratch.path());
    if (!target.Connected()) {
        r.error = target.openError();
        r.detail = target.openErrorDetail();
        return r;
    }
    QSqlDatabase sdb = source->database();
    QSqlDatabase tdb = target.database();
    QList<TableResult> results;
    try {
        // Marks the database as a copy in progress until the copy commits, so that a
        // failed copy can be run again into the same database.
        run(tdb, QStringLiteral("CREATE TABLE IF NOT EXISTS lensora_copy_pending (started text)"));
        run(tdb, QStringLiteral("BEGIN"));
        for (const QString &table : Schema::tableNames()) {
            const QHash<QString, bool> serverCols = serverColumns(tdb, table);
            QStringList cols;
            QStringList identity;
            // Columns come from the source in its order and are kept only when the server has a
            // column of the same name, case ignored. A column on one side only is left out of the
            // insert and the checksum. Identity names are kept lowered for pg_get_serial_sequence.
            for (const QString &c : sqliteColumns(sdb, table)) {
                if (!serverCols.contains(c.toLower()))
                    continue;
                cols << c;
                if (serverCols.value(c.toLower()))
                    identity << c.toLower();
            }
            QStringList sourceCols, targetCols, marks;
            for (const QString &c : cols) {
                sourceCols << quoteId(c);
                targetCols << quoteId(c.toLower());
                marks << QStringLiteral("?");
            }
            // The target table name is lowered and then quoted; the source table is quoted as
            // given.
            const QString t = quoteId(table.toLower());
            // The rows of a new shop make way for the shop's own.
            run(tdb, QStringLiteral("DELETE FROM %1").arg(t));
            Accumulator copied;
            // A table with no common columns is emptied but not filled. Both accumulators stay at
            // zero, so its check passes.
            if (!cols.isEmpty()) {
                QSqlQuery insert(tdb);
                const QString insertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                              .arg(t, targetCols.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
                // Prepared once per table; each source row is bound by position in column order.
                if (!insert.prepare(insertSql))
                    throw DbError::fromSql(insert.lastError(), insertSql);
                eachRow(sdb, QStringLiteral("SELECT %1 FROM %2").arg(sourceCols.join(QLatin1Char(',')), quoteId(table)),
                        [&](const QList<QVariant> &row) {
                            for (int i = 0; i < row.size(); ++i)
                                insert.bindValue(i, row.at(i));
                            // A failing insert throws out of the lambda and through eachRow to the
                            // catch below.
                            if (!insert.exec())
                                throw DbError::fromSql(insert.lastError(), insertSql);
                            // The source values are hashed as read, so the comparison below also
                            // catches a value the server stored differently.
                            copied.add(row);
                        });
            }
            // Identity columns continue after the copied numbers.
            for (const QString &c : identity)
                run(tdb, QStringLiteral("SELECT setval(pg_get_serial_sequence('%1', '%2'), coalesce(max(%3), 0) + 1, false) "
                                        "FROM %4")
                             .arg(table.toLower(), c, quoteId(c), t));
            // Read back what the server holds and compare.
            Accumulator held;
            // Reads back the same columns in the same order, lowered for the server, so values
            // line up by position with the source rows.
            if (!cols.isEmpty())
                eachRow(tdb, QStringLiteral("SELECT %1 FROM %2").arg(targetCols.join(QLatin1Char(',')), t),
                        [&](const QList<QVariant> &row) { held.add(row); });
            // Any value whose canonical text differs between the two drivers makes the sums differ
            // here, and the copy stops.
            if (held.rows != copied.rows || held.hex() != copied.hex()) {
                r.error = QStringLiteral("表 %1 复制后核对不一致（文件 %2 行，服务器 %3 行），没有复制任何数据。")
                              .arg(table)
                              .arg(copied.rows)
                              .arg(held.rows);
                r.detail = QStringLiteral("checksum %1 / %2").arg(copied.hex(), held.hex());
                // An explicit rollback, because returning from the try block skips the catch. The
                // marker made before BEGIN survives, so the copy can be run again.
                QSqlQuery(tdb).exec(QStringLiteral("ROLLBACK"));
                return r;
            }
            results.append({table, copied.rows, copied.hex()});
        }
        run(tdb, QStringLiteral("DROP TABLE lensora_copy_pending"));
        run(tdb, QStringLiteral("COMMIT"));
    } catch (const DbError &e) {
        // The rollback's own result is not checked. The operator gets the DbError's plain text and
        // the detail keeps the driver's message.
        QSqlQuery(tdb).exec(QStringLiteral("ROLLBACK"));
        r.error = QStringLiteral("复制到数据库 %1 失败，没有复制任何数据：%2").arg(where, e.userText());
        r.detail = e.message();
        return r;
    }
    r.ok = true;
    r.tables = results;
    return r;
}

} // namespace DatabaseCopy
