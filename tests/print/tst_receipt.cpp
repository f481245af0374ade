// Receipts from stored bills (checked as PDF text), the ESC/POS raster, the drawer pulse.
#include "TestEnv.h"
#include "admin/Pxtyzm.h"
#include "admin/pxtcssz.h"
#include "print/CashDrawer.h"
#include "print/EscPos.h"
#include "print/PdmRep.h"
#include "print/Pmbsj.h"
#include "widgets/Hooks.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTextBrowser>
#include <QLabel>
#include <QtTest>

namespace {

// Runs pdftotext with the layout kept and the text sent to standard output ("-"); if it has not
// finished within 20 seconds a marker string is returned so the comparison fails visibly.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(20000))
        return QStringLiteral("<pdftotext failed>");
    // Fonts map some ideographs to their radical code points; NFKC maps them back.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

void writeTemplate(TestEnv &env, const QString &name, const QString &body)
{
    // Templates are looked up as Report/<name>.html under the test folder, so the folder is
    // created first.
    QDir().mkpath(env.folder() + "Report");
    QFile f(env.folder() + "Report/" + name + ".html");
    // Truncate lets a second write under the same name replace the first body.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(body.toUtf8());
}

void copyShippedTemplates(TestEnv &env)
{
    QDir().mkpath(env.folder() + "Report");
    // Only the 收费单*.html templates are copied; if the folder beside the program is missing,
    // nothing is copied and the printed text shows it.
    const QDir shipped(QCoreApplication::applicationDirPath() + "/Report");   // copied beside the program
    for (const QString &f : shipped.entryList({"收费单*.html"}, QDir::Files))
        QFile::copy(shipped.filePath(f), env.folder() + "Report/" + f);
}

// A member bill: two lens lines 200 + 150, a frame, a payment in two methods.
void addBill(TestEnv &env, const QString &bill, const QString &customer, int extraLines = 0)
{
    env.exec("insert into Jzzd(Zdh,zdkhbh,xfje,yhje,ysje,ssje,zlje,Users,jzsj) "
             "values(:z,:k,450,0,450,500,50,'001','2024-01-05 09:30:00')", {{"z", bill}, {"k", customer}});
    // Each line has quantity 1, with unit price and amount both set to the given amount.
    const auto line = [&](const QString &name, const QString &type, double amount) {
        env.exec("insert into lbxf(JZdh,xmmc,xmsx,xssl,dqdj,xfje,khbh) values(:z,:n,:t,1,:a,:a,:k)",
                 {{"z", bill}, {"n", name}, {"t", type}, {"a", amount}, {"k", customer}});
    };
    line("镜片甲", "树脂镜片", 200);
    line("镜架乙", "金属镜架", 100);
    line("镜片丙", "镜片", 150);
    for (int i = 0; i < extraLines; ++i)
        line(QStringLiteral("附加%1号").arg(i + 1, 2, 10, QLatin1Char('0')), "其他", 1);
    env.exec("insert into Fkmx(fkZdh,fkmc,fkje) values(:z,'现金',300)", {{"z", bill}});
    env.exec("insert into Fkmx(fkZdh,fkmc,fkje) values(:z,'储值卡',150)", {{"z", bill}});
}

// The defaults match the header addBill writes; total sets both total and receivable, so
// perDigitCapitals can change the amount alone.
ReceiptArgs args(const QString &bill, const QString &customer, const QString &total = "450.00")
{
    ReceiptArgs a;
    a.billNo = bill;
    a.customerNo = customer;
    a.total = total;
    a.discount = "0.00";
    a.receivable = total;
    a.tendered = "500.00";
    a.change = "50.00";
    a.operatorCode = "001";
    a.billDate = "2024-01-05";
    a.pointsEarned = "45";
    return a;
}

// Prints through the call point (preview mode) and returns the PDF text.
QString previewText(TestEnv &env, const ReceiptArgs &a)
{
    // Counting documents first makes sure the one new document belongs to this call.
    const int before = env.ui.documents.size();
    if (!reportHooks().printReceipt(env.dm.get(), nullptr, a))
        return QStringLiteral("<failed: %1>").arg(env.ui.lastMessage());
    if (env.ui.documents.size() != before + 1)
        return QStringLiteral("<no document>");
    return pdfText(env.ui.documents.last().pdfPath);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An empty regular file stands in for a printer device: raw bytes written to the path can be read
// back with readFile.
QString deviceFile(TestEnv &env)
{
    const QString path = env.folder() + "lp0";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    return path;
}

} // namespace

class TestReceipt : public QObject {
    Q_OBJECT

private slots:
    // Print_FM -1 and 0 pick the 58 template, 1 picks 76, 2 picks 80, and 3 and 7 pick the
    // template with no suffix; each body names its paper, so the printed text shows which file was
    // used.
    void templateByFormat_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::newRow("3: ordinary") << 3 << "纸张普通";
        QTest::newRow("-1: 58") << -1 << "纸张58";
        QTest::newRow("0: 58") << 0 << "纸张58";
        QTest::newRow("1: 76") << 1 << "纸张76";
        QTest::newRow("2: 80") << 2 << "纸张80";
        QTest::newRow("7: ordinary") << 7 << "纸张普通";
    }
    void templateByFormat()
    {
        QFETCH(int, format);
        QFETCH(QString, expected);
        TestEnv env;
        // The empty suffix writes 收费单.html, the ordinary-paper template.
        for (const QString &p : {"58", "76", "80", ""})
            writeTemplate(env, "收费单" + p, "<p>纸张" + (QString(p).isEmpty() ? QString("普通") : p) + "</p>");
        env.dm->Config->setPrint_FM(format);
        addBill(env, "B1", "M1");
        QCOMPARE(previewText(env, args("B1", "M1")).trimmed(), expected);
        // Roll papers are one page as tall as the receipt; ordinary paper is A4.
        const QSizeF page = env.ui.documents.last().pageMm;
        if (expected == "纸张普通")
            QCOMPARE(page, QSizeF(210, 297));
        else {
            // mid(2) drops the two-character 纸张 prefix, leaving 58, 76 or 80, which must equal the
            // page width in millimetres.
            QCOMPARE(page.width(), expected.mid(2).toDouble());
            // A one-line template on roll paper gives a page only a few millimetres tall, hence
            // the 5 to 60 mm bound.
            QVERIFY2(page.height() > 5 && page.height() < 60, qPrintable(QString::number(page.height())));
        }
    }

