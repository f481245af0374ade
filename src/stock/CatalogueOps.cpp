/*
 * Posts catalogue changes straight to the database through TFdm, with no widgets involved: item
 * rows in Xfxm, category rows in xmlb, units in jldw and attribute values in XMZDList. Item and
 * unit codes come from NextSerial and InsertWithNextSerial, with a date prefix from today(). Each
 * write runs in a DbTransaction, and commit is reached only after its statement has returned. Item
 * changes are logged after that. addItem and updateItem share the query ADOQpub, so each closes it
 * before setting new SQL. New category codes and their Remark/SRemark ancestry are derived from a
 * CategoryNode before insertCategory stores them.
 */
#include "stock/CatalogueOps.h"

#include "core/Clock.h"
#include "data/ItemSearch.h"
#include "data/Numbering.h"
#include "data/Pdm.h"

#include <QRegularExpression>
#include <cmath>

namespace CatalogueOps {

namespace {

// Date prefix of item and unit codes: Clock::now as two-digit year, month and day, giving six
// characters ahead of the serial pattern.
QString today() { return Clock::now().toString(QStringLiteral("yyMMdd")); }

// Texts are stored as empty text, never NULL.
QString text(const QString &s) { return s.isNull() ? QStringLiteral("") : s; }

// Wraps the text in % on both sides before quoting, so LIKE matches it anywhere in the column.
// itemListSql relies on this: a child's code ends with its parent's code (see childOf), so one
// category code also matches every descendant's code.
QString like(const QString &text) { return TFdm::Quoted(QLatin1Char('%') + text + QLatin1Char('%')); }

} // namespace

// The 1e-9 nudge lifts values that binary floating point stores just below a half. For 2.675,
// multiplying by 100 gives 267.4999…; the nudge makes it 267.5000…, std::round gives 268, and the
// result is 2.68. For -2.675 the nudge goes the other way, giving -2.68. Passing the result
// through two-decimal text drops the remaining binary noise.
double round2(double value)
{
    // Half away from zero on the decimal text, as "0.00" formatting does.
    return QString::number(std::round(value * 100.0 + (value >= 0 ? 1e-9 : -1e-9)) / 100.0, 'f', 2).toDouble();
}

bool parseAmount(const QString &text, double *value)
{
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!number.match(text).hasMatch())
        return false;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // value may be null when the caller only wants to test the text; on failure it is left
    // untouched.
    if (ok && value)
        *value = v;
    return ok;
}

// ---- items ---------------------------------------------------------------------------

QString nextItemCode(TFdm *dm)
{
    // Serial over Xmbm in Xfxm, with a four-digit pattern after the day's prefix; how the next
    // number is chosen is up to NextSerial.
    return NextSerial(dm, QStringLiteral("Xmbm"), QStringLiteral("Xfxm"), QStringLiteral("0000"), today());
}

bool itemCodeExists(TFdm *dm, const QString &code)
{
    // Any row with exactly this code counts, whatever its item type.
    return dm->HasRows(QStringLiteral("select * from Xfxm where Xmbm=") + TFdm::Quoted(code));
}

