// Export of a grid to a workbook, text, HTML and RTF file, and printing it: the workbook
// is read back from its XML, codes and phone numbers stay text.
#include "TestEnv.h"
#include "data/QueryModel.h"
#include "widgets/DBGrid.h"
#include "widgets/GridExport.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QXmlStreamReader>
#include <QtTest>
#include <quazip.h>
#include <quazipfile.h>

// Test widget that owns a DBGrid as its Qt child, so the grid is destroyed with the host, and lays
// the grid out in a 600 by 300 window.
class TFExportHost : public QWidget {
    Q_OBJECT
public:
    explicit TFExportHost(QueryModel *source, const QVector<DBGridColumn> &columns)
    {
        grid = new DBGrid(source, this);
        grid->setObjectName(QStringLiteral("DBGridEh1"));
        grid->setColumns(columns);
        auto *lay = new QVBoxLayout(this);
        lay->addWidget(grid);
        resize(600, 300);
    }
    DBGrid *grid;
};

namespace {

// Returns an empty array when the archive cannot be opened or the entry is absent, so a reader fed
// from it sees no elements and yields nothing.
QByteArray zipEntry(const QString &path, const QString &entry)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entry))
        return {};
    QuaZipFile f(&zip);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// The first sheet of a workbook as rows of cells: "s:text" for a text cell, "n:number"
// for a number, "" for no cell.
QList<QStringList> readSheet(const QString &path)
{
    // Shared strings are collected in order, so a cell's numeric value indexes this list directly.
    QStringList shared;
    {
        QXmlStreamReader x(zipEntry(path, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inSi = false;
        while (!x.atEnd()) {
            x.readNext();
            // Only t elements inside an si count, and all t runs of one si are joined, so a string
            // split into several runs still reads back as one text.
            if (x.isStartElement() && x.name() == QLatin1String("si")) {
                inSi = true;
                current.clear();
            } else if (x.isStartElement() && x.name() == QLatin1String("t") && inSi) {
                current += x.readElementText();
            } else if (x.isEndElement() && x.name() == QLatin1String("si")) {
                shared << current;
                inSi = false;
            }
        }
    }
    QList<QStringList> rows;
    QXmlStreamReader x(zipEntry(path, QStringLiteral("xl/worksheets/sheet1.xml")));
    QString type;
    int col = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == QLatin1String("row")) {
            rows.append(QStringList());
        } else if (x.isStartElement() && x.name() == QLatin1String("c")) {
            // The t attribute is "s" for a shared-string cell; any other or missing value is
            // treated as a number.
            type = x.attributes().value(QLatin1String("t")).toString();
            const QString ref = x.attributes().value(QLatin1String("r")).toString();
            // Only the first letter of the reference is used, so "C2" gives column 2.
            col = ref.at(0).unicode() - 'A';
        } else if (x.isStartElement() && x.name() == QLatin1String("v")) {
            const QString v = x.readElementText();
            QStringList &row = rows.last();
            // Pads skipped cells with empty strings; a missing last cell is not padded, which is
            // why the row with a null birth date has five entries, not six.
            while (row.size() < col)
                row << QString();
            // shared.value returns an empty string for an index outside the list.
            row << (type == QLatin1String("s") ? QStringLiteral("s:") + shared.value(v.toInt()) : QStringLiteral("n:") + v);
        }
    }
    return rows;
}

QString readText(const QString &path)
{
    QFile f(path);
    // The "<missing>" text makes a later contains check fail visibly instead of reading an empty
    // file.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

} // namespace

