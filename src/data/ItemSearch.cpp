#include "data/ItemSearch.h"

#include "data/DbError.h"
#include "data/Pdm.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

// The indexed columns: item column, full-text column, tag of the short pieces.
struct Indexed {
    int flag;
    const char *column;
    const char *ftsColumn;
    char tag;
};
const Indexed kColumns[] = {
    {ItemSearch::Code, "Xmbm", "xc", 'c'},
    {ItemSearch::Name, "xmmc", "xn", 'n'},
    {ItemSearch::Mnemonic, "Xmjp", "xj", 'j'},
    {ItemSearch::Barcode, "xmBar", "xb", 'b'},
};

const char *const kTriggers[] = {"xfxm_search_ai", "xfxm_search_ad", "xfxm_search_au"};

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
QString piecesOf(const QString &row, const Indexed &c)
{
    const QString v = row + QLatin1String(c.column);
    const QString t = QString(QLatin1Char(c.tag));
    return QStringLiteral("coalesce((select group_concat('%1'||hex(lower(substr(%2,n,1)))"
                          "||case when n<length(%2) then ' %1'||hex(lower(substr(%2,n,2))) else '' end,' ')"
                          " from xfxm_seq where n<=length(%2)),'')")
        .arg(t, v);
}

QString allPieces(const QString &row)
{
    QStringList parts;
    for (const Indexed &c : kColumns)
        parts << piecesOf(row, c);
    return parts.join(QStringLiteral("||' '||"));
}

QString values(const QString &row)
{
    QStringList parts;
    for (const Indexed &c : kColumns)
        parts << row + QLatin1String(c.column);
    return parts.join(QLatin1Char(','));
}

QString tooLong(const QString &row)
{
    QStringList parts;
    for (const Indexed &c : kColumns)
        parts << QStringLiteral("coalesce(length(%1%2),0)").arg(row, QLatin1String(c.column));
    return QStringLiteral("max(%1)>%2").arg(parts.join(QLatin1Char(','))).arg(ItemSearch::ShortIndexLength);
}

QString addStatements(const QString &row, const QString &rowid)
{
    return QStringLiteral("insert into xfxm_tri(rowid,xc,xn,xj,xb) values(%1,%2);"
                          "insert into xfxm_gram(rowid,g) values(%1,%3);"
                          "insert or ignore into xfxm_long(id) select %1 where %4;")
        .arg(rowid, values(row), allPieces(row), tooLong(row));
}

QString removeStatements()
{
    return QStringLiteral("insert into xfxm_tri(xfxm_tri,rowid,xc,xn,xj,xb) values('delete',old.rowid,%1);"
                          "insert into xfxm_gram(xfxm_gram,rowid,g) values('delete',old.rowid,%2);"
                          "delete from xfxm_long where id=old.rowid;")
        .arg(values(QStringLiteral("old.")), allPieces(QStringLiteral("old.")));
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

// Full-text query of the trigram table restricted to the chosen columns.
QString trigramQuery(const QString &text, int columns)
{
    QStringList cols;
    for (const Indexed &c : kColumns)
        if (columns & c.flag)
            cols << QLatin1String(c.ftsColumn);
    return QLatin1Char('{') + cols.join(QLatin1Char(' ')) + QStringLiteral("} : ") + ftsPhrase(text);
}

// Full-text query of the short-piece table: the piece under each chosen column's tag.
QString shortQuery(const QString &text, int columns)
{
    const QString hex = QString::fromLatin1(asciiLower(text).toUtf8().toHex().toUpper());
    QStringList words;
    for (const Indexed &c : kColumns)
        if (columns & c.flag)
            words << QLatin1Char(c.tag) + hex;
    return words.join(QStringLiteral(" OR "));
}

bool hasWildcard(const QString &text)
{
    return text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_'));
}

// Hits of a full-text query, counted up to the common-term limit.
int hitsUpToLimit(TFdm *dm, const QString &table, const QString &query)
{
    QSqlQuery q(dm->database());
    q.prepare(QStringLiteral("select count(*) from (select 1 from %1 where %1 match ? limit %2)")
                  .arg(table)
                  .arg(ItemSearch::CommonTermHits));
    q.addBindValue(query);
    if (!q.exec() || !q.next())
        throw DbError::fromSql(q.lastError(), q.lastQuery());
    return q.value(0).toInt();
}

// Row id of the n-th hit (hits come in row id order), or -1 when there are fewer.
qint64 rowidOfHit(TFdm *dm, const QString &table, const QString &query, int n)
{
    QSqlQuery q(dm->database());
    q.prepare(QStringLiteral("select rowid from %1 where %1 match ? limit 1 offset %2").arg(table).arg(n - 1));
    q.addBindValue(query);
    if (!q.exec())
        throw DbError::fromSql(q.lastError(), q.lastQuery());
    return q.next() ? q.value(0).toLongLong() : -1;
}

bool anyLongItem(TFdm *dm)
{
    QSqlQuery q(dm->database());
    if (!q.exec(QStringLiteral("select 1 from xfxm_long limit 1")))
        throw DbError::fromSql(q.lastError(), q.lastQuery());
    return q.next();
}

} // namespace

