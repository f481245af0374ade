/*
 * Checks AmountInCapitals, which spells an amount in Chinese characters, against a table of
 * amounts and expected strings; QtTest runs capitals once per row. The rows cover zeros inside
 * numbers, each unit up to the largest, rounding to fen, negative amounts and NaN.
 */
#include "util/Capitals.h"

#include <QtTest>
#include <limits>

class TestCapitals : public QObject {
    Q_OBJECT
private slots:
    void capitals_data();
    void capitals();
};

void TestCapitals::capitals_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("expected");

    QTest::newRow("0") << 0.0 << "零元整";
    QTest::newRow("1") << 1.0 << "壹元整";
    QTest::newRow("10.5") << 10.5 << "壹拾元伍角整";
    QTest::newRow("20.07") << 20.07 << "贰拾元零柒分";
    QTest::newRow("1005.3") << 1005.3 << "壹仟零伍元叁角整";
    QTest::newRow("100000") << 100000.0 << "壹拾万元整";
    QTest::newRow("1234567.89") << 1234567.89 << "壹佰贰拾叁万肆仟伍佰陆拾柒元捌角玖分";
    QTest::newRow("0.05") << 0.05 << "伍分";
    QTest::newRow("0.01") << 0.01 << "壹分";
    QTest::newRow("-12") << -12.0 << "负壹拾贰元整";
    QTest::newRow("-0.5") << -0.5 << "负伍角整";
    QTest::newRow("1000000") << 1000000.0 << "壹佰万元整";
    // This row and the next pin where a zero is written between units, including before the last
    // unit when the lower digits are all zero.
    QTest::newRow("100000000") << 100000000.0 << "壹亿零元整";
    QTest::newRow("100010000") << 100010000.0 << "壹亿零壹万元整";
    QTest::newRow("10001.01") << 10001.01 << "壹万零壹元零壹分";
    // 3.456 is rounded to whole fen, 3.46, before it is spelled.
    QTest::newRow("rounded to fen") << 3.456 << "叁元肆角陆分";
    // 15 digits of fen: every digit has its unit.
    QTest::newRow("15 digits") << 1234567890123.45 << "壹万贰仟叁佰肆拾伍亿陆仟柒佰捌拾玖万零壹佰贰拾叁元肆角伍分";
    // Digits beyond the 15th carry no unit.
    QTest::newRow("17 digits") << 1e14 << "壹万亿零元整";
    // 2e13 has 16 digits of fen, one more than those that carry a unit; 1e14 has 17.
    QTest::newRow("16 digits") << 2e13 << "贰万亿零元整";
    // A negative amount that rounds to no fen is no negative amount.
    QTest::newRow("negative below a fen") << -0.004 << "零元整";
    // Negative zero gets no minus sign, the same as -0.004.
    QTest::newRow("negative zero") << -0.0 << "零元整";
    // NaN gives an empty string.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "";
}

void TestCapitals::capitals()
{
    QFETCH(double, amount);
    QFETCH(QString, expected);
    QCOMPARE(AmountInCapitals(amount), expected);
}

QTEST_GUILESS_MAIN(TestCapitals)
#include "tst_capitals.moc"
