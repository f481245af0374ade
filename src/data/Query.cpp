/*
 * Query keeps the rows of one Jet statement, run through TFdm, in memory and moves a current row
 * over them. It signals before a reset, after opening or closing, around appended rows and when
 * the current row changes. In fetch-on-demand mode Open reads only the first batch from a cursor,
 * and navigation pulls further rows through ensureRow and fetchMore as needed; the cursor is let
 * go once it runs dry. Field wraps one value and converts it to text, number, boolean or date,
 * with stored date text parsed by parseStored and parseDateTime.
 */
#include "data/Query.h"
#include <optional>
#include "data/ListCursor.h"
#include "data/Pdm.h"
#include "data/Schema.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {
// The stored forms 'yyyy-MM-dd' and 'yyyy-MM-dd HH:mm:ss' read digit by digit: the general
// parser below is slow enough to show in a posting. Anything else (or an impossible date)
// goes on to it.
std::optional<QDateTime> parseStored(const QString &t)
{
    if (t.size() != 10 && t.size() != 19)
        return std::nullopt;
    const auto digits = [&t](int from, int count, int *value) {
        int v = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = t.at(i).unicode();
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *value = v;
        return true;
    };
    int y, mo, d, h = 0, mi = 0, s = 0;
    if (!digits(0, 4, &y) || t.at(4) != QLatin1Char('-') || !digits(5, 2, &mo) || t.at(7) != QLatin1Char('-')
        || !digits(8, 2, &d))
        return std::nullopt;
    if (t.size() == 19
        && (t.at(10) != QLatin1Char(' ') || !digits(11, 2, &h) || t.at(13) != QLatin1Char(':') || !digits(14, 2, &mi)
            || t.at(16) != QLatin1Char(':') || !digits(17, 2, &s)))
        return std::nullopt;
    const QDate date(y, mo, d);
    const QTime time(h, mi, s);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    return QDateTime(date, time);
}

// Trims the text, and empty text gives an invalid QDateTime. It tries the fast path, then each
// format in order, and the first valid result wins. A bare time is put on the fixed base day so
// the result is still a valid date-time.
QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    if (const auto stored = parseStored(t))
        return *stored;
    static const char *formats[] = {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy-MM-dd", "yyyy-M-d H:m:s",
                                    "yyyy-M-d", "yyyy/MM/dd HH:mm:ss", "yyyy/M/d", "yyyy-MM-ddTHH:mm:ss",
                                    "yyyy-MM-dd HH:mm:ss.zzz"};
    for (const char *f : formats) {
        QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    const QTime time = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    if (time.isValid())
        return QDateTime(QDate(1899, 12, 30), time);
    return {};
}
} // namespace

QString Field::asString() const
{
    if (isNull())
        return QString();
    // A double is written with ten decimals, then trailing zeros and the point are cut: 2.5 gives
    // "2.5" and 3.0 gives "3". A tiny negative such as -1e-11 rounds to "-0.0000000000", is
    // trimmed to "-0" and is shown as "0".
    if (m_value.typeId() == QMetaType::Double) {
        const double d = m_value.toDouble();
        QString s = QString::number(d, 'f', 10);
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        if (s == QLatin1String("-0"))
            s = QStringLiteral("0");
        return s;
    }
    QString s = m_value.toString();
    // Date-time text at midnight reads as the date alone, as a Jet date field does.
    if (s.size() == 19 && s.endsWith(QLatin1String(" 00:00:00")) && s.at(4) == QLatin1Char('-')
        && s.at(7) == QLatin1Char('-'))
        s.chop(9);
    return s;
}

int Field::asInteger() const { return int(asLargeInt()); }

qint64 Field::asLargeInt() const
{
    if (isNull())
        return 0;
    // Doubles round to the nearest whole number. Text that isn't an integer, such as "12.7", is
    // read as a number and rounded to 13, and anything unreadable gives 0.
    if (m_value.typeId() == QMetaType::Double)
        return qRound64(m_value.toDouble());
    bool ok = false;
    qint64 n = m_value.toLongLong(&ok);
    if (ok)
        return n;
    double d = m_value.toString().trimmed().toDouble(&ok);
    return ok ? qRound64(d) : 0;
}

double Field::asFloat() const
{
    if (isNull())
        return 0.0;
    bool ok = false;
    double d = m_value.toDouble(&ok);
    if (ok)
        return d;
    d = m_value.toString().trimmed().toDouble(&ok);
    return ok ? d : 0.0;
}

bool Field::asBoolean() const
{
    if (isNull())
        return false;
    // Besides true and false in any case, numeric text is true when nonzero, so "-1" is true; any
    // other text, including empty, is false.
    const QString s = m_value.toString().trimmed();
    if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    double d = s.toDouble(&ok);
    return ok && d != 0.0;
}

