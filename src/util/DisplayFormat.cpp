/*
 * Formats numbers and date-times from picture strings in two dialects, Display and Jet. Each entry
 * point first passes the picture through unquote, which marks quoted and escaped characters as
 * literals so that no later step reads them as placeholders. For numbers, splitSections cuts the
 * marked picture at unquoted semicolons into positive, negative and zero sections. formatSection
 * lays out one section, and roundDecimal supplies its rounded integer and fraction digits as text.
 * Date-times are written in one walk over the marked picture, where a run of the same letter is
 * one field.
 */
#include "util/DisplayFormat.h"

#include <QDateTime>
#include <QLocale>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>


namespace {

using Dialect = DisplayFormat::Dialect;

struct FormatChar {
    QChar c;
    bool literal;   // quoted or escaped: never a placeholder
};

// The one tokenizer of both dialects. Display quotes with ' or "; Jet quotes only with " and
// escapes one character with a backslash.
QVector<FormatChar> unquote(const QString &format, Dialect dialect)
{
    QVector<FormatChar> out;
    QChar quote;
    for (int i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // Inside a quote every character is literal until the same quote character closes it. The
        // quote marks themselves are dropped, and an unclosed quote makes the rest of the picture
        // literal.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out.append({c, true});
        } else if (c == QLatin1Char('"') || (c == QLatin1Char('\'') && dialect == Dialect::Display)) {
            quote = c;
        } else if (c == QLatin1Char('\\') && dialect == Dialect::Jet && i + 1 < format.size()) {
            out.append({format.at(++i), true});
        } else {
            out.append({c, false});
        }
    }
    return out;
}

QVector<QVector<FormatChar>> splitSections(const QVector<FormatChar> &chars)
{
    // Starts with one empty section, so a picture without semicolons yields exactly one section.
    // "0;;" yields three, the last two empty, and number() treats an empty section as absent.
    QVector<QVector<FormatChar>> sections(1);
    for (const FormatChar &f : chars) {
        if (!f.literal && f.c == QLatin1Char(';'))
            sections.append(QVector<FormatChar>());
        else
            sections.last().append(f);
    }
    return sections;
}

// |value| rounded half away from zero to `decimals` places, working on the 15
// significant decimal digits of the double (as Delphi does), so 2.675 gives 2.68.
void roundDecimal(double absValue, int decimals, QString *intPart, QString *fracPart)
{
    char buf[64];
    // %.14e gives 15 significant digits as d.dddddddddddddde±XX. The mantissa digits, without the
    // point, go into digits and the exponent into exp.
    std::snprintf(buf, sizeof buf, "%.14e", absValue);
    QString digits;
    digits += QLatin1Char(buf[0]);
    const char *p = buf + 2;
    while (*p && *p != 'e')
        digits += QLatin1Char(*p++);
    const int exp = *p == 'e' ? std::atoi(p + 1) : 0;
    int pointPos = exp + 1;   // digits before the decimal point
    // 2.675 at 2 decimals: digits "267500000000000", exp 0, pointPos 1, keep 3. digits[3] is '5',
    // so the digits are cut to "267" and rounded up to "268", which gives ip "2" and fp "68".
    const int keep = pointPos + decimals;
    // The first significant digit lies beyond the place after the last kept decimal, so the value
    // rounds to nothing. For example, 0.004 at 0 decimals gives keep -2.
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
                // All kept digits were 9, or none were kept. For example, 0.6 at 0 decimals has
                // keep 0 and becomes "1" with pointPos 1.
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
    // Leading zeros are stripped, so 0.5 yields an empty integer part, and formatSection pads it
    // back to its minimum digit count.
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
    // Used to drop the minus sign when everything rounds to zero, so -0.004 with "0.00" shows
    // "0.00".
    for (QChar c : intPart + fracPart)
        if (c != QLatin1Char('0'))
            return false;
    return true;
}

bool is(const FormatChar &f, char c) { return !f.literal && f.c == QLatin1Char(c); }
bool isDigitPlaceholder(const FormatChar &f) { return is(f, '0') || is(f, '#'); }

