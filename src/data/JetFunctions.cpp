// The Jet (VBA) functions that statements use, registered on a SQLite connection.
// Dates are TEXT 'yyyy-MM-dd HH:mm:ss' or 'yyyy-MM-dd'; functions also take 'yyyy-M-d',
// 'yyyy/M/d', ISO 'T' times and numbers (Jet's day serial, day 0 = 1899-12-30).
// A date result keeps the date-only form when its input was date-only and it has no time.
// Like Jet, functions return Null for a Null argument (Nz and the '&' helper jetcat excepted).
#include "core/Clock.h"
#include "data/JetSql.h"
#include "util/DisplayFormat.h"

#include <sqlite3.h>

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <cmath>
#include <optional>

namespace JetSql {
namespace detail {
// Set by registerFunctions to the most recently registered connection and cleared by
// forgetConnection when that connection closes.
extern sqlite3 *schemaConnection;
}
} // namespace JetSql

namespace {

// The Julian day of Jet's day 0. A serial is jd minus this value, so 1899-12-31 is serial 1.
const qint64 kDay0 = QDate(1899, 12, 30).toJulianDay();

// A point in time split into a whole day and seconds, so date arithmetic stays exact.
struct JDate {
    qint64 jd = 0; // Julian day
    // Kept within 0 to 86399 by addSeconds and dateFromSerial.
    int secs = 0;  // seconds into the day
    // True when the input carried a time, so a value at midnight still prints "00:00:00".
    bool hasTime = false;
    QDate date() const { return QDate::fromJulianDay(jd); }
    // For example, jd = kDay0 + 2 with secs 43200 gives 2.5.
    double serial() const { return double(jd - kDay0) + secs / 86400.0; }
};

QString text(sqlite3_value *v)
{
    // Text is read before bytes, so the byte count is that of the UTF-8 form SQLite converts to.
    // Numbers arrive as their SQLite text.
    return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
}

void resultText(sqlite3_context *c, const QString &s)
{
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed on
    // return.
    sqlite3_result_text(c, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void error(sqlite3_context *c, const QString &s)
{
    const QByteArray b = s.toUtf8();
    // Sets the statement's error to this message; the callers return right after.
    sqlite3_result_error(c, b.constData(), int(b.size()));
}

bool anyNull(int argc, sqlite3_value **argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

// A number from an INTEGER, a REAL or numeric TEXT.
struct Num {
    // ok is false for NULL, BLOB and non-numeric text. When ok, d is always set, and i is exact
    // only when isInt.
    bool ok = false;
    bool isInt = false;
    qint64 i = 0;
    double d = 0;
};

Num numFromText(const QString &raw)
{
    Num n;
    const QString s = raw.trimmed();
    if (s.isEmpty())
        return n;
    bool ok = false;
    // Integers are tried first so "12" stays an exact 64-bit value; "1e3" fails here and becomes
    // the double 1000.
    const qint64 i = s.toLongLong(&ok);
    if (ok)
        return {true, true, i, double(i)};
    const double d = s.toDouble(&ok);
    // isfinite rejects "inf" and "nan", so they are not numbers.
    if (ok && std::isfinite(d))
        return {true, false, 0, d};
    return n;
}

Num num(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
        const qint64 i = sqlite3_value_int64(v);
        return {true, true, i, double(i)};
    }
    case SQLITE_FLOAT:
        return {true, false, 0, sqlite3_value_double(v)};
    case SQLITE_TEXT:
        return numFromText(text(v));
    default:
        // NULL and BLOB are not numbers.
        return {};
    }
}

// Reads up to maxDigits digits into out. It fails when none are read or when another digit
// follows, so "12345" with a limit of 4 fails.
bool readPart(const QString &s, int &i, int maxDigits, int &out)
{
    int n = 0, v = 0;
    while (i < s.size() && s[i].isDigit() && n < maxDigits) {
        v = v * 10 + s[i].digitValue();
        ++i, ++n;
    }
    out = v;
    return n > 0 && !(i < s.size() && s[i].isDigit());
}

// Accepts yyyy-M-d, yyyy/M/d or M/d/yyyy, each optionally followed by a space or 'T' and a time.
// It also accepts a bare time of one or two hour digits, which falls on day 0 because y, m and d
// start at 1899-12-30. The time may carry seconds, dropped fractions, AM/PM or a trailing Z.
std::optional<JDate> dateFromText(const QString &raw)
{
    const QString s = raw.trimmed();
    int i = 0, a = 0, b = 0, c = 0;
    JDate r;
    int y = 1899, m = 12, d = 30;
    if (!readPart(s, i, 4, a))
        return std::nullopt;
    const int aLen = i;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'/')) {
        const QChar sep = s[i++];
        if (!readPart(s, i, 2, b) || i >= s.size() || s[i] != sep)
            return std::nullopt;
        ++i;
        const int cStart = i;
        if (!readPart(s, i, 4, c))
            return std::nullopt;
        // A four-digit first part means year first. Otherwise the third part must have four digits
        // and be the year, as in M/d/yyyy; anything else is not a date.
        if (aLen == 4) { y = a; m = b; d = c; }
        else if (i - cStart == 4) { m = a; d = b; y = c; } // US m/d/yyyy
        else return std::nullopt;
        if (i == s.size()) {
            const QDate dt(y, m, d);
            if (!dt.isValid())
                return std::nullopt;
            r.jd = dt.toJulianDay();
            return r;
        }
        if (s[i] != u' ' && s[i] != u'T')
            return std::nullopt;
        while (i < s.size() && (s[i] == u' ' || s[i] == u'T'))
            ++i;
        if (!readPart(s, i, 2, a))
            return std::nullopt;
    } else if (aLen > 2) {
        return std::nullopt;
    }
    int hh = a, mi = 0, ss = 0;
    if (i >= s.size() || s[i] != u':')
        return std::nullopt;
    ++i;
    if (!readPart(s, i, 2, mi))
        return std::nullopt;
    if (i < s.size() && s[i] == u':') {
        ++i;
        if (!readPart(s, i, 2, ss))
            return std::nullopt;
        if (i < s.size() && s[i] == u'.') { // fractions of a second are dropped
            ++i;
            while (i < s.size() && s[i].isDigit())
                ++i;
        }
    }
    while (i < s.size() && s[i] == u' ')
        ++i;
    const QString rest = s.mid(i).toUpper();
    if (rest == QLatin1String("AM") || rest == QLatin1String("PM")) {
        if (hh < 1 || hh > 12)
            return std::nullopt;
        // 12 AM gives 0, 12 PM gives 12 and 1 PM gives 13; hours outside 1 to 12 are refused with
        // AM/PM.
        hh = hh % 12 + (rest == QLatin1String("PM") ? 12 : 0);
    } else if (!rest.isEmpty() && rest != QLatin1String("Z")) {
        return std::nullopt;
    }
    const QDate dt(y, m, d);
    // QDate's validity rejects values like month 13 or day 31 in a 30-day month.
    if (!dt.isValid() || hh > 23 || mi > 59 || ss > 59)
        return std::nullopt;
    r.jd = dt.toJulianDay();
    r.secs = hh * 3600 + mi * 60 + ss;
    r.hasTime = true;
    return r;
}

