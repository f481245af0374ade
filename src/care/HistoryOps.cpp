/*
 * Opens the queries behind a member's history: bills, the examination record of a bill, its item
 * lines and payments, and the pick-up list. It also runs the small writes and lookups these
 * windows need. Every grid query goes through open(), which closes the query, sets the statement
 * and binds named parameters before reopening. One-row reads such as the member name and the
 * examination template go through dm->execute into field and row lists instead.
 */
#include "care/HistoryOps.h"

#include "data/Pdm.h"
#include "data/Query.h"
#include "sales/SalesRecords.h"
#include "util/DisplayFormat.h"

#include <QTime>

namespace HistoryOps {

namespace {

// Every value goes in as a parameter, so each statement text is translated once.
const QString kBillsInRange = QStringLiteral(
    "select * from Jzzd where zdkhbh=:kh and jzsj<=:aa and jzsj>=:ab  order by jzsj desc");
// Used when the caller asks for all bills; no date bounds are bound.
const QString kAllBills = QStringLiteral("select * from Jzzd where zdkhbh=:kh order by jzsj desc");

// The left join keeps the examination row even when no Emp_Tv row matches the bill number.
const QString kExamination = QStringLiteral(
    "select top 1 * from (YGDGL a left join Emp_Tv b on a.YG_zdh=b.Tv_Dh)  where YG_zdh=:zdh");

// ys is computed per line as the current unit price times the quantity.
const QString kLines = QStringLiteral(
    "select xmmc,xmsx,xsdj,xssl,xfje,ysgh,Hsgh,xfbz,dqdj,(dqdj*xssl)as ys from lbxf where JZdh=:zdh "
    "order by jzsj asc");
// Joined without an outer join, so a line whose Xmbm has no Xfxm row is left out of this view.
const QString kLinesWithAttributes = QStringLiteral(
    "select xmsx,xsdj,xssl,xfje,ysgh,Hsgh,xfbz,dqdj,(dqdj*xssl)as ys,Xfxm.* from lbxf,Xfxm "
    "where lbxf.Xmbm=Xfxm.xmbm and JZdh=:zdh order by jzsj asc");

// All payment lines of a bill share one creation time; the row id keeps the order in
// which they were written.
const QString kPayments = QStringLiteral(
    "select top 5 fkmc,fkje from Fkmx where fkZdh=:zdh order by Created,Id");

// A Null complaint text (records carried over from older files) counts as empty.
const QString kAppendComplaint = QStringLiteral("Update YGDGL set YGDBZ=YGDBZ & :note where YG_zdh=:zdh");

const QString kPickups = QStringLiteral(
    "select Emp_Pd.*,Empname,EmpSex,EmpPhone,Empdz from Emp_jbzl,Emp_Pd where Empid=Pd_Emp and Pd_Statu=:zt "
    "and Pd_pdsj<:aa and Pd_pdsj>=:ab and pd_syd=:syd");
// One :kw parameter is matched against seven columns; openPickups wraps it in % so it matches any
// substring.
const QString kPickupKeyword = QStringLiteral(
    " and ((Empcode like :kw)or(EmpPhone like :kw)or(Emptel like :kw)or(Empdz like :kw)or(Empname like :kw)"
    "or(EmpSex like :kw)or(Emppym like :kw))");
const QString kPickupOrder = QStringLiteral(" order by Pd_pdsj asc");

// The query is closed first so its statement and parameters can be replaced. Parameters are bound
// by name after the text is set.
void open(Query *query, const QString &sql, const QHash<QString, QVariant> &params)
{
    query->Close();
    query->setFetchOnDemand(false);
    query->setSQL(sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        query->setParam(it.key(), it.value());
    query->Open();
}

// Formats the field with two decimals, e.g. 12.5 becomes "12.50".
QString amount(const Query *q, const char *field)
{
    return DisplayFormat::number(QStringLiteral("0.00"), q->FieldByName(QLatin1String(field)).asFloat());
}

} // namespace

void openBills(Query *query, const QString &memberNo, bool all, const QDate &from, const QDate &to)
{
    if (all) {
        open(query, kAllBills, {{QStringLiteral("kh"), memberNo}});
        return;
    }
    // The end day is stretched to 23:59:59, so a bill written late on the last day is still in
    // range.
    open(query, kBillsInRange,
         {{QStringLiteral("kh"), memberNo},
          {QStringLiteral("aa"), QDateTime(to, QTime(23, 59, 59))},
          {QStringLiteral("ab"), QDateTime(from, QTime(0, 0, 0))}});
}

void openExamination(Query *query, const QString &billNo)
{
    open(query, kExamination, {{QStringLiteral("zdh"), billNo}});
}

void openLines(Query *query, const QString &billNo, bool attributes)
{
    open(query, attributes ? kLinesWithAttributes : kLines, {{QStringLiteral("zdh"), billNo}});
}

void openPayments(Query *query, const QString &billNo)
{
    open(query, kPayments, {{QStringLiteral("zdh"), billNo}});
}

// The columns and titles are matched by index: eight of each, in the same order. Change both lists
// together.
const QStringList &AttributeColumns()
{
    static const QStringList c = {QStringLiteral("xmgg"), QStringLiteral("xmys"), QStringLiteral("xmcz"),
                                  QStringLiteral("xmjm"), QStringLiteral("xmQGD"), QStringLiteral("xmSGD"),
                                  QStringLiteral("xmcj"), QStringLiteral("xmwh")};
    return c;
}

const QStringList &AttributeTitles()
{
    static const QStringList t = {QStringLiteral("规格"), QStringLiteral("颜色"), QStringLiteral("材质"),
                                  QStringLiteral("加膜"), QStringLiteral("屈光度"), QStringLiteral("散光度"),
                                  QStringLiteral("厂家"), QStringLiteral("批准文号")};
    return t;
}

// Each note is appended after a ";" separator, so earlier complaint text is kept.
int appendComplaint(TFdm *dm, const QString &billNo, const QString &note)
{
    return dm->execute(kAppendComplaint,
                       {{QStringLiteral("note"), QStringLiteral(";") + note}, {QStringLiteral("zdh"), billNo}});
}

// Reads the bills query's current row. Points are fixed at "0", and the title suffix marks the
// receipt as a reprint.
ReceiptArgs reprintArgs(const Query *bills)
{
    ReceiptArgs a;
    a.billNo = bills->FieldByName(QStringLiteral("Zdh")).asString();
    a.customerNo = bills->FieldByName(QStringLiteral("zdkhbh")).asString();
    a.total = amount(bills, "xfje");
    a.discount = amount(bills, "yhje");
    a.receivable = amount(bills, "ysje");
    a.tendered = amount(bills, "ssje");
    a.change = amount(bills, "zlje");
    a.remark = bills->FieldByName(QStringLiteral("jzbz")).asString();
    a.operatorCode = bills->FieldByName(QStringLiteral("Users")).asString();
    // Only the day is printed; the time of the bill is dropped.
    a.billDate = bills->FieldByName(QStringLiteral("jzsj")).asDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    a.pointsEarned = QStringLiteral("0");
    a.titleSuffix = QStringLiteral("(补打)");
    return a;
}

// Returns an empty hash when the bill has no examination row. Field names are indexed in lower
// case, so columns are found regardless of how the database spells them. A missing column yields
// an empty Field.
QHash<QString, QVariant> examinationTemplate(TFdm *dm, const QString &billNo)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(kExamination, {{QStringLiteral("zdh"), billNo}}, &fields, &rows);
    QHash<QString, QVariant> out;
    if (rows.isEmpty())
        return out;
    const QVector<QVariant> &row = rows.first();
    QHash<QString, int> index;
    for (int i = 0; i < fields.size(); ++i)
        index.insert(fields.at(i).toLower(), i);
    auto value = [&](const char *column) {
        const int i = index.value(QString::fromLatin1(column).toLower(), -1);
        return i >= 0 ? Field(QString(), row.at(i)) : Field();
    };
    for (const auto &cell : SalesRecords::RefractionCells())
        out.insert(QLatin1String(cell.column), value(cell.column).asString());
    for (const auto &f : SalesRecords::BinocularFields()) {
        const Field v = value(f.column);
        // Flagged binocular fields are stored as booleans, all others as strings.
        out.insert(QLatin1String(f.column), f.flag ? QVariant(v.asBoolean()) : QVariant(v.asString()));
    }
    return out;
}

QString memberName(TFdm *dm, const QString &memberNo)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(QStringLiteral("select top 1 Empname from Emp_jbzl where Empid=:id"),
                {{QStringLiteral("id"), memberNo}}, &fields, &rows);
    // An unknown member number yields an empty name rather than an error.
    return rows.isEmpty() ? QString() : rows.first().first().toString();
}