QString addItem(TFdm *dm, const ItemRecord &it, const QString &itemType, bool codeAsDrawn)
{
    // One server timestamp is taken before any attempt and becomes the creation time of whichever
    // code the insert ends up under.
    const QDateTime now = dm->ServerTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    // The insert is a callback so that InsertWithNextSerial can run it with a code of its
    // choosing. Everything else it writes is captured by reference and stays the same between
    // calls.
    auto insert = [&](const QString &code) {
        Query *q = dm->ADOQpub;
        // ADOQpub is shared, so any earlier statement is closed before its SQL is replaced.
        q->Close();
        // Manufacturer, item type and approval number are spliced in as quoted literals; every
        // other column is a bound parameter.
        q->setSQL(QStringLiteral("Insert into Xfxm(Xmbm,xmmc,Xmdw,xmxsj,xmjhj,xmcbj,xmlb,xmqckc,xmkc,Xmjp,xmtjsj,xmTJr,"
                                 "xmStop ,xmzs,xmBar,xmjf,xmzk,xmtc,xmxhp,xmjm,xmcz,xmys,xmgg,xmQGD,xmSGD,xmtop,xmBotom,"
                                 "xmcj,xmfl,xmwh)")
                  + QStringLiteral(" values(:Xmbm,:xmmc,:Xmdw,:xmxsj,:xmjhj,:xmcbj,:xmlb,:xmqckc,:xmkc,:Xmjp,:xmtjsj,"
                                   ":xmTJr,:xmStop,:xmzs,:xmBar,:xmjf,:xmzk,:xmtc,:xmxhp,:xmjm,:xmcz,:xmys,:xmgg,:xmQGD,"
                                   ":xmSGD,:xmtop,:xmBotom,")
                  + TFdm::Quoted(it.manufacturer) + QLatin1Char(',') + TFdm::Quoted(itemType) + QLatin1Char(',')
                  + TFdm::Quoted(it.approval) + QLatin1Char(')'));
        q->setParam(QStringLiteral("Xmbm"), code);
        q->setParam(QStringLiteral("xmmc"), text(it.name));
        q->setParam(QStringLiteral("Xmdw"), text(it.unit));
        q->setParam(QStringLiteral("xmxsj"), round2(it.salePrice));
        q->setParam(QStringLiteral("xmjhj"), round2(it.purchasePrice));
        q->setParam(QStringLiteral("xmcbj"), round2(it.cost));
        q->setParam(QStringLiteral("xmlb"), text(it.category));
        // Opening stock (xmqckc) and current stock (xmkc) start equal. An item without stock
        // tracking starts at zero even when a quantity was passed.
        q->setParam(QStringLiteral("xmqckc"), it.stockTracked ? it.stock : 0.0);
        q->setParam(QStringLiteral("xmkc"), it.stockTracked ? it.stock : 0.0);
        q->setParam(QStringLiteral("Xmjp"), text(it.mnemonic));
        q->setParam(QStringLiteral("xmtjsj"), now);
        q->setParam(QStringLiteral("xmTJr"), dm->Session.operatorCode);
        q->setParam(QStringLiteral("xmStop"), it.stopped);
        q->setParam(QStringLiteral("xmzs"), it.stockTracked);
        q->setParam(QStringLiteral("xmBar"), text(it.barcode));
        q->setParam(QStringLiteral("xmjf"), it.points);
        q->setParam(QStringLiteral("xmzk"), it.discount);
        q->setParam(QStringLiteral("xmtc"), it.commission);
        q->setParam(QStringLiteral("xmxhp"), it.consumable);
        // These five columns are written as empty text on creation, and updateItem writes them the
        // same way on every change.
        for (const char *empty : {"xmjm", "xmcz", "xmys", "xmQGD", "xmSGD"})
            q->setParam(QLatin1String(empty), QStringLiteral(""));
        q->setParam(QStringLiteral("xmgg"), text(it.models));
        q->setParam(QStringLiteral("xmtop"), it.upperLimit);
        q->setParam(QStringLiteral("xmBotom"), it.lowerLimit);
        q->ExecSQL();
    };
    QString code;
    // Drawn code: InsertWithNextSerial receives insert and the drawn code, and its return value
    // becomes the code reported and logged, which can differ from it.code.
    if (codeAsDrawn) {
        code = InsertWithNextSerial(dm, QStringLiteral("Xmbm"), QStringLiteral("Xfxm"), QStringLiteral("0000"), today(),
                                    insert, text(it.code));
    } else {
        // Hand-typed code: a single insert under exactly it.code. commit is reached only when
        // ExecSQL returned without throwing.
        DbTransaction tx(dm);
        insert(it.code);
        tx.commit();
        code = it.code;
    }
    // Reached only when no DbError was thrown above, and it logs the code actually saved.
    dm->WriteLog(QStringLiteral("增加项目编码 ") + code + QStringLiteral(" ,名称") + it.name, QStringLiteral("SCXG"));
    return code;
}