    void missingTemplateGivesAnEmptyReport()
    {
        TestEnv env;
        addBill(env, "B1", "M1");
        // Without any template the print still succeeds, with an empty page and no message.
        QCOMPARE(previewText(env, args("B1", "M1")).trimmed(), QString());
        QVERIFY(env.ui.shown.isEmpty());
    }

    void brokenTemplateIsReportedWithFileAndLine()
    {
        TestEnv env;
        writeTemplate(env, "收费单", "<p>一</p>\n<p>二</p>\n{{#frxDBDtt1}}\n<p>{{xmmc}}</p>\n");
        addBill(env, "B1", "M1");
        QVERIFY(!reportHooks().printReceipt(env.dm.get(), nullptr, args("B1", "M1")));
        // A template error produces no document at all.
        QVERIFY(env.ui.documents.isEmpty());
        QVERIFY2(env.ui.lastMessage().contains("收费单.html") && env.ui.lastMessage().contains("第3行"),
                 qPrintable(env.ui.lastMessage()));
    }

    void memberBillVariablesAndDatasets()
    {
        TestEnv env;
        env.dm->Config->setTitle1("光明眼镜");
        env.dm->Config->setTitle2("欢迎光临");
        env.dm->Config->setLast1("谢谢惠顾");
        env.dm->Config->setLast2("保修一年");
        // The member name <&> checks that markup characters are printed as text and not read as
        // HTML.
        env.exec("insert into Emp_jbzl(Empid,Empcode,Empname,EmpSex,EmpPhone,Empjf,Empje) "
                 "values('M1','C01','<&>','女','139',88,12.5)");
        // This row, keyed by the bill number, feeds the frxDBDtt2 section.
        env.exec("insert into YGDGL(YG_zdh,YG_RQJ) values('B1','-2.00')");
        addBill(env, "B1", "M1");
        writeTemplate(env, "收费单",
                      "<p>{{标题1}}|{{标题2}}|{{尾注1}}|{{尾注2}}</p>"
                      "<p>{{账单号}}|{{收银员}}|{{时间}}|{{年}}/{{月}}/{{日}}</p>"
                      "<p>{{消费额}}|{{优惠}}|{{应付}}|{{付款}}|{{找零}}|{{本积分}}|备注{{备注}}</p>"
                      "<p>{{大写}}|{{大应付}}</p>"
                      "<p>架{{Variable1}}={{Variable2}} 片{{Variable3}}={{Variable4}} 片佰{{片佰}} 片拾{{片拾}}</p>"
                      "{{#frxDBDtt1}}<p>行{{xmmc}}={{xfje}}</p>{{/frxDBDtt1}}"
                      "{{#frxDBDtt2}}<p>验光{{YG_RQJ}}</p>{{/frxDBDtt2}}"
                      "{{#frxDBDtt3}}<p>会员{{Empname}}/{{Empcode}}/{{Empjf}}/{{Empje}}</p>{{/frxDBDtt3}}"
                      "{{^frxDBDtt3}}<p>散客</p>{{/frxDBDtt3}}"
                      "{{#frxDBDtt4}}<p>付{{fkmc}}={{je}}</p>{{/frxDBDtt4}}");
        const QString text = previewText(env, args("B1", "M1"));
        // Amounts print with two decimals (88 points become 88.00); the lens figure adds both
        // lines whose type contains 镜片, 200 + 150 = 350, whose hundreds and tens digits give 叁 and
        // 伍.
        const QStringList expected = {
            "光明眼镜|欢迎光临|谢谢惠顾|保修一年",
            "B1|001|2024-01-05|2024/01/05",
            "450.00|0.00|450.00|500.00|50.00|45|备注",
            "肆佰伍拾元整|肆佰伍拾元整",
            "架镜架乙=100.00 片镜片丙=350.00 片佰叁 片拾伍",
            "行镜片甲=200.00", "行镜架乙=100.00", "行镜片丙=150.00",
            "验光-2.00",
            "会员<&>/C01/88.00/12.50",
            "付现金=300.00", "付储值卡=150.00",
        };
        for (const QString &e : expected)
            QVERIFY2(text.contains(e), qPrintable(e + " not in:\n" + text));
        // A member is present, so the inverted frxDBDtt3 section prints nothing.
        QVERIFY(!text.contains("散客"));
        // Lines and payments keep the order in which they were inserted.
        QVERIFY(text.indexOf("行镜片甲") < text.indexOf("行镜架乙"));
        QVERIFY(text.indexOf("付现金") < text.indexOf("付储值卡"));
    }

