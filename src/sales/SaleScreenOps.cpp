/*
 * Reads the sale parameters, builds the value lists for the examination drop-downs, and supplies
 * the queries and lookups that the sale screen runs. LoadSaleParameters fills the session's sale
 * parameters and shop code from the xtcs rows and returns the dioptre range that feeds
 * DioptreList. PickerSql combines PlainPickerCondition with the optional stock index to build the
 * item picker's query. The member lookups share the data module's ADOQpub query, so they leave it
 * open on the last member found.
 */
#include "sales/SaleScreenOps.h"
#include "sales/CheckoutOps.h"

#include "core/Clock.h"
#include "data/Pdm.h"
#include "data/StockSearch.h"
#include "util/DisplayFormat.h"

#include <QRegularExpression>
#include <cmath>

namespace SaleScreenOps {

namespace {

// A parameter text read as a number; nothing when it is empty or no number.
std::optional<double> numberOf(const QVariant &value)
{
    // A null or invalid value, or one whose trimmed text is empty, gives nothing.
    if (value.isNull() || !value.isValid())
        return std::nullopt;
    bool ok = false;
    const double v = value.toString().trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

DioptreRange LoadSaleParameters(TFdm *dm)
{
    AppSession &s = dm->Session;
    QHash<QString, QVariant> &p = s.saleParams;
    // Defaults are set first, so a code missing from xtcs keeps them; if a code appears twice, the
    // last row wins.
    p[RoundingPrecision] = QStringLiteral("0.00");
    p[RoundingMode] = QString();
    p[PointsBasis] = 0;
    p[ReferralPoints] = 0;
    p[ReferralEnabled] = false;
    p[RedeemEditable] = false;
    p[PointsPerYuan] = 0;
    s.shopCode.clear();
    DioptreRange range;

    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(QStringLiteral("Select * from xtcs "), {}, &fields, &rows);
    auto col = [&](const char *name) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int cCode = col("code"), cZm = col("Zmvalue"), cZm1 = col("Zmvalue1"), cZm3 = col("Zmvalue3"),
              cInt = col("Intvalue"), cBit = col("Bitvalue1"), cFl = col("Flvalue"), cFl1 = col("Flvalue1");
    for (const QVector<QVariant> &r : rows) {
        const QString code = r[cCode].toString().trimmed();
        if (code == QLatin1String("JZYSJE")) {
            p[RoundingPrecision] = r[cZm1].toString().trimmed();
            p[RoundingMode] = r[cZm].toString().trimmed();
        } else if (code == QLatin1String("HYJFBZ")) {
            p[PointsBasis] = r[cInt].toInt();
        } else if (code == QLatin1String("HYJFINS")) {
            p[ReferralPoints] = r[cInt].toInt();
            p[ReferralEnabled] = r[cBit].toInt() != 0;
        } else if (code == QLatin1String("AHOT")) {
            s.shopCode = r[cZm].toString().trimmed();
        } else if (code == QLatin1String("YGDGL")) {
            // Each bound is taken only when its text is a number, so the others keep the
            // DioptreRange defaults.
            if (auto v = numberOf(r[cZm]))
                range.sphereMax = *v;
            if (auto v = numberOf(r[cZm1]))
                range.sphereMin = *v;
            // The step must round to at least one hundredth: 0.25 gives 25 and is taken, while
            // 0.004 gives 0 and the default step stays.
            if (auto v = numberOf(r[cFl]); v && std::llround(*v * 100) >= 1)
                range.step = *v;
            if (auto v = numberOf(r[cFl1]))
                range.cylinderMax = *v;
            if (auto v = numberOf(r[cZm3]))
                range.cylinderMin = *v;
        } else if (code == QLatin1String("SFJZ_JIFD")) {
            // Redemption can be edited only when the text is exactly 允许.
            p[RedeemEditable] = r[cZm].toString().trimmed() == QStringLiteral("允许");
            p[PointsPerYuan] = r[cInt].toInt();
        }
    }
    return range;
}

QStringList DioptreList(double min, double max, double step)
{
    // The lists start with an empty entry; a bad step or bound returns only that entry.
    QStringList out{QString()};
    if (!(step > 0) || !std::isfinite(min) || !std::isfinite(max) || !std::isfinite(step))
        return out;
    // Whole hundredths, so that repeated steps neither drift past the maximum nor leave "-0.00".
    const qint64 lo = std::llround(min * 100), hi = std::llround(max * 100);
    const qint64 st = std::llround(step * 100);
    if (st < 1)
        return out;
    // Example for -2.00 … 2.00 step 0.25: lo -200, hi 200, st 25 gives -200, -175 … 200, which is
    // 17 values written through FenText after the empty entry, unless MaxDioptreEntries stops the
    // loop sooner.
    for (qint64 i = 0; i < MaxDioptreEntries; ++i) {
        const qint64 v = lo + i * st;
        if (v > hi)
            break;
        out << CheckoutOps::FenText(v);
    }
    return out;
}

QStringList AxisList()
{
    QStringList out{QString()};
    // The values 0 to 9 are padded with a leading space, so the entries run "", " 0" … " 9", "10"
    // … "180", which is 182 entries.
    for (int i = 0; i <= 180; ++i)
        out << (i < 10 ? QStringLiteral(" %1").arg(i) : QString::number(i));
    return out;
}

QStringList FarLeftAxisList()
{
    // Differs from AxisList: the first entry is a space rather than empty, and 0 is written
    // unpadded.
    QStringList out{QStringLiteral(" "), QStringLiteral("0")};
    for (int i = 1; i <= 180; ++i)
        out << (i < 10 ? QStringLiteral(" %1").arg(i) : QString::number(i));
    return out;
}

// v runs from 15 down to 1 when descending, or from 1 up to 15 otherwise, and is written as
// tenths, for example 15 gives "1.5" and 1 gives "0.1".
QStringList AcuityList(bool descending)
{
    QStringList out{QString()};
    for (int i = 1; i <= 15; ++i) {
        const int v = descending ? 16 - i : i;
        out << QStringLiteral("%1.%2").arg(v / 10).arg(v % 10);
    }
    return out;
}

QString ItemTypeOf(const QString &entry)
{
    // These four entries are their own item types; the two below are shortened, and any other
    // entry gives an empty type.
    if (entry == QStringLiteral("镜架") || entry == QStringLiteral("镜片") || entry == QStringLiteral("太阳镜")
        || entry == QStringLiteral("老花镜"))
        return entry;
    if (entry == QStringLiteral("隐形镜片"))
        return QStringLiteral("隐形");
    if (entry == QStringLiteral("护理产品"))
        return QStringLiteral("护理");
    return QString();
}

QString PlainPickerCondition(const QString &text)
{
    // For the text ab, every column is tested against the pattern %ab%, and the tests are joined
    // by "or" inside one pair of parentheses.
    const QString like = TFdm::Quoted(QLatin1Char('%') + text + QLatin1Char('%'));
    QString out = QStringLiteral("(");
    const char *cols[] = {"Xmbm", "xmmc", "Xmjp", "xmBar", "KcZD1", "KcZD2"};
    for (int i = 0; i < 6; ++i) {
        if (i)
            out += QStringLiteral("or");
        out += QStringLiteral("(%1 like %2)").arg(QLatin1String(cols[i]), like);
    }
    return out + QLatin1Char(')');
}

QString PickerSql(TFdm *dm, const QString &warehouse, bool stockCheck, const QString &text, const QString &type)
{
    // At most 200 rows: each item is left-joined to its stock rows in the given warehouse. The :aa
    // and :ab parameters are not bound here.
    QString sql = QStringLiteral("select top 200 * from (xfxm aa left join (select bh,kc as zsl,yxq,ph,KcZD1,KcZD2,"
                                 "KcZD3,KcZD4,KcZD5,KcZD6,Kcmxid from kcmx where CkNum=")
                  + TFdm::Quoted(warehouse);
    // With the stock check, items whose xmzs equals :aa are kept only when the joined stock is
    // above zero.
    if (stockCheck)
        sql += QStringLiteral(") bb on aa.Xmbm=bb.bh) where (xmzs<>:ab or(zsl>0 and xmzs=:aa))");
    else
        sql += QStringLiteral(") bb on aa.Xmbm=bb.bh) where (xmzs<>:ab or( xmzs=:aa))");
    if (!text.isEmpty()) {
        // The index narrows the items that can match; the LIKE tests decide as before.
        const std::optional<QString> items = StockSearch::candidateItems(dm, text, QStringLiteral("aa.rowid"));
        // When the index gives no condition, only the LIKE tests filter.
        if (items)
            sql += QStringLiteral(" and ") + *items;
        sql += QStringLiteral(" and ") + PlainPickerCondition(text) + QLatin1Char(' ');
    }
    if (!type.isEmpty())
        sql += QStringLiteral(" and xmfl=") + TFdm::Quoted(type);
    return sql;
}

QList<StaffEntry> StaffOf(TFdm *dm, const QString &posCode)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // Each entry pairs the first column with the second column, in the order of the rows returned.
    dm->execute(QStringLiteral("select yggh,ygxm from ygzl where yg_syd=:aa"), {{QStringLiteral("aa"), posCode}},
                &fields, &rows);
    QList<StaffEntry> out;
    for (const auto &r : rows)
        out.append({r[0].toString(), r[1].toString()});
    return out;
}

namespace {

std::optional<MemberShown> findBy(TFdm *dm, const QString &column, const QString &value)
{
    // The data module's shared query is reused, so it is closed before its SQL is replaced.
    Query *q = dm->ADOQpub;
    q->Close();
    // The column name is spliced into the SQL text, so only the two fixed names from FindMember
    // and FindMemberById are passed here.
    q->setSQL(QStringLiteral("Select top 1 * from Emp_jbzl,zkfs where zkfsbm=Empdj and ") + column
              + QStringLiteral("=:aa"));
    q->setParam(QStringLiteral("aa"), value);
    q->Open();
    if (q->IsEmpty())
        return std::nullopt;
    MemberShown m;
    m.id = q->FieldByName(QStringLiteral("Empid")).asString();
    m.code = q->FieldByName(QStringLiteral("Empcode")).asString();
    m.name = q->FieldByName(QStringLiteral("Empname")).asString();
    m.sex = q->FieldByName(QStringLiteral("EmpSex")).asString();
    const Field birth = q->FieldByName(QStringLiteral("Empnl"));
    // A null or invalid birth date leaves the birthday empty; otherwise it is month and day only,
    // for example 03月07日.
    if (!birth.isNull() && birth.asDate().isValid())
        m.birthday = birth.asDate().toString(QStringLiteral("MM月dd日"));
    m.points = DisplayFormat::number(QStringLiteral("0"), q->FieldByName(QStringLiteral("Empjf")).asFloat());
    m.balance = DisplayFormat::number(QStringLiteral("0.00"), q->FieldByName(QStringLiteral("Empje")).asFloat());
    for (int i = 0; i < 6; ++i)
        m.custom[i] = q->FieldByName(QStringLiteral("EmpZD%1").arg(i + 1)).asString().trimmed();
    return m;
}

} // namespace

std::optional<MemberShown> FindMember(TFdm *dm, const QString &code)
{
    return findBy(dm, QStringLiteral("Empcode"), code);
}

std::optional<MemberShown> FindMemberById(TFdm *dm, const QString &id)
{
    return findBy(dm, QStringLiteral("Empid"), id);
}

std::optional<double> LineNumber(const QString &text)
{
    // Accepts an optional sign with digits and an optional fraction, or a bare fraction, padded by
    // spaces: "12.", ".5" and " -3 " pass, while "", "-" and "1e3" give nothing.
    static const QRegularExpression re(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    if (!re.match(text).hasMatch())
        return std::nullopt;
    return text.trimmed().toDouble();
}

bool StockShort(TFdm *dm, const QString &stockId, double quantity)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // True only when a stock row with that id holds less than the quantity; an unknown id gives
    // false, and an id that is not a number is read as 0.
    dm->execute(QStringLiteral("select Kcmxid from kcmx where  Kcmxid=:aa and kc < :ab"),
                {{QStringLiteral("aa"), stockId.trimmed().toLongLong()}, {QStringLiteral("ab"), quantity}}, &fields,
                &rows);
    return !rows.isEmpty();
}

int DaysFromToday(const QDate &date)
{
    // Positive for a later date and negative for an earlier one; Qt gives 0 when the date is
    // invalid.
    return int(Clock::now().date().daysTo(date));
}

} // namespace SaleScreenOps
