#include "data/StockSearch.h"

#include "data/DbError.h"
#include "data/Pdm.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

namespace {

void run(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError::fromSql(q.lastError(), sql);
}

bool tablesPresent(TFdm *dm, const QStringList &names)
{
    // PostgreSQL has no full-text tables here (its trigram indexes sit on the columns):
    // the picker uses its plain statement.
    if (dm->isPostgres())
        return false;
    QSqlQuery q(dm->database());
    const QString list = QLatin1Char('\'') + names.join(QStringLiteral("','")) + QLatin1Char('\'');
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master where name in (%1)").arg(list)) || !q.next())
        return false;
    return q.value(0).toInt() == names.size();
}

// One trigram phrase: the text in double quotes, inner quotes doubled.
QString phrase(const QString &text)
{
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

namespace StockSearch {

std::optional<QString> candidateItems(TFdm *dm, const QString &text, const QString &rowidExpr)
{
    // The trigram tables find substrings of three or more characters; LIKE's wildcards
    // have no meaning to them.
    if (text.size() < 3 || text.contains(QLatin1Char('%')) || text.contains(QLatin1Char('_')))
        return std::nullopt;
    if (!tablesPresent(dm, {QStringLiteral("xfxm_tri"), QStringLiteral("kcmx_attr")}))
        return std::nullopt;
    // Items by their own columns (the item search index covers code, name, mnemonic and
    // barcode), and items of the stock lines whose attributes hold the text.
    const QString sql = QStringLiteral(
        "select rowid from xfxm_tri where xfxm_tri match :q "
        "union select x.rowid from xfxm x where x.Xmbm in "
        "(select k.bh from kcmx k where k.Kcmxid in (select rowid from kcmx_attr where kcmx_attr match :q)) "
        "limit %1")
                            .arg(MaxCandidates + 1);
    QSqlQuery q(dm->database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw DbError::fromSql(q.lastError(), sql);
    q.bindValue(QStringLiteral(":q"), phrase(text));
    if (!q.exec())
        throw DbError::fromSql(q.lastError(), sql);
    QStringList ids;
    while (q.next())
        ids << QString::number(q.value(0).toLongLong());
    if (ids.size() > MaxCandidates)
        return std::nullopt;
    if (ids.isEmpty())
        return QStringLiteral("1=0");
    return rowidExpr + QStringLiteral(" in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
}

void createIndex(QSqlDatabase &db)
{
    if (db.driverName() == QLatin1String("QPSQL")) {
        for (const char *col : {"kczd1", "kczd2"})
            run(db, QStringLiteral("create index if not exists kcmx_attr_trgm_%1 on kcmx using gin ((%1::text) gin_trgm_ops)")
                        .arg(QLatin1String(col)));
        return;
    }
    // An engine built without full-text search keeps no index: the picker then searches plainly.
    {
        QSqlQuery probe(db);
        if (!probe.exec(QStringLiteral("select sqlite_compileoption_used('ENABLE_FTS5')")) || !probe.next()
            || probe.value(0).toInt() != 1)
            return;
    }
    // Contentless: the text stays in kcmx; a removal hands the old values back.
    run(db, QStringLiteral("create virtual table if not exists kcmx_attr using fts5(a,b,tokenize='trigram',content='')"));
    const QString add = QStringLiteral("insert into kcmx_attr(rowid,a,b) values(new.Kcmxid,coalesce(new.KcZD1,''),"
                                       "coalesce(new.KcZD2,''));");
    const QString remove = QStringLiteral("insert into kcmx_attr(kcmx_attr,rowid,a,b) values('delete',old.Kcmxid,"
                                          "coalesce(old.KcZD1,''),coalesce(old.KcZD2,''));");
    for (const char *t : {"kcmx_attr_ai", "kcmx_attr_ad", "kcmx_attr_au"})
        run(db, QStringLiteral("drop trigger if exists %1").arg(QLatin1String(t)));
    run(db, QStringLiteral("create trigger kcmx_attr_ai after insert on kcmx begin %1 end").arg(add));
    run(db, QStringLiteral("create trigger kcmx_attr_ad after delete on kcmx begin %1 end").arg(remove));
    run(db, QStringLiteral("create trigger kcmx_attr_au after update of Kcmxid,KcZD1,KcZD2 on kcmx begin %1 %2 end")
                .arg(remove, add));
    run(db, QStringLiteral("insert into kcmx_attr(kcmx_attr) values('delete-all')"));
    run(db, QStringLiteral("insert into kcmx_attr(rowid,a,b) select Kcmxid,coalesce(KcZD1,''),coalesce(KcZD2,'') from kcmx"));
}

bool indexPresent(TFdm *dm)
{
    return tablesPresent(dm, {QStringLiteral("kcmx_attr"), QStringLiteral("kcmx_attr_ai"), QStringLiteral("kcmx_attr_ad"),
                              QStringLiteral("kcmx_attr_au")});
}

} // namespace StockSearch
