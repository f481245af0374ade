/*
 * Sorts a QSqlError into a DbError kind so the operator can be told in plain words what went
 * wrong. kindOf first tries the native code as a PostgreSQL SQLSTATE, then as a SQLite result code
 * by its low byte, then fixed SQLite phrases in the database text, then libpq phrases in the full
 * text, and otherwise settles on Sql. fromSql builds the error and counts a closed connection as
 * lost whatever the code says. userText maps each kind to the operator's message.
 */
#include "data/DbError.h"

#include <QSqlError>

namespace {

// PostgreSQL reports a five-character SQLSTATE; SQLite result codes have at most four digits.
bool isSqlState(const QString &code)
{
    // A SQLSTATE is exactly five characters, each a digit or an uppercase ASCII letter. "23505"
    // and "57P01" pass; SQLite's "2067" has four characters and falls through to the numeric
    // branch.
    if (code.size() != 5)
        return false;
    for (const QChar c : code)
        if (!(c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    return true;
}

// Matches exact codes, plus the whole 08 class by prefix; every other state is Sql.
DbError::Kind kindOfSqlState(const QString &state)
{
    if (state == QLatin1String("23505"))                 // unique_violation
        return DbError::Kind::Unique;
    if (state.startsWith(QLatin1String("08"))            // connection exceptions
        || state == QLatin1String("57P01")                // admin_shutdown
        || state == QLatin1String("57P02")                // crash_shutdown
        || state == QLatin1String("57P03"))               // cannot_connect_now
        return DbError::Kind::ConnectionLost;
    if (state == QLatin1String("40001")                  // serialization_failure
        || state == QLatin1String("40P01")                // deadlock_detected
        || state == QLatin1String("55P03")                // lock_not_available (lock_timeout)
        || state == QLatin1String("55006"))               // object_in_use
        return DbError::Kind::Locked;
    if (state == QLatin1String("25006")                  // read_only_sql_transaction
        || state == QLatin1String("42501"))               // insufficient_privilege
        return DbError::Kind::ReadOnly;
    if (state == QLatin1String("XX001") || state == QLatin1String("XX002"))   // data or index corrupted
        return DbError::Kind::Damaged;
    return DbError::Kind::Sql;
}

} // namespace

DbError::Kind DbError::kindOf(const QSqlError &error)
{
    // An empty native code passes neither test, so only the text checks below decide.
    const QString native = error.nativeErrorCode();
    if (isSqlState(native))
        return kindOfSqlState(native);
    bool ok = false;
    const int code = native.toInt(&ok);
    const QString text = error.databaseText();
    if (ok) {
        // Extended code 2067 is 0x813 and 1555 is 0x613; both have the low byte 19. Other
        // constraint failures, such as NOT NULL or foreign key, stay Sql.
        switch (code & 0xff) {   // extended codes carry the primary code in their low byte
        case 19:   // SQLITE_CONSTRAINT: unique and primary keys only
            if (code == 2067 || code == 1555 || text.contains(QLatin1String("UNIQUE constraint failed")))
                return Kind::Unique;
            return Kind::Sql;
        case 5:    // SQLITE_BUSY
        case 6:    // SQLITE_LOCKED
            return Kind::Locked;
        case 8:    // SQLITE_READONLY
            return Kind::ReadOnly;
        case 11:   // SQLITE_CORRUPT
        case 26:   // SQLITE_NOTADB
            return Kind::Damaged;
        default: break;
        }
    }
    // A fallback for drivers that report no numeric code, using the engine's own phrases.
    if (text.contains(QLatin1String("UNIQUE constraint failed")))
        return Kind::Unique;
    if (text.contains(QLatin1String("database is locked")))
        return Kind::Locked;
    if (text.contains(QLatin1String("readonly database")))
        return Kind::ReadOnly;
    if (text.contains(QLatin1String("not a database")) || text.contains(QLatin1String("malformed")))
        return Kind::Damaged;
    // libpq's own words when the server went away (no SQLSTATE then).
    const QString all = error.text();
    if (all.contains(QLatin1String("server closed the connection")) || all.contains(QLatin1String("no connection to the server"))
        || all.contains(QLatin1String("terminating connection")) || all.contains(QLatin1String("connection to server")))
        return Kind::ConnectionLost;
    return Kind::Sql;
}

DbError DbError::fromSql(const QSqlError &error, const QString &sql, bool connectionOpen)
{
    // A closed connection always gives ConnectionLost with the fixed connection-lost message
    // instead of the driver's text.
    if (!connectionOpen)
        return DbError(connectionLost(), sql, Kind::ConnectionLost);
    return DbError(error.text(), sql, kindOf(error));
}

QString DbError::userText() const
{
    // Sql and any unmatched kind fall to the general failure message below the switch.
    switch (m_kind) {
    case Kind::Unique: return QStringLiteral("该编号已经存在，请重试！");
    case Kind::Locked: return QStringLiteral("数据库正被其他程序占用，请稍后再试！");
    case Kind::ReadOnly: return QStringLiteral("数据库文件只读，无法保存！");
    case Kind::Damaged: return QStringLiteral("数据库文件已损坏，请从备份恢复！");
    case Kind::ConnectionLost: return connectionLost();
    case Kind::Sql: break;
    }
    return QStringLiteral("数据库操作失败！");
}