void updateItem(TFdm *dm, const ItemRecord &it)
{
    // Taken before the transaction and written as the modification time xmxgsj with the operator
    // in xmxgr. Creation columns, type and stock are not in the SET list.
    const QDateTime now = dm->ServerTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
    {
        // The inner block ends the transaction's scope before the log is written, so the log entry
        // is not part of it.
        DbTransaction tx(dm);
        Query *q = dm->ADOQpub;
        q->Close();
        q->setSQL(QStringLiteral("Update Xfxm set xmmc=:xmmc,Xmdw=:Xmdw,xmxsj=:xmxsj,xmjhj=:xmjhj,xmcbj=:xmcbj,xmlb=:xmlb,"
                                 "Xmjp=:Xmjp,xmxgsj=:xmxgsj,xmxgr=:xmxgr,xmStop=:xmStop,xmzs=:xmzs")
                  + QStringLiteral(",xmBar=:xmBar,xmjf=:xmjf,xmzk=:xmzk,xmtc=:xmtc,xmxhp=:xmxhp,xmjm=:xmjm,xmcz=:xmcz,"
                                   "xmys=:xmys,xmgg=:xmgg,xmQGD=:xmQGD,xmSGD=:xmSGD,xmtop=:xmtop,xmBotom=:xmBotom,xmcj=")
                  + TFdm::Quoted(it.manufacturer) + QStringLiteral(",xmwh=") + TFdm::Quoted(it.approval)
                  + QStringLiteral(" where Xmbm=:Xmbm"));
        q->setParam(QStringLiteral("xmmc"), text(it.name));
        q->setParam(QStringLiteral("Xmdw"), text(it.unit));
        q->setParam(QStringLiteral("xmxsj"), round2(it.salePrice));
        q->setParam(QStringLiteral("xmjhj"), round2(it.purchasePrice));
        q->setParam(QStringLiteral("xmcbj"), round2(it.cost));
        q->setParam(QStringLiteral("xmlb"), text(it.category));
        q->setParam(QStringLiteral("Xmjp"), text(it.mnemonic));
        q->setParam(QStringLiteral("xmxgsj"), now);
        q->setParam(QStringLiteral("xmxgr"), dm->Session.operatorCode);
        q->setParam(QStringLiteral("xmStop"), it.stopped);
        q->setParam(QStringLiteral("xmzs"), it.stockTracked);
        q->setParam(QStringLiteral("xmBar"), text(it.barcode));
        q->setParam(QStringLiteral("xmjf"), it.points);
        q->setParam(QStringLiteral("xmzk"), it.discount);
        q->setParam(QStringLiteral("xmtc"), it.commission);
        q->setParam(QStringLiteral("xmxhp"), it.consumable);
        for (const char *empty : {"xmjm", "xmcz", "xmys", "xmQGD", "xmSGD"})
            q->setParam(QLatin1String(empty), QStringLiteral(""));
        q->setParam(QStringLiteral("xmgg"), text(it.models));
        q->setParam(QStringLiteral("xmtop"), it.upperLimit);
        q->setParam(QStringLiteral("xmBotom"), it.lowerLimit);
        // The code is only the WHERE key; a code with no row changes nothing.
        q->setParam(QStringLiteral("Xmbm"), text(it.code));
        q->ExecSQL();
        tx.commit();
    }
    dm->WriteLog(QStringLiteral("修改项目编码 ") + it.code + QStringLiteral(" ,名称") + it.name + QStringLiteral("的信息"),
                 QStringLiteral("SCXG"));
}

bool itemHasStock(TFdm *dm, const QString &code)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // top 1 with kc<>0 stops at the first stock line holding any quantity, positive or negative.
    // An empty result means every line of the item is zero, or there is none.
    dm->execute(QStringLiteral("select top 1 kc from kcmx where bh=:bh and kc<>0"), {{QStringLiteral("bh"), code}},
                &fields, &rows);
    return !rows.isEmpty();
}

void deleteItem(TFdm *dm, const QString &code)
{
    DbTransaction tx(dm);
    dm->execute(QStringLiteral("delete from Xfxm where Xmbm=") + TFdm::Quoted(code));
    tx.commit();
}

