/*
 * Moves points on Emp_jbzl.Empjf and records each movement in the ledger jfmx. It covers referral
 * awards along the EmpIns chain and manual adjustments under a number of their own, plus text
 * parsing and member lookup. Every balance change is a relative update paired with a ledger
 * insert. awardReferral relies on the caller's transaction, while postAdjustment opens its own.
 */
#include "members/Points.h"

#include "data/Pdm.h"
#include "members/MemberSearch.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace Points {

namespace {
const QString kTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Asks the server for the time in its own pattern and renders it with the Qt pattern kTime.
QString serverTimeText(TFdm *dm)
{
    return dm->ServerTime(QStringLiteral("yyyy-mm-dd HH:nn:ss")).toString(kTime);
}
} // namespace

QString shortNumber(double value)
{
    // Both 0 and -0 compare equal to 0 and print as "0". Other values get up to 15 significant
    // digits, so 9.5 gives "9.5" and 95 gives "95".
    if (value == 0)
        return QStringLiteral("0");
    return QString::number(value, 'g', 15);
}

ReferralRule referralRule(TFdm *dm)
{
    ReferralRule rule;
    const auto &p = dm->Session.saleParams;
    // Session parameters win when they carry referralPoints, and a missing referralEnabled reads
    // as false. Otherwise the xtcs row is read; with no row the divisor stays 0, which turns the
    // award off.
    if (p.contains(QStringLiteral("referralPoints"))) {
        rule.divisor = p.value(QStringLiteral("referralPoints")).toInt();
        rule.multiLevel = p.value(QStringLiteral("referralEnabled")).toBool();
        return rule;
    }
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(QStringLiteral("select Intvalue,Bitvalue1 from xtcs where code=:aa"),
                {{QStringLiteral("aa"), QStringLiteral("HYJFINS")}}, &fields, &rows);
    if (!rows.isEmpty()) {
        rule.divisor = rows.first().value(0).toInt();
        rule.multiLevel = rows.first().value(1).toInt() != 0;
    }
    return rule;
}

void awardReferral(TFdm *dm, const QString &buyerId, const QString &billNo, double points)
{
    awardReferral(dm, buyerId, billNo, points, referralRule(dm));
}

void awardReferral(TFdm *dm, const QString &buyerId, const QString &billNo, double points, const ReferralRule &rule)
{
    QString buyer = buyerId;
    double x = points;
    // A chain that returns to a member already passed would never end with a divisor of 1.
    QSet<QString> visited{buyer.trimmed().toLower()};
    QString awardedAt;   // the server time, read once for the rows of one award
    // Example with divisor 10, multi-level, and a buyer who earned 95: the referrer gets
    // round(9.5) = 10 and the next one round(1.0) = 1. The third gets round(0.1) = 0 and still
    // gets a row, after which x is 0 and the loop stops.
    while (!buyer.isEmpty() && x != 0 && rule.divisor > 0) {
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        dm->execute(QStringLiteral("select EmpIns from Emp_jbzl where Empid=:aa"), {{QStringLiteral("aa"), buyer}},
                    &fields, &rows);
        if (rows.isEmpty())
            return;
        const QString referrer = rows.first().value(0).toString().trimmed();
        // A negative x stops the chain before any write.
        if (referrer.isEmpty() || !(x > 0))
            return;
        // Member ids compare without case, as the database does.
        if (visited.contains(referrer.toLower()))
            return;
        visited.insert(referrer.toLower());

        const double bonus = std::round(x / rule.divisor);   // halves away from zero
        // Only referrers with EmpKJF set get the balance change, but the ledger row below is
        // written either way.
        dm->execute(QStringLiteral("Update Emp_jbzl set Empjf=Empjf + :aa where Empid=:ab and EmpKJF=:ac"),
                    {{QStringLiteral("aa"), bonus}, {QStringLiteral("ab"), referrer}, {QStringLiteral("ac"), true}});
        // For example "M1积95介绍人M2积10". JFIns is the member who earned x at this step, and Hyid is
        // the one credited.
        const QString remark = buyer + QStringLiteral("积") + shortNumber(x) + QStringLiteral("介绍人") + referrer
                               + QStringLiteral("积") + shortNumber(bonus);
        dm->execute(QStringLiteral("Insert into jfmx(JFIns,jfbz,jfjbbc,jfbm,jfsyd,jfsj,Users,zdjf,Hyid,Jfzdh) "
                                   "values(:JFIns,:jfbz,:jfjbbc,:jfbm,:jfsyd,:jfsj,:Users,:zdjf,:Hyid,:Jfzdh)"),
                    {{QStringLiteral("JFIns"), buyer},
                     {QStringLiteral("jfbz"), remark},
                     {QStringLiteral("jfjbbc"), QStringLiteral("*")},
                     {QStringLiteral("jfbm"), QStringLiteral("介绍")},
                     {QStringLiteral("jfsyd"), dm->Session.posCode},
                     {QStringLiteral("jfsj"), awardedAt.isEmpty() ? (awardedAt = serverTimeText(dm)) : awardedAt},
                     {QStringLiteral("Users"), dm->Session.operatorCode},
                     {QStringLiteral("zdjf"), bonus},
                     {QStringLiteral("Hyid"), referrer},
                     {QStringLiteral("Jfzdh"), billNo}});
        if (!rule.multiLevel)
            return;
        buyer = referrer;
        x = bonus;
    }
}

