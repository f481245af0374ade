#include "data/TextIndex.h"

#include "data/DbError.h"
#include "data/Pdm.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace TextIndex {

namespace {

QString name(const Layout &s, const char *suffix) { return QLatin1String(s.prefix) + QLatin1String(suffix); }
QString trigger(const Layout &s, const char *suffix)
{
    return QLatin1String(s.triggerPrefix) + QLatin1String(suffix);
}

void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError::fromSql(q.lastError(), sql);
}

// Space-separated short pieces of one value (row is "new.", "old." or ""): every
// character and every pair of neighbouring characters, ASCII letters in lower case (as
// LIKE compares them), each written as the tag and the hex of its UTF-8 bytes, so that
// every piece is one plain word for the full-text tokenizer.
QString piecesOf(const Layout &s, const QString &row, const Column &c)
{
    const QString v = row + QLatin1String(c.column);
    const QString t = QString(QLatin1Char(c.tag));
    return QStringLiteral("coalesce((select group_concat('%1'||hex(lower(substr(%2,n,1)))"
                          "||case when n<length(%2) then ' %1'||hex(lower(substr(%2,n,2))) else '' end,' ')"
                          " from %3 where n<=length(%2)),'')")
        .arg(t, v, name(s, "_seq"));
}

QString allPieces(const Layout &s, const QString &row)
{
    QStringList parts;
    for (const Column &c : s.columns)
        parts << piecesOf(s, row, c);
    return parts.join(QStringLiteral("||' '||"));
}

QString values(const Layout &s, const QString &row)
{
    QStringList parts;
    for (const Column &c : s.columns)
        parts << row + QLatin1String(c.column);
    return parts.join(QLatin1Char(','));
}

QString ftsColumns(const Layout &s)
{
    QStringList parts;
    for (const Column &c : s.columns)
        parts << QLatin1String(c.ftsColumn);
    return parts.join(QLatin1Char(','));
}

QString tooLong(const Layout &s, const QString &row)
{
    QStringList parts;
    for (const Column &c : s.columns)
        parts << QStringLiteral("coalesce(length(%1%2),0)").arg(row, QLatin1String(c.column));
    return QStringLiteral("max(%1)>%2").arg(parts.join(QLatin1Char(','))).arg(s.shortLength);
}

QString addStatements(const Layout &s, const QString &row, const QString &rowid)
{
    return QStringLiteral("insert into %5(rowid,%6) values(%1,%2);"
                          "insert into %7(rowid,g) values(%1,%3);"
                          "insert or ignore into %8(id) select %1 where %4;")
        .arg(rowid, values(s, row), allPieces(s, row), tooLong(s, row), name(s, "_tri"), ftsColumns(s),
             name(s, "_gram"), name(s, "_long"));
}

QString removeStatements(const Layout &s)
{
    const QString old = QStringLiteral("old.");
    return QStringLiteral("insert into %3(%3,rowid,%4) values('delete',old.rowid,%1);"
                          "insert into %5(%5,rowid,g) values('delete',old.rowid,%2);"
                          "delete from %6 where id=old.rowid;")
        .arg(values(s, old), allPieces(s, old), name(s, "_tri"), ftsColumns(s), name(s, "_gram"),
             name(s, "_long"));
}

// ASCII letters lowered, as LIKE and SQLite's lower() fold them; other characters kept.
QString asciiLower(const QString &s)
{
    QString out = s;
    for (QChar &ch : out)
        if (ch.unicode() >= 'A' && ch.unicode() <= 'Z')
            ch = QChar(ch.unicode() + 32);
    return out;
}