namespace ItemSearch {

QString plainCondition(const QString &text, int columns, const QString &qualifier)
{
    const QString pattern = TFdm::Quoted(QLatin1Char('%') + text + QLatin1Char('%'));
    const QString q = qualifier.isEmpty() ? QString() : qualifier + QLatin1Char('.');
    QStringList parts;
    for (const Indexed &c : kColumns)
        if (columns & c.flag)
            parts << QStringLiteral("(%1%2 like %3)").arg(q, QLatin1String(c.column), pattern);
    return QLatin1Char('(') + parts.join(QStringLiteral("or")) + QLatin1Char(')');
}

int pathFor(TFdm *dm, const QString &text, int columns)
{
    columns &= AllColumns;
    if (text.isEmpty() || columns == 0)
        return 0;
    if (hasWildcard(text) || !indexPresent(dm))
        return 1;
    const qsizetype length = text.toUcs4().size();
    if (length < 3 && anyLongItem(dm))
        return 1;
    const QString table = length >= 3 ? QStringLiteral("xfxm_tri") : QStringLiteral("xfxm_gram");
    const QString query = length >= 3 ? trigramQuery(text, columns) : shortQuery(text, columns);
    const int indexed = length >= 3 ? 2 : 3;
    // Walking the items in order finds a first screen at once when its rows come early;
    // the index is worth it when they are few or come late.
    const qint64 screenEnds = rowidOfHit(dm, table, query, FirstScreenRows);
    if (screenEnds < 0 || screenEnds > ScanBudgetRows)
        return hitsUpToLimit(dm, table, query) >= CommonTermHits ? 1 : indexed;
    return 1;
}

QString condition(TFdm *dm, const QString &text, int columns, const QString &qualifier)
{
    const int path = pathFor(dm, text, columns);
    if (path == 0)
        return QString();
    const QString plain = plainCondition(text, columns, qualifier);
    if (path == 1)
        return plain;
    // The index narrows the rows by row id; the LIKE tests decide as before.
    const QString table = path == 2 ? QStringLiteral("xfxm_tri") : QStringLiteral("xfxm_gram");
    const QString query = path == 2 ? trigramQuery(text, columns) : shortQuery(text, columns);
    const QString rowid = (qualifier.isEmpty() ? QString() : qualifier + QLatin1Char('.')) + QStringLiteral("rowid");
    return QStringLiteral("(%1 in (select rowid from %2 where %2=%3) and %4)")
        .arg(rowid, table, TFdm::Quoted(query), plain);
}

bool indexPresent(TFdm *dm)
{
    QSqlQuery q(dm->database());
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master where (type='trigger' and name in "
                               "('xfxm_search_ai','xfxm_search_ad','xfxm_search_au')) or (type='table' and name in "
                               "('xfxm_tri','xfxm_gram','xfxm_long','xfxm_seq'))"))
        || !q.next())
        return false;
    return q.value(0).toInt() == 7;
}

void createIndex(QSqlDatabase &db)
{
    // Numbers 1..ShortIndexLength for cutting values into pieces inside the triggers.
    run(db, QStringLiteral("create table if not exists xfxm_seq(n integer primary key)"));
    run(db, QStringLiteral("with recursive s(n) as (select 1 union all select n+1 from s where n<%1) "
                           "insert or ignore into xfxm_seq(n) select n from s")
                .arg(ShortIndexLength));
    // An engine built without full-text search keeps no index: searches then use the
    // plain condition, and the database stays usable.
    {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("select sqlite_compileoption_used('ENABLE_FTS5')")) || !probe.next()
            || probe.value(0).toInt() != 1)
            return;
    }
    // Contentless: the text stays in xfxm; the index keeps only what a search needs.
    run(db, QStringLiteral("create virtual table if not exists xfxm_tri using fts5(xc,xn,xj,xb,"
                           "tokenize='trigram',content='')"));
    run(db, QStringLiteral("create virtual table if not exists xfxm_gram using fts5(g,content='',detail=none)"));
    run(db, QStringLiteral("create table if not exists xfxm_long(id integer primary key)"));

    for (const char *t : kTriggers)
        run(db, QStringLiteral("drop trigger if exists %1").arg(QLatin1String(t)));
    run(db, QStringLiteral("create trigger xfxm_search_ai after insert on xfxm begin %1 end")
                .arg(addStatements(QStringLiteral("new."), QStringLiteral("new.rowid"))));
    run(db, QStringLiteral("create trigger xfxm_search_ad after delete on xfxm begin %1 end").arg(removeStatements()));
    run(db, QStringLiteral("create trigger xfxm_search_au after update of Xmbm,xmmc,Xmjp,xmBar on xfxm begin %1 %2 end")
                .arg(removeStatements(), addStatements(QStringLiteral("new."), QStringLiteral("new.rowid"))));

    // The items already there.
    run(db, QStringLiteral("insert into xfxm_tri(xfxm_tri) values('delete-all')"));
    run(db, QStringLiteral("insert into xfxm_gram(xfxm_gram) values('delete-all')"));
    run(db, QStringLiteral("delete from xfxm_long"));
    run(db, QStringLiteral("insert into xfxm_tri(rowid,xc,xn,xj,xb) select rowid,%1 from xfxm").arg(values(QString())));
    run(db, QStringLiteral("insert into xfxm_gram(rowid,g) select rowid,%1 from xfxm").arg(allPieces(QString())));
    run(db, QStringLiteral("insert into xfxm_long(id) select rowid from xfxm where %1").arg(tooLong(QString())));
}

} // namespace ItemSearch
