/*
 * Turns the editor's Member into an insert or an update over Emp_jbzl, and writes card changes
 * together with their log row. Both saves start from commonValues, a hash keyed by column name
 * that the statements bind as named parameters. The insert adds the registration time, point of
 * sale and drawn numbers; the update adds the change time and the id. Stamped times come from the
 * server, while a new member's numbers take the workstation's date. Each write runs in a
 * DbTransaction that is committed only after every statement has returned.
 */
#include "members/MemberSave.h"

#include "core/Clock.h"
#include "data/Pdm.h"
#include "members/MemberOps.h"
#include "util/Pinyin.h"

namespace MemberSave {

namespace {

// The rows are fetched only to test for emptiness; callers select "Top 1", so at most one row
// comes back.
bool anyRow(TFdm *dm, const QString &sql, const QHash<QString, QVariant> &params)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(sql, params, &fields, &rows);
    return !rows.isEmpty();
}

// The values both the insert and the update write.
QHash<QString, QVariant> commonValues(TFdm *dm, const Member &m)
{
    QHash<QString, QVariant> p;
    p.insert(QStringLiteral("Empcode"), m.selfNo.trimmed());
    p.insert(QStringLiteral("Empname"), m.name.trimmed());
    p.insert(QStringLiteral("EmpSex"), m.sex.trimmed());
    p.insert(QStringLiteral("Empdj"), m.level.trimmed());
    p.insert(QStringLiteral("EmpPhone"), m.phone.trimmed());
    p.insert(QStringLiteral("Emptel"), m.landline.trimmed());
    p.insert(QStringLiteral("Empdz"), m.address.trimmed());
    p.insert(QStringLiteral("Emply"), m.source.trimmed());
    p.insert(QStringLiteral("EmpUser"), dm->Session.operatorCode);
    // Rebuilt from the trimmed name on every insert and update, so the pinyin search column
    // follows each rename.
    p.insert(QStringLiteral("Emppym"), PinyinCode(m.name.trimmed(), PinyinMarkUnknown, 255));
    p.insert(QStringLiteral("EmpKJF"), m.earnsPoints);
    // An invalid first visit binds a null QVariant, storing NULL rather than an empty text.
    p.insert(QStringLiteral("Empczsj"), m.firstVisit.isValid()
                                            ? QVariant(m.firstVisit.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                                            : QVariant());
    p.insert(QStringLiteral("Empdoc"), m.doctor.trimmed());
    p.insert(QStringLiteral("Empgms"), m.allergy.trimmed());
    p.insert(QStringLiteral("Empczbz"), m.firstNotes.trimmed());
    p.insert(QStringLiteral("EmpYXQ"), storedBirthDate(m.birthDate));
    for (int i = 0; i < 6; ++i)
        p.insert(QStringLiteral("EmpZD%1").arg(i + 1), m.custom[i].trimmed());
    p.insert(QStringLiteral("EmpIns"), m.referrer.trimmed());
    p.insert(QStringLiteral("Emp_Sun"), m.solar);
    return p;
}

// Reads the server's clock with its own format string and rewrites it as "yyyy-MM-dd HH:mm:ss", so
// times stamped from different workstations share one clock and one text form.
QString now(TFdm *dm) { return dm->ServerTime(QStringLiteral("yyyy-mm-dd HH:nn:ss")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

} // namespace

QString storedBirthDate(const QString &birthDate)
{
    const QString b = birthDate.trimmed();
    // "" or "  " becomes "*", and "1990-05-01 " becomes "1990-05-01".
    return b.isEmpty() ? QLatin1String(MemberOps::NoBirthDate) : b;
}

bool cardTaken(TFdm *dm, const QString &card)
{
    return anyRow(dm, QStringLiteral("select Top 1 EmpCard from Emp_jbzl where EmpCard=:aa"), {{"aa", card.trimmed()}});
}

bool selfNoTaken(TFdm *dm, const QString &selfNo, const QString &exceptId)
{
    // With no exceptId (a new member) any row carrying the self-number counts. When editing, the
    // member's own row is excluded, so keeping its self-number is not a clash.
    if (exceptId.isEmpty())
        return anyRow(dm, QStringLiteral("select Top 1 Empcode from Emp_jbzl where Empcode=:aa"),
                      {{"aa", selfNo.trimmed()}});
    return anyRow(dm, QStringLiteral("select Top 1 Empcode from Emp_jbzl where Empcode=:aa and Empid<>:ab"),
                  {{"aa", selfNo.trimmed()}, {"ab", exceptId}});
}

Saved insertMember(TFdm *dm, const Member &m, const QString &drawnCard)
{
    const QString card = m.card.trimmed();
    // drawn holds only while the card box still has the drawn number. In that case an empty card
    // is passed below, so a fresh one is drawn inside the transaction. selfFollows additionally
    // needs the self-number to equal that card. Example: drawnCard, card box and self-number are
    // all "2503140003". If that card was taken meanwhile and the draw yields 2503140004, both
    // EmpCard and Empcode store 2503140004.
    const bool drawn = !drawnCard.isEmpty() && card == drawnCard.trimmed();
    const bool selfFollows = drawn && m.selfNo.trimmed() == card;
    QHash<QString, QVariant> p = commonValues(dm, m);
    p.insert(QStringLiteral("Empcjsj"), now(dm));
    p.insert(QStringLiteral("Emp_syd"), dm->Config->Asyd());
    Saved out;
    DbTransaction tx(dm);
    const MemberOps::NewNumbers n =
        MemberOps::insertNewMember(dm, Clock::now().date(), drawn ? QString() : card, [&](const QString &id, const QString &c) {
            // The lambda may run more than once. Each attempt overwrites Empid, EmpCard and, when
            // following, Empcode in the same hash before inserting.
            p.insert(QStringLiteral("Empid"), id);
            p.insert(QStringLiteral("EmpCard"), c);
            if (selfFollows)
                p.insert(QStringLiteral("Empcode"), c);
            // A new member starts with 0 in Empje, Empjf, Empzje and EmpGz, and with an empty
            // Empmm.
            dm->execute(QStringLiteral(
                            "Insert into Emp_jbzl(Empid,Empcode,EmpCard,Empname,EmpSex,Empdj,EmpPhone,Emptel,Empdz,"
                            "Emply,EmpUser,Empcjsj,Emppym,Empje,Empjf,Empzje,EmpGz,Empmm,EmpKJF,Empczsj,Empdoc,Empgms,"
                            "Empczbz,EmpYXQ,EmpZD1,EmpZD2,EmpZD3,EmpZD4,EmpZD5,EmpZD6,EmpIns,Emp_Sun,Emp_syd) "
                            "values(:Empid,:Empcode,:EmpCard,:Empname,:EmpSex,:Empdj,:EmpPhone,:Emptel,:Empdz,:Emply,"
                            ":EmpUser,:Empcjsj,:Emppym,0,0,0,0,'',:EmpKJF,:Empczsj,:Empdoc,:Empgms,:Empczbz,:EmpYXQ,"
                            ":EmpZD1,:EmpZD2,:EmpZD3,:EmpZD4,:EmpZD5,:EmpZD6,:EmpIns,:Emp_Sun,:Emp_syd)"),
                        p);
        });
    // Reached only when insertNewMember returned without throwing.
    tx.commit();
    out.id = n.id;
    out.card = n.card;
    // Read back from the hash: the typed self-number, or the stored card when the self-number
    // followed the drawn card.
    out.selfNo = p.value(QStringLiteral("Empcode")).toString();
    return out;
}

int updateMember(TFdm *dm, const QString &id, const Member &m)
{
    // The update's set list leaves out EmpCard, Empmm, the balances, Emp_syd and Empcjsj, so an
    // edit never touches them.
    QHash<QString, QVariant> p = commonValues(dm, m);
    p.insert(QStringLiteral("Empxgsj"), now(dm));
    p.insert(QStringLiteral("Empid"), id);
    DbTransaction tx(dm);
    const int changed = dm->execute(
        QStringLiteral("update Emp_jbzl set Empcode=:Empcode,Empname=:Empname,EmpSex=:EmpSex,Empdj=:Empdj,"
                       "EmpPhone=:EmpPhone,Emptel=:Emptel,Emppym=:Emppym,Empdz=:Empdz,Emply=:Emply,EmpUser=:EmpUser,"
                       "Empxgsj=:Empxgsj,EmpKJF=:EmpKJF,Empczsj=:Empczsj,Empdoc=:Empdoc,Empgms=:Empgms,"
                       "Empczbz=:Empczbz,EmpYXQ=:EmpYXQ,EmpZD1=:EmpZD1,EmpZD2=:EmpZD2,EmpZD3=:EmpZD3,EmpZD4=:EmpZD4,"
                       "EmpZD5=:EmpZD5,EmpZD6=:EmpZD6,EmpIns=:EmpIns,Emp_Sun=:Emp_Sun where Empid=:Empid"),
        p);
    tx.commit();
    // 0 when no row has that Empid.
    return changed;
}

QString cardChangeLog(TFdm *dm, const CardChange &c)
{
    // Reads the server time when the text is built. The old self-number is used as given, while
    // the new one is trimmed to match what changeCard stores.
    return dm->Session.operatorCode + QStringLiteral("于") + now(dm) + QStringLiteral("收银点:") + dm->Session.posCode +
           QStringLiteral("[卡自编号:") + c.oldSelfNo + QStringLiteral(";姓名:") + c.name +
           QStringLiteral("]更改会员卡为[卡自编号:") + c.newSelfNo.trimmed() + QStringLiteral(";姓名:") + c.name +
           QLatin1Char(']');
}

void changeCard(TFdm *dm, const CardChange &c)
{
    DbTransaction tx(dm);
    dm->execute(QStringLiteral("Update Emp_jbzl set Empmm=:aa,EmpCard=:ab,Empcode=:ac where Empid=:ad"),
                {{"aa", QString(MemberOps::cardPasswordValue(c.newPassword) + QLatin1String(""))},  // '' for none, never NULL
                 {"ab", c.newCard.trimmed()},
                 {"ac", c.newSelfNo.trimmed()},
                 {"ad", c.id}});
    // The log row shares the transaction, so the card update and its log are committed together.
    dm->WriteLog(cardChangeLog(dm, c), QStringLiteral("XG"));
    tx.commit();
}

} // namespace MemberSave