std::optional<JDate> dateFromSerial(double v)
{
    // Serials beyond 3e6 days are refused. Such a serial would fall outside years 100 to 9999
    // anyway, and the limit keeps the day count far from integer overflow.
    if (!std::isfinite(v) || std::fabs(v) > 3e6)
        return std::nullopt;
    double days = std::floor(v);
    // Rounds to the nearest second, so 0.9999999 gives 86400 seconds and carries into the next
    // day. floor makes -0.5 into day -1 at 43200 seconds.
    qint64 secs = std::llround((v - days) * 86400.0);
    if (secs >= 86400) {
        days += 1;
        secs -= 86400;
    }
    JDate r;
    r.jd = kDay0 + qint64(days);
    r.secs = int(secs);
    // A whole serial counts as date-only, so it prints without a time.
    r.hasTime = secs != 0;
    return r;
}

// A date from any value; nullopt when it is not one.
std::optional<JDate> dateOf(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        return dateFromSerial(sqlite3_value_double(v));
    case SQLITE_TEXT: {
        const QString s = text(v);
        // Text is tried as a date first, then as a serial, so the text "2.5" is day 2 at noon.
        if (auto d = dateFromText(s))
            return d;
        const Num n = numFromText(s);
        if (n.ok)
            return dateFromSerial(n.d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

bool inRange(const JDate &d)
{
    // Jet's range of years: outside it, resultDate reports an error instead of text.
    const int y = d.date().year();
    return y >= 100 && y <= 9999;
}

QString dateText(const JDate &d)
{
    const QDate dt = d.date();
    // Zero-padded to yyyy-MM-dd. The time is appended when the input had one or when secs is not
    // zero.
    QString s = QStringLiteral("%1-%2-%3").arg(dt.year(), 4, 10, QLatin1Char('0')).arg(dt.month(), 2, 10, QLatin1Char('0')).arg(dt.day(), 2, 10, QLatin1Char('0'));
    if (d.hasTime || d.secs != 0)
        s += QStringLiteral(" %1:%2:%3").arg(d.secs / 3600, 2, 10, QLatin1Char('0')).arg(d.secs / 60 % 60, 2, 10, QLatin1Char('0')).arg(d.secs % 60, 2, 10, QLatin1Char('0'));
    return s;
}

void resultDate(sqlite3_context *c, const JDate &d)
{
    // Returns the error result, so no text is produced for an out-of-range date.
    if (!inRange(d))
        return error(c, QStringLiteral("date out of range"));
    resultText(c, dateText(d));
}

// Reads argument i as a date; on failure sets an error and returns nullopt.
std::optional<JDate> dateArg(sqlite3_context *c, sqlite3_value **argv, int i, const char *fn)
{
    auto d = dateOf(argv[i]);
    if (!d)
        error(c, QStringLiteral("%1: '%2' is not a date").arg(QString::fromLatin1(fn), text(argv[i])));
    return d;
}

// Jet's text for a number: whole numbers without ".0", others with up to 15 digits.
QString numberText(double d)
{
    // Fifteen significant digits hide the binary tail, so 0.1 + 0.2 prints as 0.3.
    if (d == std::floor(d) && std::fabs(d) < 1e15)
        return QString::number(qint64(d));
    return QString::number(d, 'g', 15);
}

QString valueText(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    // NULL becomes empty text, which makes fnCat treat NULL as "".
    case SQLITE_NULL: return QString();
    case SQLITE_INTEGER: return QString::number(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return numberText(sqlite3_value_double(v));
    default: return text(v);
    }
}

void resultNum(sqlite3_context *c, double d)
{
    // A whole double below 9e15 is returned as an INTEGER, so 3.0 comes back as 3.
    if (d == std::floor(d) && std::fabs(d) < 9e15)
        sqlite3_result_int64(c, qint64(d));
    else
        sqlite3_result_double(c, d);
}

// Banker's rounding (Jet's Round, CInt, CLng) to n decimals.
double roundEven(double x, int n)
{
    // An exact tie, within a relative tolerance, goes to the even neighbour: 2.5 gives 2, 3.5
    // gives 4, and -2.5 gives -2. Rounding 0.125 to 2 places gives 12.5, then 12, then 0.12.
    // Non-ties round half up through floor(s + 0.5).
    const double p = std::pow(10.0, n);
    const double s = x * p;
    const double f = std::floor(s);
    const double diff = s - f;
    double r;
    if (std::fabs(diff - 0.5) < 1e-9 * std::max(1.0, std::fabs(s)))
        r = std::fmod(f, 2.0) == 0 ? f : f + 1;
    else
        r = std::floor(s + 0.5);
    return r / p;
}

// ---------------------------------------------------------------- date intervals

enum class Iv { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second, Bad };

Iv interval(sqlite3_value *v)
{
    // Interval codes are matched trimmed and case-insensitively. Anything unknown is Bad, and each
    // caller turns that into an error.
    const QString s = text(v).trimmed().toLower();
    if (s == QLatin1String("yyyy")) return Iv::Year;
    if (s == QLatin1String("q")) return Iv::Quarter;
    if (s == QLatin1String("m")) return Iv::Month;
    if (s == QLatin1String("y")) return Iv::DayOfYear;
    if (s == QLatin1String("d")) return Iv::Day;
    if (s == QLatin1String("w")) return Iv::Weekday;
    if (s == QLatin1String("ww")) return Iv::Week;
    if (s == QLatin1String("h")) return Iv::Hour;
    if (s == QLatin1String("n")) return Iv::Minute;
    if (s == QLatin1String("s")) return Iv::Second;
    return Iv::Bad;
}

JDate addMonths(JDate d, qint64 months)
{
    const QDate dt = d.date();
    // Months are counted from year 0 and clamped so QDate always gets a workable year. A clamped
    // result lies outside 100 to 9999 and is refused by resultDate.
    qint64 total = qint64(dt.year()) * 12 + (dt.month() - 1) + months;
    total = std::clamp<qint64>(total, 0, 10000 * 12); // beyond Jet's years 100-9999: caught by the range check
    const int y = int(total / 12);
    const int m = int(total % 12) + 1;
    const int days = QDate(y, m, 1).daysInMonth();
    // The day is capped at the month's length, so day 31 plus one month into a 30-day month gives
    // day 30. The time of day is kept.
    d.jd = QDate(y, m, std::min(dt.day(), days)).toJulianDay();
    return d;
}

JDate addSeconds(JDate d, qint64 secs)
{
    qint64 total = d.secs + secs;
    // Floor division lets a negative total borrow whole days: secs 0 minus 1 gives day -1 at
    // 86399.
    qint64 days = total >= 0 ? total / 86400 : -((-total + 86399) / 86400);
    d.jd += days;
    d.secs = int(total - days * 86400);
    return d;
}

// Jet's weekday, 1 = the first day of the week (Sunday by default).
int weekday(const JDate &d, int firstDay)
{
    // QDate numbers Monday 1 to Sunday 7, and % 7 turns Sunday into 0. With firstDay 2 (Monday), a
    // Monday gives (1 - 1 + 7) % 7 + 1 = 1.
    const int sunday0 = d.date().dayOfWeek() % 7; // Sunday 0 … Saturday 6
    return (sunday0 - (firstDay - 1) + 7) % 7 + 1;
}

// The Julian day of the first day of the week that holds d.
qint64 weekStart(const JDate &d, int firstDay) { return d.jd - (weekday(d, firstDay) - 1); }

void fnDateAdd(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const Iv iv = interval(argv[0]);
    if (iv == Iv::Bad)
        return error(c, QStringLiteral("DateAdd: invalid interval '%1'").arg(text(argv[0])));
    const Num n = num(argv[1]);
    if (!n.ok)
        return error(c, QStringLiteral("DateAdd: '%1' is not a number").arg(text(argv[1])));
    auto d = dateArg(c, argv, 2, "DateAdd");
    if (!d)
        return;
    // The count is truncated toward zero, so 1.9 months adds 1. The 1e8 limit keeps k * 12 and k *
    // 3600 far from overflow.
    const double nd = std::trunc(n.d);
    if (std::fabs(nd) > 1e8)
        return error(c, QStringLiteral("date out of range"));
    const qint64 k = qint64(nd);
    JDate r = *d;
    switch (iv) {
    case Iv::Year: r = addMonths(r, k * 12); break;
    case Iv::Quarter: r = addMonths(r, k * 3); break;
    case Iv::Month: r = addMonths(r, k); break;
    // Day-of-year and weekday add days, just as "d" does.
    case Iv::DayOfYear: case Iv::Day: case Iv::Weekday: r.jd += k; break;
    case Iv::Week: r.jd += 7 * k; break;
    case Iv::Hour: r = addSeconds(r, k * 3600); break;
    case Iv::Minute: r = addSeconds(r, k * 60); break;
    case Iv::Second: r = addSeconds(r, k); break;
    case Iv::Bad: break;
    }
    resultDate(c, r);
}

void fnDateDiff(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    // Only the interval and the two dates are tested for NULL, so a NULL first-day argument falls
    // back to Sunday below.
    if (anyNull(3, argv))
        return sqlite3_result_null(c);
    const Iv iv = interval(argv[0]);
    if (iv == Iv::Bad)
        return error(c, QStringLiteral("DateDiff: invalid interval '%1'").arg(text(argv[0])));
    auto a = dateArg(c, argv, 1, "DateDiff");
    if (!a)
        return;
    auto b = dateArg(c, argv, 2, "DateDiff");
    if (!b)
        return;
    const int firstDay = argc > 3 && sqlite3_value_type(argv[3]) != SQLITE_NULL ? std::clamp(sqlite3_value_int(argv[3]), 1, 7) : 1;
    const QDate da = a->date(), db = b->date();
    qint64 r = 0;
    switch (iv) {
    // Counts boundaries crossed, not time elapsed: year from December 31 to the next January 1 is
    // 1, and month uses the running count year * 12 + month.
    case Iv::Year: r = db.year() - da.year(); break;
    case Iv::Quarter: r = (db.year() * 4 + (db.month() - 1) / 3) - (da.year() * 4 + (da.month() - 1) / 3); break;
    case Iv::Month: r = (db.year() * 12 + db.month()) - (da.year() * 12 + da.month()); break;
    case Iv::DayOfYear: case Iv::Day: r = b->jd - a->jd; break;
    // "w" counts whole seven-day spans, truncated toward zero; "ww" counts week starts crossed.
    case Iv::Weekday: r = (b->jd - a->jd) / 7; break;
    case Iv::Week: r = (weekStart(*b, firstDay) - weekStart(*a, firstDay)) / 7; break;
    // Hours, minutes and seconds are counted on a running scale from the Julian day, so the
    // difference crosses midnight correctly.
    case Iv::Hour: r = (b->jd * 24 + b->secs / 3600) - (a->jd * 24 + a->secs / 3600); break;
    case Iv::Minute: r = (b->jd * 1440 + b->secs / 60) - (a->jd * 1440 + a->secs / 60); break;
    case Iv::Second: r = (b->jd * 86400 + b->secs) - (a->jd * 86400 + a->secs); break;
    case Iv::Bad: break;
    }
    sqlite3_result_int64(c, r);
}

int datePart(Iv iv, const JDate &d, int firstDay)
{
    const QDate dt = d.date();
    switch (iv) {
    case Iv::Year: return dt.year();
    case Iv::Quarter: return (dt.month() - 1) / 3 + 1;
    case Iv::Month: return dt.month();
    case Iv::DayOfYear: return dt.dayOfYear();
    case Iv::Day: return dt.day();
    case Iv::Weekday: return weekday(d, firstDay);
    case Iv::Week: {
        JDate jan1;
        jan1.jd = QDate(dt.year(), 1, 1).toJulianDay();
        // The week number counts week starts from the one holding January 1, which is always week
        // 1.
        return int((weekStart(d, firstDay) - weekStart(jan1, firstDay)) / 7 + 1);
    }
    case Iv::Hour: return d.secs / 3600;
    case Iv::Minute: return d.secs / 60 % 60;
    case Iv::Second: return d.secs % 60;
    case Iv::Bad: break;
    }
    return 0;
}

void fnDatePart(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(c);
    const Iv iv = interval(argv[0]);
    if (iv == Iv::Bad)
        return error(c, QStringLiteral("DatePart: invalid interval '%1'").arg(text(argv[0])));
    auto d = dateArg(c, argv, 1, "DatePart");
    if (!d)
        return;
    // A missing or NULL third argument means Sunday; values are clamped to 1 to 7.
    const int firstDay = argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL ? std::clamp(sqlite3_value_int(argv[2]), 1, 7) : 1;
    sqlite3_result_int(c, datePart(iv, *d, firstDay));
}

// year(), month() … share one body, the interval in the user data.
void fnPart(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    // The interval was stored as the function's user data at registration, so one body serves
    // year(), month() and the rest.
    const Iv iv = Iv(reinterpret_cast<intptr_t>(sqlite3_user_data(c)));
    auto d = dateArg(c, argv, 0, "date part");
    if (!d)
        return;
    const int firstDay = argc > 1 ? std::clamp(sqlite3_value_int(argv[1]), 1, 7) : 1;
    sqlite3_result_int(c, datePart(iv, *d, firstDay));
}

void fnNow(sqlite3_context *c, int, sqlite3_value **)
{
    // Uses Clock::now rather than SQLite's clock; these are registered as non-deterministic so
    // each call is evaluated anew.
    resultText(c, Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

void fnDate(sqlite3_context *c, int, sqlite3_value **)
{
    resultText(c, Clock::now().date().toString(QStringLiteral("yyyy-MM-dd")));
}

void fnTime(sqlite3_context *c, int, sqlite3_value **)
{
    resultText(c, Clock::now().time().toString(QStringLiteral("HH:mm:ss")));
}

void fnDateValue(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    auto d = dateArg(c, argv, 0, "DateValue");
    if (!d)
        return;
    // Clearing both secs and hasTime yields date-only text.
    d->secs = 0;
    d->hasTime = false;
    resultDate(c, *d);
}

void fnTimeValue(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    auto d = dateArg(c, argv, 0, "TimeValue");
    if (!d)
        return;
    // A date-only input gives 00:00:00.
    resultText(c, QStringLiteral("%1:%2:%3").arg(d->secs / 3600, 2, 10, QLatin1Char('0')).arg(d->secs / 60 % 60, 2, 10, QLatin1Char('0')).arg(d->secs % 60, 2, 10, QLatin1Char('0')));
}

void fnCDate(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    // Normalises any accepted date form, or a serial, to the canonical text.
    if (auto d = dateArg(c, argv, 0, "CDate"))
        resultDate(c, *d);
}

void fnDateSerial(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const qint64 y = sqlite3_value_int64(argv[0]), m = sqlite3_value_int64(argv[1]), d = sqlite3_value_int64(argv[2]);
    // These limits keep addMonths and the day offset within range before the year check in
    // resultDate.
    if (y < 0 || y > 9999 || std::llabs(m) > 120000 || std::llabs(d) > 4000000)
        return error(c, QStringLiteral("date out of range"));
    JDate r;
    // Years 0 to 29 map to the 2000s and 30 to 99 to the 1900s. The month and day may overflow:
    // month 13 reaches January of the next year through addMonths(m - 1), and day 0 is the last
    // day of the previous month through jd += d - 1.
    r.jd = QDate(int(y < 30 ? 2000 + y : y < 100 ? 1900 + y : y), 1, 1).toJulianDay();
    r = addMonths(r, m - 1);
    r.jd += d - 1;
    resultDate(c, r);
}

// ---------------------------------------------------------------- arithmetic helpers for the translator

enum class Kind { Number, Date, Text };

// Local kind of a value for the + and - helpers. SQLite numbers stay numbers, while text is tried
// as a date before a number, so "12:30" is a Date and "3" a Number.
Kind kindOf(sqlite3_value *v, Num &n, std::optional<JDate> &d)
{
    const int t = sqlite3_value_type(v);
    if (t == SQLITE_INTEGER || t == SQLITE_FLOAT) {
        n = num(v);
        return Kind::Number;
    }
    const QString s = text(v);
    if ((d = dateFromText(s)))
        return Kind::Date;
    n = numFromText(s);
    return n.ok ? Kind::Number : Kind::Text;
}

void arith(sqlite3_context *c, sqlite3_value **argv, bool add)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(c);
    Num a, b;
    std::optional<JDate> da, db;
    const Kind ka = kindOf(argv[0], a, da), kb = kindOf(argv[1], b, db);
    const bool bothText = sqlite3_value_type(argv[0]) == SQLITE_TEXT && sqlite3_value_type(argv[1]) == SQLITE_TEXT;
    // With both operands text, + joins them unless one is a date and the other a number, so "1" +
    // "2" gives "12".
    if (add && bothText && !(ka == Kind::Date && kb == Kind::Number) && !(ka == Kind::Number && kb == Kind::Date))
        return resultText(c, text(argv[0]) + text(argv[1])); // "a" + "b" joins text in Jet
    if (ka == Kind::Text || kb == Kind::Text)
        return error(c, QStringLiteral("type mismatch: '%1' %2 '%3'").arg(valueText(argv[0]), add ? QStringLiteral("+") : QStringLiteral("-"), valueText(argv[1])));
    if (ka == Kind::Date && kb == Kind::Date) {
        if (add)
            return error(c, QStringLiteral("type mismatch: date + date"));
        // Date minus date gives the difference in days as a serial, including fractions.
        return resultNum(c, da->serial() - db->serial());
    }
    if (ka == Kind::Date || kb == Kind::Date) {
        if (kb == Kind::Date && !add)
            return error(c, QStringLiteral("type mismatch: number - date"));
        const JDate d = ka == Kind::Date ? *da : *db;
        const double days = ka == Kind::Date ? b.d : a.d;
        if (std::fabs(days) > 4e6)
            return error(c, QStringLiteral("date out of range"));
        // Days are converted to whole seconds, so adding 0.5 moves a date by 12 hours.
        const qint64 secs = std::llround(days * 86400.0);
        JDate r = addSeconds(d, add ? secs : -secs);
        return resultDate(c, r);
    }
    if (a.isInt && b.isInt) {
        qint64 r;
        // On 64-bit overflow the sum falls through to the double result below.
        if (!(add ? __builtin_add_overflow(a.i, b.i, &r) : __builtin_sub_overflow(a.i, b.i, &r)))
            return sqlite3_result_int64(c, r);
    }
    sqlite3_result_double(c, add ? a.d + b.d : a.d - b.d);
}

// fnAdd and fnSub are the jetadd and jetsub functions.
void fnAdd(sqlite3_context *c, int, sqlite3_value **argv) { arith(c, argv, true); }
void fnSub(sqlite3_context *c, int, sqlite3_value **argv) { arith(c, argv, false); }

void fnIntDiv(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(c);
    const Num a = num(argv[0]), b = num(argv[1]);
    if (!a.ok || !b.ok)
        return error(c, QStringLiteral("type mismatch in '\\'"));
    const double x = roundEven(a.d, 0), y = roundEven(b.d, 0);
    if (y == 0)
        return error(c, QStringLiteral("division by zero"));
    resultNum(c, std::trunc(x / y));
}

void fnPow(sqlite3_context *c, int, sqlite3_value **argv)
{
    if (anyNull(2, argv))
        return sqlite3_result_null(c);
    const Num a = num(argv[0]), b = num(argv[1]);
    if (!a.ok || !b.ok)
        return error(c, QStringLiteral("type mismatch in '^'"));
    const double r = std::pow(a.d, b.d);
    // A negative base with a fractional exponent (NaN) and 0 ^ -1 (infinity) are errors. A valid
    // result is always REAL.
    if (!std::isfinite(r))
        return error(c, QStringLiteral("invalid '^'"));
    sqlite3_result_double(c, r);
}

void fnCat(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    // NULL arguments count as empty text, so the result is never NULL: "a" & NULL gives "a".
    QString s;
    for (int i = 0; i < argc; ++i)
        s += valueText(argv[i]);
    resultText(c, s);
}

void fnIif(sqlite3_context *c, int, sqlite3_value **argv)
{
    const Num n = num(argv[0]);
    // Not NULL-checked: a NULL or non-numeric condition selects the third argument.
    sqlite3_result_value(c, n.ok && n.d != 0 ? argv[1] : argv[2]);
}

// ---------------------------------------------------------------- text

void fnLeft(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const qint64 n = sqlite3_value_int64(argv[1]);
    if (n < 0)
        return error(c, QStringLiteral("Left/Right: negative length"));
    const QString s = valueText(argv[0]);
    // Non-null user data marks the registration for right(). A length beyond the text returns all
    // of it; lengths count UTF-16 units.
    const bool right = sqlite3_user_data(c) != nullptr;
    resultText(c, right ? s.right(n) : s.left(n));
}

void fnMid(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const qint64 start = sqlite3_value_int64(argv[1]);
    if (start < 1)
        return error(c, QStringLiteral("Mid: start before the first character"));
    // The two-argument form passes -1, which QString::mid reads as "to the end". A start past the
    // end gives empty text.
    const qint64 len = argc > 2 ? sqlite3_value_int64(argv[2]) : -1;
    if (argc > 2 && len < 0)
        return error(c, QStringLiteral("Mid: negative length"));
    resultText(c, valueText(argv[0]).mid(start - 1, len));
}

void fnLen(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    // Numbers are measured in their text form, so Len(3.0) is 1.
    sqlite3_result_int64(c, valueText(argv[0]).size());
}

void fnTrim(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    QString s = valueText(argv[0]);
    const int mode = int(reinterpret_cast<intptr_t>(sqlite3_user_data(c))); // 0 both, 1 left, 2 right
    int b = 0, e = int(s.size());
    // Only the space character is trimmed; tabs stay.
    if (mode != 2) while (b < e && s[b] == u' ') ++b;
    if (mode != 1) while (e > b && s[e - 1] == u' ') --e;
    resultText(c, s.mid(b, e - b));
}

void fnCase(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const QString s = valueText(argv[0]);
    resultText(c, sqlite3_user_data(c) ? s.toUpper() : s.toLower());
}

void fnInstr(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    qint64 start = 1;
    int k = 0;
    // With three or four arguments, the first is the 1-based start position.
    if (argc >= 3) {
        start = sqlite3_value_int64(argv[0]);
        k = 1;
    }
    if (start < 1)
        return error(c, QStringLiteral("InStr: start before the first character"));
    // Only an explicit compare argument of 0 makes the search case-sensitive; otherwise it ignores
    // case.
    const bool binary = argc == 4 && sqlite3_value_int(argv[3]) == 0;
    const QString s = valueText(argv[k]), f = valueText(argv[k + 1]);
    // A start past the end plus one gives 0, an empty search text gives start, and a miss (-1)
    // plus one gives 0.
    if (start > s.size() + 1)
        return sqlite3_result_int(c, 0);
    if (f.isEmpty())
        return sqlite3_result_int64(c, start);
    sqlite3_result_int64(c, s.indexOf(f, start - 1, binary ? Qt::CaseSensitive : Qt::CaseInsensitive) + 1);
}

void fnString(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0 || n > 1000000)
        return error(c, QStringLiteral("String: invalid length"));
    QChar ch;
    if (sqlite3_value_type(argv[1]) == SQLITE_TEXT) {
        const QString s = text(argv[1]);
        if (s.isEmpty())
            return error(c, QStringLiteral("String: empty character"));
        // Text supplies its first character; a number is taken as a UTF-16 code below, masked to
        // 16 bits.
        ch = s[0];
    } else {
        ch = QChar(char16_t(sqlite3_value_int(argv[1]) & 0xFFFF));
    }
    resultText(c, QString(n, ch));
}

void fnSpace(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const qint64 n = sqlite3_value_int64(argv[0]);
    if (n < 0 || n > 1000000)
        return error(c, QStringLiteral("Space: invalid length"));
    resultText(c, QString(n, u' '));
}

void fnChr(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const qint64 n = sqlite3_value_int64(argv[0]);
    // Surrogate codes are refused, so the result is always a complete single character.
    if (n < 0 || n > 0xFFFF || (n >= 0xD800 && n <= 0xDFFF))
        return error(c, QStringLiteral("Chr: invalid code"));
    resultText(c, QString(QChar(char16_t(n))));
}

void fnAsc(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const QString s = valueText(argv[0]);
    if (s.isEmpty())
        return error(c, QStringLiteral("Asc: empty text"));
    // Returns the first UTF-16 unit.
    sqlite3_result_int(c, s[0].unicode());
}

// ---------------------------------------------------------------- numbers and conversions

void fnNumeric(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const int which = int(reinterpret_cast<intptr_t>(sqlite3_user_data(c)));
    const Num n = num(argv[0]);
    if (!n.ok)
        return error(c, QStringLiteral("type mismatch: '%1' is not a number").arg(valueText(argv[0])));
    const double d = n.d;
    switch (which) {
    // Int floors and Fix truncates: Int(-2.5) is -3 and Fix(-2.5) is -2. CSng shares CDbl's case.
    case 0: return resultNum(c, std::floor(d));           // Int
    case 1: return resultNum(c, std::trunc(d));           // Fix
    case 2: return n.isInt ? sqlite3_result_int64(c, n.i < 0 ? -n.i : n.i) : sqlite3_result_double(c, std::fabs(d)); // Abs
    case 3: return sqlite3_result_int(c, d > 0 ? 1 : d < 0 ? -1 : 0); // Sgn
    case 4: {                                             // CInt
        const double r = roundEven(d, 0);
        if (r < -32768 || r > 32767)
            return error(c, QStringLiteral("CInt: overflow"));
        return sqlite3_result_int64(c, qint64(r));
    }
    case 5: {                                             // CLng
        const double r = roundEven(d, 0);
        if (r < -2147483648.0 || r > 2147483647.0)
            return error(c, QStringLiteral("CLng: overflow"));
        return sqlite3_result_int64(c, qint64(r));
    }
    case 6: return sqlite3_result_double(c, d);           // CDbl
    // Currency keeps four decimals, with banker's rounding.
    case 7: return sqlite3_result_double(c, roundEven(d, 4)); // CCur
    case 8: return sqlite3_result_int(c, d != 0 ? 1 : 0); // CBool
    }
}

void fnRound(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const Num n = num(argv[0]);
    if (!n.ok)
        return error(c, QStringLiteral("Round: '%1' is not a number").arg(valueText(argv[0])));
    const int places = argc > 1 ? sqlite3_value_int(argv[1]) : 0;
    if (places < 0 || places > 15)
        return error(c, QStringLiteral("Round: invalid number of places"));
    // Integer input is returned unchanged whatever the places. Zero places returns an integer for
    // a whole result.
    if (n.isInt)
        return sqlite3_result_int64(c, n.i);
    const double r = roundEven(n.d, places);
    if (places == 0)
        return resultNum(c, r);
    sqlite3_result_double(c, r);
}

void fnVal(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        const Num n = num(argv[0]);
        return n.isInt ? sqlite3_result_int64(c, n.i) : sqlite3_result_double(c, n.d);
    }
    // the leading number, spaces ignored: Val(" 1 2.5abc") = 12.5
    QString s = text(argv[0]);
    // Spaces and tabs are removed before reading. Then come an optional sign, ASCII digits, and at
    // most one point with more digits; an exponent is not read.
    s.remove(u' ').remove(u'\t');
    int i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        ++i;
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) ++i;
    if (i < s.size() && s[i] == u'.') {
        ++i;
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) ++i;
    }
    // Empty or sign-only text converts to 0, so Val("abc") gives 0.
    const double d = s.left(i).toDouble();
    resultNum(c, d);
}