QString itemListSql(TFdm *dm, const QString &itemType, const QString &categoryCode, const QString &searchText,
                    bool hideStopped)
{
    // The comma join on xmlb=kinid lists only items whose category row exists, and adds that
    // category's columns to each row.
    QString sql = QStringLiteral("select * from Xfxm,xmlb where xmfl=") + TFdm::Quoted(itemType)
                  + QStringLiteral(" and xmlb=kinid");
    // An empty categoryCode lists the whole item type.
    if (!categoryCode.isEmpty())
        sql += QStringLiteral(" and xmlb like ") + like(categoryCode);
    // Every item has a code, so an empty search text lists them all.
    const QString search = ItemSearch::condition(dm, searchText, ItemSearch::ListColumns, QStringLiteral("Xfxm"));
    if (!search.isEmpty())
        sql += QStringLiteral(" and ") + search;
    if (hideStopped)
        sql += QStringLiteral(" and xmStop<>1 ");
    return sql;
}

// ---- categories ----------------------------------------------------------------------

QString categoryNumber(TFdm *dm)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // max over an empty table still returns one row holding NULL, which toLongLong reads as 0,
    // giving "0000".
    dm->execute(QStringLiteral("select max(id)as bh from xmlb"), {}, &fields, &rows);
    const qint64 max = rows.isEmpty() ? 0 : rows.first().first().toLongLong();
    // Pads to at least four digits: 37 becomes "0037"; values above 9999 keep all their digits.
    return QStringLiteral("%1").arg(max, 4, 10, QLatin1Char('0'));
}

NewCategory siblingOf(TFdm *dm, const CategoryNode &node)
{
    NewCategory c;
    c.parentCode = node.parentCode;
    QString parent = node.parentCode;
    // SPFL becomes CPL, in any case, only in the suffix used for the new code; c.parentCode keeps
    // the original text.
    parent.replace(QStringLiteral("SPFL"), QStringLiteral("CPL"), Qt::CaseInsensitive);
    // Example: a sibling of a depth-1 node whose parent and SRemark are "0003XFXMFL", with max(id)
    // 15, gets code "00150003XFXMFL", depth 1, Remark equal to its own code and SRemark
    // "0003XFXMFL".
    c.code = categoryNumber(dm) + parent;
    c.depth = node.depth;
    // At depth 0 the new category starts its own branch: no level-1 ancestor, and it is its own
    // SRemark. At depth 1 it is its own Remark and inherits SRemark. Deeper siblings inherit both.
    if (node.depth == 0) {
        c.remark = QString();
        c.sremark = c.code;
    } else if (node.depth == 1) {
        c.remark = c.code;
        c.sremark = node.sremark;
    } else {
        c.remark = node.remark;
        c.sremark = node.sremark;
    }
    return c;
}

NewCategory childOf(TFdm *dm, const CategoryNode &node)
{
    NewCategory c;
    c.parentCode = node.code;
    // The code is the number followed by the whole parent code, so every code ends with its
    // ancestors' codes. Below the root "XFXMFL" with max(id) 12, the child is "0012XFXMFL" at
    // depth 0.
    c.code = categoryNumber(dm) + node.code;
    c.depth = node.depth + 1;
    // Below the root the child is level 0 and its own SRemark. Below a level-0 node it becomes its
    // own level-1 ancestor (Remark). Further down, Remark and SRemark are copied from the parent.
    if (node.depth == -1) {
        c.remark = QString();
        c.sremark = c.code;
    } else {
        c.remark = node.depth == 0 ? c.code : node.remark;
        c.sremark = node.sremark;
    }
    return c;
}

void insertCategory(TFdm *dm, const NewCategory &c, const QString &name, const QString &itemType)
{
    const QChar comma = QLatin1Char(',');
    // sign is always "1" here, which CategoryTree draws with the user icon; the depth goes in
    // unquoted as a number.
    dm->execute(QStringLiteral("insert into xmlb(kindname,kinid,Parent,sign,Remark,leve,SRemark,lbfl) values(")
                + TFdm::Quoted(name) + comma + TFdm::Quoted(c.code) + comma + TFdm::Quoted(c.parentCode) + comma
                + TFdm::Quoted(QStringLiteral("1")) + comma + TFdm::Quoted(c.remark) + comma + QString::number(c.depth)
                + comma + TFdm::Quoted(c.sremark) + comma + TFdm::Quoted(itemType) + QLatin1Char(')'));
}

bool categoryHoldsItems(TFdm *dm, const QString &code)
{
    // Exact code only: items filed under a descendant category are not counted.
    return dm->HasRows(QStringLiteral("select * from Xfxm where xmlb=") + TFdm::Quoted(code));
}