QString ftsPhrase(const QString &text)
{
    QString t = text;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

bool anyLongValue(TFdm *dm, const Layout &s)
{
    QSqlQuery q(dm->database());
    if (!q.exec(QStringLiteral("select 1 from %1 limit 1").arg(name(s, "_long"))))
        throw DbError::fromSql(q.lastError(), q.lastQuery());
    return q.next();
}

QString pattern(const QString &text) { return QLatin1Char('%') + text + QLatin1Char('%'); }

QString conditionWith(const Layout &layout, int columns, const QString &qualifier, const QString &value,
                      const char *form)
{
    const QString q = qualifier.isEmpty() ? QString() : qualifier + QLatin1Char('.');
    QStringList parts;
    for (const Column &c : layout.columns)
        if (columns & c.flag)
            parts << QString::fromLatin1(form).arg(q + QLatin1String(c.column), value);
    return QLatin1Char('(') + parts.join(QStringLiteral("or")) + QLatin1Char(')');
}

QString plainWith(const Layout &layout, int columns, const QString &qualifier, const QString &value)
{
    return conditionWith(layout, columns, qualifier, value, "(%1 like %2)");
}

// The trigram indexes of one column on PostgreSQL: on its text and on its search key.
QString pgIndexName(const Layout &s, const Column &c)
{
    return QStringLiteral("%1_trgm_%2").arg(QLatin1String(s.prefix), QString::fromLatin1(c.column).toLower());
}
QString pgKeyIndexName(const Layout &s, const Column &c)
{
    return QStringLiteral("%1_key_%2").arg(QLatin1String(s.prefix), QString::fromLatin1(c.column).toLower());
}

} // namespace

QString plainCondition(const Layout &layout, const QString &text, int columns, const QString &qualifier)
{
    return plainWith(layout, columns, qualifier, TFdm::Quoted(pattern(text)));
}

QString plainConditionWithParam(const Layout &layout, int columns, const QString &qualifier, const QString &param)
{
    return plainWith(layout, columns, qualifier, QLatin1Char(':') + param);
}

QString plainConditionWithValue(const Layout &layout, int columns, const QString &qualifier, const QString &value)
{
    return plainWith(layout, columns, qualifier, value);
}

bool hasWildcard(const QString &text)
{
    return text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_'));
}

QString likePattern(const QString &text)
{
    return pattern(text);
}

bool needsKey(const QString &text)
{
    // Two ASCII characters are four hex digits of the key: two trigrams, where the text
    // itself has none.
    if (text.size() == 2 && !hasWildcard(text))
        return true;
    for (const QChar c : text)
        if (c.unicode() > 0x7f)
            return true;
    return false;
}

QString keyPattern(const QString &text)
{
    return pattern(QString::fromLatin1(asciiLower(text).toUtf8().toHex()));
}

bool hasCase(const QString &text)
{
    for (const QChar c : text)
        if ((c.unicode() >= 'A' && c.unicode() <= 'Z') || (c.unicode() >= 'a' && c.unicode() <= 'z'))
            return true;
    return false;
}

bool serverUsesTerm(const QString &text)
{
    return needsKey(text) || !hasCase(text);
}

