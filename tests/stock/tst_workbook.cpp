// The workbook reader (.xls, .xlsx, .csv) and the purchase sheet read through it.
#include "stock/StockPosting.h"
#include "stock/Workbook.h"

#include <QtTest>

namespace {
// Checks Workbook::read and Workbook::readCsv, which turn a file into a Sheet of titles, rows and
// the file row number of each row. It also checks Purchase::linesFromSheet, which maps a Sheet
// onto PurchaseLine values by column title. Fixtures are found with QFINDTESTDATA, which yields an
// empty path when the file is absent; formats checks for that before reading.
QString fixture(const char *name)
{
    return QFINDTESTDATA(QStringLiteral("../fixtures/purchase/") + QLatin1String(name));
}
} // namespace

class TestWorkbook : public QObject {
    Q_OBJECT

private slots:
    // The same sheet in every format: titles in their own order, blank rows left out,
    // numbers as written, a date cell as its date.
    void formats_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << fixture("purchase.xlsx");
        QTest::newRow("xls") << fixture("purchase.xls");
        QTest::newRow("csv in GBK") << fixture("purchase_gbk.csv");
        QTest::newRow("csv in UTF-8 with BOM") << fixture("purchase_utf8.csv");
    }
    void formats()
    {
        QFETCH(QString, file);
        QVERIFY(!file.isEmpty());
        Workbook::Sheet sheet;
        QString error;
        QVERIFY2(Workbook::read(file, QStringLiteral("Sheet1"), &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.titles.first(), QStringLiteral("批号"));
        QCOMPARE(sheet.titles.size(), 13);
        QCOMPARE(sheet.rows.size(), 4);
        // Row numbers are those of the file: the titles are row 1 and the blank row 3 is skipped,
        // so four rows remain.
        QCOMPARE(sheet.rowNumbers, (QVector<int>{2, 4, 5, 6}));
        const int code = sheet.column(QStringLiteral("编码")), expiry = sheet.column(QStringLiteral("有效期至"));
        QCOMPARE(sheet.cell(0, code), QStringLiteral("2501050003"));
        QCOMPARE(sheet.cell(0, sheet.column(QStringLiteral("名称"))), QStringLiteral("普通镜片"));
        QCOMPARE(sheet.cell(0, sheet.column(QStringLiteral("进价"))), QStringLiteral("12.5"));
        // A date cell reads as yyyy-MM-dd, while text such as 20270630 stays as written;
        // linesFromSheet later normalises it.
        QCOMPARE(sheet.cell(0, expiry), QStringLiteral("2027-06-30"));
        QCOMPARE(sheet.cell(1, code), QStringLiteral("A001"));
        QCOMPARE(sheet.cell(1, expiry), QStringLiteral("20270630"));
        QCOMPARE(sheet.cell(2, expiry), QStringLiteral("20271231"));

        QVector<PurchaseLine> lines;
        QString bad;
        QVERIFY(Purchase::linesFromSheet(sheet, 1, &lines, &bad, &error));
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.at(0).code, QStringLiteral("2501050003"));
        QCOMPARE(lines.at(0).material, QStringLiteral("树脂"));
        QCOMPARE(lines.at(0).sphere, QStringLiteral("-1.00"));
        QCOMPARE(lines.at(0).batch, QStringLiteral("P1"));
        QCOMPARE(lines.at(0).quantity, QStringLiteral("5"));
        QCOMPARE(lines.at(0).quality, QStringLiteral("合格"));
        QStringList expiries;
        for (const auto &l : lines)
            expiries << l.expiry;
        // bad comes back as "4,", naming the fourth line with a trailing comma in the same form
        // that check's messages use.
        QCOMPARE(expiries, (QStringList{"2027-06-30", "2027-06-30", "2027-12-31", ""}));
        QCOMPARE(bad, QStringLiteral("4,"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        QTest::newRow("no Sheet1") << fixture("nosheet.xlsx") << Workbook::missingSheetMessage(QStringLiteral("Sheet1"));
        QTest::newRow("damaged") << fixture("damaged.xlsx") << Workbook::damagedMessage();
        // A file on which FreeXL reads outside its buffers.
        QTest::newRow("damaged xls") << fixture("damaged.xls") << Workbook::damagedMessage();
        QTest::newRow("encrypted") << fixture("encrypted.xlsx") << Workbook::encryptedMessage();
        QTest::newRow("first missing title")
            << fixture("missingtitle.xlsx") << "Execl文件缺少表头 单位 ,请到Excel文件增加该表头！";
    }
    void refusals()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        Workbook::Sheet sheet;
        QString error;
        QVector<PurchaseLine> lines;
        // linesFromSheet runs only when read succeeds, and either call may set error. The
        // missing-title refusal comes from linesFromSheet, which accepts a nullptr for bad.
        const bool ok = Workbook::read(file, QStringLiteral("Sheet1"), &sheet, &error)
                        && Purchase::linesFromSheet(sheet, 1, &lines, nullptr, &error);
        QVERIFY(!ok);
        QCOMPARE(error, message);
        // A refusal leaves lines empty.
        QVERIFY(lines.isEmpty());
    }

    void csvQuotes()
    {
        Workbook::Sheet sheet;
        QString error;
        QVERIFY(Workbook::readCsv("a,b\r\n\"x, \"\"y\"\"\",\"two\nlines\"\r\n,\r\n1,2", &sheet, &error));
        QCOMPARE(sheet.titles, (QStringList{"a", "b"}));
        QCOMPARE(sheet.rows, (QVector<QStringList>{{"x, \"y\"", "two\nlines"}, {"1", "2"}}));
        QCOMPARE(sheet.rowNumbers, (QVector<int>{2, 5}));
    }
};

QTEST_MAIN(TestWorkbook)
#include "tst_workbook.moc"
