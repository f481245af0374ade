#include "data/Numbering.h"
#include "data/EngineStatement.h"
#include "data/Pdm.h"

#include <QVariant>

namespace {

// Digits beyond this do not fit a 64-bit number; such values do not count.
constexpr int kMaxDigits = 18;

QString quoteId(const QString &name)
{
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Characters as the database counts them (length(), substr()).
int charCount(const QString &s) { return int(s.toUcs4().size()); }

QString padded(qint64 number, int width)
{
    return QString::number(number).rightJustified(width, QLatin1Char('0'));
}

// The running number of a code of the generated form, or -1.
qint64 serialValue(const QString &code, const QString &prefix, int width)
{
    if (!code.startsWith(prefix, Qt::CaseInsensitive))
        return -1;
    const QString tail = code.mid(prefix.size());
    if (tail.size() < width || tail.size() > kMaxDigits || (tail.size() > width && tail.startsWith(QLatin1Char('0'))))
        return -1;
    for (const QChar c : tail)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return tail.toLongLong();
}

} // namespace

QString SerialIndexSql(const QString &table, const QString &field)
{
    return QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (length(%3), %3)")
        .arg(quoteId(QStringLiteral("ix_%1_serial_%2").arg(table, field)), quoteId(table), quoteId(field));
}

QString SerialDrawSql(bool postgres, const QString &quotedTable, const QString &quotedField)
{
    // On PostgreSQL the digits test is a CASE, which the planner counts as passing half
    // the rows: it estimates "!~" as passing almost none and then reads every value of
    // the range and sorts them, in place of stepping an index back to the first that passes.
    return QStringLiteral("SELECT %1 FROM %2 WHERE length(%1) = ? AND %1 >= ? AND %1 < ? "
                          "AND %3 ORDER BY %1 DESC LIMIT 1")
        .arg(quotedField, quotedTable,
             postgres ? QStringLiteral("CASE WHEN substr(%1, ?) ~ '[^0-9]' THEN false ELSE true END").arg(quotedField)
                      : QStringLiteral("substr(%1, ?) NOT GLOB '*[^0-9]*'").arg(quotedField));
}

QString NextSerial(TFdm *dm, const QString &field, const QString &table, const QString &zeroPattern,
                   const QString &prefix)
{
    const QString pattern = zeroPattern.isEmpty() ? QStringLiteral("0") : zeroPattern;
    const int width = int(pattern.size());
    const int p = charCount(prefix);
    if (!dm->Connected())
        throw DbError(DbError::connectionLost(), QString(), DbError::Kind::ConnectionLost);
    // PostgreSQL holds every name in lower case.
    const bool pg = dm->isPostgres();
    const QString f = quoteId(pg ? field.toLower() : field), t = quoteId(pg ? table.toLower() : table);

    // The longest value of the column (one seek on the serial index).
    const QString longestSql = QStringLiteral("SELECT max(length(%1)) FROM %2").arg(f, t);
    QVector<QVector<QVariant>> rows;
    runEngineStatement(dm, longestSql, {}, &rows);
    const int longest = rows.isEmpty() ? 0 : rows.first().first().toInt();

    // A longer running number is a larger one, so the lengths are tried from the longest
    // down; within one length text order is number order. The range [prefix+"0",
    // prefix+":") holds exactly the values whose first character after the prefix is a
    // digit (':' follows '9'); longer than the width, a leading zero is not generated.
    const QString topSql = SerialDrawSql(pg, t, f);
    const QString upper = prefix + QLatin1Char(':');
    for (int len = std::min(longest, p + kMaxDigits); len >= p + width; --len) {
        rows.clear();
        runEngineStatement(dm, topSql, {len, prefix + QLatin1Char(len > p + width ? '1' : '0'), upper, p + 1},
                           &rows);
        if (!rows.isEmpty()) {
            const QString tail = rows.first().first().toString().mid(prefix.size());
            return prefix + padded(tail.toLongLong() + 1, width);
        }
    }
    return prefix + pattern;
}

QString InsertWithNextSerial(TFdm *dm, const QString &field, const QString &table, const QString &zeroPattern,
                             const QString &prefix, const std::function<void(const QString &)> &insert,
                             const QString &drawn, int attempts)
{
    const int width = zeroPattern.isEmpty() ? 1 : int(zeroPattern.size());
    const auto draw = [&](const QString &collided) {
        QString code = NextSerial(dm, field, table, zeroPattern, prefix);
        // A row this connection cannot see (another workstation's, not yet committed)
        // holds the number that collided: go past it rather than draw it again.
        const qint64 last = serialValue(collided, prefix, width);
        if (last >= 0 && serialValue(code, prefix, width) <= last)
            code = prefix + padded(last + 1, width);
        return code;
    };
    return dm->InsertWithRetry(draw, insert, drawn, attempts);
}
