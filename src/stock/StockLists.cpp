/*
 * Reads attribute captions from the configuration, and the attribute value and warehouse lists
 * from the database, each list in the order its rows come back.
 */
#include "stock/StockLists.h"

#include "data/Pdm.h"

namespace StockLists {

QString attributeCaption(TFdm *dm, int n, const QString &def)
{
    // A caption of only spaces counts as unset and gives def.
    const QString v = dm->Config->XFXMZDY(n).trimmed();
    return v.isEmpty() ? def : v;
}

QStringList attributeValues(TFdm *dm, int n)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // The attribute number is bound as the id parameter, and only the first column of each row is
    // used.
    dm->execute(QStringLiteral("select ZDMc from XMZDList where ZDid=:id"), {{QStringLiteral("id"), n}}, &fields, &rows);
    QStringList out;
    for (const auto &r : rows)
        out << r.value(0).toString();
    return out;
}

QVector<QPair<QString, QString>> warehouses(TFdm *dm)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(QStringLiteral("select code,mc from Base"), {}, &fields, &rows);
    QVector<QPair<QString, QString>> out;
    for (const auto &r : rows)
        out.append({r.value(0).toString(), r.value(1).toString()});
    return out;
}

} // namespace StockLists