QString serverCondition(const Layout &layout, const QString &text, int columns, const QString &qualifier,
                        const QString &pattern, const QString &key, const QString &term)
{
    // Joined by hand: the values may hold '%' followed by digits.
    const bool keyed = needsKey(text);
    // LIKE folds ASCII letters alone: for a text without them its answer is the text found
    // as it stands, a plain strpos. A walk of the table then costs a third of a test that
    // lowers every value first (a member walk of 120,000 rows: 30 ms instead of 83 ms).
    const bool exact = !hasCase(text);
    const QString termText = QStringLiteral("cast(") + term + QStringLiteral(" as text)");
    const QString q = qualifier.isEmpty() ? QString() : qualifier + QLatin1Char('.');
    QStringList parts;
    for (const Column &c : layout.columns) {
        if (!(columns & c.flag))
            continue;
        const QString col = q + QLatin1String(c.column);
        const QString asText = QStringLiteral("cast(") + col + QStringLiteral(" as text)");
        // A keyed term tests the column itself (not its text, whose index holds no trigram
        // of it and would hand back every row), the cheap test first for a walk. That test
        // is the text found in the column, both lowered as LIKE lowers them, which is
        // LIKE's own answer for a text without wildcards: the planner, which knows nothing
        // of strpos, then weighs the key's test alone instead of the product of two tests
        // that hold for the same rows.
        // An exact term is found by strpos first and keeps its LIKE, which the column's
        // trigram index serves (and which a walk reaches only for the rows that hold it).
        const QString found = exact ? QStringLiteral("strpos(") + asText + QStringLiteral(", ") + termText
                                          + QStringLiteral(") <> 0")
                                    : QStringLiteral("strpos(lower(") + asText + QStringLiteral("), lower(") + termText
                                          + QStringLiteral(")) <> 0");
        if (keyed)
            parts << QLatin1Char('(') + found + QStringLiteral(" and lensora_search_key(") + asText
                         + QStringLiteral(") like ") + key + QLatin1Char(')');
        else if (exact)
            parts << QLatin1Char('(') + found + QStringLiteral(" and ") + asText + QStringLiteral(" like ") + pattern
                         + QLatin1Char(')');
        else
            parts << QLatin1Char('(') + asText + QStringLiteral(" like ") + pattern + QLatin1Char(')');
    }
    return QLatin1Char('(') + parts.join(QStringLiteral("or")) + QLatin1Char(')');
}

Path indexPath(TFdm *dm, const Layout &layout, const QString &text, int columns)
{
    if (text.isEmpty())
        return Empty;
    bool any = false;
    for (const Column &c : layout.columns)
        any = any || (columns & c.flag);
    if (!any || hasWildcard(text))
        return Plain;
    // pg_trgm narrows by whole trigrams: a single ASCII character walks the table (a
    // non-ASCII character is two or more bytes, two characters four hex digits of the key).
    if (dm->isPostgres() && !needsKey(text)) {
        bool word = false;  // pg_trgm's trigrams come from letters and digits
        for (const QChar c : text)
            word = word || c.isLetterOrNumber();
        if (text.size() < 3 || !word)
            return Plain;
    }
    if (!indexPresent(dm, layout))
        return Plain;
    if (dm->isPostgres() || text.toUcs4().size() >= 3)
        return Trigram;
    return anyLongValue(dm, layout) ? Plain : Short;
}

QString indexTable(const Layout &layout, Path path)
{
    return name(layout, path == Trigram ? "_tri" : "_gram");
}

QString matchQuery(const Layout &layout, Path path, const QString &text, int columns)
{
    if (path == Trigram) {
        // The phrase restricted to the chosen columns.
        QStringList cols;
        for (const Column &c : layout.columns)
            if (columns & c.flag)
                cols << QLatin1String(c.ftsColumn);
        return QLatin1Char('{') + cols.join(QLatin1Char(' ')) + QStringLiteral("} : ") + ftsPhrase(text);
    }
    // The piece under each chosen column's tag.
    const QString hex = QString::fromLatin1(asciiLower(text).toUtf8().toHex().toUpper());
    QStringList words;
    for (const Column &c : layout.columns)
        if (columns & c.flag)
            words << QLatin1Char(c.tag) + hex;
    return words.join(QStringLiteral(" OR "));
}

int hitsUpTo(TFdm *dm, const Layout &layout, Path path, const QString &text, int columns, int limit)
{
    const QString table = indexTable(layout, path);
    QSqlQuery q(dm->database());
    q.prepare(QStringLiteral("select count(*) from (select 1 from %1 where %1 match ? limit %2)").arg(table).arg(limit));
    q.addBindValue(matchQuery(layout, path, text, columns));
    if (!q.exec() || !q.next())
        throw DbError::fromSql(q.lastError(), q.lastQuery());
    return q.value(0).toInt();
}

