#pragma once
// A dataset over the shared connection with a static cursor: set the Jet SQL text
// and parameters, Open (every row fetched) or ExecSQL, then read fields of the
// current row by name. Field names compare without case, as in Jet.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

class TFdm;

// One field value of the current row, with Delphi-style typed readers.
class Field {
public:
    Field() = default;
    Field(const QString &name, const QVariant &value) : m_name(name), m_value(value) {}
    QString name() const { return m_name; }
    QVariant value() const { return m_value; }
    bool isNull() const { return m_value.isNull() || !m_value.isValid(); }
    // Text; a null is empty. A stored date-time at midnight reads as the date alone.
    QString asString() const;
    int asInteger() const;
    qint64 asLargeInt() const;
    double asFloat() const;
    bool asBoolean() const;
    QDateTime asDateTime() const;   // invalid for null or unreadable text
    QDate asDate() const;

private:
    QString m_name;
    QVariant m_value;
};

class Query : public QObject {
    Q_OBJECT
public:
    Query(TFdm *dm, const QString &name, QObject *parent = nullptr);

    TFdm *dm() const { return m_dm; }

    void Close();
    bool Active() const { return m_active; }

    void setSQL(const QString &jetSql);   // clears the parameter values
    QString SQL() const { return m_sql; }

    // Named parameters (":aa" in the text): QDate/QDateTime are bound as ISO text,
    // bool as 1/0, a null QVariant as NULL.
    void setParam(const QString &name, const QVariant &value);
    QVariant param(const QString &name) const { return m_params.value(name.toLower()); }

    // Runs the SQL and fetches every row; the cursor is on the first row. Throws DbError.
    void Open();
    // Runs the SQL as a statement and returns the number of rows changed. Throws DbError.
    int ExecSQL();

    int RecordCount() const { return m_rows.size(); }
    bool IsEmpty() const { return m_rows.isEmpty(); }
    int FieldCount() const { return m_fields.size(); }
    QStringList FieldNames() const { return m_fields; }
    int FieldIndex(const QString &name) const;   // -1 when there is no such field
    bool HasField(const QString &name) const { return FieldIndex(name) >= 0; }
    // The field of the current row. Throws DbError for an unknown field; on an empty
    // result the field reads as null.
    Field FieldByName(const QString &name) const;
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &name) const;

    // Cursor.
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    int RecNo() const { return m_row; }      // 0-based row index, -1 when empty
    void setRecNo(int row);
    // Moves to the first row whose field equals value (exact text match); false if none.
    bool Locate(const QString &field, const QVariant &value);

    // Replaces the rows after a refresh with the same SQL and parameters, keeping the
    // cursor on the same row number where possible.
    void Refresh();

signals:
    void opened();
    void closed();
    void currentChanged(int row);

private:
    void setCurrent(int row);

    TFdm *m_dm;
    QString m_sql;
    QHash<QString, QVariant> m_params;   // lower-case names
    QStringList m_fields;
    QHash<QString, int> m_index;         // lower-case field name -> column
    QVector<QVector<QVariant>> m_rows;
    int m_row = -1;
    bool m_active = false;
    bool m_eof = true;
    bool m_bof = true;
};
