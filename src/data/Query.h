#pragma once
// A dataset over the shared connection with a static cursor: set the Jet SQL text
// and parameters, Open (every row fetched) or ExecSQL, then read fields of the
// current row by name. Field names compare without case, as in Jet.
//
// Lists that may be long open in fetch-on-demand mode instead: Open reads the first
// rows and keeps the statement stepping; the grid asks for more as it scrolls
// (canFetchMore/fetchMore), moving the cursor past the rows held fetches on, and
// TotalCount/aggregates come from one aggregate query, so memory and the time to the
// first screen do not grow with the number of rows.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <memory>

class QSqlQuery;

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
    ~Query() override;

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

    // Fetch-on-demand mode (set before Open; Close keeps it, setSQL keeps it).
    void setFetchOnDemand(bool on, int batch = 256);
    bool fetchOnDemand() const { return m_onDemand; }
    // True while the statement may still have rows that are not held yet.
    bool canFetchMore() const { return m_cursor != nullptr; }
    // Reads up to `rows` more rows; returns how many arrived. Throws DbError.
    int fetchMore(int rows = -1);
    // Reads every remaining row.
    void fetchAll();
    // The number of rows of the whole result (all of them counted once, by an aggregate
    // query in fetch-on-demand mode; the rows held otherwise).
    qint64 TotalCount();
    // count(*) and sum of each field over the whole result, by one aggregate query.
    QVector<QVariant> Aggregate(const QStringList &sumFields);

    // The rows held (all rows unless fetch-on-demand mode holds back the rest).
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
    // Before the rows change wholesale (Open, Close): models begin their reset here.
    void aboutToReset();
    // Before and after rows first..last are appended by fetchMore.
    void rowsAboutToBeAppended(int first, int last);
    void rowsAppended();
    void opened();
    void closed();
    void currentChanged(int row);

private:
    void setCurrent(int row);
    void clearRows();
    void readField(const QStringList &fields);
    bool ensureRow(int row);
    int readRows(int limit, QVector<QVector<QVariant>> &out);

    std::unique_ptr<QSqlQuery> m_cursor;
    bool m_onDemand = false;
    int m_batch = 256;
    qint64 m_total = -1;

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