QString formatSection(const QVector<FormatChar> &chars, double absValue, bool minus, Dialect dialect)
{
    const bool jet = dialect == Dialect::Jet;
    // The picture [first, last]. Display: from the first to the last digit placeholder, literals
    // inside it are written after the number. Jet: the unbroken run of placeholders, point and
    // (before the point) commas that starts at the first placeholder or point.
    int first = -1, last = -1, dot = -1;
    for (int i = 0; i < chars.size(); ++i) {
        if (isDigitPlaceholder(chars.at(i)) || (jet && is(chars.at(i), '.'))) {
            first = i;
            break;
        }
    }
    // A section without placeholders is printed as its text. Display prefixes '-' for a negative
    // value shown this way, so "N/A" with -3 gives "-N/A"; Jet does not.
    if (first < 0) {
        QString text;
        for (const FormatChar &f : chars)
            text += f.c;
        return (minus && !jet ? QStringLiteral("-") : QString()) + text;
    }
    if (jet) {
        // For "#,##0.00 元" the run covers "#,##0.00" and stops at the space. A second point, or a
        // comma after the point, also ends it.
        for (last = first; last < chars.size(); ++last) {
            const FormatChar &f = chars.at(last);
            if (is(f, '.') && dot < 0)
                dot = last;
            else if (!isDigitPlaceholder(f) && !(is(f, ',') && dot < 0))
                break;
        }
        --last;
    } else {
        // A point right before the first placeholder starts the picture (".00" shows 0.5 as ".50").
        if (first > 0 && is(chars.at(first - 1), '.'))
            --first;
        for (int i = first; i < chars.size(); ++i)
            if (isDigitPlaceholder(chars.at(i)))
                last = i;
        for (int i = first; i <= last && dot < 0; ++i)
            if (is(chars.at(i), '.'))
                dot = i;
    }
    int intZeros = 0, decZeros = 0, decMax = 0;
    bool thousands = false;
    QString prefix, inside, suffix;
    for (int i = 0; i < first; ++i)
        prefix += chars.at(i).c;
    // A '0' before the point sets the minimum integer digits, and after it the minimum decimals. A
    // '#' after the point adds an optional decimal, while a '#' before it changes nothing. A comma
    // before the point turns on grouping. In Display "0-00" the '-' goes into inside, so 5 shows
    // as "005-".
    for (int i = first; i <= last; ++i) {
        const FormatChar &f = chars.at(i);
        const bool afterDot = dot >= 0 && i > dot;
        if (is(f, '0'))
            afterDot ? (++decZeros, ++decMax) : ++intZeros;
        else if (is(f, '#'))
            decMax += afterDot ? 1 : 0;
        else if (is(f, ','))
            thousands = thousands || !afterDot;
        else if (!is(f, '.'))
            inside += f.c;
    }
    // Display: a point right after the last placeholder belongs to the picture ("0.") and shows nothing.
    for (int i = last + 1; i < chars.size(); ++i)
        if (!(i == last + 1 && dot < 0 && is(chars.at(i), '.')))
            suffix += chars.at(i).c;

    // Jet scales by 100 when an unquoted '%' appears anywhere in the section. Display never
    // scales, so '%' there is only text.
    if (jet && std::any_of(chars.begin(), chars.end(), [](const FormatChar &f) { return is(f, '%'); }))
        absValue *= 100;
    QString ip, fp;
    roundDecimal(absValue, decMax, &ip, &fp);
    if (isZeroText(ip, fp))
        minus = false;
    if (ip.size() < intZeros)
        ip.prepend(QString(intZeros - ip.size(), QLatin1Char('0')));
    // Optional decimals lose their trailing zeros down to the required count. With "0.0#", 1.5
    // gives "1.5" while 1.25 keeps "1.25".
    while (fp.size() > decZeros && fp.endsWith(QLatin1Char('0')))
        fp.chop(1);
    // Commas go in from the right every three digits: "1234567" becomes "1234,567" and then
    // "1,234,567".
    if (thousands)
        for (int i = ip.size() - 3; i > 0; i -= 3)
            ip.insert(i, QLatin1Char(','));
    QString out = minus ? QStringLiteral("-") : QString();
    out += prefix + ip;
    // Jet keeps the point even when no decimals follow ("#.##" gives "12.").
    if (!fp.isEmpty() || (jet && dot >= 0))
        out += QLatin1Char('.') + fp;
    return out + inside + suffix;
}

} // namespace

