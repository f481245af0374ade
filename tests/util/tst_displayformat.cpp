// Number and date pictures in both dialects: the same picture where Display (grids, footers) and
// Jet (the SQL function format()) differ, and the rules they share.
#include "util/DisplayFormat.h"

#include <QDateTime>
#include <QtTest>

using DisplayFormat::Dialect;

class TestDisplayFormat : public QObject {
    Q_OBJECT
private slots:
    // Each row gives a picture, a value and the expected text in each dialect. The display column
    // is also what number() returns when no dialect is given.
    void numbers_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("jet");
        // Single quotes mark literals only in Display; Jet prints the quote characters.
        QTest::newRow("single quotes") << "'No'0" << 7.0 << "No7" << "'No'7";
        QTest::newRow("double quotes") << "\"共\"0\"人\"" << 3.0 << "共3人" << "共3人";
        // The backslash escapes the next character only in Jet. Display prints the backslash and
        // still reads # as a digit.
        QTest::newRow("backslash") << "\\#0" << 5.0 << "\\5" << "#5";
        QTest::newRow("escaped placeholder") << "\\00" << 5.0 << "\\05" << "05";
        // Display does not scale by 100 for %, so 0.125 rounds to 0.1%, while Jet gives 12.5%. In
        // the next row a quoted % stops Jet's scaling, and 0.5 rounds to 1 in both dialects.
        QTest::newRow("percent") << "0.0%" << 0.125 << "0.1%" << "12.5%";
        QTest::newRow("quoted percent") << "0\"%\"" << 0.5 << "1%" << "1%";
        // Jet keeps a decimal point with no digits after it; Display drops it.
        QTest::newRow("trailing point") << "#.##" << 12.0 << "12" << "12.";
        QTest::newRow("point then digits") << "#.##" << 12.5 << "12.5" << "12.5";
        // Display picks the zero section after rounding, so 0.01 and -0.01 both print it. Jet
        // picks the section by the unrounded value, so only an exact 0 gets it.
        QTest::newRow("zero section, rounds to 0") << "0.0;(0.0);零" << 0.01 << "零" << "0.0";
        QTest::newRow("zero section, exact 0") << "0.0;(0.0);零" << 0.0 << "零" << "零";
        QTest::newRow("negative section, rounds to 0") << "0.0;(0.0);零" << -0.01 << "零" << "(0.0)";
        QTest::newRow("negative section") << "#,##0.00;(#,##0.00)" << -1234.5 << "(1,234.50)" << "(1,234.50)";
        // An empty negative section falls back to the positive one with a leading minus, in both
        // dialects.
        QTest::newRow("empty negative section") << "0.00;;零" << -2.0 << "-2.00" << "-2.00";
        QTest::newRow("minus before literals") << "共0人" << -3.0 << "-共3人" << "-共3人";
        // With no digit placeholder, Display still puts the minus in front, while Jet prints the
        // literals alone.
        QTest::newRow("no placeholder, negative") << "abc" << -1.0 << "-abc" << "abc";
        // All digits go into the placeholders before the literal; only Jet also prints the 0 after
        // it.
        QTest::newRow("literal inside the picture") << "0人0" << 12.0 << "12人" << "12人0";
        // 2.675 is slightly below the half as a double, yet both dialects give 2.68, so rounding
        // does not follow the binary value.
        QTest::newRow("half away from zero") << "0.00" << 2.675 << "2.68" << "2.68";
        QTest::newRow("negative half") << "0" << -0.5 << "-1" << "-1";
        // Display prints the value itself with a literal %, while Jet multiplies by 100 first.
        QTest::newRow("large percent") << "0.00%" << 1234567.891 << "1234567.89%" << "123456789.10%";
        QTest::newRow("thousands") << "#,##0" << 1234567.0 << "1,234,567" << "1,234,567";
        QTest::newRow("leading point") << ".00" << 0.5 << ".50" << ".50";
        QTest::newRow("leading point, integer part") << ".00" << 12.345 << "12.35" << "12.35";
    }
    void numbers()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, display);
        QFETCH(QString, jet);
        QCOMPARE(DisplayFormat::number(format, value), display);
        QCOMPARE(DisplayFormat::number(format, value, Dialect::Display), display);
        QCOMPARE(DisplayFormat::number(format, value, Dialect::Jet), jet);
    }

    // fri carries 45 milliseconds for the zzz case; eve is late in the evening for the pm and
    // minute cases.
    void dates_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QDateTime>("value");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("jet");
        const QDateTime fri(QDate(2024, 1, 5), QTime(10, 3, 9, 45));
        const QDateTime eve(QDate(2023, 7, 9), QTime(23, 59, 1));
        QTest::newRow("full date time") << "yyyy-mm-dd hh:nn:ss" << fri << "2024-01-05 10:03:09" << "2024-01-05 10:03:09";
        // Display writes the slash as a hyphen; Jet keeps it.
        QTest::newRow("slash") << "yy/m/d" << fri << "24-1-5" << "24/1/5";
        // Display names months and days in Chinese, Jet in English.
        QTest::newRow("month names") << "mmmm mmm" << fri << "一月 1月" << "January Jan";
        QTest::newRow("day names") << "dddd ddd" << fri << "星期五 周五" << "Friday Fri";
        QTest::newRow("short date") << "ddddd" << eve << "2023-07-09" << "2023-07-09";
        // A single y is the two-digit year in Display but the day of the year in Jet, 190 for eve.
        QTest::newRow("single y") << "y" << eve << "23" << "190";
        QTest::newRow("single quotes") << "'d'd" << fri << "d5" << "'5'5";
        QTest::newRow("backslash") << "\\d d" << fri << "\\5 5" << "d 5";
        QTest::newRow("minutes after hours") << "hh-mm" << eve << "23-59" << "23-59";
        // In Jet, mm directly after an hour or before seconds means minutes. Display reads mm:ss
        // as the month here, 07, because no hour comes before it.
        QTest::newRow("minutes before seconds") << "mm:ss" << eve << "07:01" << "59:01";
        // zzz is milliseconds only in Display; Jet leaves it as text.
        QTest::newRow("milliseconds") << "ss.zzz" << fri << "09.045" << "09.zzz";
        // Display leaves q, w, ww and c as text. Jet gives the quarter, the weekday counted from
        // Sunday as 1 (6 for fri), the week of the year and the general date.
        QTest::newRow("quarter") << "q" << eve << "q" << "3";
        QTest::newRow("weekday and week") << "w ww" << fri << "w ww" << "6 1";
        QTest::newRow("general date") << "c" << fri << "c" << "2024-01-05 10:03:09";
        QTest::newRow("am/pm as written") << "h:nn am/pm" << eve << "11:59 pm" << "11:59 pm";
        QTest::newRow("AM/PM") << "hh:nn AM/PM" << fri << "10:03 AM" << "10:03 AM";
        // Hour 0 shows as 12 in twelve-hour form.
        QTest::newRow("A/P at midnight") << "h A/P" << QDateTime(QDate(2024, 1, 5), QTime(0, 30)) << "12 A" << "12 A";
    }
    void dates()
    {
        QFETCH(QString, format);
        QFETCH(QDateTime, value);
        QFETCH(QString, display);
        QFETCH(QString, jet);
        QCOMPARE(DisplayFormat::dateTime(format, value), display);
        QCOMPARE(DisplayFormat::dateTime(format, value, Dialect::Jet), jet);
    }

    void jetDatePartsComeFromTheCaller()
    {
        const QDateTime dt(QDate(2024, 1, 5), QTime(10, 0));
        QStringList asked;
        // The callback receives each Jet-only letter with its run length, and what it returns
        // replaces that run in the output.
        const QString out = DisplayFormat::dateTime(QStringLiteral("w|ww|c"), dt, Dialect::Jet, [&](QChar letter, int count) {
            asked << QString(letter) + QString::number(count);
            return QStringLiteral("<%1%2>").arg(letter).arg(count);
        });
        QCOMPARE(out, QStringLiteral("<w1>|<w2>|<c1>"));
        QCOMPARE(asked, QStringList({"w1", "w2", "c1"}));
    }

    // hasDigitPlaceholder follows each dialect's quoting rules: a 0 inside single quotes counts in
    // Jet, an escaped 0 counts in Display, and a date picture has no placeholder.
    void placeholders_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("display");
        QTest::addColumn<bool>("jet");
        QTest::newRow("plain") << "0.00" << true << true;
        QTest::newRow("double quoted") << "\"0\"" << false << false;
        QTest::newRow("single quoted") << "'0'" << false << true;
        QTest::newRow("escaped") << "\\0" << true << false;
        QTest::newRow("date") << "yyyy-mm-dd" << false << false;
    }
    void placeholders()
    {
        QFETCH(QString, format);
        QFETCH(bool, display);
        QFETCH(bool, jet);
        QCOMPARE(DisplayFormat::hasDigitPlaceholder(format), display);
        QCOMPARE(DisplayFormat::hasDigitPlaceholder(format, Dialect::Jet), jet);
    }
};

QTEST_GUILESS_MAIN(TestDisplayFormat)
#include "tst_displayformat.moc"
