#pragma once
// Small readers shared by the stock entry forms: attribute captions and value lists,
// warehouses.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

class TFdm;

namespace StockLists {
// The caption of custom attribute n (1..6) from System.ini, else def.
QString attributeCaption(TFdm *dm, int n, const QString &def);
// The values of attribute n in XMZDList, in stored order. Throws DbError.
QStringList attributeValues(TFdm *dm, int n);
// "select code,mc from Base" in result order: (code, name). Throws DbError.
QVector<QPair<QString, QString>> warehouses(TFdm *dm);
} // namespace StockLists
