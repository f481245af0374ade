/*
 * Reads and changes operator records: the users table holds each operator and Userqx holds one row
 * of rights per operator. save builds that rights row from Rights::table(), taking each entry that
 * has a box and using its column as both the column name and the parameter name, and it runs the
 * users insert or update, the delete of the old rights row and the insert of the new one under one
 * DbTransaction. remove deletes both rows and writes a log row in one transaction. Codes are
 * trimmed before the lookup in exists, the save and the password update.
 */
#include "admin/OperatorOps.h"
#include "admin/Password.h"
#include "admin/Rights.h"
#include "data/Pdm.h"

namespace OperatorOps {
QString listSql(const QString &posCode)
{
    // The point-of-sale code is quoted into the SQL text rather than bound as a parameter.
    return QStringLiteral("select * from users,Userqx where Usercode=user_bh and user_syd=") + TFdm::Quoted(posCode);
}

bool exists(TFdm *dm, const QString &code)
{
    dm->ADOQpub->Close();
    dm->ADOQpub->setSQL(QStringLiteral("select user_bh from users where user_bh=:aa"));
    // The code is trimmed here as in save, so a code with padding finds the row that save stored.
    dm->ADOQpub->setParam(QStringLiteral("aa"), code.trimmed());
    dm->ADOQpub->Open();
    return !dm->ADOQpub->IsEmpty();
}

void save(TFdm *dm, const OperatorData &data)
{
    const QString code = data.code.trimmed();
    const QHash<QString, QVariant> userParams{{QStringLiteral("user_bh"), code},
                                              {QStringLiteral("user_mc"), data.name.trimmed()},
                                              {QStringLiteral("user_ztmc"), QStringLiteral("可用")}};
    DbTransaction tx(dm);
    // Only a new operator gets a user_syd; an update leaves the stored point of sale as it is.
    if (data.addMode)
        dm->execute(QStringLiteral("Insert into Users(user_bh,user_mc,user_ztmc,user_syd) values(:user_bh,:user_mc,:user_ztmc,")
                        + TFdm::Quoted(data.posCode) + QLatin1Char(')'),
                    userParams);
    else
        dm->execute(QStringLiteral("Update Users set user_mc=:user_mc,user_ztmc=:user_ztmc where user_bh=:user_bh"),
                    userParams);
    // The old rights row is deleted first so the insert below leaves exactly one Userqx row for
    // the code.
    dm->execute(QStringLiteral("Delete from UserQx where Usercode=") + TFdm::Quoted(code));

    // One row with every right that has a box; KF_CK and KF_GHS stay null.
    QStringList cols{QStringLiteral("Usercode")};
    QStringList values{QStringLiteral(":Usercode")};
    // The parameter keys are lowercase, like every right column added below.
    QHash<QString, QVariant> params{{QStringLiteral("usercode"), code}};
    for (const RightDef &d : Rights::table()) {
        if (d.box.isEmpty())
            continue;
        cols << d.column;
        values << QLatin1Char(':') + d.column;
        // A box absent from data.boxes is stored as false.
        params.insert(d.column.toLower(), data.boxes.value(d.box, false));
    }
    dm->execute(QStringLiteral("Insert into Userqx(%1) values(%2)").arg(cols.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                params);
    tx.commit();
}

void remove(TFdm *dm, const QString &code)
{
    DbTransaction tx(dm);
    dm->execute(QStringLiteral("Delete from UserQx where Usercode=") + TFdm::Quoted(code));
    dm->execute(QStringLiteral("Delete from Users where user_bh=") + TFdm::Quoted(code));
    // The log row is written inside the transaction, so it is committed only together with the
    // deletes.
    dm->WriteLog(dm->Session.operatorCode + QStringLiteral("删除操作员") + code, QStringLiteral("XGSC"));
    tx.commit();
}

int setPassword(TFdm *dm, const QString &code, const QString &typedPassword)
{
    // Returns the count from execute, which is 0 when no operator has this code.
    return dm->execute(QStringLiteral("update users set user_pass=:a1 where user_bh=:aa"),
                       {{QStringLiteral("a1"), Password::hash(typedPassword)}, {QStringLiteral("aa"), code.trimmed()}});
}
} // namespace OperatorOps
