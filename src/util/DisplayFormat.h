#pragma once
#include <QString>

class QDateTime;
class QVariant;

// Delphi-style display formats: number pictures ("0.00", "#,##0.00", "共0人", sections
// "pos;neg;zero") and date pictures ("yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss").
namespace DisplayFormat {
QString number(const QString &format, double value);
QString dateTime(const QString &format, const QDateTime &value);
// True when the picture formats dates rather than numbers.
bool isDateFormat(const QString &format);
}
