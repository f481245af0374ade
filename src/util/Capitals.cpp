/*
 * Writes an amount in yuan in Chinese capital numerals. The amount is rounded to whole fen, and
 * each digit is followed by its place unit, counting up from 分. A fixed series of replacements
 * then folds runs of zeros and drops the units of zero digits. Infinite or NaN input gives an
 * empty string.
 */
#include "util/Capitals.h"

#include <cmath>
#include <cstdio>

QString AmountInCapitals(double amount)
{
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral("分角元拾佰仟万拾佰仟亿拾佰仟万");

    if (!std::isfinite(amount))
        return QString();
    QString result;
    if (!(amount >= 0))
        result = QStringLiteral("负");
    amount = std::fabs(amount);   // also turns -0.0 into 0

    // The amount in whole fen.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", amount * 100);
    const QString fen = QString::fromLatin1(buffer);

    // A negative amount that rounds to no fen is no negative amount.
    bool allZero = true;
    for (QChar d : fen)
        allZero = allZero && d == QLatin1Char('0');
    if (allZero)
        result.clear();

    const int length = fen.size();
    for (int i = 0; i < length; ++i) {
        // For 12.05 the fen text "1205" gives 壹拾贰元零角伍分, which the 零角 replacement below turns into
        // 壹拾贰元零伍分.
        result.append(digits.at(fen.at(i).unicode() - '0'));
        const int place = length - 1 - i;
        if (place < units.size())
            result.append(units.at(place));
    }

    const auto replace = [&result](const char16_t *from, const char16_t *to) {
        result.replace(QString::fromUtf16(from), QString::fromUtf16(to));
    };
    replace(u"零仟", u"零");
    replace(u"零佰", u"零");
    replace(u"零拾", u"零");
    replace(u"零角", u"零");
    replace(u"零分", u"整");
    replace(u"零零", u"零");
    replace(u"零零", u"零");
    replace(u"零亿", u"亿");
    replace(u"零万", u"万");
    replace(u"零元", u"元");

    // Zero leaves only the 分 digit, "零分", which has by now become "整".
    if (result == QStringLiteral("整"))
        return QStringLiteral("零元整");
    replace(u"亿万", u"亿零");
    replace(u"零整", u"整");
    return result;
}
