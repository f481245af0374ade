/*
 * Keeps the membership levels in zkfs and each level's per-item discount lines in zkmx. New levels
 * go through checkNewLevel before addLevel, and removals go through checkDelete before
 * deleteLevel; neither writer repeats those checks. The line queries all extend linesSql, which
 * joins zkmx to xfxm and xmlb. Writes that touch more than one statement, or a statement plus a
 * log entry, run inside one DbTransaction and commit only after every step has executed.
 */
#include "members/LevelOps.h"

#include "data/Numbering.h"
#include "data/Pdm.h"

#include <cmath>

namespace LevelOps {

namespace {

// Each result row becomes a Level from its first two columns, trimmed, in select order; no rows
// gives an empty list.
QList<Level> levels(TFdm *dm, const QString &sql)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(sql, {}, &fields, &rows);
    QList<Level> out;
    for (const auto &r : rows)
        out.append({r.value(0).toString().trimmed(), r.value(1).toString().trimmed()});
    return out;
}

// True when the query returns at least one row; the "select top 1" queries below need only the
// first match.
bool hasRow(TFdm *dm, const QString &sql, const QHash<QString, QVariant> &params)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(sql, params, &fields, &rows);
    return !rows.isEmpty();
}

// Items of a category and of every category whose code ends with it (its descendants).
QString categoryPattern(const QString &categoryCode) { return TFdm::Quoted(QLatin1Char('%') + categoryCode); }

// Trims, then rejects anything that does not parse or parses to an infinity or NaN; *value is
// written only on success, e.g. " 0.85 " gives 0.85.
bool number(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

} // namespace

QList<Level> levelsOfKind(TFdm *dm, const QString &kind)
{
    return levels(dm, QStringLiteral("select zkfsbm,zkfsmc from zkfs where Visible=1 and djlb=") + TFdm::Quoted(kind));
}

QList<Level> allLevels(TFdm *dm) { return levels(dm, QStringLiteral("select zkfsbm,zkfsmc from zkfs ")); }

QString proposeCode(TFdm *dm)
{
    return NextSerial(dm, QStringLiteral("zkfsbm"), QStringLiteral("zkfs"), QStringLiteral("0000"), QString());
}

// The checks run in this order and the first failure is returned, so the database is queried only
// for a well-formed entry. Code and name are compared trimmed, as addLevel stores them; the ratio
// is only required to be a number, with no range.
AddCheck checkNewLevel(TFdm *dm, const QString &code, const QString &name, const QString &ratio)
{
    double r = 0;
    if (code.trimmed().isEmpty())
        return AddCheck::EmptyCode;
    if (name.trimmed().isEmpty())
        return AddCheck::EmptyName;
    if (!number(ratio, &r))
        return AddCheck::BadRatio;
    if (hasRow(dm, QStringLiteral("select top 1 zkfsbm from zkfs where zkfsbm=:aa"), {{"aa", code.trimmed()}}))
        return AddCheck::CodeTaken;
    if (hasRow(dm, QStringLiteral("select top 1 zkfsbm from zkfs where zkfsmc=:aa"), {{"aa", name.trimmed()}}))
        return AddCheck::NameTaken;
    return AddCheck::Ok;
}

QString addCheckText(AddCheck check)
{
    switch (check) {
    case AddCheck::Ok: return QString();
    case AddCheck::EmptyCode: return QStringLiteral("编码不能为空！");
    case AddCheck::EmptyName: return QStringLiteral("等级名称不能为空！");
    case AddCheck::BadRatio: return QStringLiteral("储值折扣有误！");
    case AddCheck::CodeTaken: return QStringLiteral("编码已经存在！");
    case AddCheck::NameTaken: return QStringLiteral("等级名称已经存在！");
    }
    return QString();
}

// Trims code and name as checkNewLevel does, so the stored values are the ones that were checked;
// the row is marked visible with kind VipKind, which levelsOfKind(VipKind) then lists.
void addLevel(TFdm *dm, const QString &code, const QString &name, double ratio)
{
    dm->execute(QStringLiteral("Insert into zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) "
                               "values(:zkfsbm,:zkfsmc,:zkbl,:djLb,:Visible)"),
                {{"zkfsbm", code.trimmed()},
                 {"zkfsmc", name.trimmed()},
                 {"zkbl", ratio},
                 {"djLb", QLatin1String(VipKind)},
                 {"Visible", 1}});
}

// The update and its log entry are committed together; newName is stored as given, not trimmed or
// checked for duplicates here.
void renameLevel(TFdm *dm, const QString &code, const QString &oldName, const QString &newName)
{
    DbTransaction tx(dm);
    dm->execute(QStringLiteral("update zkfs set zkfsmc=:aa where zkfsbm=:ab"), {{"aa", newName}, {"ab", code}});
    dm->WriteLog(QStringLiteral("修改") + oldName + QStringLiteral(" 为 ") + newName, QStringLiteral("SCXG"));
    tx.commit();
}

// A level is in use when discount lines or members (Empdj) refer to its code; lines are checked
// first.
DeleteCheck checkDelete(TFdm *dm, const QString &code)
{
    if (hasRow(dm, QStringLiteral("select top 1 zkmxcode from zkmx where zklbbm=:aa"), {{"aa", code}}))
        return DeleteCheck::HasLines;
    if (hasRow(dm, QStringLiteral("select top 1 Empid from Emp_jbzl where Empdj=:aa"), {{"aa", code}}))
        return DeleteCheck::HasMembers;
    return DeleteCheck::Ok;
}