qint64 rowidOfHit(TFdm *dm, const Layout &layout, Path path, const QString &text, int columns, int n)
{
    const QString table = indexTable(layout, path);
    QSqlQuery q(dm->database());
    q.prepare(QStringLiteral("select rowid from %1 where %1 match ? limit 1 offset %2").arg(table).arg(n - 1));
    q.addBindValue(matchQuery(layout, path, text, columns));
    if (!q.exec())
        throw DbError::fromSql(q.lastError(), q.lastQuery());
    return q.next() ? q.value(0).toLongLong() : -1;
}

QString rowidCondition(const Layout &layout, Path path, const QString &text, int columns, const QString &rowidExpr,
                       const QString &param, QHash<QString, QVariant> &params)
{
    const QString table = indexTable(layout, path);
    params.insert(param, matchQuery(layout, path, text, columns));
    return QStringLiteral("%1 in (select rowid from %2 where %2=:%3)").arg(rowidExpr, table, param);
}

QString rowidConditionQuoted(const Layout &layout, Path path, const QString &text, int columns,
                             const QString &rowidExpr)
{
    const QString table = indexTable(layout, path);
    return QStringLiteral("%1 in (select rowid from %2 where %2=%3)")
        .arg(rowidExpr, table, TFdm::Quoted(matchQuery(layout, path, text, columns)));
}

bool indexPresent(TFdm *dm, const Layout &layout)
{
    QSqlQuery q(dm->database());
    if (dm->isPostgres()) {
        // Two trigram indexes per column.
        QStringList names;
        for (const Column &c : layout.columns)
            names << pgIndexName(layout, c) << pgKeyIndexName(layout, c);
        q.prepare(QStringLiteral("select count(*) from pg_indexes where schemaname = current_schema() "
                                 "and tablename = ? and indexname = any(string_to_array(?, ','))"));
        q.addBindValue(QString::fromLatin1(layout.table).toLower());
        q.addBindValue(names.join(QLatin1Char(',')));
        if (!q.exec() || !q.next())
            throw DbError::fromSql(q.lastError(), q.lastQuery());
        return q.value(0).toInt() == 2 * int(layout.columns.size());
    }
    q.prepare(QStringLiteral("select count(*) from sqlite_master where (type='trigger' and name in (?,?,?)) "
                             "or (type='table' and name in (?,?,?,?))"));
    for (const char *t : {"_ai", "_ad", "_au"})
        q.addBindValue(trigger(layout, t));
    for (const char *t : {"_tri", "_gram", "_long", "_seq"})
        q.addBindValue(name(layout, t));
    if (!q.exec() || !q.next())
        return false;
    return q.value(0).toInt() == 7;
}

