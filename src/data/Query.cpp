#include "data/Query.h"
#include "data/Pdm.h"

#include <QRegularExpression>

namespace {
QDateTime parseDateTime(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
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

void Query::Close()
{
    const bool was = m_active;
    m_active = false;
    m_rows.clear();
    m_fields.clear();
    m_index.clear();
    m_row = -1;
    m_eof = m_bof = true;
    if (was)
        emit closed();
}

void Query::setSQL(const QString &jetSql)
{
    if (m_active)
        Close();
    m_sql = jetSql;
    m_params.clear();
}

void Query::setParam(const QString &name, const QVariant &value)
{
    QString n = name.toLower();
    if (n.startsWith(QLatin1Char(':')))
        n.remove(0, 1);
    m_params.insert(n, value);
}

void Query::Open()
{
    Close();
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    m_dm->execute(m_sql, m_params, &fields, &rows);
    m_fields = fields;
    for (int i = 0; i < m_fields.size(); ++i) {
        const QString key = m_fields.at(i).toLower();
        if (!m_index.contains(key))
            m_index.insert(key, i);
        // "t.col" is also reachable as "col" when that name is free.
        const int dot = key.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && !m_index.contains(key.mid(dot + 1)))
            m_index.insert(key.mid(dot + 1), i);
    }
    m_rows = std::move(rows);
    m_active = true;
    m_row = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    emit opened();
    emit currentChanged(m_row);
}

int Query::ExecSQL()
{
    Close();
    return m_dm->execute(m_sql, m_params);
}

void Query::Refresh()
{
    const int row = m_row;
    Open();
    if (row >= 0 && row < m_rows.size())
        setCurrent(row);
}

int Query::FieldIndex(const QString &name) const { return m_index.value(name.toLower(), -1); }

Field Query::FieldByName(const QString &name) const
{
    const int col = FieldIndex(name);
    if (col < 0)
        throw DbError(QStringLiteral("%1: Field '%2' not found").arg(objectName(), name), m_sql);
    if (m_row < 0 || m_row >= m_rows.size())
        return Field(name, QVariant());
    return Field(name, m_rows.at(m_row).at(col));
}

QVariant Query::value(int row, int column) const
{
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
    if (m_row + 1 < m_rows.size())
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
    m_eof = true;
    m_bof = m_rows.isEmpty();
    setCurrent(m_rows.size() - 1);
}

void Query::setRecNo(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_eof = m_bof = false;
    setCurrent(row);
}

bool Query::Locate(const QString &field, const QVariant &value)
{
    const int col = FieldIndex(field);
    if (col < 0)
        return false;
    const QString wanted = Field(QString(), value).asString();
    for (int r = 0; r < m_rows.size(); ++r) {
        if (Field(QString(), m_rows.at(r).at(col)).asString() == wanted) {
            m_eof = m_bof = false;
            setCurrent(r);
            return true;
        }
    }
    return false;
}
