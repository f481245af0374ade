// The purchase form, its two entry sheets and the purchase history, driven headless.
#include "TestEnv.h"
#include "stock/Pjjrkxx.h"
#include "stock/Pjprkxx.h"
#include "stock/Pkfjh.h"
#include "stock/Pkfjhmx.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/Navigation.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

namespace {

// Inserts a stock item. Its xmlb is the kinid of the xmlb row whose lbfl equals type, and the type
// itself goes in xmfl. The price is stored as xmjhj, with xmcbj 0 and xmzs 1; scannedCodeOneSearch
// shows that xmzs decides whether an item is listed at all.
void addItem(TestEnv &env, const QString &code, const QString &type, double price, const QString &models = {},
             const QString &barcode = {})
{
    const QString category = env.scalar("select kinid from xmlb where lbfl=:t", {{"t", type}}).toString();
    env.exec("insert into xfxm(Xmbm,xmmc,xmjhj,xmcbj,xmzs,xmfl,xmlb,xmgg,xmBar) values(:a,:b,:c,0,1,:t,:l,:g,:bar)",
             {{"a", code}, {"b", QStringLiteral("品名") + code}, {"c", price}, {"t", type}, {"l", category},
              {"g", models}, {"bar", barcode}});
}

// Both supplier names start with 明, but only 001 has Gh_syd '000'. supplierOfOwnPointOfSale
// expects the form to find that one only.
void addSuppliers(TestEnv &env)
{
    env.exec("insert into ghs(Ghscode,ghsname,Gh_syd,Address,jp) values('001','明月光学','000','丹阳','MYGX')");
    env.exec("insert into ghs(Ghscode,ghsname,Gh_syd,Address,jp) values('002','明亮镜片','001','上海','MLJP')");
}

// Finds the item and adds it, as typing its code and pressing Enter does.
void addByCode(TFkfjh &form, const QString &code)
{
    form.RzEdit3->setText(code);
    QTest::keyClick(form.RzEdit3, Qt::Key_Return);
}

void chooseSupplier(TFkfjh &form)
{
    // 明月 matches only 明月光学, so the supplier taken is 001.
    form.RzEdit1->setText(QStringLiteral("明月"));
    QTest::keyClick(form.RzEdit1, Qt::Key_Return);
}

} // namespace

// Drives the purchase form, its model and lens sheets, and the history form. Each modal sheet is
// filled in by a callback passed to onModal before the add that opens it.
class TestKfjh : public QObject {
    Q_OBJECT

private slots:
    void buttonsRegistered()
    {
        QVERIFY(Navigation::hasOpener("RzBmpButton24"));
        QVERIFY(Navigation::hasOpener("RzBmpButton22"));
    }

