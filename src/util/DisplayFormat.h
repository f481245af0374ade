#pragma once
#include <QString>

#include <functional>

class QDateTime;
class QVariant;

// Number and date pictures, one engine for two dialects.
//  Display: Delphi-style pictures of the grids and footers ("0.00", "#,##0.00", "共0人", sections
//           "pos;neg;zero", quotes ' and ", "yyyy-mm-dd hh:nn:ss", Chinese month and day names,
//           'z' milliseconds, '/' shown as '-').
//  Jet:     the pictures of the SQL function format(): only " quotes, backslash escapes, '%' scales
//           by 100, "#.##" keeps the point, the zero section only for an exact 0, English month and
//           day names, 'q', 'w'/'ww', 'c', single 'y' = day of year, 'm' right before 's' = minutes.
namespace DisplayFormat {
enum class Dialect { Display, Jet };

// Jet date pieces that depend on the caller's calendar rules: letter 'w' (count 1: weekday,
// count 2: week of the year) and 'c' (the general date text). Empty: Sunday-first defaults.
using DatePart = std::function<QString(QChar letter, int count)>;

QString number(const QString &format, double value, Dialect dialect = Dialect::Display);
QString dateTime(const QString &format, const QDateTime &value, Dialect dialect = Dialect::Display,
                 const DatePart &datePart = {});
// True when the picture formats dates rather than numbers (Display pictures).
bool isDateFormat(const QString &format);
// True when the picture has a digit placeholder (0 or #) outside quotes and escapes.
bool hasDigitPlaceholder(const QString &format, Dialect dialect = Dialect::Display);
}
