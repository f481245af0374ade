#pragma once
// A database error that reaches the caller. The message "连接失败" means the
// connection is gone (the application-wide handler opens the reconnect dialog).
#include <QString>
#include <stdexcept>

class DbError : public std::runtime_error {
public:
    explicit DbError(const QString &message, const QString &sql = QString(), bool uniqueViolation = false)
        : std::runtime_error(message.toStdString()), m_message(message), m_sql(sql), m_unique(uniqueViolation)
    {
    }
    QString message() const { return m_message; }
    QString sql() const { return m_sql; }
    // True when an insert or update broke a unique index (two workstations drew the same code).
    bool isUniqueViolation() const { return m_unique; }

    static QString connectionLost() { return QStringLiteral("连接失败"); }

private:
    QString m_message;
    QString m_sql;
    bool m_unique;
};
