#pragma once
// Jet (Access) SQL -> SQLite SQL. The forms write their statements in Jet SQL; each
// distinct statement text is translated once (cached). The translator is a small
// tokenizer-based rewriter; a construct it cannot translate raises JetSqlError
// naming the construct, never silently wrong SQL.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <stdexcept>

struct sqlite3;

class JetSqlError : public std::runtime_error {
public:
    explicit JetSqlError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

namespace JetSql {

// The engine whose text the translator writes.
enum class Dialect { SQLite, PostgreSQL };

struct Translation {
    QString sql;          // engine text; every named parameter replaced by '?'
    QStringList params;   // parameter names (without ':') in order of their '?'; a name may repeat
};

// Translates one statement. Throws JetSqlError. Without a dialect: SQLite.
Translation translate(const QString &jet, Dialect dialect);
Translation translate(const QString &jet);
// The same, through a cache per dialect keyed by the statement text (thread-unsafe, UI thread
// only). The reference stays valid until clearCache(), or until that dialect's cache starts
// afresh when it holds 20,000 texts (statement texts carry quoted values, so a long session
// makes many).
const Translation &translateCached(const QString &jet, Dialect dialect);
const Translation &translateCached(const QString &jet);
void clearCache();
int cacheSize(); // both dialects together

// PostgreSQL: the translator asks the connection's catalogue which table owns a column and
// which columns key a table (multi-table UPDATE and DELETE). The connection sets a lookup
// when it opens and clears it (nullptr) when it closes: it runs the given query with the
// table name bound to its one '?' and returns the first column of every row (empty when
// there is no such table or the query fails).
using CatalogLookup = std::function<QStringList(const QString &query, const QString &table)>;
void setPostgresCatalog(CatalogLookup lookup);

// PostgreSQL prepares only queries and row changes (SELECT, INSERT, UPDATE, DELETE, VALUES);
// a definition (CREATE TABLE … AS SELECT …, DROP …) runs as text. preparable() tells which
// an engine text is; withValues() writes the values of its '?' into the text as literals
// (Null, numbers, text quoted with '' doubled, dates as 'yyyy-MM-dd HH:mm:ss').
bool preparable(const QString &engineSql);
QString withValues(const QString &engineSql, const QList<QVariant> &values);

// PostgreSQL: the Jet functions and the translator's helpers as CREATE OR REPLACE FUNCTION
// statements (and the extensions they need), run in order on every open; now() and date()
// read the session setting lensora.clock ('yyyy-MM-dd HH:mm:ss', or '' for the real clock).
QStringList postgresFunctions();

// Splits a script into its statements at every separator that stands outside a literal
// ('text', "text", [name], `name`, #date#), so a quoted value may hold the separator.
// Pieces are trimmed; blank pieces are dropped.
QStringList splitScript(const QString &script, QChar separator = QLatin1Char('~'));

// A statement for the error log: the text with every quoted value and date literal
// replaced by '?' and #?#, so no customer value is kept; names and keywords stay.
QString withoutLiterals(const QString &sql);

// Registers the Jet functions (now, date, time, iif, DateAdd, DateDiff, DateValue, year, month,
// day, hour, minute, second, weekday, left, right, mid, len, trim, ltrim, rtrim, ucase, lcase,
// instr, format, cstr, cint, clng, cdbl, ccur, cdate, val, nz, int, fix, abs, round, sgn, isnull,
// string, space, chr, asc ...) on a SQLite connection. now() and date() read Clock.
// Also: the translator's helpers jetcat ('&'), jetadd/jetsub ('+'/'-' with Jet's date
// arithmetic and text joining), jetidiv ('\\'), jetpow ('^'); double-quoted "text" stops
// being read as a string (SQLITE_DBCONFIG_DQS_DML off: "x" is always a name); and db becomes
// the connection the translator asks which table owns a column (multi-table UPDATE without
// qualified SET targets) until it is closed.
void registerFunctions(sqlite3 *db);

} // namespace JetSql