QDateTime Field::asDateTime() const
{
    if (isNull())
        return {};
    if (m_value.typeId() == QMetaType::QDateTime)
        return m_value.toDateTime();
    if (m_value.typeId() == QMetaType::QDate)
        return QDateTime(m_value.toDate(), QTime(0, 0));
    return parseDateTime(m_value.toString());
}

QDate Field::asDate() const { return asDateTime().date(); }

Query::Query(TFdm *dm, const QString &name, QObject *parent) : QObject(parent), m_dm(dm)
{
    setObjectName(name);
}

Query::~Query() { closeCursor(m_dm, m_cursor); }

void Query::clearRows()
{
    closeCursor(m_dm, m_cursor);
    m_active = false;
    m_rows.clear();
    m_fields.clear();
    m_index.clear();
    m_row = -1;
    m_eof = m_bof = true;
    m_total = -1;
}

void Query::Close()
{
    // Signals go out only when the query was open, so closing a closed query notifies nobody.
    const bool was = m_active;
    if (was)
        emit aboutToReset();
    clearRows();
    if (was)
        emit closed();
}

void Query::setSQL(const QString &jetSql)
{
    if (m_active)
        Close();
    m_sql = jetSql;
    // Parameters are cleared along with the SQL, so setParam must be called after setSQL.
    m_params.clear();
}

void Query::setParam(const QString &name, const QVariant &value)
{
    // Names are stored in lower case without a leading colon, so ":Code" and "code" set the same
    // parameter.
    QString n = name.toLower();
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    m_params.insert(n, value);
}

void Query::setFetchOnDemand(bool on, int batch)
{
    m_onDemand = on;
    m_batch = qMax(1, batch);
}

void Query::readField(const QStringList &fields)
{
    m_fields = fields;
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString key = m_fields.at(i).toLower();
        // The first column wins a name: for fields "a.id" and "b.id", "id" maps to 0. m_index is
        // not cleared here, so this relies on clearRows having run first.
        if (!m_index.contains(key))
            m_index.insert(key, i);
        // "t.col" is also reachable as "col" when that name is free.
        const int dot = key.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && !m_index.contains(key.mid(dot + 1)))
            m_index.insert(key.mid(dot + 1), i);
    }
}

void Query::Open()
{
    emit aboutToReset();
    clearRows();
    try {
        if (m_onDemand) {
            m_cursor = m_dm->openCursor(m_sql, m_params);
            const QSqlRecord rec = m_cursor->record();
            QStringList fields;
            for (int i = 0; i < rec.count(); ++i)
                fields.append(m_dm->isPostgres() ? Schema::columnName(rec.fieldName(i)) : rec.fieldName(i));
            readField(fields);
            readRows(m_batch, m_rows);
        } else {
            QStringList fields;
            QVector<QVector<QVariant>> rows;
            m_dm->execute(m_sql, m_params, &fields, &rows);
            readField(fields);
            m_rows = std::move(rows);
        }
    } catch (...) {
        clearRows();
        emit closed();
        throw;
    }
    m_active = true;
    m_row = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    emit opened();
    emit currentChanged(m_row);
}

// Steps the open statement for up to `limit` rows (all when negative). The statement is
// let go once it runs dry. A statement that fails while stepping (a rollback on this
// connection aborts pending reads) is run again and stepped past the rows held.
int Query::readRows(int limit, QVector<QVector<QVariant>> &out)
{
    if (!m_cursor)
        return 0;
    const int n = m_fields.size();
    int read = 0;
    // A second attempt runs only after a stepping error. read carries over between attempts, so
    // the limit covers the rows read in both.
    for (int attempt = 0; attempt < 2; ++attempt) {
        while (limit < 0 || read < limit) {
            if (!m_cursor->next())
                break;
            QVector<QVariant> row(n);
            for (int i = 0; i < n; ++i)
                row[i] = m_cursor->value(i);
            out.append(std::move(row));
            ++read;
        }
        // Reaching the limit keeps the cursor for later fetches. Otherwise the statement ran dry
        // or failed.
        if ((limit >= 0 && read >= limit))
            return read;
        if (!m_cursor->lastError().isValid() || attempt == 1)
            break;
        // The statement was aborted under us: run it again and skip what is held.
        closeCursor(m_dm, m_cursor);
        m_cursor = m_dm->openCursor(m_sql, m_params);
        // When out is m_rows, the rows read so far are already counted in it; a separate buffer
        // such as fetchMore's adds its own. For example, 100 held plus 30 just read gives 130 rows
        // to skip.
        const qsizetype skip = m_rows.size() + (&out == &m_rows ? 0 : out.size());
        for (qsizetype i = 0; i < skip && m_cursor->next(); ++i) {}
    }
    closeCursor(m_dm, m_cursor);
    return read;
}