    void supplierOfOwnPointOfSale()
    {
        TestEnv env;
        addSuppliers(env);
        TFkfjh form(env.dm.get());
        // Saving before any supplier is chosen is refused with a message.
        clickButton(&form, "RzBitBtn6");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("请输入要保存的供货商信息！"));
        // "明" matches both names; only this point of sale's supplier is listed and taken.
        form.RzEdit1->setText(QStringLiteral("明"));
        QTest::keyClick(form.RzEdit1, Qt::Key_Return);
        // Exactly one row comes back, and that one is taken at once.
        QCOMPARE(env.dm->ADOQcxfx1->RecordCount(), 1);
        QCOMPARE(form.supplierCode(), QStringLiteral("001"));
        QCOMPARE(form.labghsmc->text(), QStringLiteral("明月光学"));
        // Taking a supplier clears the search edit.
        QVERIFY(form.RzEdit1->text().isEmpty());
        // 上海 is only the address of supplier 002, whose Gh_syd is not '000'. The search finds
        // nothing, and the supplier already taken stays 001.
        form.RzEdit1->setText(QStringLiteral("上海"));
        clickButton(&form, "RzBitBtn1");
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("该客户信息不存在！"));
        QCOMPARE(form.supplierCode(), QStringLiteral("001"));
    }

    void scannedCodeOneSearch()
    {
        TestEnv env;
        addItem(env, "A1", "护理", 3.5, {}, "6901234567892");
        addItem(env, "A2", "护理", 3.5, {}, "6901234567893");
        addItem(env, "S1", "护理", 3.5);
        // Setting xmzs to 0 makes S1 not stock-tracked.
        env.exec("update xfxm set xmzs=0 where Xmbm='S1'");
        TFkfjh form(env.dm.get());
        // Items that are not stock-tracked never appear.
        QCOMPARE(env.dm->ADOQcpxm->RecordCount(), 2);
        // searchCount is sampled first, so only searches caused by this scan are counted.
        const int before = form.searchCount();
        // The barcode is typed one key at a time, as a scanner would send it, yet only one search
        // may run, when Return arrives.
        for (QChar c : QStringLiteral("6901234567892"))
            QTest::keyClick(form.RzEdit3, c.toLatin1());
        QTest::keyClick(form.RzEdit3, Qt::Key_Return);
        QCOMPARE(form.searchCount() - before, 1);
        // A1's barcode differs from A2's only in its last digit, and A1 is the item that lands on
        // row 1.
        QCOMPARE(form.cell(1, TFkfjh::cCode), QStringLiteral("A1"));
        QVERIFY(form.RzEdit3->text().isEmpty());
    }

    // Other items: a first add makes a line of quantity "0", each further add counts one.
    void addPlainItem()
    {
        TestEnv env;
        addItem(env, "A1", "护理", 3.5);
        TFkfjh form(env.dm.get());
        addByCode(form, "A1");
        QCOMPARE(form.cell(1, TFkfjh::cQuantity), QStringLiteral("0"));
        // Prices show two decimals: 3.5 becomes 3.50.
        QCOMPARE(form.cell(1, TFkfjh::cPrice), QStringLiteral("3.50"));
        QCOMPARE(form.cell(1, TFkfjh::cAmount), QStringLiteral("0.00"));
        // New lines default to quality 合格.
        QCOMPARE(form.cell(1, TFkfjh::cQuality), QStringLiteral("合格"));
        QCOMPARE(form.totalText(), QStringLiteral("0.00"));
        addByCode(form, "A1");
        addByCode(form, "A1");
        QCOMPARE(form.lineCount(), 1);
        // Two more adds of the same code land on the same line: 0 + 1 + 1 = 2, and the amount is 2
        // × 3.50 = 7.00.
        QCOMPARE(form.cell(1, TFkfjh::cQuantity), QStringLiteral("2"));
        QCOMPARE(form.cell(1, TFkfjh::cAmount), QStringLiteral("7.00"));
        QCOMPARE(form.totalText(), QStringLiteral("7.00"));
        // A line with an attribute is another line.
        form.setCell(1, TFkfjh::cColour, QStringLiteral("灰"));
        addByCode(form, "A1");
        QCOMPARE(form.lineCount(), 2);
    }

    void modelSheet()
    {
        // Models are split on | and on spaces, and empty pieces and surrounding spaces are
        // dropped, so "M1|M2 M3||  M4 " yields four models.
        QCOMPARE(TFjjrkxx::splitModels(QStringLiteral("M1|M2 M3||  M4 ")), (QStringList{"M1", "M2", "M3", "M4"}));
        TestEnv env;
        // 钛 is stored under attribute 5; it is the value the sheet's combo box is set to below.
        env.exec("insert into XMZDList(ZDMc,ZDid) values('钛',5)");
        addItem(env, "F1", "镜架", 100, QStringLiteral("M1|M2 M3"));
        TFkfjh form(env.dm.get());
        env.ui.onModal([](QDialog *d) {
            auto *sheet = qobject_cast<TFjjrkxx *>(d);
            QVERIFY(sheet);
            // The grid has one row per model of F1: M1, M2 and M3.
            QCOMPARE(sheet->AdvStringGrid1->rowCount(), 3);
            // Quantities go in column 2: 2 for M1 and 1 for M3. M2 is left without a quantity and
            // gets no line.
            sheet->AdvStringGrid1->item(0, 2)->setText("2");
            sheet->AdvStringGrid1->item(2, 2)->setText("1");
            sheet->RzComboBox1->setCurrentText(QStringLiteral("钛"));
            clickButton(d, "RzBitBtn1");
        });
        addByCode(form, "F1");
        // Only the two models with quantities become lines, in model order.
        QCOMPARE(form.lineCount(), 2);
        QCOMPARE(form.cell(1, TFkfjh::cModel), QStringLiteral("M1"));
        QCOMPARE(form.cell(2, TFkfjh::cModel), QStringLiteral("M3"));
        QCOMPARE(form.cell(2, TFkfjh::cMaterial), QStringLiteral("钛"));
        // Each line is quantity × 100: 200.00 and 100.00, for a total of 300.00.
        QCOMPARE(form.cell(1, TFkfjh::cAmount), QStringLiteral("200.00"));
        QCOMPARE(form.totalText(), QStringLiteral("300.00"));
        // "取消" takes nothing over.
        env.ui.onModal([](QDialog *d) {
            // The quantity typed here for M2 must not reach the form.
            qobject_cast<TFjjrkxx *>(d)->AdvStringGrid1->item(1, 2)->setText("5");
            clickButton(d, "RzBitBtn2");
        });
        addByCode(form, "F1");
        QCOMPARE(form.lineCount(), 2);
    }

    void lensSheet_data()
    {
        QTest::addColumn<bool>("sphereMinus");
        QTest::addColumn<bool>("cylinderMinus");
        QTest::addColumn<QStringList>("powers");   // sphere/cylinder of the lines, in order
        QTest::newRow("plus") << false << false << QStringList{"0.00/0.00", "0.00/0.50", "1.25/0.00"};
        // With minus chosen, non-zero powers get a minus sign, while 0.00 stays unsigned.
        QTest::newRow("minus, zero unsigned") << true << true << QStringList{"0.00/0.00", "0.00/-0.50", "-1.25/0.00"};
    }
    void lensSheet()
    {
        QFETCH(bool, sphereMinus);
        QFETCH(bool, cylinderMinus);
        QFETCH(QStringList, powers);
        TestEnv env;
        env.exec("insert into XMZDList(ZDMc,ZDid) values('绿膜',6)");
        addItem(env, "L1", "镜片", 20);
        TFkfjh form(env.dm.get());
        env.ui.onModal([&](QDialog *d) {
            auto *sheet = qobject_cast<TFjprkxx *>(d);
            QVERIFY(sheet);
            // Rows give the sphere and columns give the cylinder, in 0.25 steps from 0.00. For
            // example, row 3 is (3 − 1) × 0.25 = 0.50.
            QCOMPARE(sheet->sheet()->cell(0, 0), QStringLiteral("屈\\散"));
            QCOMPARE(sheet->sheet()->cell(3, 0), QStringLiteral("0.50"));
            // RzRadioGroup11 and RzRadioGroup21 are the minus choices for sphere and for cylinder.
            if (sphereMinus)
                child<QRadioButton>(d, "RzRadioGroup11")->click();
            if (cylinderMinus)
                child<QRadioButton>(d, "RzRadioGroup21")->click();
            // 绿膜 is the attribute 6 value seeded above, and it ends up as the coating.
            sheet->RzComboBox1->setCurrentText(QStringLiteral("绿膜"));
            sheet->sheet()->setCell(6, 1, "4");   // sphere 1.25, cylinder 0.00
            sheet->sheet()->setCell(1, 3, "2");   // sphere 0.00, cylinder 0.50
            sheet->sheet()->setCell(1, 1, "1");
            clickButton(d, "RzBitBtn1");
        });
        addByCode(form, "L1");
        QStringList got;
        for (int r = 1; r <= form.lineCount(); ++r)
            got << form.cell(r, TFkfjh::cSphere) + "/" + form.cell(r, TFkfjh::cCylinder);
        // Lines come out ordered by sphere, then cylinder, not in the order the cells were filled.
        QCOMPARE(got, powers);
        QCOMPARE(form.cell(3, TFkfjh::cQuantity), QStringLiteral("4"));
        QCOMPARE(form.cell(3, TFkfjh::cCoating), QStringLiteral("绿膜"));
        // (1 + 2 + 4) × 20 = 140.00.
        QCOMPARE(form.totalText(), QStringLiteral("140.00"));
        // The signs are remembered for the next sheet.
        TFjprkxx again(env.dm.get());
        QCOMPARE(again.sphereMinus(), sphereMinus);
        QCOMPARE(again.cylinderMinus(), cylinderMinus);
    }

    // A full sheet of 49 × 49 powers does not fit the first 1,000 rows: the grid grows.
    void fullLensSheet()
    {
        TestEnv env;
        addItem(env, "L1", "镜片", 1);
        addSuppliers(env);
        TFkfjh form(env.dm.get());
        env.ui.onModal([](QDialog *d) {
            auto *sheet = qobject_cast<TFjprkxx *>(d);
            QCOMPARE(sheet->RzSpinEdit1->maximum(), 10000);
            // The sheet has one header row plus 49 sphere rows, from 0.00 to 12.00.
            QCOMPARE(sheet->sheet()->rowCount(), 50);
            // Every one of the 49 × 49 cells gets 1, so 2401 lines are expected.
            for (int r = 1; r < 50; ++r)
                for (int c = 1; c < 50; ++c)
                    sheet->sheet()->setCell(r, c, "1");
            clickButton(d, "RzBitBtn1");
        });
        addByCode(form, "L1");
        QCOMPARE(form.lineCount(), 2401);
        // The last line has sphere (49 − 1) × 0.25 = 12.00.
        QCOMPARE(form.cell(2401, TFkfjh::cSphere), QStringLiteral("12.00"));
        // 2401 lines of 1 × 1.00.
        QCOMPARE(form.totalText(), QStringLiteral("2401.00"));
        chooseSupplier(form);
        clickButton(&form, "RzBitBtn6");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("保存成功！"));
        // Saving writes one hdmx row and one kcmx row per line, and it empties the form.
        QCOMPARE(env.count("hdmx"), 2401);
        QCOMPARE(env.count("kcmx"), 2401);
        QCOMPARE(form.lineCount(), 0);
    }

    // The total is what a save stores, after adding, deleting and importing.
    void totalFollowsLines()
    {
        TestEnv env;
        addItem(env, "A1", "护理", 2);
        addItem(env, "2501050003", "护理", 2);
        TFkfjh form(env.dm.get());
        addByCode(form, "A1");
        form.setCell(1, TFkfjh::cQuantity, "3");
        QCOMPARE(form.cell(1, TFkfjh::cAmount), QStringLiteral("6.00"));
        form.setCell(2, TFkfjh::cCode, "A1");
        form.setCell(2, TFkfjh::cPrice, "1.5");
        form.setCell(2, TFkfjh::cQuantity, "2");
        QCOMPARE(form.totalText(), QStringLiteral("9.00"));
        form.AdvStringGrid1->setCurrentCell(0, 0);
        form.N1->trigger();
        QCOMPARE(form.totalText(), QStringLiteral("3.00"));
        QCOMPARE(form.cell(1, TFkfjh::cPrice), QStringLiteral("1.5"));
        // Import writes from row 1 on; rows below it still count.
        for (int r = 1; r <= 6; ++r) {
            form.setCell(r, TFkfjh::cCode, "A1");
            form.setCell(r, TFkfjh::cPrice, "1");
            form.setCell(r, TFkfjh::cQuantity, "1");
        }
        // The import click consumes both the yes answer and the fixture path.
        env.ui.answers = {true};
        env.ui.fileAnswers = {QFINDTESTDATA("../fixtures/purchase/purchase.xlsx")};
        clickButton(&form, "RzBitBtn5");
        // Row 4's expiry cannot be read. The import goes on and leaves that expiry empty.
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("第4,行有效期无法识别，已留空！"));
        QCOMPARE(form.cell(1, TFkfjh::cCode), QStringLiteral("2501050003"));
        // Imported expiry dates show as yyyy-MM-dd.
        QCOMPARE(form.cell(1, TFkfjh::cExpiry), QStringLiteral("2027-06-30"));
        QCOMPARE(form.cell(3, TFkfjh::cExpiry), QStringLiteral("2027-12-31"));
        // 62.50 + 24.00 + 16.00 + 8.00 imported, two lines of 1.00 below them.
        QCOMPARE(form.totalText(), QStringLiteral("112.50"));
        // After the trigger no lines remain, and the total is back to 0.00.
        form.N2->trigger();
        QCOMPARE(form.lineCount(), 0);
        QCOMPARE(form.totalText(), QStringLiteral("0.00"));
    }

    void importRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("message");
        // Both refusals leave the existing A1 line as it was.
        QTest::newRow("damaged") << "damaged.xlsx" << "文件无法读取，可能已损坏或不是Excel表格！";
        QTest::newRow("missing title") << "missingtitle.xlsx" << "Execl文件缺少表头 单位 ,请到Excel文件增加该表头！";
    }
    void importRefused()
    {
        QFETCH(QString, file);
        QFETCH(QString, message);
        TestEnv env;
        addItem(env, "A1", "护理", 2);
        TFkfjh form(env.dm.get());
        addByCode(form, "A1");
        env.ui.answers = {true};
        env.ui.fileAnswers = {QFINDTESTDATA("../fixtures/purchase/" + file)};
        clickButton(&form, "RzBitBtn5");
        QCOMPARE(env.ui.lastMessage(), message);
        QCOMPARE(form.lineCount(), 1);
        QCOMPARE(form.cell(1, TFkfjh::cCode), QStringLiteral("A1"));
    }

    void expiryTyped()
    {
        TestEnv env;
        TFkfjh form(env.dm.get());
        // Eight digits typed into the expiry cell are reformatted with dashes: 20270630 becomes
        // 2027-06-30.
        form.setCell(1, TFkfjh::cExpiry, "20270630");
        QCOMPARE(form.cell(1, TFkfjh::cExpiry), QStringLiteral("2027-06-30"));
    }

    void saveOutcomes_data()
    {
        QTest::addColumn<QString>("quantity2");
        QTest::addColumn<QString>("expiry2");
        QTest::addColumn<QString>("code2");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("documents");
        QTest::newRow("saved") << "2" << "" << "A1" << "保存成功！" << 1;
        // A quantity that is not a number fails the save without naming a row.
        QTest::newRow("bad quantity") << "x" << "" << "A1" << "保存失败！" << 0;
        // A bare year is not a valid expiry, and the message names row 2.
        QTest::newRow("bad expiry") << "2" << "2027" << "A1" << "第2,行有效期不合法！" << 0;
        QTest::newRow("unknown code") << "2" << "" << "Z9" << "第2,行编码不存在！" << 0;
        // With both quantities at 0, there is nothing to post.
        QTest::newRow("nothing to post") << "0" << "" << "A1" << "没有需要保存的进货数量！" << 0;
    }
    void saveOutcomes()
    {
        QFETCH(QString, quantity2);
        QFETCH(QString, expiry2);
        QFETCH(QString, code2);
        QFETCH(QString, message);
        QFETCH(int, documents);
        TestEnv env;
        addItem(env, "A1", "护理", 2);
        addSuppliers(env);
        TFkfjh form(env.dm.get());
        chooseSupplier(form);
        addByCode(form, "A1");
        if (quantity2 == "0")
            form.setCell(1, TFkfjh::cQuantity, "0");
        form.setCell(2, TFkfjh::cCode, code2);
        form.setCell(2, TFkfjh::cPrice, "3");
        form.setCell(2, TFkfjh::cQuantity, quantity2);
        form.setCell(2, TFkfjh::cExpiry, expiry2);
        // The remark holds an apostrophe and must be stored unchanged.
        form.RzEdit2->setText(QStringLiteral("备注'一"));
        // F5 saves.
        QTest::keyClick(&form, Qt::Key_F5);
        QCOMPARE(env.ui.lastMessage(), message);
        QCOMPARE(env.count("hd"), documents);
        // A failed save keeps both lines, while a successful one clears them.
        QCOMPARE(form.lineCount(), documents ? 0 : 2);
        if (documents) {
            QCOMPARE(env.scalar("select hdbz from hd").toString(), QStringLiteral("备注'一"));
            QCOMPARE(env.scalar("select hdys from hd").toDouble(), 6.0);
        }
    }

    void pickedDate()
    {
        TestEnv env;
        // With this setting on, the date picker is enabled.
        env.dm->Config->setWinTime_JH(true);
        addItem(env, "A1", "护理", 2);
        addSuppliers(env);
        TFkfjh form(env.dm.get());
        QVERIFY(form.RzDateTimePicker1->isEnabled());
        // The picker starts at 2024-01-05, which is also the date in the document number logged
        // below.
        QCOMPARE(form.RzDateTimePicker1->date(), QDate(2024, 1, 5));
        form.RzDateTimePicker1->setDate(QDate(2024, 1, 2));
        chooseSupplier(form);
        form.setCell(1, TFkfjh::cCode, "A1");
        form.setCell(1, TFkfjh::cPrice, "1");
        form.setCell(1, TFkfjh::cQuantity, "1");
        clickButton(&form, "RzBitBtn6");
        // The picked day replaces the date, while the time of day, 10:00:00, is kept.
        QCOMPARE(env.scalar("select hdsj from hd").toString(), QStringLiteral("2024-01-02 10:00:00"));
        // A YC log row records the document's old and new date.
        QCOMPARE(env.scalar("select xtrz_nr from xtrz where xtrz_lb='YC'").toString(),
                 QStringLiteral("采购单JH2401050000更改日期从2024-01-05 10到2024-01-02 10"));
        // Opening the form logs one DK row.
        QCOMPARE(env.count("xtrz where xtrz_lb='DK' and xtrz_nr='打开采购进货'"), 1);
    }

    void closingAsks()
    {
        TestEnv env;
        TFkfjh form(env.dm.get());
        form.show();
        // One filled cell is enough for the form to count as unsaved.
        form.setCell(1, TFkfjh::cCode, "A1");
        // Declining the question keeps the form open.
        env.ui.answers = {false};
        clickButton(&form, "RzBitBtn7");
        QVERIFY(form.isVisible());
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("有未保存的信息，是否退出？"));
        env.ui.answers = {true};
        clickButton(&form, "RzBitBtn7");
        QVERIFY(!form.isVisible());
    }

    // ---- history ---------------------------------------------------------------------

    void history_data()
    {
        QTest::addColumn<int>("kind");        // 0 documents, 1 lines
        QTest::addColumn<int>("supplier");    // index in the supplier box
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("found");
        // Newest first: JH2 comes before JH1.
        QTest::newRow("documents through the end day") << 0 << 0 << "" << QStringList{"JH2", "JH1"};
        // Index 2 in the supplier box is supplier 002, index 1 is 001, and index 0 matches every
        // supplier.
        QTest::newRow("documents of a supplier") << 0 << 2 << "" << QStringList{"JH2"};
        // P9 is only JH1's batch number, stored in hdmxph.
        QTest::newRow("documents by text") << 0 << 0 << "P9" << QStringList{"JH1"};
        QTest::newRow("lines through the end day") << 1 << 0 << "" << QStringList{"B1", "A1"};
        QTest::newRow("lines of a supplier") << 1 << 1 << "" << QStringList{"A1"};
        // 品名B matches only B1's name.
        QTest::newRow("lines by text") << 1 << 0 << QStringLiteral("品名B") << QStringList{"B1"};
    }
    void history()
    {
        QFETCH(int, kind);
        QFETCH(int, supplier);
        QFETCH(QString, text);
        QFETCH(QStringList, found);
        TestEnv env;
        env.exec("insert into ghs(Ghscode,ghsname,Gh_syd) values('001','甲','000')");
        env.exec("insert into ghs(Ghscode,ghsname,Gh_syd) values('002','乙','000')");
        // The supplier box holds three entries: index 0 for all, then 001 and 002. That leaves no
        // entry for 丙, whose Gh_syd is 001.
        env.exec("insert into ghs(Ghscode,ghsname,Gh_syd) values('003','丙','001')");
        struct Doc {
            const char *no, *supplier, *when, *warehouse, *type, *code, *batch;
        };
        // JH2 at 23:59:30 still falls inside the end day, while JH3 at midnight of the next day
        // does not.
        const Doc docs[] = {
            {"JH1", "001", "2024-01-04 08:00:00", "000", "JH", "A1", "P9"},
            {"JH2", "002", "2024-01-05 23:59:30", "000", "JH", "B1", ""},
            {"JH3", "001", "2024-01-06 00:00:00", "000", "JH", "A1", ""},   // after the end day
            {"JH4", "001", "2024-01-05 09:00:00", "001", "JH", "A1", ""},   // another warehouse
            {"PD1", "000", "2024-01-05 09:00:00", "000", "PD", "A1", ""},   // another type
        };
        for (const Doc &d : docs) {
            // Purchase lines get hdmxzl 1, and the PD line gets 4.
            const QString zl = QString::fromLatin1(d.type) == "JH" ? "1" : "4";
            env.exec("insert into hd(hddjh,hdghsgm,hdghsmc,hdys,hdsj,hdlx,HdrK,hdczy) values(:a,:b,'x',5,:c,:t,:w,'Admin')",
                     {{"a", d.no}, {"b", d.supplier}, {"c", d.when}, {"t", d.type}, {"w", d.warehouse}});
            env.exec("insert into hdmx(Hdmxdh,hdmxbm,hdmxmc,hdmxsl,hdmxje,hdmxghbm,hdmxsj,hdmxzl,hdmxck,hdmxph) "
                     "values(:a,:c,:m,1,5,:b,:s,:z,:w,:p)",
                     {{"a", d.no}, {"c", d.code}, {"m", QStringLiteral("品名") + d.code}, {"b", d.supplier},
                      {"s", d.when}, {"z", zl}, {"w", d.warehouse}, {"p", d.batch}});
        }
        TFkfjhmx form(env.dm.get());
        QCOMPARE(form.RzComboBox1->count(), 3);
        form.RzDateTimePicker1->setDate(QDate(2024, 1, 4));
        form.RzComboBox1->setCurrentIndex(supplier);
        form.RzComboBox2->setCurrentIndex(kind);
        form.RzEdit1->setText(text);
        clickButton(&form, "RzBitBtn1");
        // Documents are read from ADOQcxfx, and lines from ADOQcxfx1.
        Query *q = kind == 0 ? env.dm->ADOQcxfx : env.dm->ADOQcxfx1;
        q->fetchAll();
        QStringList got;
        for (int r = 0; r < q->RecordCount(); ++r)
            got << q->value(r, kind == 0 ? "hddjh" : "hdmxbm").toString();
        QCOMPARE(got, found);
        if (kind == 0) {
            // The first document's lines are shown with its header.
            QCOMPARE(form.labdh->text(), found.first());
            // JH2 has exactly one line.
            QCOMPARE(env.dm->ADOQcxfx1->RecordCount(), 1);
        }
    }
};

QTEST_MAIN(TestKfjh)
#include "tst_kfjh.moc"