void fnCStr(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    resultText(c, valueText(argv[0]));
}

void fnStr(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (anyNull(argc, argv))
        return sqlite3_result_null(c);
    const Num n = num(argv[0]);
    if (!n.ok)
        return error(c, QStringLiteral("Str: '%1' is not a number").arg(valueText(argv[0])));
    const QString s = n.isInt ? QString::number(n.i) : numberText(n.d);
    // A non-negative number gets a leading space in place of a sign: Str(5) is " 5" and Str(-5) is
    // "-5".
    resultText(c, n.d >= 0 ? QLatin1Char(' ') + s : s);
}

void fnNz(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL)
        return sqlite3_result_value(c, argv[0]);
    if (argc > 1)
        return sqlite3_result_value(c, argv[1]);
    // NULL with no second argument gives empty text; the literal is static, so SQLITE_STATIC is
    // enough.
    sqlite3_result_text(c, "", 0, SQLITE_STATIC);
}

void fnIsNull(sqlite3_context *c, int, sqlite3_value **argv)
{
    sqlite3_result_int(c, sqlite3_value_type(argv[0]) == SQLITE_NULL ? 1 : 0);
}

void fnIsNumeric(sqlite3_context *c, int, sqlite3_value **argv)
{
    // Numeric text counts as numeric.
    sqlite3_result_int(c, sqlite3_value_type(argv[0]) != SQLITE_NULL && num(argv[0]).ok ? 1 : 0);
}

