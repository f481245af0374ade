#pragma once
// A database error that reaches the caller, with its kind, so that the guard around a
// handler can tell the operator what happened in plain words (or open the reconnect
// dialog for a lost connection) and keep the driver's own text for the error log.
#include <QString>
#include <stdexcept>

class QSqlError;

class DbError : public std::runtime_error {
public:
    enum class Kind {
        Sql,             // a statement the engine refused (syntax, missing table or column …)
        Unique,          // an insert or update broke a unique index (two workstations drew one code)
        Locked,          // another program holds the database and did not let go in time
        ReadOnly,        // the file or its folder cannot be written
        Damaged,         // the file is not a database or is corrupt
        ConnectionLost,  // the connection is gone
    };

    explicit DbError(const QString &message, const QString &sql = QString(), Kind kind = Kind::Sql)
        : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql), m_kind(kind)
    {
    }
    // The error of a statement, its kind read from the engine's error code.
    static DbError fromSql(const QSqlError &error, const QString &sql, bool connectionOpen = true);
    // The kind of an engine error (SQLite result codes, primary or extended; PostgreSQL
    // SQLSTATEs: 23505 unique, 08xxx/57P01-03 connection lost, 40001/40P01/55P03 locked).
    static Kind kindOf(const QSqlError &error);

    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    Kind kind() const { return m_kind; }
    bool isUniqueViolation() const { return m_kind == Kind::Unique; }
    bool isConnectionLost() const { return m_kind == Kind::ConnectionLost; }

    // What the operator is told for this error (Chinese, without the driver's text).
    QString userText() const;

    static QString connectionLost() { return QStringLiteral("连接失败"); }

private:
    QString m_message;
    QString m_sql;
    Kind m_kind;
};