void deleteLevel(TFdm *dm, const QString &code, const QString &name)
{
    DbTransaction tx(dm);
    dm->execute(QStringLiteral("delete from zkfs where zkfsbm=:aa"), {{"aa", code}});
    dm->WriteLog(QStringLiteral("删除") + name, QStringLiteral("SCXG"));
    tx.commit();
}

// Ends inside the where clause with a trailing space, so callers append " and ..." conditions.
QString linesSql()
{
    return QStringLiteral("select xmbl,xmhyj,xmdzzt,Xmbm,xmmc,xmxsj,kindname,zkmxcode from zkmx,xfxm,xmlb "
                          "where Xmbm=xmcode and kinid=xmlb ");
}

// An empty level code lists lines of every level. The trimmed search is wrapped in '%', e.g. "ab"
// becomes '%ab%', and matched against item code, barcode, Xmjp and name.
QString windowLinesSql(const QString &levelCode, const QString &search)
{
    QString sql = linesSql();
    if (!levelCode.isEmpty())
        sql += QStringLiteral(" and zklbbm=") + TFdm::Quoted(levelCode);
    const QString s = search.trimmed();
    if (!s.isEmpty()) {
        const QString p = TFdm::Quoted(QLatin1Char('%') + s + QLatin1Char('%'));
        sql += QStringLiteral(" and ((Xmbm like %1)or(xmBar like %1)or(Xmjp like %1)or(xmmc like %1))").arg(p);
    }
    return sql;
}

// A category takes precedence over an item code; with both empty every line of the level is
// listed.
QString overviewLinesSql(const QString &levelCode, const QString &categoryCode, const QString &itemCode)
{
    QString sql = linesSql() + QStringLiteral(" and zklbbm=") + TFdm::Quoted(levelCode);
    if (!categoryCode.isEmpty())
        sql += QStringLiteral(" and xmlb like ") + categoryPattern(categoryCode);
    else if (!itemCode.isEmpty())
        sql += QStringLiteral(" and xmcode=") + TFdm::Quoted(itemCode);
    return sql;
}

// Accepts 0 to 1 inclusive: "0.9" is Ok, "1.2" is OutOfRange; *value is written only on Ok.
RateCheck checkRate(const QString &text, double *value)
{
    double v = 0;
    if (!number(text, &v))
        return RateCheck::NotNumber;
    if (v < 0 || v > 1)
        return RateCheck::OutOfRange;
    *value = v;
    return RateCheck::Ok;
}

// Rounds to two decimals: 9.996 gives 999.6, rounded to 1000, then 10.0.
bool checkPrice(const QString &text, double *value)
{
    double v = 0;
    if (!number(text, &v))
        return false;
    *value = std::round(v * 100.0) / 100.0;
    return true;
}

// Replaces rather than adds: the level's existing lines for the target items are deleted, then one
// line per matching xfxm item is inserted, so this call leaves one line per item and level. Only
// the column for the chosen kind (xmhyj or xmbl) is filled, with the kind marker in xmdzzt.
// Because the insert selects from xfxm, an item code not in xfxm inserts nothing.
void saveDiscount(TFdm *dm, const DiscountTarget &t, bool memberPrice, double value)
{
    const QString kind = TFdm::Quoted(memberPrice ? QStringLiteral("价") : QStringLiteral("折"));
    const QString valueColumn = memberPrice ? QStringLiteral("xmhyj") : QStringLiteral("xmbl");
    DbTransaction tx(dm);
    // A category covers every item whose xmlb ends with its code, that is the category and its
    // descendants.
    if (t.category) {
        dm->execute(QStringLiteral("Delete  from zkmx where xmcode in (select Xmbm from xfxm where xmlb like %1) "
                                   "and zklbbm=:aa")
                        .arg(categoryPattern(t.code)),
                    {{"aa", t.levelCode}});
        dm->execute(QStringLiteral("Insert into zkmx(zklbbm,xmcode,%1,xmdzzt) select :aa,Xmbm,:ab,%2 from xfxm "
                                   "where xmlb like %3")
                        .arg(valueColumn, kind, categoryPattern(t.code)),
                    {{"aa", t.levelCode}, {"ab", value}});
    } else {
        dm->execute(QStringLiteral("Delete  from zkmx where xmcode=:ad and zklbbm=:aa"),
                    {{"ad", t.code}, {"aa", t.levelCode}});
        dm->execute(QStringLiteral("Insert into zkmx(zklbbm,xmcode,%1,xmdzzt) select :aa,Xmbm,:ab,%2 from xfxm "
                                   "where Xmbm=:ad")
                        .arg(valueColumn, kind),
                    {{"aa", t.levelCode}, {"ab", value}, {"ad", t.code}});
    }
    tx.commit();
}

void deleteLine(TFdm *dm, qint64 lineId)
{
    dm->execute(QStringLiteral("delete from zkmx where zkmxcode=:aa"), {{"aa", lineId}});
}

void deleteLevelLines(TFdm *dm, const QString &levelCode)
{
    dm->execute(QStringLiteral("delete from zkmx where zklbbm=:aa"), {{"aa", levelCode}});
}

// Uses the same ends-with match as saveDiscount, so it removes exactly the lines a category save
// can create.
void deleteCategoryLines(TFdm *dm, const QString &levelCode, const QString &categoryCode)
{
    dm->execute(QStringLiteral("Delete from zkmx where zklbbm=:aa and xmcode in(select Xmbm from xfxm where xmlb like %1)")
                    .arg(categoryPattern(categoryCode)),
                {{"aa", levelCode}});
}

} // namespace LevelOps
