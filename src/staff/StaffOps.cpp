/*
 * Builds and runs the SQL for staff rows (ygzl) and positions (Zwjb) through the data module TFdm,
 * mostly on its shared query ADOQpub, so each call replaces whatever that query held before. Staff
 * saves bind named parameters, while deletes, renames and lookups build their values into the text
 * through TFdm::Quoted. addPosition depends on newPositionCode reading max(id) inside the insert's
 * transaction and retries with a growing offset when the code is already taken. staffListSql and
 * containsPattern only build text for callers to run.
 */
#include "staff/StaffOps.h"

#include "data/Numbering.h"
#include "data/Pdm.h"

namespace StaffOps {

void saveStaff(TFdm *dm, const StaffRecord &s, bool adding)
{
    // ADOQpub is shared with other callers; closing it first drops any earlier result before its
    // SQL is replaced.
    Query *q = dm->ADOQpub;
    q->Close();
    if (adding) {
        // The point of sale is built into the statement text rather than bound, and a new row
        // always starts with ygStatus "闲".
        q->setSQL(QStringLiteral("insert into ygzl(yggh,ygxm,ygzw,ygxb,lxdz,ygxl,ygphone,ygtel,ygjp,ygbz,dqzt,zjr,zjsj,ygsr,"
                                 "ygStatus,yg_syd)")
                  + QStringLiteral(" values (:yggh,:ygxm,:ygzw,:ygxb,:lxdz,:ygxl,:ygphone,:ygtel,:ygjp,:ygbz,:dqzt,:zjr,:zjsj,"
                                   ":ygsr,:ygStatus,")
                  + TFdm::Quoted(dm->Session.posCode) + QStringLiteral(")"));
        q->setParam(QStringLiteral("zjr"), dm->Session.operatorCode);
        q->setParam(QStringLiteral("zjsj"), dm->ServerTime(QStringLiteral("yyyy-mm-dd HH:nn:ss")));
        q->setParam(QStringLiteral("ygStatus"), QStringLiteral("闲"));
    } else {
        // The update leaves zjr, zjsj and yg_syd alone, so creator, creation time and owning point
        // of sale stay as inserted.
        q->setSQL(QStringLiteral("Update ygzl set ygxm=:ygxm,ygzw=:ygzw,ygxb=:ygxb,dqzt=:dqzt,lxdz=:lxdz,ygxl=:ygxl,ygsr=:ygsr,")
                  + QStringLiteral("ygphone=:ygphone,ygtel=:ygtel,ygjp=:ygjp,ygbz=:ygbz,xgr=:xgr,xgsj=:xgsj where yggh=:yggh"));
        q->setParam(QStringLiteral("xgr"), dm->Session.operatorCode);
        q->setParam(QStringLiteral("xgsj"), dm->ServerTime(QStringLiteral("yyyy-mm-dd HH:nn:ss")));
    }
    // These bindings serve both statements; in the update, yggh is only the key of the where
    // clause, so a staff code cannot be changed here.
    q->setParam(QStringLiteral("yggh"), s.yggh);
    q->setParam(QStringLiteral("ygxm"), s.ygxm);
    q->setParam(QStringLiteral("ygzw"), s.ygzw);
    q->setParam(QStringLiteral("ygxb"), s.ygxb);
    q->setParam(QStringLiteral("lxdz"), s.lxdz);
    q->setParam(QStringLiteral("ygxl"), s.ygxl);
    q->setParam(QStringLiteral("ygphone"), s.ygphone);
    q->setParam(QStringLiteral("ygtel"), s.ygtel);
    q->setParam(QStringLiteral("ygjp"), s.ygjp);
    q->setParam(QStringLiteral("ygbz"), s.ygbz);
    q->setParam(QStringLiteral("dqzt"), s.dqzt);
    // A birth date is stored as its "yyyy-MM-dd" text read back as a date; none is NULL.
    q->setParam(QStringLiteral("ygsr"), s.ygsr.isValid()
                                            ? QVariant(QDate::fromString(s.ygsr.toString(QStringLiteral("yyyy-MM-dd")),
                                                                         QStringLiteral("yyyy-MM-dd")))
                                            : QVariant());
    q->ExecSQL();
}

void deleteStaff(TFdm *dm, const QString &code)
{
    // If execute throws, commit is never reached and the DbError leaves through tx's scope, so the
    // delete is not kept.
    DbTransaction tx(dm);
    dm->execute(QStringLiteral("delete from ygzl where yggh=") + TFdm::Quoted(code));
    tx.commit();
}

bool positionHoldsStaff(TFdm *dm, const QString &code)
{
    // Only the exact code counts; staff holding a position below this one do not make it true.
    return dm->HasRows(QStringLiteral("select * from ygzl where ygzw=") + TFdm::Quoted(code));
}

QString newPositionCode(TFdm *dm, const QString &parentCode, int offset)
{
    // HasRows is used only to run the query into ADOQpub; its result is ignored and the next line
    // reads bh from that query.
    dm->HasRows(QStringLiteral("select max(id)as bh from Zwjb"));
    const qint64 max = dm->ADOQpub->FieldByName(QStringLiteral("bh")).asLargeInt() + offset;
    // Example: max(id) 41, offset 2, parent "ZWJB " gives "0043ZWJB". The width 4 is a minimum, so
    // a maximum of 12345 gives five digits.
    return QStringLiteral("%1").arg(max, 4, 10, QLatin1Char('0')) + parentCode.trimmed();
}

QString addPosition(TFdm *dm, const QString &parentCode, int depth, const QString &name)
{
    // Offsets 0 to 19 are tried; after twenty collisions, or on any other database error, the
    // result is empty.
    const int attempts = 20;
    for (int i = 0; i < attempts; ++i) {
        try {
            // The code is read and used under the same write lock, so another workstation
            // cannot draw it in between; a code that still collides is tried one higher.
            DbTransaction tx(dm);
            const QString code = newPositionCode(dm, parentCode, i);
            dm->execute(QStringLiteral("insert into Zwjb(kindname,kinid,Parent,sign,leve) values(:name,:code,:parent,'1',:leve)"),
                        {{QStringLiteral("name"), name},
                         {QStringLiteral("code"), code},
                         {QStringLiteral("parent"), parentCode},
                         {QStringLiteral("leve"), depth}});
            tx.commit();
            return code;
        } catch (const DbError &e) {
            // tx has left scope before this handler runs, so a collided attempt is not committed
            // before the next offset is tried.
            if (!e.isUniqueViolation())
                return QString();
        }
    }
    return QString();
}

QString nextStaffCode(TFdm *dm)
{
    // Both candidates come out in "000" form and are compared as numbers: staff "014" against
    // login "017" gives "017".
    const QString staff = dm->NextCode(QStringLiteral("yggh"), QStringLiteral("ygzl"), QStringLiteral("000"), QString());
    const QString login = NextSerial(dm, QStringLiteral("user_bh"), QStringLiteral("users"), QStringLiteral("000"), QString());
    return login.toLongLong() > staff.toLongLong() ? login : staff;
}

QString staffListSql(TFdm *dm, const QString &filter, const QString &order)
{
    // max(kindname) yields a single name even if a kinid appears twice, and NULL when the position
    // row is gone.
    QString sql = QStringLiteral("select ygzl.*,(select max(kindname) from Zwjb where Zwjb.kinid=ygzl.ygzw) as zwmc "
                                 "from ygzl where yg_syd=")
                  + TFdm::Quoted(dm->Session.posCode);
    // The filter is wrapped in parentheses so an "or" inside it cannot widen the list past the
    // point-of-sale condition.
    if (!filter.isEmpty())
        sql += QStringLiteral(" and (") + filter + QLatin1Char(')');
    if (!order.isEmpty())
        sql += QStringLiteral(" order by ") + order;
    return sql;
}

QString containsPattern(const QString &text)
{
    QString t = text;
    // Backslashes are doubled first; done later, they would double the escapes just added.
    // Example: "5%_a" becomes "%5\%\_a%".
    t.replace(QLatin1String("\\"), QLatin1String("\\\\"))
        .replace(QLatin1String("%"), QLatin1String("\\%"))
        .replace(QLatin1String("_"), QLatin1String("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

bool renamePosition(TFdm *dm, const QString &code, const QString &name)
{
    // Runs on ADOQpub as well; the return value reports whether the statement succeeded.
    return dm->ExecSql(dm->ADOQpub, QStringLiteral("update Zwjb set kindname=") + TFdm::Quoted(name)
                                        + QStringLiteral(" where kinid=") + TFdm::Quoted(code));
}

bool deletePosition(TFdm *dm, const QString &code)
{
    return dm->ExecSql(dm->ADOQpub, QStringLiteral("delete from Zwjb where kinid=") + TFdm::Quoted(code));
}

} // namespace StaffOps
