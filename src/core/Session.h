#pragma once
// Values that the main window holds for the whole program and that forms read and
// set directly: the operator and rights, the workstation's codes, the current
// customer, item type and dictionary kind, and the sale parameters.
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

struct AppSession {
    QString operatorCode;                  // current operator code (set by the login)
    QHash<QString, bool> rights;           // right flags; a missing flag reads true
    QString posCode = QStringLiteral("000");       // point-of-sale code (Asyd)
    QString warehouseCode = QStringLiteral("000"); // warehouse code (BASE)
    QString version = QStringLiteral("V5.3");      // program version
    QDate lunarToday;                      // today's lunar date as a solar date of this year
    bool customerDisplay = false;          // CUS_SHOW
    int customerDisplaySpeed = 2400;       // CUS_PORT
    QString shopCode;                      // shop identification code "AHOT", the bill-number prefix
    QString customerNo;                    // current customer number (empty: none)
    QString itemType;                      // current item type of the item list
    QString dictKind;                      // current dictionary kind of the dictionary editor
    bool staffListsOutdated = false;       // the sale screen reloads its staff lists
    bool exitAllowed = false;              // result of the exit dialog
    bool securityVerified = false;         // set by the security code dialog when the right code was typed
    QHash<QString, QVariant> saleParams;   // sale parameters loaded from xtcs

    bool right(const QString &name) const { return rights.value(name, true); }
};