// The end bound is the day after `to`, compared with <, so a range from one day to that same day
// returns exactly that day's pick-ups.
void openPickups(Query *query, const PickupFilter &filter)
{
    // Pd_pdsj holds a day ("yyyy-MM-dd"): compared with days, not with midnight time
    // stamps, under which the start day itself would sort before its own midnight.
    QHash<QString, QVariant> params = {
        {QStringLiteral("zt"), filter.status.trimmed()},
        {QStringLiteral("aa"), filter.to.addDays(1)},
        {QStringLiteral("ab"), filter.from},
        {QStringLiteral("syd"), filter.posCode},
    };
    QString sql = kPickups;
    const QString k = filter.keyword.trimmed();
    // A keyword of only spaces adds no filter at all.
    if (!k.isEmpty()) {
        sql += kPickupKeyword;
        params.insert(QStringLiteral("kw"), QStringLiteral("%") + k + QStringLiteral("%"));
    }
    sql += kPickupOrder;
    open(query, sql, params);
}

// Marks a single pick-up record, chosen by its id, as picked up.
int confirmPickup(TFdm *dm, qint64 id)
{
    return dm->execute(QStringLiteral("update Emp_Pd set Pd_Statu=:zt where Pd_id=:id"),
                       {{QStringLiteral("zt"), PickedUp}, {QStringLiteral("id"), id}});
}

} // namespace HistoryOps