QString DisplayFormat::number(const QString &format, double value, Dialect dialect)
{
    // NaN and infinities ignore the picture and come back as QString::number text.
    if (!std::isfinite(value))
        return QString::number(value);
    const QVector<QVector<FormatChar>> sections = splitSections(unquote(format, dialect));
    const double absValue = std::fabs(value);
    QVector<FormatChar> section = sections.at(0);
    bool minus = value < 0;
    // A non-empty negative section shows the absolute value without a minus, leaving any sign to
    // the section's own text. An empty one, as in "0;;0", falls back to the first section with
    // '-'.
    if (minus && sections.size() >= 2 && !sections.at(1).isEmpty()) {
        section = sections.at(1);
        minus = false;
    }
    if (sections.size() >= 3 && !sections.at(2).isEmpty()) {
        // Jet: the zero section is for an exact 0. Display: for a value that shows as zero in the
        // first picture.
        const bool zero = dialect == Dialect::Jet
            ? value == 0
            : formatSection(sections.at(0), absValue, false, dialect) == formatSection(sections.at(0), 0.0, false, dialect);
        // With Display "0.0;;'零'", 0.04 prints "0.0" like 0 does and so takes the zero section.
        // This check runs after the negative choice, so it applies to negative values too.
        if (zero)
            return formatSection(sections.at(2), 0.0, false, dialect);
    }
    return formatSection(section, absValue, minus, dialect);
}

bool DisplayFormat::hasDigitPlaceholder(const QString &format, Dialect dialect)
{
    const QVector<FormatChar> chars = unquote(format, dialect);
    // Quoted or escaped '0' and '#' are literals here and do not count.
    return std::any_of(chars.begin(), chars.end(), isDigitPlaceholder);
}

bool DisplayFormat::isDateFormat(const QString &format)
{
    bool letters = false;
    for (const FormatChar &f : unquote(format, Dialect::Display)) {
        if (f.literal)
            continue;
        if (isDigitPlaceholder(f))
            return false;
        if (QStringLiteral("ymdhnsz").contains(f.c.toLower()))
            letters = true;
    }
    return letters;
}

