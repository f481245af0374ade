#include "util/DisplayFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QVariant>
#include <cmath>
#include <cstdio>
#include <cstdlib>

// ---------------------------------------------------------------------------
// Display formats

namespace {

struct FormatChar {
    QChar c;
    bool literal;   // from a quoted run: never a placeholder
};

QVector<FormatChar> unquote(const QString &format)
{
    QVector<FormatChar> out;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out.append({c, true});
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else {
            out.append({c, false});
        }
    }
    return out;
}

QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char(';')) {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

// |value| rounded half away from zero to `decimals` places, working on the 15
// significant decimal digits of the double (as Delphi does), so 2.675 gives 2.68.
void roundDecimal(double absValue, int decimals, QString *intPart, QString *fracPart)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", absValue);
    QString digits;
    digits += QLatin1Char(buf[0]);
    const char *p = buf + 2;
    while (*p && *p != 'e')
        digits += QLatin1Char(*p++);
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    int pointPos = exp + 1;   // digits before the decimal point
    const int keep = pointPos + decimals;
    if (keep < 0) {
        digits.clear();
    } else if (keep < digits.size()) {
        const bool up = digits.at(keep) >= QLatin1Char('5');
        digits.truncate(keep);
        if (up) {
            int i = digits.size() - 1;
            while (i >= 0 && digits.at(i) == QLatin1Char('9')) {
                digits[i] = QLatin1Char('0');
                --i;
            }
            if (i >= 0) {
                digits[i] = QChar(digits.at(i).unicode() + 1);
            } else {
                digits.prepend(QLatin1Char('1'));
                ++pointPos;
            }
        }
    }
    QString ip, fp;
    if (digits.isEmpty()) {
        ip.clear();
    } else if (pointPos <= 0) {
        fp = QString(-pointPos, QLatin1Char('0')) + digits;
    } else {
        ip = digits.left(pointPos);
        if (ip.size() < pointPos)
            ip += QString(pointPos - ip.size(), QLatin1Char('0'));
        fp = digits.mid(pointPos);
    }
    while (!ip.isEmpty() && ip.at(0) == QLatin1Char('0'))
        ip.remove(0, 1);
    if (fp.size() < decimals)
        fp += QString(decimals - fp.size(), QLatin1Char('0'));
    fp.truncate(decimals);
    *intPart = ip;
    *fracPart = fp;
}

