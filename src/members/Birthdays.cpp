#include "members/Birthdays.h"

#include "data/Pdm.h"

namespace Birthdays {

namespace {

// This year's birthday of EmpYXQ: the year :y followed by the text's "-MM-dd", kept only
// when the database's date arithmetic gives back exactly that date (which rules out "*",
// "1990", "1990/5/12", 02-29 in a common year and 02-30: "+0 days" normalises an
// impossible day into the next month); NULL otherwise.
const QString kBirthExpr = QStringLiteral(
    "iif(date(:y & mid(EmpYXQ,5,6),'+0 days')=:y & mid(EmpYXQ,5,6), :y & mid(EmpYXQ,5,6), Null)");

QString yearText(TFdm *dm) { return QString::number(dm->ServerTime(QStringLiteral("YYYY-MM-DD")).date().year()); }

} // namespace

int rollForwardAll(TFdm *dm)
{
    try {
        const QDateTime now = dm->ServerTime(QStringLiteral("YYYY-MM-DD HH:NN:SS"));
        const QString year = QString::number(now.date().year());
        // Emp_gxsj before this year's first day (text order is time order; empty counts as
        // never rolled), then a missing one: two statements, each served by the Emp_gxsj
        // index (the two conditions or-ed make the database read every row). Every such row
        // is stamped, those without a birth date too, so that later logins this year find
        // nothing left to do.
        const QString update = QStringLiteral("Update Emp_jbzl set Emp_gxsj=:now, Emp_Birth=") + kBirthExpr;
        const QHash<QString, QVariant> params = {
            {QStringLiteral("now"), now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))},
            {QStringLiteral("y"), year},
            {QStringLiteral("jan1"), year + QStringLiteral("-01-01")}};
        DbTransaction tx(dm);
        int rolled = dm->execute(update + QStringLiteral(" where Emp_gxsj<:jan1"), params);
        rolled += dm->execute(update + QStringLiteral(" where Emp_gxsj is null"), params);
        tx.commit();
        return rolled;
    } catch (const DbError &) {
        return -1;
    }
}

bool rollForward(TFdm *dm, const QString &memberId)
{
    try {
        dm->execute(QStringLiteral("Update Emp_jbzl set Emp_Birth=") + kBirthExpr
                        + QStringLiteral(" where Empid=:id"),
                    {{QStringLiteral("y"), yearText(dm)}, {QStringLiteral("id"), memberId}});
        return true;
    } catch (const DbError &) {
        return false;
    }
}

QDate birthdayIn(const QString &birthDate, int year)
{
    const QString text = QString::number(year).rightJustified(4, QLatin1Char('0')) + birthDate.mid(4, 6);
    const QDate d = QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    return d.isValid() && d.toString(QStringLiteral("yyyy-MM-dd")) == text ? d : QDate();
}

} // namespace Birthdays
