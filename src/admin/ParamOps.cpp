#include "admin/ParamOps.h"
#include "data/Pdm.h"

#include <stdexcept>

namespace {

using Params = QHash<QString, QVariant>;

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
    dm->execute(QStringLiteral("Insert into xtcs(code,Intvalue,Zmvalue) values(")
                + TFdm::Quoted(QStringLiteral("SFJZ_JIFD")) + QLatin1Char(',') + QString::number(v.pointsPerYuan)
                + QLatin1Char(',') + TFdm::Quoted(v.manualPoints) + QLatin1Char(')'));

    // The file last, so that a failed statement leaves it untouched too.
    SystemIni *ini = dm->Config;
    write(ini->writeString(QStringLiteral("sydPrint"), QStringLiteral("sydPrint"), v.sydPrint));
    write(ini->writeString(QStringLiteral("Title1"), QStringLiteral("Title1"), v.Title1));
    write(ini->writeString(QStringLiteral("Title2"), QStringLiteral("Title2"), v.Title2));
    write(ini->writeString(QStringLiteral("last1"), QStringLiteral("last1"), v.last1));
    write(ini->writeString(QStringLiteral("last2"), QStringLiteral("last2"), v.last2));
    write(ini->writeBool(QStringLiteral("Print"), QStringLiteral("Print"), v.Print));
    write(ini->writeInteger(QStringLiteral("Print_count"), QStringLiteral("Print_count"), v.Print_count));
    write(ini->writeInteger(QStringLiteral("Print_FM"), QStringLiteral("Print_FM"), v.Print_FM));
    write(ini->writeString(QStringLiteral("Dbpth"), QStringLiteral("Dbpath1"), v.Dbpath1));
    write(ini->writeInteger(QStringLiteral("EMPBIRTH"), QStringLiteral("EMPBIRTH"), v.EMPBIRTH));
    write(ini->writeInteger(QStringLiteral("KCYXQ"), QStringLiteral("KCYXQ"), v.KCYXQ));
    write(ini->writeBool(QStringLiteral("MeMony_box"), QStringLiteral("MeMony_box"), v.MeMony_box));
    write(ini->writeBool(QStringLiteral("CUS_SHOW"), QStringLiteral("CUS_SHOW"), v.CUS_SHOW));
    write(ini->writeInteger(QStringLiteral("CUS_COM"), QStringLiteral("CUS_COM"), v.CUS_COM));
    write(ini->writeString(QStringLiteral("CUS_PORT"), QStringLiteral("CUS_PORT"), v.CUS_PORT));
    write(ini->writeInteger(QStringLiteral("EMPREASH"), QStringLiteral("EMPREASH"), v.EMPREASH));

    tx.commit();
}

void saveFieldCaptions(TFdm *dm, const QString &code, const QStringList &captions)
{
    QString sql = QStringLiteral("Insert into xtcs(code,Zmvalue,Zmvalue1,Zmvalue2,Zmvalue3,Zmvalue4,Zmvalue5) values(")
                  + TFdm::Quoted(code);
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
    dm->Session.shopCode = code;
}

} // namespace ParamOps