void fnIsDate(sqlite3_context *c, int, sqlite3_value **argv)
{
    // Only text that parses as a date counts; numbers are not treated as dates here.
    sqlite3_result_int(c, sqlite3_value_type(argv[0]) == SQLITE_TEXT && dateFromText(text(argv[0])) ? 1 : 0);
}

// ---------------------------------------------------------------- Format

// Dates go through the one picture engine of util (its Jet dialect); weeks and the general date
// text follow the rules of the functions here.
QString formatDate(const JDate &d, const QString &pat)
{
    // UTC: a wall-clock time that a local summer-time change skips stays as written
    const QDateTime dt(d.date(), QTime::fromMSecsSinceStartOfDay(d.secs * 1000), Qt::UTC);
    // Letter c gives the general date text. The week letters give the week of the year for a count
    // of 2 or more and the weekday otherwise, both with Sunday first.
    return DisplayFormat::dateTime(pat, dt, DisplayFormat::Dialect::Jet, [&d](QChar letter, int count) {
        if (letter == u'c')
            return dateText(d);
        return QString::number(count >= 2 ? datePart(Iv::Week, d, 1) : weekday(d, 1));
    });
}

void fnFormat(sqlite3_context *c, int argc, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return sqlite3_result_null(c);
    // A missing or NULL pattern is empty and takes the general path, which returns the value's own
    // text.
    QString pat = argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL ? text(argv[1]) : QString();
    const QString named = pat.trimmed().toLower();
    const Num n = num(argv[0]);
    if (named.isEmpty() || named == QLatin1String("general number") || named == QLatin1String("general date"))
        return resultText(c, valueText(argv[0]));
    if (named == QLatin1String("short date") || named == QLatin1String("long date") || named == QLatin1String("medium date"))
        pat = QStringLiteral("yyyy-mm-dd");
    else if (named == QLatin1String("long time"))
        pat = QStringLiteral("hh:nn:ss");
    else if (named == QLatin1String("short time"))
        pat = QStringLiteral("hh:nn");
    else if (named == QLatin1String("medium time"))
        pat = QStringLiteral("hh:nn AM/PM");
    else if (named == QLatin1String("fixed"))
        pat = QStringLiteral("0.00");
    else if (named == QLatin1String("standard") || named == QLatin1String("currency"))
        pat = QStringLiteral("#,##0.00");
    else if (named == QLatin1String("percent"))
        pat = QStringLiteral("0.00%");
    else if (named == QLatin1String("yes/no") || named == QLatin1String("true/false") || named == QLatin1String("on/off")) {
        if (!n.ok)
            return resultText(c, valueText(argv[0]));
        // Picks the first word for a nonzero number and the second for zero, capitalised: "yes/no"
        // gives "Yes" or "No".
        const QStringList words = named.split(u'/');
        QString w = n.d != 0 ? words[0] : words[1];
        w[0] = w[0].toUpper();
        return resultText(c, w);
    }
    // a numeric pattern has digit placeholders outside quotes
    if (DisplayFormat::hasDigitPlaceholder(pat, DisplayFormat::Dialect::Jet)) {
        if (!n.ok) // text that is no number comes back unchanged
            return resultText(c, valueText(argv[0]));
        return resultText(c, DisplayFormat::number(pat, n.d, DisplayFormat::Dialect::Jet));
    }
    // A pattern with no digit placeholder formats the value as a date; a value that is no date
    // comes back as text.
    const auto d = dateOf(argv[0]);
    if (!d)
        return resultText(c, valueText(argv[0]));
    resultText(c, formatDate(*d, pat));
}

