#include "data/DbError.h"

#include <QSqlError>

DbError::Kind DbError::kindOf(const QSqlError &error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    const QString text = error.databaseText();
    if (ok) {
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
    if (text.contains(QLatin1String("UNIQUE constraint failed")))
        return Kind::Unique;
    if (text.contains(QLatin1String("database is locked")))
        return Kind::Locked;
    if (text.contains(QLatin1String("readonly database")))
        return Kind::ReadOnly;
    if (text.contains(QLatin1String("not a database")) || text.contains(QLatin1String("malformed")))
        return Kind::Damaged;
    return Kind::Sql;
}

DbError DbError::fromSql(const QSqlError &error, const QString &sql, bool connectionOpen)
{
    if (!connectionOpen)
        return DbError(connectionLost(), sql, Kind::ConnectionLost);
    return DbError(error.text(), sql, kindOf(error));
}

QString DbError::userText() const
{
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