bool renameCategory(TFdm *dm, const QString &code, const QString &oldName, const QString &newName)
{
    // Only DbError turns into false. The log write runs inside the same transaction, so a failing
    // log also returns false, with commit not reached.
    try {
        DbTransaction tx(dm);
        dm->execute(QStringLiteral("update xmlb set kindname=") + TFdm::Quoted(newName) + QStringLiteral(" where kinid=")
                    + TFdm::Quoted(code));
        dm->WriteLog(QStringLiteral("修改") + oldName + QStringLiteral(" 为 ") + newName, QStringLiteral("SCXG"));
        tx.commit();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

bool deleteCategory(TFdm *dm, const QString &code, const QString &name)
{
    try {
        DbTransaction tx(dm);
        // Only this row is addressed; child categories and items filed under the code are not
        // touched by the statement.
        dm->execute(QStringLiteral("delete from xmlb where kinid=") + TFdm::Quoted(code));
        dm->WriteLog(QStringLiteral("删除") + name, QStringLiteral("SCXG"));
        tx.commit();
        return true;
    } catch (const DbError &) {
        return false;
    }
}

// ---- units ---------------------------------------------------------------------------

QString nextUnitCode(TFdm *dm)
{
    // Unit codes use a three-digit serial after the same date prefix.
    return NextSerial(dm, QStringLiteral("dwcode"), QStringLiteral("jldw"), QStringLiteral("000"), today());
}

bool unitExists(TFdm *dm, const QString &name)
{
    // Looks up by name, not by code.
    return dm->HasRows(QStringLiteral("select * from jldw where dwmc=") + TFdm::Quoted(name));
}

QString addUnit(TFdm *dm, const QString &name)
{
    // Each code InsertWithNextSerial hands to the lambda is bound together with the unchanged
    // name.
    return InsertWithNextSerial(dm, QStringLiteral("dwcode"), QStringLiteral("jldw"), QStringLiteral("000"), today(),
                                [&](const QString &code) {
                                    dm->execute(QStringLiteral("Insert into jldw(dwcode,dwmc) values(:dwcode,:dwmc)"),
                                                {{QStringLiteral("dwcode"), code}, {QStringLiteral("dwmc"), name}});
                                });
}

void deleteUnit(TFdm *dm, const QString &code)
{
    DbTransaction tx(dm);
    dm->execute(QStringLiteral("delete from jldw where dwcode=") + TFdm::Quoted(code));
    tx.commit();
}

// ---- attribute values ----------------------------------------------------------------

QString defaultAttributeCaption(int number)
{
    static const char *const captions[] = {"屈光度", "散光度", "颜色", "型号", "材质", "加膜情况"};
    // Numbers outside 1..6 give an empty caption, which then also serves as the fallback passed to
    // the configuration.
    return number >= 1 && number <= 6 ? QString::fromUtf8(captions[number - 1]) : QString();
}

QString attributeCaption(TFdm *dm, int number)
{
    // The caption configured under XFXMZDY for this number, with the built-in caption as fallback.
    return dm->Config->XFXMZDY(number, defaultAttributeCaption(number));
}

bool attributeValueExists(TFdm *dm, const QString &value, int number)
{
    // Exact text within one attribute number; the same text may exist under another number.
    return dm->HasRows(QStringLiteral("select top 1 ZDMc from XMZDList where ZDMc=") + TFdm::Quoted(value)
                       + QStringLiteral(" and ZDid=") + QString::number(number));
}

void addAttributeValue(TFdm *dm, const QString &value, int number)
{
    DbTransaction tx(dm);
    // The text is quoted as one literal and the number written as digits, in a transaction of its
    // own.
    dm->execute(QStringLiteral("Insert into XMZDList(ZDMc,ZDid) values(") + TFdm::Quoted(value) + QLatin1Char(',')
                + QString::number(number) + QLatin1Char(')'));
    tx.commit();
}

void deleteAttributeValue(TFdm *dm, const QString &value, int number)
{
    DbTransaction tx(dm);
    dm->execute(QStringLiteral("Delete from XMZDList where ZDMc=") + TFdm::Quoted(value) + QStringLiteral(" and ZDid=")
                + QString::number(number));
    tx.commit();
}

} // namespace CatalogueOps