// ---------------------------------------------------------------- registration

void forgetConnection(void *db)
{
    // Called as the marker's destructor with that connection's pointer, and clears the global only
    // when it names this connection.
    if (JetSql::detail::schemaConnection == db)
        JetSql::detail::schemaConnection = nullptr;
}

// Returns NULL; the marker matters for its user data and its destructor.
void fnMarker(sqlite3_context *c, int, sqlite3_value **) { sqlite3_result_null(c); }

} // namespace

namespace JetSql {

void registerFunctions(sqlite3 *db)
{
    // The translator never writes "…" strings; keep SQLite from reading an unknown "name" as text.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);

    // nArg -1 means any number of arguments. data is handed to SQLite as the user data pointer,
    // and the same name is registered once per arity.
    struct F {
        const char *name;
        int nArg;
        void (*fn)(sqlite3_context *, int, sqlite3_value **);
        intptr_t data;
        bool deterministic;
    };
    // Deterministic functions may be folded or used in indexes by SQLite. now, date and time are
    // not deterministic because they read the clock.
    const F fs[] = {
        {"now", 0, fnNow, 0, false},
        {"date", 0, fnDate, 0, false},
        {"time", 0, fnTime, 0, false},
        {"iif", 3, fnIif, 0, true},
        {"dateadd", 3, fnDateAdd, 0, true},
        {"datediff", 3, fnDateDiff, 0, true},
        {"datediff", 4, fnDateDiff, 0, true},
        {"datediff", 5, fnDateDiff, 0, true},
        {"datepart", 2, fnDatePart, 0, true},
        {"datepart", 3, fnDatePart, 0, true},
        {"datepart", 4, fnDatePart, 0, true},
        {"datevalue", 1, fnDateValue, 0, true},
        {"timevalue", 1, fnTimeValue, 0, true},
        {"dateserial", 3, fnDateSerial, 0, true},
        {"cdate", 1, fnCDate, 0, true},
        {"year", 1, fnPart, intptr_t(Iv::Year), true},
        {"month", 1, fnPart, intptr_t(Iv::Month), true},
        {"day", 1, fnPart, intptr_t(Iv::Day), true},
        {"hour", 1, fnPart, intptr_t(Iv::Hour), true},
        {"minute", 1, fnPart, intptr_t(Iv::Minute), true},
        {"second", 1, fnPart, intptr_t(Iv::Second), true},
        {"weekday", 1, fnPart, intptr_t(Iv::Weekday), true},
        {"weekday", 2, fnPart, intptr_t(Iv::Weekday), true},
        {"left", 2, fnLeft, 0, true},
        {"right", 2, fnLeft, 1, true},
        {"mid", 2, fnMid, 0, true},
        {"mid", 3, fnMid, 0, true},
        {"len", 1, fnLen, 0, true},
        {"trim", 1, fnTrim, 0, true},
        {"ltrim", 1, fnTrim, 1, true},
        {"rtrim", 1, fnTrim, 2, true},
        {"ucase", 1, fnCase, 1, true},
        {"lcase", 1, fnCase, 0, true},
        {"instr", 2, fnInstr, 0, true},
        {"instr", 3, fnInstr, 0, true},
        {"instr", 4, fnInstr, 0, true},
        {"format", 1, fnFormat, 0, true},
        {"format", 2, fnFormat, 0, true},
        {"cstr", 1, fnCStr, 0, true},
        {"str", 1, fnStr, 0, true},
        {"int", 1, fnNumeric, 0, true},
        {"fix", 1, fnNumeric, 1, true},
        {"abs", 1, fnNumeric, 2, true},
        {"sgn", 1, fnNumeric, 3, true},
        {"cint", 1, fnNumeric, 4, true},
        {"clng", 1, fnNumeric, 5, true},
        {"cdbl", 1, fnNumeric, 6, true},
        {"csng", 1, fnNumeric, 6, true},
        {"ccur", 1, fnNumeric, 7, true},
        {"cbool", 1, fnNumeric, 8, true},
        {"round", 1, fnRound, 0, true},
        {"round", 2, fnRound, 0, true},
        {"val", 1, fnVal, 0, true},
        {"nz", 1, fnNz, 0, true},
        {"nz", 2, fnNz, 0, true},
        {"isnull", 1, fnIsNull, 0, true},
        {"isnumeric", 1, fnIsNumeric, 0, true},
        {"isdate", 1, fnIsDate, 0, true},
        {"string", 2, fnString, 0, true},
        {"space", 1, fnSpace, 0, true},
        {"chr", 1, fnChr, 0, true},
        {"asc", 1, fnAsc, 0, true},
        {"jetcat", -1, fnCat, 0, true},
        {"jetadd", 2, fnAdd, 0, true},
        {"jetsub", 2, fnSub, 0, true},
        {"jetidiv", 2, fnIntDiv, 0, true},
        {"jetpow", 2, fnPow, 0, true},
    };
    // Names are registered in lower case; SQLite matches function names without regard to case.
    for (const F &f : fs)
        sqlite3_create_function_v2(db, f.name, f.nArg, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0),
                                   reinterpret_cast<void *>(f.data), f.fn, nullptr, nullptr, nullptr);

    // The translator asks this connection which table owns a column (multi-table UPDATE);
    // the marker's destructor runs when the connection closes.
    sqlite3_create_function_v2(db, "jet_schema_marker", 0, SQLITE_UTF8, db, fnMarker, nullptr, nullptr, forgetConnection);
    // The connection registered last becomes the one the translator asks about columns.
    detail::schemaConnection = db;
}

} // namespace JetSql
