/*
 * Answers member searches by combining a plain LIKE test, built from the index layout, with an
 * index narrowing where that pays. pathFor chooses the route, and conditionFor turns it into SQL
 * text plus parameters. condition returns a fragment for the caller's statement, while ids returns
 * a finished query's Empid values. Every parameter name starts with "ms_".
 */
#include "members/MemberSearch.h"

#include "data/Pdm.h"

namespace MemberSearch {

namespace {

const QString kPatternParam = QStringLiteral("ms_k");
const QString kMatchParam = QStringLiteral("ms_q");
const QString kTermParam = QStringLiteral("ms_t");

QString rowidOf(const QString &qualifier)
{
    // The qualifier "Emp_jbzl" gives "Emp_jbzl.rowid"; an empty qualifier gives plain "rowid".
    return (qualifier.isEmpty() ? QString() : qualifier + QLatin1Char('.')) + QStringLiteral("rowid");
}

} // namespace

QString plainCondition(const QString &text, int columns, const QString &qualifier)
{
    return TextIndex::plainCondition(MemberIndex::indexLayout(), text, columns & AllColumns, qualifier);
}

int pathFor(TFdm *dm, const QString &text, int columns, int limit)
{
    // Bits outside AllColumns are dropped before any path is weighed.
    columns &= AllColumns;
    if (text.isEmpty())
        return 0;
    const TextIndex::Layout &layout = MemberIndex::indexLayout();
    const TextIndex::Path path = TextIndex::indexPath(dm, layout, text, columns);
    // Any other answer from the index, for example for a term with a wildcard, means the plain
    // walk.
    if (path != TextIndex::Trigram && path != TextIndex::Short)
        return TextIndex::Plain;
    // PostgreSQL weighs the index against a walk of the table itself, from its statistics.
    if (dm->isPostgres())
        return path;
    // A short list whose rows come early: walking the members finds it at once.
    if (limit > 0) {
        const qint64 last = TextIndex::rowidOfHit(dm, layout, path, text, columns, limit);
        if (last >= 0 && last <= ScanBudgetRows)
            return TextIndex::Plain;
    }
    // Dense rows: walking is no dearer than gathering them.
    if (TextIndex::hitsUpTo(dm, layout, path, text, columns, CommonTermHits) >= CommonTermHits)
        return TextIndex::Plain;
    return path;
}

namespace {

Condition conditionFor(TFdm *dm, const QString &text, int columns, const QString &qualifier, int limit)
{
    columns &= AllColumns;
    Condition c;
    c.path = pathFor(dm, text, columns, limit);
    const QString plain =
        TextIndex::plainConditionWithParam(MemberIndex::indexLayout(), columns, qualifier, kPatternParam);
    // The pattern parameter is bound in every branch, because the plain test and the server form
    // both refer to it.
    c.params.insert(kPatternParam, TextIndex::likePattern(text));
    if (dm->isPostgres() && c.path == TextIndex::Trigram) {
        // The same tests in the form the columns' trigram indexes serve.
        c.sql = TextIndex::serverCondition(MemberIndex::indexLayout(), text, columns, qualifier,
                                           QLatin1Char(':') + kPatternParam, QLatin1Char(':') + kMatchParam,
                                           QLatin1Char(':') + kTermParam);
        if (TextIndex::needsKey(text))
            c.params.insert(kMatchParam, TextIndex::keyPattern(text));
        if (TextIndex::serverUsesTerm(text))
            c.params.insert(kTermParam, text);
    } else if (c.path == TextIndex::Trigram || c.path == TextIndex::Short) {
        // The index narrows the rows by row id; the LIKE tests decide as before.
        const QString narrow = TextIndex::rowidCondition(MemberIndex::indexLayout(), TextIndex::Path(c.path), text, columns,
                                                         rowidOf(qualifier), kMatchParam, c.params);
        // Both tests must hold: the row-id test only narrows, and the plain test keeps the result
        // identical to the LIKE answer.
        c.sql = QStringLiteral("(%1 and %2)").arg(narrow, plain);
    } else {
        c.sql = plain;
    }
    return c;
}

} // namespace

Condition condition(TFdm *dm, const QString &text, int columns, const QString &qualifier)
{
    return conditionFor(dm, text, columns, qualifier, 0);
}

QStringList ids(TFdm *dm, const QString &text, int columns, int limit, Order order)
{
    QString sql = QStringLiteral("select ");
    if (limit > 0)
        sql += QStringLiteral("top %1 ").arg(limit);
    sql += QStringLiteral("Empid from Emp_jbzl");
    QHash<QString, QVariant> params;
    // An empty text adds no where clause, so every member is listed up to the limit. condition()
    // instead gives the '%%' test.
    if (!text.isEmpty()) {
        const Condition c = conditionFor(dm, text, columns, QString(), limit);
        sql += QStringLiteral(" where ") + c.sql;
        params = c.params;
    }
    // Order::Table adds no order by, leaving the row order to the database.
    if (order == Order::Registration)
        sql += QStringLiteral(" order by Empcjsj,Empid");
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(sql, params, &fields, &rows);
    QStringList out;
    out.reserve(rows.size());
    for (const QVector<QVariant> &r : rows)
        out << r.value(0).toString();
    return out;
}

QString idsCondition(const QStringList &ids, const QString &qualifier)
{
    // "1=0" keeps an empty list valid SQL that matches nothing, where "Empid in ()" would not
    // parse.
    if (ids.isEmpty())
        return QStringLiteral("1=0");
    QStringList quoted;
    quoted.reserve(ids.size());
    for (const QString &id : ids)
        quoted << TFdm::Quoted(id);
    const QString q = qualifier.isEmpty() ? QString() : qualifier + QLatin1Char('.');
    return QStringLiteral("%1Empid in (%2)").arg(q, quoted.join(QLatin1Char(',')));
}

} // namespace MemberSearch
