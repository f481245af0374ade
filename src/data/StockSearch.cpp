#include "data/StockSearch.h"

#include "data/DbError.h"
#include "data/ItemSearch.h"
#include "data/Pdm.h"
#include "data/TextIndex.h"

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
    QSqlQuery q(dm->database());
    const QString list = QLatin1Char('\'') + names.join(QStringLiteral("','")) + QLatin1Char('\'');
    if (!q.exec(QStringLiteral("select count(*) from sqlite_master where name in (%1)").arg(list)) || !q.next())
        return false;
    return q.value(0).toInt() == names.size();
}

// PostgreSQL: the first two attributes of a stock line, each with a trigram index on its
// text and on its search key (see data/TextIndex.h).
const TextIndex::Layout &attrLayout()
{
    static const TextIndex::Layout s{"kcmx", "kcmx_attr", "kcmx_attr", {{1, "KcZD1", "a", 'a'}, {2, "KcZD2", "b", 'b'}}, 0};
    return s;
}

// PostgreSQL: the candidates as a subquery in the form the trigram indexes serve; the
// server's planner weighs it against a walk.
std::optional<QString> serverCandidates(TFdm *dm, const QString &text, const QString &rowidExpr)
{
    if (TextIndex::indexPath(dm, attrLayout(), text, 3) != TextIndex::Trigram
        || ItemSearch::pathFor(dm, text, ItemSearch::AllColumns) != TextIndex::Trigram)
        return std::nullopt;
    const QString attrs =
        TextIndex::serverCondition(attrLayout(), text, 3, QStringLiteral("k"), TFdm::Quoted(TextIndex::likePattern(text)),
                                   TFdm::Quoted(TextIndex::keyPattern(text)), TFdm::Quoted(text));
    return rowidExpr + QStringLiteral(" in (select x.rowid from xfxm x where ")
           + ItemSearch::condition(dm, text, ItemSearch::AllColumns, QStringLiteral("x"))
           + QStringLiteral(" union select x.rowid from xfxm x where x.Xmbm in (select k.bh from kcmx k where ") + attrs
           + QStringLiteral("))");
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
    if (dm->isPostgres())
        return serverCandidates(dm, text, rowidExpr);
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
        TextIndex::createIndex(db, attrLayout());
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
    if (dm->isPostgres())
        return TextIndex::indexPresent(dm, attrLayout());
    return tablesPresent(dm, {QStringLiteral("kcmx_attr"), QStringLiteral("kcmx_attr_ai"), QStringLiteral("kcmx_attr_ad"),
                              QStringLiteral("kcmx_attr_au")});
}

} // namespace StockSearch