bool parseAdjustment(const QString &text, double *points)
{
    // Accepts an optional leading minus and digits with an optional point, so "3.", ".5" and "-.5"
    // pass. A plus sign, inner spaces and exponents fail.
    static const QRegularExpression number(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = text.trimmed();
    if (!number.match(t).hasMatch())
        return false;
    const double v = t.toDouble();
    // Zero in any spelling, such as "-0.0", is refused, and so is a digit string too long to give
    // a finite double.
    if (v == 0 || !std::isfinite(v))
        return false;
    // points may be null, to validate only.
    if (points)
        *points = v;
    return true;
}

MemberHit findMember(TFdm *dm, const QString &text)
{
    MemberHit hit;
    const QString k = text.trimmed();
    if (k.isEmpty())
        return hit;
    const QString columns = QStringLiteral("select top 1 Empid,Empcode,Empname,Empjf from Emp_jbzl where ");
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // An exact self-number or card match comes first; several matches resolve to the earliest
    // Empcjsj, then Empid.
    dm->execute(columns + QStringLiteral("Empcode=:aa or EmpCard=:aa order by Empcjsj,Empid"),
                {{QStringLiteral("aa"), k}}, &fields, &rows);
    if (rows.isEmpty()) {
        // The fallback search returns at most one id, which is read back with the same columns. An
        // id that no longer has a row gives not found.
        const QStringList ids = MemberSearch::ids(dm, k, MemberSearch::CardLookupColumns, 1);
        if (ids.isEmpty())
            return hit;
        dm->execute(columns + QStringLiteral("Empid=:aa"), {{QStringLiteral("aa"), ids.first()}}, &fields, &rows);
        if (rows.isEmpty())
            return hit;
    }
    const auto &r = rows.first();
    hit.found = true;
    hit.id = r.value(0).toString();
    hit.code = r.value(1).toString();
    hit.name = r.value(2).toString();
    hit.points = r.value(3).toDouble();
    return hit;
}

QString postAdjustment(TFdm *dm, const QString &memberId, double points, const QString &remark)
{
    // Both writes run under tx, and commit is reached only when the number, the update and the
    // insert have all succeeded.
    DbTransaction tx(dm);
    const QDateTime t = dm->ServerTime(QStringLiteral("yyyy-mm-dd HH:nn:ss"));
    const QString time = t.toString(kTime);
    // jfmx.jfzdh also holds bill numbers (earned and referral rows), so the number is
    // drawn from the ledger inside the write transaction, after any of those.
    const QString number = dm->NextCode(QStringLiteral("jfzdh"), QStringLiteral("jfmx"), QStringLiteral("0000"),
                                        dm->Session.shopCode + t.toString(QStringLiteral("yyMMdd")));
    // The one server time t supplies the last-visit date (date only) and the three ledger time
    // columns, so the member row and the ledger row agree.
    dm->execute(QStringLiteral("Update Emp_jbzl set Empjf=Empjf + :aa,Empxfsj=:ab where Empid=:ac"),
                {{QStringLiteral("aa"), points},
                 {QStringLiteral("ab"), t.toString(QStringLiteral("yyyy-MM-dd"))},
                 {QStringLiteral("ac"), memberId}});
    dm->execute(QStringLiteral("Insert into jfmx(jfzdh,Hyid,zdjf,Users,jfsj,jfsyd,jfbm,jfrj,jfjb,Jfjbbc,jfbz) "
                               "values(:jfzdh,:Hyid,:zdjf,:Users,:jfsj,:jfsyd,:jfbm,:jfrj,:jfjb,:Jfjbbc,:jfbz)"),
                {{QStringLiteral("jfzdh"), number},
                 {QStringLiteral("Hyid"), memberId},
                 {QStringLiteral("zdjf"), points},
                 {QStringLiteral("Users"), dm->Session.operatorCode},
                 {QStringLiteral("jfsj"), time},
                 {QStringLiteral("jfsyd"), dm->Session.posCode},
                 {QStringLiteral("jfbm"), QStringLiteral("冲减积分")},
                 {QStringLiteral("jfrj"), time},
                 {QStringLiteral("jfjb"), time},
                 {QStringLiteral("Jfjbbc"), QStringLiteral("*")},
                 {QStringLiteral("jfbz"), remark}});
    tx.commit();
    return number;
}

} // namespace Points