    void reprintTitleWalkInAndTwentyLines()
    {
        TestEnv env;
        env.dm->Config->setTitle1("光明眼镜");
        // 0000000000 is the walk-in number, so frxDBDtt3 is empty and its inverted section prints.
        addBill(env, "B2", "0000000000", 22);   // 25 lines
        writeTemplate(env, "收费单", "<p>{{标题1}}</p>{{^frxDBDtt3}}<p>散客</p>{{/frxDBDtt3}}"
                                     "{{#frxDBDtt1}}<p>行{{xmmc}}</p>{{/frxDBDtt1}}");
        ReceiptArgs a = args("B2", "0000000000");
        a.titleSuffix = "(补打)";
        const QString text = previewText(env, a);
        QVERIFY2(text.contains("光明眼镜(补打)"), qPrintable(text));
        QVERIFY(text.contains("散客"));
        // Only 20 of the 25 lines print: the three fixed lines plus 附加01 to 附加17, which the two
        // checks below confirm at the cut.
        QCOMPARE(text.count("行"), 20);
        QVERIFY(text.contains("附加17号"));
        QVERIFY(!text.contains("附加18号"));
    }

    void perDigitCapitals_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("places");   // 万 仟 佰 拾 元 角 分
        // 123.45 gives 零 零 壹 贰 叁 肆 伍; the 万 place takes all digits above the thousands, so
        // 123456.78 puts 壹拾贰 there.
        QTest::newRow("123.45") << "123.45" << "零 零 壹 贰 叁 肆 伍";
        QTest::newRow("100.00") << "100.00" << "零 零 壹 零 零 零 零";
        QTest::newRow("20.07") << "20.07" << "零 零 零 贰 零 零 柒";
        QTest::newRow("1005.30") << "1005.30" << "零 壹 零 零 伍 叁 零";
        QTest::newRow("123456.78") << "123456.78" << "壹拾贰 叁 肆 伍 陆 柒 捌";
    }
    void perDigitCapitals()
    {
        QFETCH(QString, amount);
        QFETCH(QString, places);
        TestEnv env;
        addBill(env, "B1", "M1");
        writeTemplate(env, "收费单", "<p>{{万}}|{{仟}}|{{佰}}|{{拾}}|{{元}}|{{角}}|{{分}}</p>");
        // Spaces become | to match the separators in the template.
        QCOMPARE(previewText(env, args("B1", "M1", amount)).trimmed(), places.replace(" ", "|"));
    }

    void shippedTemplatesPrint_data()
    {
        QTest::addColumn<int>("format");
        QTest::newRow("58") << 0;
        QTest::newRow("76") << 1;
        QTest::newRow("80") << 2;
        QTest::newRow("普通") << 3;
    }
    void shippedTemplatesPrint()
    {
        QFETCH(int, format);
        TestEnv env;
        copyShippedTemplates(env);
        env.dm->Config->setPrint_FM(format);
        env.dm->Config->setTitle1("光明眼镜");
        env.exec("insert into Emp_jbzl(Empid,Empcode,Empname,Empjf,Empje) values('M1','C01','王五',88,12.5)");
        addBill(env, "B1", "M1");
        const QString text = previewText(env, args("B1", "M1"));
        // Each shipped template must show the title, the bill number, the member's name, a line, a
        // payment method and the total in capitals.
        for (const QString &e : {"光明眼镜", "B1", "王五", "镜片甲", "现金", "肆佰伍拾元整"})
            QVERIFY2(text.contains(e), qPrintable(QString(e) + " not in:\n" + text));
    }

    void rasterOnADevicePath_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("dots");
        QTest::newRow("58 mm") << 0 << 384;
        QTest::newRow("80 mm") << 2 << 576;
    }
    void rasterOnADevicePath()
    {
        QFETCH(int, format);
        QFETCH(int, dots);
        TestEnv env;
        copyShippedTemplates(env);
        // With Print set and SydPrint naming a path, the receipt is sent as raw bytes to that path
        // instead of a previewed document.
        const QString device = deviceFile(env);
        env.dm->Config->setSydPrint(device);
        env.dm->Config->setPrint(true);
        env.dm->Config->setPrint_FM(format);
        addBill(env, "B1", "M1");
        QVERIFY(reportHooks().printReceipt(env.dm.get(), nullptr, args("B1", "M1")));
        QVERIFY(env.ui.documents.isEmpty());
        const QByteArray bytes = readFile(device);
        // Eight dots per byte: 384 dots give 48 bytes per row and 576 give 72.
        const int widthBytes = dots / 8;
        // Six fixed bytes, then the row width in bytes written low byte first; the high byte is 0
        // because both widths are below 256.
        QVERIFY(bytes.startsWith(QByteArray("\x1B\x40\x1D\x76\x30\x00", 6)
                                 + char(widthBytes) + char(0)));
        // The row count is a 16-bit little-endian value at bytes 8 and 9, right after the 8-byte
        // header, so the band data starts at byte 10.
        const int rows = uchar(bytes[8]) | (uchar(bytes[9]) << 8);
        QVERIFY(rows > 50 && rows <= 256);
        // Something is printed in the first band, and the job ends with feed and cut.
        QVERIFY(bytes.mid(10, widthBytes * rows).count('\0') < widthBytes * rows);
        QVERIFY(bytes.endsWith(QByteArray("\x1B\x64\x04\x1D\x56\x42\x00", 7)));
        // MeMony_box is not set here, so no drawer pulse follows the receipt.
        QVERIFY(!bytes.contains(EscPos::drawerPulse()));
    }

    void rasterWidthIsSettable()
    {
        TestEnv env;
        // Dots58 overrides the raster width used for paper format 0.
        env.dm->Config->writeInteger("sydPrint", "Dots58", 360);
        env.dm->Config->setPrint_FM(0);
        QCOMPARE(TFDMRep::of(env.dm.get())->paper().dots, 360);
    }

    void drawerPulse_data()
    {
        QTest::addColumn<QString>("printer");      // "<device>" for a temp device file
        QTest::addColumn<bool>("afterReceipt");   // via a receipt with MeMony_box
        QTest::addColumn<QByteArray>("deviceBytes");
        QTest::addColumn<int>("rawJobs");
        QTest::addColumn<QString>("message");
        const QByteArray pulse("\x1B\x70\x00\x3C\xFF", 5);
        // A device path gets the pulse written straight to it; an installed queue gets one raw
        // job; an empty setting does nothing quietly; an unknown queue or a missing device gives a
        // message; after a previewed receipt with MeMony_box the pulse is still written.
        QTest::newRow("device path") << "<device>" << false << pulse << 0 << "";
        QTest::newRow("installed queue: raw job") << "收银打印机" << false << QByteArray() << 1 << "";
        QTest::newRow("empty setting: nothing") << "" << false << QByteArray() << 0 << "";
        QTest::newRow("unknown queue: refused") << "不存在" << false << QByteArray() << 0 << "不能启动打印机！";
        QTest::newRow("missing device") << "/nonexistent/lp9" << false << QByteArray() << 0 << "不能启动打印机！";
        QTest::newRow("after a previewed receipt") << "<device>" << true << pulse << 0 << "";
    }
    void drawerPulse()
    {
        QFETCH(QString, printer);
        QFETCH(bool, afterReceipt);
        QFETCH(QByteArray, deviceBytes);
        QFETCH(int, rawJobs);
        QFETCH(QString, message);
        TestEnv env;
        // Only 收银打印机 counts as an installed queue.
        env.ui.installedPrinters = {"收银打印机"};
        // The device file is always created, so readFile returns empty bytes rather than failing
        // when the setting names something else.
        const QString device = deviceFile(env);
        env.dm->Config->setSydPrint(printer == "<device>" ? device : printer);
        if (afterReceipt) {
            env.dm->Config->setMeMony_box(true);
            addBill(env, "B1", "M1");
            QVERIFY(reportHooks().printReceipt(env.dm.get(), nullptr, args("B1", "M1")));
            // Print is not set, so the receipt is previewed and makes exactly one document.
            QCOMPARE(env.ui.documents.size(), 1);
        } else {
            QVERIFY(mainHooks().openCashDrawer);
            mainHooks().openCashDrawer(env.dm.get(), nullptr);
        }
        QCOMPARE(readFile(device), deviceBytes);
        QCOMPARE(env.ui.rawJobs.size(), rawJobs);
        if (rawJobs) {
            QCOMPARE(env.ui.rawJobs.first().printer, QString("收银打印机"));
            QCOMPARE(env.ui.rawJobs.first().jobName, QString("pos print"));
            QCOMPARE(env.ui.rawJobs.first().data, QByteArray("\x1B\x70\x00\x3C\xFF", 5));
        }
        QCOMPARE(env.ui.lastMessage(), message);
    }

    void directPrintOnAQueue_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("printed");
        QTest::addColumn<QString>("message");
        // An empty setting still prints because the print dialog picks the printer; an unknown
        // queue prints nothing, shows a message and makes printReceipt return false.
        QTest::newRow("installed") << "收银打印机" << 1 << "";
        QTest::newRow("empty: the print dialog chooses") << "" << 1 << "";
        QTest::newRow("unknown: nothing printed") << "不存在" << 0 << "不能启动打印机！";
    }
    void directPrintOnAQueue()
    {
        QFETCH(QString, printer);
        QFETCH(int, printed);
        QFETCH(QString, message);
        TestEnv env;
        env.ui.installedPrinters = {"收银打印机"};
        env.dm->Config->setSydPrint(printer);
        env.dm->Config->setPrint(true);
        env.dm->Config->setMeMony_box(true);
        writeTemplate(env, "收费单", "<p>{{账单号}}</p>");
        addBill(env, "B1", "M1");
        QCOMPARE(reportHooks().printReceipt(env.dm.get(), nullptr, args("B1", "M1")), printed == 1);
        QCOMPARE(env.ui.documents.size(), printed);
        if (printed) {
            QCOMPARE(env.ui.documents.first().kind, QString("print"));
            QCOMPARE(env.ui.documents.first().printer, printer);
            QCOMPARE(pdfText(env.ui.documents.first().pdfPath).trimmed(), QString("B1"));
        }
        // The drawer follows a printed receipt on the same queue only.
        QCOMPARE(env.ui.rawJobs.size(), printer == "收银打印机" ? 1 : 0);
        QCOMPARE(env.ui.lastMessage(), message);
    }

    void designerEditsThePrintedTemplate()
    {
        TestEnv env;
        writeTemplate(env, "收费单58", "<p>旧{{账单号}}</p>");
        addBill(env, "B9", "M1");
        // The designer loads Report/收费单58.html into Memo1 and shows it filled with the stored
        // bill's values in Preview.
        TFmbsj designer(env.dm.get(), "收费单58");
        auto *source = child<QPlainTextEdit>(&designer, "Memo1");
        QCOMPARE(source->toPlainText(), QString("<p>旧{{账单号}}</p>"));
        QVERIFY(child<QTextBrowser>(&designer, "Preview")->toPlainText().contains("旧B9"));
        source->setPlainText("<p>新{{账单号}}</p>\n{{#frxDBDtt1}}");
        designer.refreshPreview();
        QVERIFY(child<QLabel>(&designer, "labError")->text().contains("第2行"));
        source->setPlainText("<p>新{{账单号}}</p>");
        designer.refreshPreview();
        QVERIFY(child<QLabel>(&designer, "labError")->text().isEmpty());
        QVERIFY(child<QTextBrowser>(&designer, "Preview")->toPlainText().contains("新B9"));
        // RzBitBtn1 saves the source text to the file exactly as typed.
        clickButton(&designer, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), QString("保存成功！"));
        QCOMPARE(readFile(env.folder() + "Report/收费单58.html"), QByteArray("<p>新{{账单号}}</p>"));
        // The receipt prints what was saved.
        env.dm->Config->setPrint_FM(0);
        QCOMPARE(previewText(env, args("B9", "M1")).trimmed(), QString("新B9"));
    }

    // The settings dialog's link opens the template that prints on the chosen paper,
    // behind the security code.
    void settingsLinkOpensThePrintedTemplate_data()
    {
        QTest::addColumn<int>("paper");
        QTest::addColumn<QString>("file");
        QTest::newRow("58") << 0 << "收费单58.html";
        QTest::newRow("76") << 1 << "收费单76.html";
        QTest::newRow("80") << 2 << "收费单80.html";
        QTest::newRow("普通") << 3 << "收费单.html";
    }
    void settingsLinkOpensThePrintedTemplate()
    {
        QFETCH(int, paper);
        QFETCH(QString, file);
        TestEnv env;
        TFxtcssz form(env.dm.get());
        // The combo box index is the paper format: 0 is 58, 1 is 76, 2 is 80 and 3 is ordinary
        // paper.
        child<QComboBox>(&form, "RzComboBox2")->setCurrentIndex(paper);
        // Modal handlers run in the order they were added: the first types the code computed from
        // the rule into the security dialog and confirms, the second records the path of the
        // designer that opens.
        env.ui.onModal([&](QDialog *d) {
            child<QLineEdit>(d, "RzEdit1")->setText(TFxtyzm::securityCode(TFxtyzm::rule(env.dm.get()), QDate(2024, 1, 5)));
            clickButton(d, "RzBitBtn9");
        });
        QString opened;
        env.ui.onModal([&](QDialog *d) {
            if (auto *designer = qobject_cast<TFmbsj *>(d))
                opened = designer->templatePath();
        });
        clickButton(&form, "RzURLLabel1");
        QVERIFY2(opened.endsWith("Report/" + file), qPrintable(opened));
        QCOMPARE(env.ui.modalsShown, QStringList({"TFxtyzm", "TFmbsj"}));
    }

    void settingsLinkWithAWrongCodeOpensNothing()
    {
        TestEnv env;
        TFxtcssz form(env.dm.get());
        // RzBitBtn3 leaves the code dialog without a code, so no designer is opened.
        env.ui.onModal([&](QDialog *d) { clickButton(d, "RzBitBtn3"); });
        clickButton(&form, "RzURLLabel1");
        QCOMPARE(env.ui.modalsShown, QStringList({"TFxtyzm"}));
    }
};

QTEST_MAIN(TestReceipt)
#include "tst_receipt.moc"