void createIndex(QSqlDatabase &db, const Layout &s)
{
    if (db.driverName() == QLatin1String("QPSQL")) {
        // One trigram GIN index per searched column (pg_trgm folds case, so it serves
        // case-blind substring tests of the text).
        // The search key: lower() folds ASCII letters alone in a database of character
        // class C, as LIKE does; the hex digits are word characters to pg_trgm whatever
        // the text. Immutable, so that an index can hold it.
        // In a UTF-8 database the bytes come from the text's own input form with every
        // backslash doubled (bytea's escape form), which the planner inlines into the
        // statement: a key then costs about a tenth of a call of a function of its own
        // (convert_to is only stable, so a function using it stays a call).
        QSqlQuery encoding(db);
        const bool utf8 = encoding.exec(QStringLiteral("select current_setting('server_encoding')")) && encoding.next()
                          && encoding.value(0).toString() == QLatin1String("UTF8");
        encoding.finish();
        run(db, QStringLiteral("create or replace function lensora_search_key(t text) returns text language sql "
                               "immutable strict parallel safe as $f$ select %1 $f$")
                    .arg(utf8 ? QStringLiteral("encode(cast(replace(lower(t), chr(92), chr(92) || chr(92)) as bytea), 'hex')")
                              : QStringLiteral("encode(convert_to(lower(t), 'UTF8'), 'hex')")));
        for (const Column &c : s.columns) {
            const QString col = QString::fromLatin1(c.column).toLower(), table = QString::fromLatin1(s.table).toLower();
            run(db, QStringLiteral("create index if not exists %1 on %3 using gin ((%2::text) gin_trgm_ops)")
                        .arg(pgIndexName(s, c), col, table));
            run(db, QStringLiteral("create index if not exists %1 on %3 using gin (lensora_search_key(%2::text) gin_trgm_ops)")
                        .arg(pgKeyIndexName(s, c), col, table));
        }
        return;
    }
    // Numbers 1..shortLength for cutting values into pieces inside the triggers.
    run(db, QStringLiteral("create table if not exists %1(n integer primary key)").arg(name(s, "_seq")));
    run(db, QStringLiteral("with recursive s(n) as (select 1 union all select n+1 from s where n<%1) "
                           "insert or ignore into %2(n) select n from s")
                .arg(s.shortLength)
                .arg(name(s, "_seq")));
    // An engine built without full-text search keeps no index: searches then use the
    // plain condition, and the database stays usable.
    {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("select sqlite_compileoption_used('ENABLE_FTS5')")) || !probe.next()
            || probe.value(0).toInt() != 1)
            return;
    }
    const QString tri = name(s, "_tri"), gram = name(s, "_gram"), longValues = name(s, "_long");
    // Contentless: the text stays in the table; the index keeps only what a search needs.
    run(db, QStringLiteral("create virtual table if not exists %1 using fts5(%2,tokenize='trigram',content='')")
                .arg(tri, ftsColumns(s)));
    run(db, QStringLiteral("create virtual table if not exists %1 using fts5(g,content='',detail=none)").arg(gram));
    run(db, QStringLiteral("create table if not exists %1(id integer primary key)").arg(longValues));

    for (const char *t : {"_ai", "_ad", "_au"})
        run(db, QStringLiteral("drop trigger if exists %1").arg(trigger(s, t)));
    QStringList watched;
    for (const Column &c : s.columns)
        watched << QLatin1String(c.column);
    const QString table = QLatin1String(s.table);
    run(db, QStringLiteral("create trigger %1 after insert on %2 begin %3 end")
                .arg(trigger(s, "_ai"), table, addStatements(s, QStringLiteral("new."), QStringLiteral("new.rowid"))));
    run(db, QStringLiteral("create trigger %1 after delete on %2 begin %3 end")
                .arg(trigger(s, "_ad"), table, removeStatements(s)));
    // Only a change of an indexed value (compared byte for byte) touches the index.
    QStringList changed;
    for (const QString &c : watched)
        changed << QStringLiteral("old.%1 is not new.%1 collate binary").arg(c);
    run(db, QStringLiteral("create trigger %1 after update of %2 on %3 when %4 begin %5 %6 end")
                .arg(trigger(s, "_au"), watched.join(QLatin1Char(',')), table, changed.join(QStringLiteral(" or ")),
                     removeStatements(s), addStatements(s, QStringLiteral("new."), QStringLiteral("new.rowid"))));

    // The rows already there.
    run(db, QStringLiteral("insert into %1(%1) values('delete-all')").arg(tri));
    run(db, QStringLiteral("insert into %1(%1) values('delete-all')").arg(gram));
    run(db, QStringLiteral("delete from %1").arg(longValues));
    run(db, QStringLiteral("insert into %1(rowid,%2) select rowid,%3 from %4")
                .arg(tri, ftsColumns(s), values(s, QString()), table));
    run(db, QStringLiteral("insert into %1(rowid,g) select rowid,%2 from %3").arg(gram, allPieces(s, QString()), table));
    run(db, QStringLiteral("insert into %1(id) select rowid from %2 where %3").arg(longValues, table, tooLong(s, QString())));
}

} // namespace TextIndex