int Query::fetchMore(int rows)
{
    if (!m_cursor)
        return 0;
    QVector<QVector<QVariant>> more;
    readRows(rows < 0 ? m_batch : rows, more);
    if (more.isEmpty())
        return 0;
    const int first = m_rows.size();
    // The append is announced with the first and last new indexes: with 100 rows held and 50 read,
    // that is 100 to 149.
    emit rowsAboutToBeAppended(first, first + more.size() - 1);
    m_rows.append(std::move(more));
    // If the current row was the last one held and marked at end, the new rows lie after it, so it
    // is no longer at end.
    if (m_eof && m_row == first - 1)
        m_eof = false;
    emit rowsAppended();
    return m_rows.size() - first;
}

void Query::fetchAll()
{
    while (m_cursor)
        fetchMore(64 * 1024);
}

// With a batch of 100, 100 rows held and row 5000 asked for, one fetch of 4901 rows runs. The
// result is true only if the rows reach that index.
bool Query::ensureRow(int row)
{
    // A jump far ahead (a scroll bar dragged, setRecNo) fetches in one go.
    while (row >= m_rows.size() && m_cursor)
        fetchMore(qMax(m_batch, row + 1 - int(m_rows.size())));
    return row < m_rows.size();
}

qint64 Query::TotalCount()
{
    if (!m_active)
        return 0;
    if (!m_cursor)
        return m_rows.size();
    // While rows remain unread, the count comes from a separate count(*) over the same SQL and
    // parameters. It is kept until clearRows resets m_total.
    if (m_total < 0)
        m_total = Aggregate({}).value(0).toLongLong();
    return m_total;
}

QVector<QVariant> Query::Aggregate(const QStringList &sumFields)
{
    return m_dm->aggregate(m_sql, m_params, sumFields);
}

int Query::ExecSQL()
{
    // Closing first drops the held rows and any open cursor before the statement runs.
    Close();
    return m_dm->execute(m_sql, m_params);
}

void Query::Refresh()
{
    // The row position is restored, not the record itself: if fewer rows come back, the query
    // stays on the first row that Open chose.
    const int row = m_row;
    Open();
    if (row >= 0 && ensureRow(row))
        setCurrent(row);
}

int Query::FieldIndex(const QString &name) const { return m_index.value(name.toLower(), -1); }

Field Query::FieldByName(const QString &name) const
{
    const int col = FieldIndex(name);
    // An unknown name throws, naming the query. With no current row, a Field holding an empty
    // QVariant comes back.
    if (col < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name), m_sql);
    if (m_row < 0 || m_row >= m_rows.size())
        return Field(name, QVariant());
    return Field(name, m_rows.at(m_row).at(col));
}

QVariant Query::value(int row, int column) const
{
    // Only rows already held count here; no more are fetched.
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_fields.size())
        return {};
    return m_rows.at(row).at(column);
}

QVariant Query::value(int row, const QString &name) const { return value(row, FieldIndex(name)); }

void Query::setCurrent(int row)
{
    if (row == m_row)
        return;
    m_row = row;
    emit currentChanged(m_row);
}

void Query::First()
{
    m_bof = true;
    m_eof = m_rows.isEmpty();
    setCurrent(m_rows.isEmpty() ? -1 : 0);
}

void Query::Next()
{
    m_bof = false;
    // The next row is fetched if needed. Past the end, eof is set and the current row stays on the
    // last one.
    if (ensureRow(m_row + 1))
        setCurrent(m_row + 1);
    else
        m_eof = true;
}

void Query::Prior()
{
    m_eof = false;
    if (m_row > 0)
        setCurrent(m_row - 1);
    else
        m_bof = true;
}

void Query::Last()
{
    // In on-demand mode this reads the whole result before moving.
    fetchAll();
    m_eof = true;
    m_bof = m_rows.isEmpty();
    setCurrent(m_rows.size() - 1);
}

void Query::setRecNo(int row)
{
    // A negative row, or one past the end of the result, leaves the position and the flags
    // unchanged.
    if (row < 0 || !ensureRow(row))
        return;
    m_eof = m_bof = false;
    setCurrent(row);
}

bool Query::Locate(const QString &field, const QVariant &value)
{
    const int col = FieldIndex(field);
    if (col < 0)
        return false;
    // Both sides are compared as asString text, so a double 3.0 matches "3". The scan fetches rows
    // as it goes and may read the whole result; on a miss the current row stays as it was.
    const QString wanted = Field(QString(), value).asString();
    for (int r = 0; ensureRow(r); ++r) {
        if (Field(QString(), m_rows.at(r).at(col)).asString() == wanted) {
            m_eof = m_bof = false;
            setCurrent(r);
            return true;
        }
    }
    return false;
}
