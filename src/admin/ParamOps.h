#pragma once
// Saves of the parameter dialog: shop parameters in xtcs (each code's row deleted and
// inserted again inside one transaction) and the workstation settings of the parameter
// tab in System.ini. Every function throws (DbError or std::exception) on failure and
// then leaves xtcs as it was.
#include <QString>
#include <QStringList>
#include <QVariant>

#include "data/Query.h"

class TFdm;

namespace ParamOps {

// What the parameter tab ("参数设置") saves.
struct ParameterTab {
    // System.ini of this workstation.
    QString sydPrint;
    QString Title1, Title2, last1, last2;
    bool Print = false;
    int Print_count = 1;
    int Print_FM = 3;
    QString Dbpath1;
    int EMPBIRTH = -1;
    int KCYXQ = 0;
    bool MeMony_box = false;
    bool CUS_SHOW = false;
    int CUS_COM = 1;
    QString CUS_PORT;
    int EMPREASH = 15;

    // "JZYSJE": rounding mode "45", "-", "+" or null; precision "0", "0.0" or "0.00".
    QVariant roundingMode;
    QString roundingPrecision = QStringLiteral("0.00");
    // "HYJFBZ": yuan spent per point.
    int yuanPerPoint = 10;
    // "YGDGL": sphere maximum and minimum and cylinder maximum as typed; step and
    // cylinder minimum must read as numbers.
    QString sphereMax, sphereMin, cylinderMax, step, cylinderMin;
    // "HYJFINS": points a member earns per referrer point; multi-level referral.
    int referralPoints = 0;
    bool multiLevelReferral = false;
    // "SFJZ_JIFD": points per yuan when paying with points; "允许" or "不允许".
    int pointsPerYuan = 0;
    QString manualPoints = QStringLiteral("不允许");

    // Read by loadParameterTab only: which rows exist, the spectacle range as stored,
    // the shop code and the custom captions.
    bool hasRounding = false, hasYuanPerPoint = false, hasSpectacleRange = false, hasReferral = false,
         hasPointsPayment = false;
    Field sphereMaxValue, sphereMinValue, cylinderMaxValue, stepValue, cylinderMinValue;
    QString shopCode;
    QStringList customerCaptions, itemCaptions;
};

// The values the parameter dialog shows: System.ini and the xtcs rows.
ParameterTab loadParameterTab(TFdm *dm);

// Writes the xtcs rows "JZYSJE", "HYJFBZ", "YGDGL", "HYJFINS" and "SFJZ_JIFD" in one
// transaction and then, once committed, the System.ini keys in one atomic write: a failed
// statement leaves every row and the file as they were; the file is wholly old or new.
void saveParameterTab(TFdm *dm, const ParameterTab &values);

// "CUSTOMER_ZDY" or "XFXM_ZDY": six captions, trimmed.
void saveFieldCaptions(TFdm *dm, const QString &code, const QStringList &captions);

// "AHOT": the shop identification code (trimmed); the session takes it at once.
void saveShopCode(TFdm *dm, const QString &shopCode);

} // namespace ParamOps
