/*
 * Saves and loads the settings that live in the xtcs table and in System.ini. Each xtcs setting is
 * one row per code, saved by deleting that code's row and inserting a new one inside a
 * DbTransaction. saveParameterTab stages the System.ini values in an IniBatch, prepares the write
 * before the database commit and finishes it afterwards. loadParameterTab reads the ini values,
 * scans every xtcs row, matches columns by name regardless of case, and sets a has-flag for each
 * code it finds.
 */
#include "admin/ParamOps.h"
#include "data/Pdm.h"

#include <stdexcept>

namespace {

using Params = QHash<QString, QVariant>;

// The code is quoted into the SQL text. Every save below deletes its code this way before
// inserting.
void deleteCode(TFdm *dm, const QString &code)
{
    dm->execute(QStringLiteral("Delete from xtcs where code=") + TFdm::Quoted(code));
}

// A number typed into a box ("0.25"); anything else stops the save.
double number(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok)
        throw std::invalid_argument("'" + text.toStdString() + "' is not a valid floating point value");
    return v;
}

// Turns a failed ini step into an exception, so the steps after it do not run.
void write(bool ok)
{
    if (!ok)
        throw std::runtime_error("System.ini could not be written");
}

} // namespace

namespace ParamOps {

void saveParameterTab(TFdm *dm, const ParameterTab &v)
{
    DbTransaction tx(dm);

    deleteCode(dm, QStringLiteral("JZYSJE"));
    // An invalid rounding mode is stored as SQL null.
    dm->execute(QStringLiteral("INsert into xtcs(Zmvalue,code,Zmvalue1) values(:Zmvalue,:code,:Zmvalue1)"),
                Params{{QStringLiteral("zmvalue"), v.roundingMode.isValid() ? v.roundingMode : QVariant()},
                       {QStringLiteral("code"), QStringLiteral("JZYSJE")},
                       {QStringLiteral("zmvalue1"), v.roundingPrecision}});

    deleteCode(dm, QStringLiteral("HYJFBZ"));
    dm->execute(QStringLiteral("Insert into xtcs(code,Intvalue) values(") + TFdm::Quoted(QStringLiteral("HYJFBZ"))
                    + QStringLiteral(",:aa)"),
                Params{{QStringLiteral("aa"), v.yuanPerPoint}});

    deleteCode(dm, QStringLiteral("YGDGL"));
    dm->execute(QStringLiteral("Insert into xtcs(code,Zmvalue,Zmvalue1,Flvalue1,Flvalue,Zmvalue3) values(")
                    + TFdm::Quoted(QStringLiteral("YGDGL"))
                    + QStringLiteral(",:Zmvalue,:Zmvalue1,:Flvalue1,:Flvalue,:Zmvalue3)"),
                Params{{QStringLiteral("zmvalue"), v.sphereMax},
                       {QStringLiteral("zmvalue1"), v.sphereMin},
                       {QStringLiteral("flvalue1"), v.cylinderMax},
                       {QStringLiteral("flvalue"), number(v.step)},
                       {QStringLiteral("zmvalue3"), QString::number(number(v.cylinderMin), 'g', 15)}});

    deleteCode(dm, QStringLiteral("HYJFINS"));
    dm->execute(QStringLiteral("Insert into xtcs(code,Intvalue,Bitvalue1) values(")
                    + TFdm::Quoted(QStringLiteral("HYJFINS")) + QStringLiteral(",:aa,:ab)"),
                Params{{QStringLiteral("aa"), v.referralPoints}, {QStringLiteral("ab"), v.multiLevelReferral}});

    deleteCode(dm, QStringLiteral("SFJZ_JIFD"));
    // The number is written inline and manualPoints is quoted, with no parameters.
    dm->execute(QStringLiteral("Insert into xtcs(code,Intvalue,Zmvalue) values(")
                + TFdm::Quoted(QStringLiteral("SFJZ_JIFD")) + QLatin1Char(',') + QString::number(v.pointsPerYuan)
                + QLatin1Char(',') + TFdm::Quoted(v.manualPoints) + QLatin1Char(')'));

    // System.ini in one atomic write: written beside the real file before the commit and
    // put in place after it, so a failure at any step leaves both the rows and the file
    // wholly as they were, and the file never holds half of a save.
    SystemIni *ini = dm->Config;
    IniBatch batch(*ini);
    ini->setSydPrint(v.sydPrint);
    ini->setTitle1(v.Title1);
    ini->setTitle2(v.Title2);
    ini->setLast1(v.last1);
    ini->setLast2(v.last2);
    ini->setPrint(v.Print);
    ini->setPrint_count(v.Print_count);
    ini->setPrint_FM(v.Print_FM);
    ini->setDbpath1(v.Dbpath1);
    ini->setEMPBIRTH(v.EMPBIRTH);
    ini->setKCYXQ(v.KCYXQ);
    ini->setMeMony_box(v.MeMony_box);
    ini->setCUS_SHOW(v.CUS_SHOW);
    ini->setCUS_COM(v.CUS_COM);
    ini->setCUS_PORT(v.CUS_PORT);
    ini->setEMPREASH(v.EMPREASH);
    // The ini write is prepared before the commit, so a failure here throws while the transaction
    // is still uncommitted.
    write(batch.prepare());
    tx.commit();
    write(batch.commit());
}

ParameterTab loadParameterTab(TFdm *dm)
{
    ParameterTab v;
    const SystemIni *ini = dm->Config;
    v.sydPrint = ini->sydPrint();
    v.Title1 = ini->Title1();
    v.Title2 = ini->Title2();
    v.last1 = ini->last1();
    v.last2 = ini->last2();
    v.Print = ini->Print();
    v.Print_count = ini->Print_count();
    v.Print_FM = ini->Print_FM();
    v.Dbpath1 = ini->Dbpath1();
    v.EMPBIRTH = ini->EMPBIRTH();
    v.KCYXQ = ini->KCYXQ();
    v.MeMony_box = ini->MeMony_box();
    v.CUS_SHOW = ini->CUS_SHOW();
    v.CUS_COM = ini->CUS_COM();
    v.CUS_PORT = ini->CUS_PORT();
    v.EMPREASH = ini->EMPREASH();
    // Each flag stays false unless a row with its code is found below.
    v.hasRounding = v.hasYuanPerPoint = v.hasSpectacleRange = v.hasReferral = v.hasPointsPayment = false;

    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(QStringLiteral("Select * from xtcs"), {}, &fields, &rows);
    // Looks up a column index ignoring case and returns -1 when the column is absent; field(-1)
    // then wraps a null value.
    auto col = [&](const char *name) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int cCode = col("code"), cZm = col("Zmvalue"), cZm1 = col("Zmvalue1"), cZm3 = col("Zmvalue3"),
              cInt = col("Intvalue"), cBit1 = col("Bitvalue1"), cFl = col("Flvalue"), cFl1 = col("Flvalue1");
    // Caption rows use these six text columns in this order.
    const int cZmN[] = {col("Zmvalue"), col("Zmvalue1"), col("Zmvalue2"), col("Zmvalue3"), col("Zmvalue4"), col("Zmvalue5")};
    for (const auto &row : rows) {
        auto field = [&](int c) { return Field(QString(), c >= 0 ? row.at(c) : QVariant()); };
        const QString code = field(cCode).asString().trimmed();
        if (code == QLatin1String("JZYSJE")) {
            v.hasRounding = true;
            // A null column keeps roundingMode invalid, which saveParameterTab writes back as
            // null.
            v.roundingMode = field(cZm).isNull() ? QVariant() : QVariant(field(cZm).asString());
            v.roundingPrecision = field(cZm1).asString();
        } else if (code == QLatin1String("HYJFBZ")) {
            v.hasYuanPerPoint = true;
            v.yuanPerPoint = field(cInt).asInteger();
        } else if (code == QLatin1String("HYJFINS")) {
            v.hasReferral = true;
            v.referralPoints = field(cInt).asInteger();
            v.multiLevelReferral = field(cBit1).asBoolean();
        } else if (code == QLatin1String("AHOT")) {
            v.shopCode = field(cZm).asString();
            // A null shop code becomes an empty string, so the result is never null.
            if (v.shopCode.isNull())
                v.shopCode = QLatin1String("");
        } else if (code == QLatin1String("SFJZ_JIFD")) {
            v.hasPointsPayment = true;
            v.pointsPerYuan = field(cInt).asInteger();
            v.manualPoints = field(cZm).asString();
        } else if (code == QLatin1String("YGDGL")) {
            v.hasSpectacleRange = true;
            v.sphereMaxValue = field(cZm);
            v.sphereMinValue = field(cZm1);
            v.cylinderMaxValue = field(cFl1);
            v.stepValue = field(cFl);
            v.cylinderMinValue = field(cZm3);
        } else if (code == QLatin1String("CUSTOMER_ZDY") || code == QLatin1String("XFXM_ZDY")) {
            // The list is cleared on each match, so a later row with the same code replaces an
            // earlier one.
            QStringList &captions = code == QLatin1String("XFXM_ZDY") ? v.itemCaptions : v.customerCaptions;
            captions.clear();
            for (int c : cZmN)
                captions << field(c).asString();
        }
    }
    return v;
}

void saveFieldCaptions(TFdm *dm, const QString &code, const QStringList &captions)
{
    QString sql = QStringLiteral("Insert into xtcs(code,Zmvalue,Zmvalue1,Zmvalue2,Zmvalue3,Zmvalue4,Zmvalue5) values(")
                  + TFdm::Quoted(code);
    // A missing caption becomes an empty string, and captions beyond six are ignored.
    for (int i = 0; i < 6; ++i)
        sql += QLatin1Char(',') + TFdm::Quoted(captions.value(i).trimmed());
    sql += QLatin1Char(')');

    DbTransaction tx(dm);
    deleteCode(dm, code);
    dm->execute(sql);
    tx.commit();
}

void saveShopCode(TFdm *dm, const QString &shopCode)
{
    const QString code = shopCode.trimmed();
    DbTransaction tx(dm);
    deleteCode(dm, QStringLiteral("AHOT"));
    dm->execute(QStringLiteral("Insert into xtcs(code,Zmvalue) values(") + TFdm::Quoted(QStringLiteral("AHOT"))
                + QLatin1Char(',') + TFdm::Quoted(code) + QLatin1Char(')'));
    tx.commit();
    // The session takes the new shop code only after the commit has succeeded.
    dm->Session.shopCode = code;
}

} // namespace ParamOps