bool isZeroText(const QString &intPart, const QString &fracPart)
{
    for (QChar c : intPart + fracPart)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

QString formatSection(const QString &section, double absValue, bool minus)
{
    const QVector<FormatChar> chars = unquote(section);
    int first = -1, last = -1;
    for (int i = 0; i < chars.size(); ++i) {
        const FormatChar &f = chars.at(i);
        if (!f.literal && (f.c == QLatin1Char('0') || f.c == QLatin1Char('#'))) {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    QString prefix, suffix;
    if (first < 0) {
        for (const FormatChar &f : chars)
            prefix += f.c;
        return (minus ? QStringLiteral("-") : QString()) + prefix;
    }
    // A point right after the last digit placeholder belongs to the picture ("0.").
    int dot = -1;
    for (int i = first; i <= last; ++i)
        if (!chars.at(i).literal && chars.at(i).c == QLatin1Char('.')) {
            dot = i;
            break;
        }
    int intZeros = 0, decZeros = 0, decMax = 0;
    bool thousands = false;
    for (int i = first; i <= last; ++i) {
        const FormatChar &f = chars.at(i);
        if (f.literal)
            continue;
        const bool afterDot = dot >= 0 && i > dot;
        if (f.c == QLatin1Char('0')) {
            afterDot ? (++decZeros, ++decMax) : ++intZeros;
        } else if (f.c == QLatin1Char('#')) {
            if (afterDot)
                ++decMax;
        } else if (f.c == QLatin1Char(',') && !afterDot) {
            thousands = true;
        }
    }
    for (int i = 0; i < first; ++i)
        prefix += chars.at(i).c;
    for (int i = last + 1; i < chars.size(); ++i)
        if (!(i == last + 1 && dot < 0 && !chars.at(i).literal && chars.at(i).c == QLatin1Char('.')))
            suffix += chars.at(i).c;
    // Literals inside the picture are kept after it.
    for (int i = first; i <= last; ++i) {
        const FormatChar &f = chars.at(i);
        if (f.literal || !QStringLiteral("0#.,").contains(f.c))
            suffix.prepend(f.c);
    }

    QString ip, fp;
    roundDecimal(absValue, decMax, &ip, &fp);
    if (isZeroText(ip, fp))
        minus = false;
    if (ip.size() < intZeros)
        ip.prepend(QString(intZeros - ip.size(), QLatin1Char('0')));
    while (fp.size() > decZeros && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    if (thousands)
        for (int i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    QString out = minus ? QStringLiteral("-") : QString();
    out += prefix + ip;
    if (!fp.isEmpty())
        out += QLatin1Char('.') + fp;
    return out + suffix;
}

} // namespace

QString DisplayFormat::number(const QString &format, double value)
{
    if (!std::isfinite(value))
        return QString::number(value);
    const QStringList sections = splitSections(format);
    const double absValue = std::fabs(value);
    QString section = sections.at(0);
    bool minus = value < 0;
    if (minus && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        minus = false;
    }
    if (sections.size() >= 3 && !sections.at(2).isEmpty()) {
        // The zero section applies when the value shows as zero in the first picture.
        const QString first = formatSection(sections.at(0), absValue, false);
        const QString zero = formatSection(sections.at(0), 0.0, false);
        if (first == zero)
            return formatSection(sections.at(2), 0.0, false);
    }
    return formatSection(section, absValue, minus);
}

bool DisplayFormat::isDateFormat(const QString &format)
{
    bool letters = false;
    for (const FormatChar &f : unquote(format)) {
        if (f.literal)
            continue;
        if (f.c == QLatin1Char('0') || f.c == QLatin1Char('#'))
            return false;
        if (QStringLiteral("ymdhnsz").contains(f.c.toLower()))
            letters = true;
    }
    return letters;
}

QString DisplayFormat::dateTime(const QString &format, const QDateTime &value)
{
    const QVector<FormatChar> chars = unquote(format);
    const QDate d = value.date();
    const QTime t = value.time();
    const QLocale zh(QLocale::Chinese, QLocale::China);
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    auto ahead = [&chars](int at, int n) {
        QString w;
        for (int k = at; k < at + n && k < chars.size(); ++k)
            w += chars.at(k).literal ? QChar() : chars.at(k).c.toLower();
        return w;
    };
    // 12-hour clock when the picture has am/pm.
    bool twelve = false;
    for (int k = 0; k < chars.size(); ++k)
        if (ahead(k, 5) == QLatin1String("am/pm") || ahead(k, 3) == QLatin1String("a/p"))
            twelve = true;
    QString out;
    bool afterHour = false;
    int i = 0;
    auto runLength = [&](QChar c) {
        int n = 0;
        while (i + n < chars.size() && !chars.at(i + n).literal && chars.at(i + n).c.toLower() == c)
            ++n;
        return n;
    };
    while (i < chars.size()) {
        const FormatChar &f = chars.at(i);
        if (f.literal) {
            out += f.c;
            ++i;
            continue;
        }
        const QChar c = f.c.toLower();
        if (c == QLatin1Char('y')) {
            const int n = runLength(c);
            out += n >= 3 ? QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) : two(d.year() % 100);
            i += n;
        } else if (c == QLatin1Char('m')) {
            const int n = runLength(c);
            if (afterHour && n <= 2) {
                out += n == 2 ? two(t.minute()) : QString::number(t.minute());
            } else if (n >= 4) {
                out += zh.monthName(d.month(), QLocale::LongFormat);
            } else if (n == 3) {
                out += zh.monthName(d.month(), QLocale::ShortFormat);
            } else {
                out += n == 2 ? two(d.month()) : QString::number(d.month());
            }
            afterHour = false;
            i += n;
        } else if (c == QLatin1Char('d')) {
            const int n = runLength(c);
            if (n >= 4)
                out += zh.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (n == 3)
                out += zh.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else
                out += n == 2 ? two(d.day()) : QString::number(d.day());
            i += n;
        } else if (c == QLatin1Char('h')) {
            const int n = runLength(c);
            int h = t.hour();
            if (twelve) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n >= 2 ? two(h) : QString::number(h);
            afterHour = true;
            i += n;
            continue;
        } else if (c == QLatin1Char('n')) {
            const int n = runLength(c);
            out += n >= 2 ? two(t.minute()) : QString::number(t.minute());
            i += n;
        } else if (c == QLatin1Char('s')) {
            const int n = runLength(c);
            out += n >= 2 ? two(t.second()) : QString::number(t.second());
            i += n;
        } else if (c == QLatin1Char('z')) {
            const int n = runLength(c);
            out += n >= 3 ? QStringLiteral("%1").arg(t.msec(), 3, 10, QLatin1Char('0')) : QString::number(t.msec());
            i += n;
        } else if (ahead(i, 5) == QLatin1String("am/pm")) {
            out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            i += 5;
        } else if (ahead(i, 3) == QLatin1String("a/p")) {
            out += t.hour() < 12 ? QStringLiteral("A") : QStringLiteral("P");
            i += 3;
        } else if (c == QLatin1Char('/')) {
            out += QLatin1Char('-');   // the date separator of the program
            ++i;
        } else {
            out += f.c;
            ++i;
        }
        if (c != QLatin1Char(' ') && c != QLatin1Char(':'))
            afterHour = afterHour && (c == QLatin1Char('h'));
    }
    return out;
}