QString DisplayFormat::dateTime(const QString &format, const QDateTime &value, Dialect dialect, const DatePart &datePart)
{
    static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    static const char *const days[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
    const bool jet = dialect == Dialect::Jet;
    // The letters of the dialect: Display has milliseconds, Jet quarters, weeks and the general date.
    const QString letters = jet ? QStringLiteral("ymdhnsqwc") : QStringLiteral("ymdhnsz");
    const QVector<FormatChar> chars = unquote(format, dialect);
    const QDate d = value.date();
    const QTime t = value.time();
    const QLocale zh(QLocale::Chinese, QLocale::China);
    auto pad = [](int n, int width) { return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')); };
    // A lowercase look-ahead of n characters, in which literals become a null QChar, so a quoted
    // am/pm never matches.
    auto ahead = [&chars](int at, int n) {
        QString w;
        for (int k = at; k < at + n && k < chars.size(); ++k)
            w += chars.at(k).literal ? QChar() : chars.at(k).c.toLower();
        return w;
    };
    auto isLetter = [&](int k) { return !chars.at(k).literal && letters.contains(chars.at(k).c.toLower()); };
    // 12-hour clock when the picture has am/pm.
    bool twelve = false;
    // The whole picture is scanned before writing, so hours that come before the am/pm marker are
    // already on the 12-hour clock.
    for (int k = 0; k < chars.size(); ++k)
        if (ahead(k, 5) == QLatin1String("am/pm") || ahead(k, 3) == QLatin1String("a/p") || ahead(k, 4) == QLatin1String("ampm"))
            twelve = true;
    // A caller's datePart callback, when given, replaces the built-in w and c output. Built-in
    // weeks start on Sunday, and the week holding 1 January is week 1. If 1 January is a Wednesday
    // (jan1 = 3), then 5 January gives (4 + 3) / 7 + 1 = 2.
    auto jetPart = [&](QChar letter, int count) {
        if (datePart)
            return datePart(letter, count);
        if (letter == QLatin1Char('c'))
            return t == QTime(0, 0) ? d.toString(QStringLiteral("yyyy-MM-dd")) : value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // Qt numbers Monday 1 to Sunday 7, so % 7 maps Sunday to 0 before the + 1.
        const int weekday = d.dayOfWeek() % 7 + 1;   // Sunday 1
        if (count == 1)
            return QString::number(weekday);
        const int jan1 = QDate(d.year(), 1, 1).dayOfWeek() % 7;
        return QString::number((d.dayOfYear() - 1 + jan1) / 7 + 1);
    };
    QString out;
    QChar lastLetter;   // 'm' right after an hour means minutes
    int i = 0;
    while (i < chars.size()) {
        const FormatChar &f = chars.at(i);
        if (f.literal) {
            out += f.c;
            ++i;
            continue;
        }
        const QChar c = f.c.toLower();
        // The marker is tested before letters so that its 'm' is not read as a month. Its case
        // follows the first character: "AM/PM" gives "AM", "am/pm" gives "am", "a/p" gives "a".
        if (ahead(i, 5) == QLatin1String("am/pm") || ahead(i, 3) == QLatin1String("a/p")) {
            const bool full = ahead(i, 5) == QLatin1String("am/pm");
            const QString s = t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
            const QString word = full ? s : s.left(1);
            out += f.c.isUpper() ? word : word.toLower();   // in the case it is written
            i += full ? 5 : 3;
            continue;
        }
        if (!isLetter(i)) {
            // A quoted '/' never reaches this line, because literals are copied as written above.
            out += c == QLatin1Char('/') && !jet ? QLatin1Char('-') : f.c;   // '-' is the program's date separator
            ++i;
            continue;
        }
        int n = 0;
        // The run counts the same letter in either case and stops at a literal, so "yyyy" gives n
        // = 4.
        while (i + n < chars.size() && !chars.at(i + n).literal && chars.at(i + n).c.toLower() == c)
            ++n;
        i += n;
        switch (c.unicode()) {
        case 'y':
            // Three or more letters give a four-digit year, and two give two digits. A single 'y'
            // gives two digits in Display but the day of the year in Jet, so 3 February prints
            // "34".
            out += n >= 3 ? pad(d.year(), 4) : n == 2 || !jet ? pad(d.year() % 100, 2) : QString::number(d.dayOfYear());
            break;
        case 'm': {
            // lastLetter is set only by fields, so in "hh:mm" the separator does not hide the hour
            // and mm means minutes. Jet also reads "mm:ss" as minutes, while Display reads it as a
            // month.
            bool minutes = n <= 2 && lastLetter == QLatin1Char('h');
            if (n <= 2 && jet && !minutes) {   // Jet: also right before seconds
                int k = i;
                while (k < chars.size() && !isLetter(k))
                    ++k;
                minutes = k < chars.size() && chars.at(k).c.toLower() == QLatin1Char('s');
            }
            if (minutes)
                out += n == 2 ? pad(t.minute(), 2) : QString::number(t.minute());
            else if (n >= 3)
                out += jet ? QString::fromLatin1(months[d.month() - 1]).left(n >= 4 ? -1 : 3)
                           : zh.monthName(d.month(), n >= 4 ? QLocale::LongFormat : QLocale::ShortFormat);
            else
                out += n == 2 ? pad(d.month(), 2) : QString::number(d.month());
            break;
        }
        case 'd':
            // Five or more letters give the whole date. Three letters give the short day name and
            // four the long one, with Sunday's 7 mapped to index 0 of the table.
            if (n >= 5)
                out += d.toString(QStringLiteral("yyyy-MM-dd"));
            else if (n >= 3)
                out += jet ? QString::fromLatin1(days[d.dayOfWeek() % 7]).left(n == 4 ? -1 : 3)
                           : zh.dayName(d.dayOfWeek(), n == 4 ? QLocale::LongFormat : QLocale::ShortFormat);
            else
                out += n == 2 ? pad(d.day(), 2) : QString::number(d.day());
            break;
        case 'h': {
            int h = t.hour();
            // On the 12-hour clock, 0 and 12 show as 12 and 13 shows as 1.
            if (twelve)
                h = h % 12 == 0 ? 12 : h % 12;
            out += n >= 2 ? pad(h, 2) : QString::number(h);
            break;
        }
        case 'n': out += n >= 2 ? pad(t.minute(), 2) : QString::number(t.minute()); break;
        case 's': out += n >= 2 ? pad(t.second(), 2) : QString::number(t.second()); break;
        // Three or more letters give zero-padded milliseconds, and fewer give them unpadded.
        case 'z': out += n >= 3 ? pad(t.msec(), 3) : QString::number(t.msec()); break;
        // Months 1 to 3 give quarter 1, and 10 to 12 give quarter 4.
        case 'q': out += QString::number((d.month() - 1) / 3 + 1); break;
        case 'w': out += jetPart(c, n >= 2 ? 2 : 1); break;
        case 'c': out += jetPart(c, 1); break;
        }
        lastLetter = c;
    }
    return out;
}
