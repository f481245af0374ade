#include "care/Reminders.h"

#include "core/Clock.h"
#include "data/Pdm.h"
#include "util/Lunar.h"

#include <algorithm>

namespace Reminders {

void openList(Query *query, const Statement &statement)
{
    query->Close();
    query->setSQL(statement.sql);
    for (auto it = statement.params.cbegin(); it != statement.params.cend(); ++it)
        query->setParam(it.key(), it.value());
    query->setFetchOnDemand(true);
    query->Open();
}

namespace {

const QString kDate = QStringLiteral("yyyy-MM-dd");

QDate serverToday(TFdm *dm) { return dm->ServerTime(QStringLiteral("YYYY-MM-DD")).date(); }

QString dateText(const QDate &d) { return d.toString(kDate); }

// The condition of one Emp_Birth range, cut to this year (the only year Emp_Birth holds).
// It names the birthday's month and day as the index on (Emp_syd, Emp_Sun, month and day of
// EmpYXQ) has them, a key the yearly roll-forward leaves alone, and checks Emp_Birth itself
// too (rows without a birthday this year have none). Empty when nothing of it is this year.
QString rangeCondition(const BirthRange &r, int year, const QString &tag, QHash<QString, QVariant> &params)
{
    const QDate from = std::max(r.from, QDate(year, 1, 1));
    const QDate to = std::min(r.to, QDate(year, 12, 31));
    if (from > to)
        return QString();
    params.insert(tag + QStringLiteral("mf"), from.toString(QStringLiteral("MM-dd")));
    params.insert(tag + QStringLiteral("mt"), to.toString(QStringLiteral("MM-dd")));
    params.insert(tag + QStringLiteral("f"), dateText(from));
    params.insert(tag + QStringLiteral("t"), dateText(to));
    return QStringLiteral("Emp_Sun=%1 and substr(EmpYXQ,6,5)>=:%2mf and substr(EmpYXQ,6,5)<=:%2mt "
                          "and Emp_Birth>=:%2f and Emp_Birth<=:%2t")
        .arg(r.solar ? QLatin1Char('1') : QLatin1Char('0'))
        .arg(tag);
}

// "(<range 0>) or (<range 1>) …" for the given ranges, with their parameters added to params.
QString birthConditions(const QVector<BirthRange> &ranges, int year, QHash<QString, QVariant> &params)
{
    QStringList parts;
    for (int i = 0; i < ranges.size(); ++i) {
        const QString c = rangeCondition(ranges.at(i), year, QStringLiteral("b%1").arg(i), params);
        if (!c.isEmpty())
            parts << QLatin1Char('(') + c + QLatin1Char(')');
    }
    return parts.isEmpty() ? QStringLiteral("(1=0)") : QLatin1Char('(') + parts.join(QStringLiteral(" or ")) + QLatin1Char(')');
}

bool hasRow(TFdm *dm, const QString &sql, const QHash<QString, QVariant> &params)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(sql, params, &fields, &rows);
    return !rows.isEmpty();
}

// The last visit on or before this instant makes a member lapsed: N days after a visit
// on day D the member lapses at D 00:00 + N days, which text order gives for dates
// kept as "yyyy-MM-dd" and for those with a time alike.
QString lapseCut(TFdm *dm, int days)
{
    return dm->ServerTime(QStringLiteral("YYYY-MM-DD HH:NN:SS"))
        .addDays(-days)
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

QVector<BirthRange> birthdayRanges(const QDate &solarToday, const QDate &lunarToday, int days)
{
    QVector<BirthRange> out;
    if (days < 0)
        return out;
    for (const bool solar : {true, false}) {
        const QDate ref = solar ? solarToday : lunarToday;
        if (!ref.isValid())
            continue;
        const QDate last = ref.addDays(days);
        out.append({solar, ref, last});
        // Birthdays of next year are stored with this year's date: the part of the
        // window beyond 31 December is looked for a year earlier.
        if (last.year() > ref.year())
            out.append({solar, ref.addYears(-1), last.addYears(-1)});
    }
    return out;
}

QDate lunarToday(TFdm *dm)
{
    if (dm->Session.lunarToday.isValid())
        return dm->Session.lunarToday;
    const QDate today = Clock::now().date();
    return LunarAsSolarDate(LunarDateText(today, today.year()));
}

bool birthdaysDue(TFdm *dm, int days)
{
    // One index seek per range.
    const QDate today = serverToday(dm);
    const QVector<BirthRange> ranges = birthdayRanges(today, lunarToday(dm), days);
    for (const BirthRange &r : ranges) {
        QHash<QString, QVariant> params = {{QStringLiteral("s"), dm->Session.posCode},
                                           {QStringLiteral("none"), QStringLiteral("*")}};
        const QString c = rangeCondition(r, today.year(), QStringLiteral("b"), params);
        if (!c.isEmpty()
            && hasRow(dm, QStringLiteral("select top 1 Empid from Emp_jbzl where Emp_syd=:s and ") + c
                              + QStringLiteral(" and EmpYXQ<>:none"),
                      params))
            return true;
    }
    return false;
}

bool followUpsDue(TFdm *dm)
{
    return hasRow(dm,
                  QStringLiteral("select top 1 CAid from YGCAll where CA_syd=:s and CAbz=:yes and CAstatus=1 "
                                 "and CAdate<:tomorrow"),
                  {{QStringLiteral("s"), dm->Session.posCode},
                   {QStringLiteral("yes"), QStringLiteral("是")},
                   {QStringLiteral("tomorrow"), dateText(serverToday(dm).addDays(1))}});
}

bool lapsedDue(TFdm *dm, int days)
{
    if (days < 0)
        return false;
    return hasRow(dm,
                  QStringLiteral("select top 1 Empid from Emp_jbzl where Emp_syd=:s and Empxfsj>'' "
                                 "and Empxfsj<=:cut"),
                  {{QStringLiteral("s"), dm->Session.posCode}, {QStringLiteral("cut"), lapseCut(dm, days)}});
}

Statement birthdayList(TFdm *dm, int days)
{
    Statement st;
    st.params = {{QStringLiteral("s"), dm->Session.posCode}, {QStringLiteral("none"), QStringLiteral("*")}};
    const QDate today = serverToday(dm);
    const QString dates = birthConditions(birthdayRanges(today, lunarToday(dm), days), today.year(), st.params);
    st.sql = QStringLiteral("select Emp_Sun,Empcode,Empname,EmpSex,Empnl,EmpPhone,Empdz,EmpYXQ from Emp_jbzl "
                            "where Emp_syd=:s and EmpYXQ<>:none and ")
             + dates;
    return st;
}

Statement followUpList(TFdm *dm)
{
    Statement st;
    st.sql = QStringLiteral("select CAid,Empcode,Empname,EmpSex,Empnl,EmpPhone,Empdz,CAnr,CAdate from Emp_jbzl,YGCAll "
                            "where CA_syd=:s and CAbz=:yes and CAEmpid=Empid and CAdate<:tomorrow and CAstatus=1 "
                            "order by CAdate,CAid");
    st.params = {{QStringLiteral("s"), dm->Session.posCode},
                 {QStringLiteral("yes"), QStringLiteral("是")},
                 {QStringLiteral("tomorrow"), dateText(serverToday(dm).addDays(1))}};
    return st;
}

Statement lapsedList(TFdm *dm, int days)
{
    Statement st;
    st.sql = QStringLiteral("select Empid,Empcode,Empname,EmpSex,EmpPhone,Empxfsj,Emp_syd from Emp_jbzl "
                            "where Empxfsj>'' and Empxfsj<=:cut");
    st.params = {{QStringLiteral("cut"), lapseCut(dm, days)}};
    return st;
}

QString lapsedCaption(int days) { return QString::number(days) + QStringLiteral("天未到店消费客户提醒"); }

void stopFollowUp(TFdm *dm, qint64 callId)
{
    dm->execute(QStringLiteral("Update YGCAll set CAbz=:no where CAid=:id"),
                {{QStringLiteral("no"), QStringLiteral("否")}, {QStringLiteral("id"), callId}});
}

void postponeFollowUp(TFdm *dm, qint64 callId, int days)
{
    // Due again days after today, however long it has been overdue.
    dm->execute(QStringLiteral("Update YGCAll set CAdate=:d where CAid=:id"),
                {{QStringLiteral("d"), dateText(serverToday(dm).addDays(days))}, {QStringLiteral("id"), callId}});
}

void stopLapsed(TFdm *dm, const QString &memberId)
{
    dm->execute(QStringLiteral("Update Emp_jbzl set Empxfsj=:d where Empid=:id"),
                {{QStringLiteral("d"), dateText(serverToday(dm).addDays(10000))}, {QStringLiteral("id"), memberId}});
}

void postponeLapsed(TFdm *dm, const QString &memberId, int days, int lapseDays)
{
    dm->execute(QStringLiteral("Update Emp_jbzl set Empxfsj=:d where Empid=:id"),
                {{QStringLiteral("d"), dateText(serverToday(dm).addDays(days - lapseDays))},
                 {QStringLiteral("id"), memberId}});
}

} // namespace Reminders