class TestGridExport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    // Destroyed before env in cleanup, because the grid shows the model owned by env's data
    // module.
    std::unique_ptr<TFExportHost> host;

    // Ordering by code makes the row order fixed: "000" first, then "007".
    void open() { env->dm->OpenQuery(env->dm->ADOQcxfx, QStringLiteral("select * from gx order by code")); }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        // Codes with leading zeros, phone numbers with a leading zero or dash and a text date must
        // all survive as text, not be turned into numbers.
        env->exec("create table gx (code text, name text, phone text, amt real, qty integer, born text)");
        env->exec("insert into gx values ('000','张三','13800001111',10.5,2,'1985-06-15')");
        // The name holds <, & and >, so the HTML test can check escaping; born is null to test an
        // absent cell.
        env->exec("insert into gx values ('007','李四 <&>','0571-88886666',1234.1,5,null)");
        // The amount column has a "0.00" picture and the last column repeats code but is hidden,
        // so it must not appear in any export.
        host = std::make_unique<TFExportHost>(
            env->dm->DScxfx,
            QVector<DBGridColumn>{DBGridColumn("code", "工号"), DBGridColumn("name", "姓名"),
                                  DBGridColumn("phone", "手机"), DBGridColumn("amt", "金额").format("0.00"),
                                  DBGridColumn("qty", "数量"), DBGridColumn("born", "出生日期"),
                                  DBGridColumn("code", "隐藏").hidden()});
        open();
    }
    void cleanup()
    {
        host.reset();
        env.reset();
    }

    // The workbook: titles, then text cells for codes, phone numbers and dates, numbers for numbers.
    void workbookKeepsCodesAsText()
    {
        const QString path = env->folder() + "list";
        // Queues the name the file dialog will return; it has no extension, so the exporter must
        // add one.
        env->ui.fileAnswers << path;
        ExportGrid(host->grid, 0);
        // Kind 0 offers only the workbook filter.
        QCOMPARE(env->ui.fileDialogFilters, QStringList{"*.xlsx"});
        QCOMPARE(env->ui.messages(), QStringList{"导出成功！"});
        QVERIFY(QFile::exists(path + ".xlsx"));
        QCOMPARE(readSheet(path + ".xlsx"),
                 QList<QStringList>({{"s:工号", "s:姓名", "s:手机", "s:金额", "s:数量", "s:出生日期"},
                                     {"s:000", "s:张三", "s:13800001111", "n:10.5", "n:2", "s:1985-06-15"},
                                     {"s:007", "s:李四 <&>", "s:0571-88886666", "n:1234.1", "n:5"}}));
        // The amount column keeps its picture.
        QVERIFY(zipEntry(path + ".xlsx", "xl/styles.xml").contains("formatCode=\"0.00\""));
    }

    void workbookFileName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        // Each row pairs the name typed in the dialog with the only file that must be written; the
        // extension check ignores case and keeps the typed capitals.
        QTest::newRow("extension added") << "list" << "list.xlsx";
        QTest::newRow("old extension becomes the workbook's") << "list.xls" << "list.xlsx";
        QTest::newRow("extension not doubled") << "list.xlsx" << "list.xlsx";
        QTest::newRow("capitals") << "LIST.XLS" << "LIST.XLSX";
    }
    void workbookFileName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QDir dir(env->folder());
        // A fresh subfolder means entryList sees only what the export wrote, so a doubled or extra
        // file would fail the comparison.
        dir.mkpath("out");
        dir.cd("out");
        env->ui.fileAnswers << dir.filePath(typed);
        ExportGrid(host->grid, 0);
        QCOMPARE(dir.entryList(QDir::Files), QStringList{written});
        // Three rows: the title row plus the two data rows.
        QVERIFY(readSheet(dir.filePath(written)).size() == 3);
    }

    // Text, HTML and RTF: every row, titles first, values as shown.
    void otherKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QStringList>("contains");
        // Kind 1 writes tab-separated lines ending in CRLF, with the amount shown through its
        // picture, 10.50, where the workbook stores 10.5.
        QTest::newRow("text") << 1 << ".txt"
                              << QStringList{"工号\t姓名\t手机\t金额\t数量\t出生日期\r\n",
                                             "000\t张三\t13800001111\t10.50\t2\t1985-06-15\r\n"};
        // Kind 2 must escape the name as &lt;&amp;&gt; and keep codes and phones as plain cell
        // text.
        QTest::newRow("html") << 2 << ".htm"
                              << QStringList{"<meta charset=\"utf-8\">", "<table", "<th>工号</th>", "<td>000</td>",
                                             "<td>李四 &lt;&amp;&gt;</td>", "<td>13800001111</td>", "</table>"};
        QTest::newRow("rtf") << 3 << ".rtf"
                             << QStringList{"{\\rtf1", "\\trowd", "\\cellx", "\\b \\u24037?\\u21495?", "000\\cell",
                                            "13800001111\\cell", "\\row"};
    }
    void otherKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, extension);
        QFETCH(QStringList, contains);
        const QString path = env->folder() + "list";
        env->ui.fileAnswers << path;
        ExportGrid(host->grid, kind);
        QCOMPARE(env->ui.messages(), QStringList{"导出成功！"});
        const QString text = readText(path + extension);
        for (const QString &part : contains)
            QVERIFY2(text.contains(part), qPrintable(part));
        QVERIFY(!text.contains("隐藏"));
        // A workbook is a zip archive beginning with "PK", so this proves these kinds are not
        // written as workbooks.
        QVERIFY(!text.startsWith("PK"));
    }

    // A wide table prints on landscape pages, a narrow one upright; short values are
    // never broken over lines and the columns are as wide as their content.
    void printTurnsWideTables()
    {
        PrintGrid(host->grid, "名单");
        // Six columns fit on an upright page.
        QVERIFY(env->ui.printedOrientations == QList<Ui::Orientation>{Ui::Orientation::Portrait});

        // Built with no columns, then given fourteen phone columns, enough to need a landscape
        // page.
        TFExportHost wide(env->dm->DScxfx, {});
        QVector<DBGridColumn> cols;
        for (int i = 0; i < 14; ++i)
            cols << DBGridColumn("phone", QString("手机号码%1").arg(i));
        wide.grid->setColumns(cols);
        bool landscape = false;
        // GridPrintDocument reports the chosen orientation through the out-parameter and returns
        // the document, which the test lays out itself.
        std::unique_ptr<QTextDocument> doc = GridPrintDocument(wide.grid, "名单", &landscape);
        QVERIFY(landscape);
        PrintGrid(wide.grid, "名单");
        QVERIFY(env->ui.printedOrientations.last() == Ui::Orientation::Landscape);

        // Laid out on the landscape page, no phone number takes two lines.
        doc->setTextWidth(PrintablePageWidth(true));
        int phones = 0;
        // Each table cell is its own text block; only the first row's phone cells match, giving
        // one block per column.
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            if (!b.text().contains("13800001111"))
                continue;
            ++phones;
            QCOMPARE(b.layout()->lineCount(), 1);
        }
        QCOMPARE(phones, 14);
    }

    void printColumnsFitTheirContent()
    {
        // Starts true so the check proves the call wrote false rather than leaving the value
        // alone.
        bool landscape = true;
        std::unique_ptr<QTextDocument> doc = GridPrintDocument(host->grid, "名单", &landscape);
        QVERIFY(!landscape);
        // Content-sized columns: the table is narrower than the page.
        QVERIFY(doc->idealWidth() < PrintablePageWidth(false));
        // A 100% table width would stretch the columns to the page instead of sizing them to their
        // content.
        QVERIFY(!doc->toHtml().contains("width=\"100%\""));
        QVERIFY(doc->toPlainText().contains("0571-88886666"));
    }
};

// Creates the application and runs each private slot between init and cleanup; the moc include is
// needed because both Q_OBJECT classes live in this file.
QTEST_MAIN(TestGridExport)
#include "tst_gridexport.moc"
