// The optometry and fitting history: bills by date range, the examination, lines and
// payments of a bill, complaint notes, the reprint, the template for the sale screen and
// the lines grid layout.
#include "TestEnv.h"
#include "care/HistoryOps.h"
#include "care/PYgjld.h"
#include "care/Ptjzs.h"
#include "data/Pdm.h"
#include "sales/SalesRecords.h"
#include "widgets/DBGrid.h"
#include "widgets/Hooks.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

using namespace SalesRecords;

namespace {

// makeBill names this member after the first Emp_jbzl row inserted by setUp, and any other member
// after the second.
const QString kMember = "M0001";

// Sets the operator and POS codes that bills and receipts carry. It then adds two members and the
// item P001, whose attribute values the attribute-column checks read back.
void setUp(TestEnv &env)
{
    env.dm->Session.operatorCode = "Admin";
    env.dm->Session.posCode = "001";
    env.exec("insert into Emp_jbzl(Empid,Empcode,Empname,EmpSex,EmpPhone,Emp_syd) "
             "values('M0001','C0001','张三','男','13900000001','001')");
    env.exec("insert into Emp_jbzl(Empid,Empcode,Empname,EmpSex,EmpPhone,Emp_syd) "
             "values('M0002','C0002','李四','女','13900000002','001')");
    env.exec("insert into xmlb(kinid,kindname,Parent,sign,leve,lbfl) values('K1','单光镜片','XFXMFL','1',1,'镜片')");
    env.exec("insert into xfxm(Xmbm,xmmc,Xmdw,xmcbj,xmlb,xmfl,xmgg,xmys,xmcz,xmjm,xmQGD,xmSGD,xmcj,xmwh) "
             "values('P001','非球面镜片','片',10,'K1','镜片','1.56','透明','树脂','绿膜','-2.00','-0.50','明月','国械123')");
}

// One examination with every cell and field filled (flags alternate).
void fillExamination(Bill &b)
{
    // Each refraction cell gets "R" plus its row and column, so a value shown in the wrong cell
    // fails the comparison.
    for (const auto &c : RefractionCells())
        b.refraction.insert(c.column, QString("R%1%2").arg(c.row).arg(c.col));
    // n counts only flag fields, so flags alternate true, false, true… and both states get
    // checked. Text fields get "B-" plus their column name.
    int n = 0;
    for (const auto &f : BinocularFields()) {
        if (f.flag)
            b.binocular.insert(f.column, (n++ % 2) == 0);
        else
            b.binocular.insert(f.column, QString("B-%1").arg(f.column));
    }
}

// One line of two pieces at half the price each, paid fully in cash. For example, price 120 gives
// a unit price of 60 and a total, receivable, tender and cash of 120.
Bill makeBill(const QString &member, const QDateTime &when, double price = 120)
{
    Bill b;
    b.customerNo = member;
    b.customerName = member == kMember ? "张三" : "李四";
    SaleLine l;
    l.itemCode = "P001";
    l.itemName = "非球面镜片";
    l.quantity = 2;
    l.unitPrice = price / 2;
    b.lines = {l};
    b.total = price;
    b.receivable = price;
    b.tendered = price;
    b.cash = price;
    // The remark, optometrist and assistant come back on the examination page as RzMemo1, YG_YGs
    // and YG_DGy.
    b.remark = "初诊";
    b.optometrist = "Y01";
    b.assistant = "D01";
    b.billTime = when;
    return b;
}

QString post(TestEnv &env, const Bill &b)
{
    // Posting runs inside a transaction that is committed before the bill number is returned.
    DbTransaction tx(env.dm.get());
    const QString no = PostBill(env.dm.get(), b).number;
    tx.commit();
    return no;
}

QStringList column(DBGrid *grid, int c)
{
    QStringList out;
    // Collects the displayed text of every row, so number formatting is checked as the user sees
    // it.
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->cellText(r, c);
    return out;
}

QDateTime at(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// Moves the bill grid to a row as a click does.
void selectBill(TFYgjld &form, int row)
{
    form.DBGridEh1->setCurrentIndex(form.DBGridEh1->model()->index(row, 0));
}

// Saves a picture of the form when LENSORA_SCREENSHOTS names a folder.
void screenshot(QWidget *form, const QString &name)
{
    const QString dir = qEnvironmentVariable("LENSORA_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    form->grab().save(dir + "/" + name + ".png");
}

// Keeps a call point as it was.
template <typename F>
struct HookGuard {
    // hook refers to the live call point; saved is a copy taken when the guard is built.
    F &hook;
    F saved;
    explicit HookGuard(F &h) : hook(h), saved(h) {}
    // Restoring in the destructor also runs when a failing QCOMPARE returns early, so a replaced
    // hook never reaches later tests.
    ~HookGuard() { hook = saved; }
};

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

private slots:
    void defaultRangeAndAllRecords()
    {
        TestEnv env;   // today 2024-01-05: the default range is 2023-12-29 .. 2024-01-05
        setUp(env);
        // This bill is one second before the range start and is listed only with the all-records
        // choice.
        const QString before = post(env, makeBill(kMember, at(2023, 12, 28, 23, 59, 59)));
        // Midnight of the first day and the last second of today are both inside, so the range
        // covers whole days at both ends.
        const QString first = post(env, makeBill(kMember, at(2023, 12, 29, 0, 0, 0)));
        const QString mid = post(env, makeBill(kMember, at(2024, 1, 3)));
        const QString last = post(env, makeBill(kMember, at(2024, 1, 5, 23, 59, 59)));
        // Another member's bill inside the range must not appear.
        post(env, makeBill("M0002", at(2024, 1, 4)));

        TFYgjld form(env.dm.get(), kMember, "张三", 0);
        form.show();
        QCOMPARE(form.windowTitle(), QString("客户配镜及验光记录单"));
        QCOMPARE(form.labxm->text(), QString("张三"));
        QVERIFY(form.RzRadioButton1->isChecked());
        QCOMPARE(form.RzDateTimePicker1->date(), QDate(2023, 12, 29));
        QCOMPARE(form.RzDateTimePicker2->date(), QDate(2024, 1, 5));
        // Bills are listed newest first, and the footer counts them.
        QCOMPARE(column(form.DBGridEh1, 0), (QStringList{last, mid, first}));
        QCOMPARE(form.DBGridEh1->footerText(0), QString("共3条"));
        // The newest bill's details are loaded.
        QCOMPARE(env.dm->ADOQcxfx2->FieldByName("YG_zdh").asString(), last);
        QCOMPARE(env.dm->ADOQcxfx3->RecordCount(), 1);
        QCOMPARE(env.dm->ADOQcxfx4->RecordCount(), 1);

        // The second radio button ignores the dates once the query button is clicked.
        form.RzRadioButton2->setChecked(true);
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(column(form.DBGridEh1, 0), (QStringList{last, mid, first, before}));

        // A customer without bills: the detail queries are closed.
        TFYgjld none(env.dm.get(), "M9999", "", 0);
        none.show();
        QCOMPARE(none.DBGridEh1->rowCount(), 0);
        QVERIFY(!env.dm->ADOQcxfx2->Active() && !env.dm->ADOQcxfx3->Active() && !env.dm->ADOQcxfx4->Active());
    }

    void arrowKeysLoadTheBill()
    {
        TestEnv env;
        setUp(env);
        // The two prices make the bills tell apart through xfje in the lines query.
        const QString older = post(env, makeBill(kMember, at(2024, 1, 2), 80));
        const QString newer = post(env, makeBill(kMember, at(2024, 1, 4), 120));
        TFYgjld form(env.dm.get(), kMember, "张三", 0);
        form.show();
        form.DBGridEh1->setFocus();
        form.DBGridEh1->setCurrentIndex(form.DBGridEh1->model()->index(0, 0));
        // Row 0 holds the newer bill, so Down moves to the older one. Key moves load details just
        // as clicks do.
        QTest::keyClick(form.DBGridEh1, Qt::Key_Down);
        QCOMPARE(env.dm->ADOQcxfx2->FieldByName("YG_zdh").asString(), older);
        QCOMPARE(env.dm->ADOQcxfx3->FieldByName("xfje").asFloat(), 80.0);
        QTest::keyClick(form.DBGridEh1, Qt::Key_Up);
        QCOMPARE(env.dm->ADOQcxfx2->FieldByName("YG_zdh").asString(), newer);
        QCOMPARE(env.dm->ADOQcxfx3->FieldByName("xfje").asFloat(), 120.0);
    }

    void untickedPagesLeaveBillsAndPayments()
    {
        TestEnv env;
        setUp(env);
        post(env, makeBill(kMember, at(2024, 1, 2)));
        post(env, makeBill(kMember, at(2024, 1, 4)));
        TFYgjld form(env.dm.get(), kMember, "张三", 0);
        form.show();
        // Unticking the first box hides the examination pages and leaves ADOQcxfx2 closed.
        // Unticking the second box hides the group box and leaves ADOQcxfx3 closed. The bill and
        // payment queries keep working.
        form.RzCheckBox1->setChecked(false);
        form.RzCheckBox2->setChecked(false);
        QVERIFY(form.RzPageControl1->isHidden() && form.RzGroupBox1->isHidden());
        clickButton(&form, "RzBitBtn1");
        selectBill(form, 1);
        QVERIFY(env.dm->ADOQcxfx1->Active() && env.dm->ADOQcxfx4->Active());
        QVERIFY(!env.dm->ADOQcxfx2->Active());
        QVERIFY(!env.dm->ADOQcxfx3->Active());

        // Ticking the first box again loads only the examination of the current bill. The lines
        // query stays closed while its box is unticked.
        form.RzCheckBox1->setChecked(true);
        QVERIFY(!form.RzPageControl1->isHidden());
        QVERIFY(env.dm->ADOQcxfx2->Active() && !env.dm->ADOQcxfx3->Active());

        // Closing the window closes its queries.
        form.reject();
        for (Query *q : {env.dm->ADOQcxfx1, env.dm->ADOQcxfx2, env.dm->ADOQcxfx3, env.dm->ADOQcxfx4})
            QVERIFY(!q->Active());
    }

    void firstFivePayments()
    {
        TestEnv env;
        setUp(env);
        // Six payment methods of 1..6 sum to 21, the bill price, with no cash.
        Bill b = makeBill(kMember, at(2024, 1, 4), 21);
        b.cash = 0;
        for (int i = 1; i <= 6; ++i)
            b.custom.append({QString("方式%1").arg(i), double(i)});
        post(env, b);
        TFYgjld form(env.dm.get(), kMember, "张三", 0);
        form.show();
        // Only the first five payments are shown, in order, with amounts to two decimals.
        QCOMPARE(column(form.DBGridEh3, 0), (QStringList{"方式1", "方式2", "方式3", "方式4", "方式5"}));
        QCOMPARE(column(form.DBGridEh3, 1), (QStringList{"1.00", "2.00", "3.00", "4.00", "5.00"}));
    }

    void examinationPages()
    {
        TestEnv env;
        setUp(env);
        Bill b = makeBill(kMember, at(2024, 1, 4));
        fillExamination(b);
        post(env, b);
        TFYgjld form(env.dm.get(), kMember, "张三", 0);
        // A fixed size keeps the screenshots of the four pages comparable.
        form.resize(1280, 720);
        form.show();
        QCOMPARE(form.RzPageControl1->count(), 4);
        QCOMPARE(form.RzPageControl1->tabText(0), QString("验光信息"));
        for (const auto &c : RefractionCells())
            QCOMPARE(form.RefractionView->item(c.row, c.col)->text(), b.refraction.value(c.column));
        QCOMPARE(form.RefractionView->horizontalHeaderItem(10)->text(), QString("基弧"));
        QCOMPARE(form.YG_YGs->text(), QString("Y01"));
        QCOMPARE(form.YG_DGy->text(), QString("D01"));
        QCOMPARE(form.RzMemo1->toPlainText(), QString("初诊"));
        // Flag fields appear as check boxes and text fields as line edits, each found by its
        // column name.
        for (const auto &f : BinocularFields()) {
            if (f.flag)
                QCOMPARE(child<QCheckBox>(&form, f.column)->isChecked(), b.binocular.value(f.column).toBool());
            else
                QCOMPARE(child<QLineEdit>(&form, f.column)->text(), b.binocular.value(f.column).toString());
        }
        // Pictures are saved only when the environment variable names a folder.
        for (int i = 0; i < 4; ++i) {
            form.RzPageControl1->setCurrentIndex(i);
            screenshot(&form, QString("issue18-history-tab%1").arg(i + 1));
        }
    }

    void attributeColumnsSetting()
    {
        TestEnv env;
        setUp(env);
        post(env, makeBill(kMember, at(2024, 1, 4)));
        const auto attributeVisible = [](TFYgjld &form) {
            QList<bool> v;
            for (const QString &c : HistoryOps::AttributeColumns())
                v << !form.DBGridEh2->isColumnHidden(form.DBGridEh2->columnIndex(c));
            return v;
        };
        // The lists have eight entries, one per attribute column.
        const QList<bool> none(8, false), all(8, true);
        {
            TFYgjld form(env.dm.get(), kMember, "张三", 0);
            form.show();
            // With the box unticked, the attribute columns are hidden, the grid fits its width,
            // and the lines query does not even select the attributes.
            QVERIFY(!form.RzCheckBox3->isChecked());
            QCOMPARE(attributeVisible(form), none);
            QVERIFY(form.linesFitToWidth());
            QVERIFY(!env.dm->ADOQcxfx3->HasField("xmgg"));

            // Ticking shows all eight columns with the item's values from setUp. It turns off
            // fit-to-width and stores the choice in Config.
            form.RzCheckBox3->setChecked(true);
            QCOMPARE(attributeVisible(form), all);
            QVERIFY(!form.linesFitToWidth());
            QVERIFY(env.dm->Config->YGJLDSX());
            const int c = form.DBGridEh2->columnIndex("xmwh");
            QCOMPARE(form.DBGridEh2->cellText(0, c), QString("国械123"));
            QCOMPARE(form.DBGridEh2->cellText(0, form.DBGridEh2->columnIndex("xmgg")), QString("1.56"));
            form.accept();
        }
        {
            TFYgjld form(env.dm.get(), kMember, "张三", 0);
            form.show();
            // A new window starts from the stored choice. Unticking clears the stored choice
            // again.
            QVERIFY(form.RzCheckBox3->isChecked());
            QCOMPARE(attributeVisible(form), all);
            QVERIFY(env.dm->ADOQcxfx3->HasField("xmQGD"));
            form.RzCheckBox3->setChecked(false);
            QCOMPARE(attributeVisible(form), none);
            QVERIFY(!env.dm->Config->YGJLDSX());
            form.accept();
        }
    }

    void linesGridLayout()
    {
        TestEnv env;
        setUp(env);
        // The stored setting is turned on first, so the lines grid has its attribute columns when
        // the layout is saved.
        env.dm->Config->setYGJLDSX(true);
        post(env, makeBill(kMember, at(2024, 1, 4)));
        {
            TFYgjld form(env.dm.get(), kMember, "张三", 0);
            form.show();
            // Section 1 is widened to 233, and logical section 2 is moved to the first visual
            // place.
            form.DBGridEh2->horizontalHeader()->resizeSection(1, 233);
            form.DBGridEh2->horizontalHeader()->moveSection(2, 0);
            form.accept();
        }
        QFile ini(env.folder() + "GRID.ini");
        QVERIFY(ini.open(QIODevice::ReadOnly));
        // Accepting writes the layout to GRID.ini, in a section named after the form and the grid.
        QVERIFY(QString::fromUtf8(ini.readAll()).contains("[TFYgjld$DBGridEh2]"));
        {
            TFYgjld form(env.dm.get(), kMember, "张三", 0);
            form.show();
            // The next window restores both the width and the order.
            QCOMPARE(form.DBGridEh2->horizontalHeader()->sectionSize(1), 233);
            QCOMPARE(form.DBGridEh2->horizontalHeader()->logicalIndex(0), 2);
        }
    }

    void complaints_data()
    {
        // Each row gives the stored remark, the notes entered one after another, the remark
        // expected afterwards and the last message expected.
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("notes");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("message");
        QTest::newRow("appended") << QVariant("R") << QStringList{"N"} << QVariant("R;N") << QString();
        // Each note is trimmed and joined with ";", so " M " adds just "M".
        QTest::newRow("twice") << QVariant("R") << QStringList{"N", " M "} << QVariant("R;N;M") << QString();
        // A null remark still gets the separator, giving ";N".
        QTest::newRow("null remark") << QVariant() << QStringList{"N"} << QVariant(";N") << QString();
        // A whitespace-only note is refused with a message, and the remark stays as it was.
        QTest::newRow("blank") << QVariant("R") << QStringList{"  \n "} << QVariant("R") << QString("请填写主诉！");
    }

    void complaints()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, notes);
        QFETCH(QVariant, expected);
        QFETCH(QString, message);
        TestEnv env;
        setUp(env);
        const QString no = post(env, makeBill(kMember, at(2024, 1, 4)));
        // The remark is overwritten in the table directly, so a null value can be stored.
        env.exec("update YGDGL set YGDBZ=:r where YG_zdh=:z", {{"r", stored}, {"z", no}});

        TFYgjld form(env.dm.get(), kMember, "张三", 0);
        form.show();
        for (const QString &note : notes) {
            bool stayed = false, memoFocused = false;
            // The callback fills the memo and confirms. If the dialog did not accept, it is still
            // open and is cancelled, so the modal call returns.
            env.ui.onModal([&](QDialog *d) {
                QCOMPARE(d->windowTitle(), QString("添加主诉"));
                auto *memo = child<QPlainTextEdit>(d, "RzMemo1");
                memo->setPlainText(note);
                clickButton(d, "RzBitBtn1");
                stayed = d->result() != QDialog::Accepted;
                // On a refusal, focus goes back to the memo for another try.
                memoFocused = d->focusWidget() == memo;
                if (stayed)
                    clickButton(d, "RzBitBtn2");
            });
            clickButton(&form, "RzBitBtn3");
            QCOMPARE(stayed, !message.isEmpty());
            if (!message.isEmpty())
                QVERIFY(memoFocused);
        }
        // Rows without a message expect no message at all.
        QCOMPARE(env.ui.lastMessage(), message);
        QCOMPARE(env.scalar("select YGDBZ from YGDGL where YG_zdh=:z", {{"z", no}}), expected);
        // The window shows the record as stored now.
        QCOMPARE(form.RzMemo1->toPlainText(), expected.toString());
    }

    void complaintOnVoidRecordFails()
    {
        TestEnv env;
        setUp(env);
        const QString no = post(env, makeBill(kMember, at(2024, 1, 4)));
        QString voidNo;
        {
            DbTransaction tx(env.dm.get());
            // Voiding a bill adds a new record. Its number is the newest row and therefore the
            // selected one.
            voidNo = VoidBill(env.dm.get(), no);
            tx.commit();
        }
        const auto before = env.rows("select YG_zdh,YGDBZ from YGDGL");
        TFYgjld form(env.dm.get(), kMember, "张三", 0);
        form.show();
        QCOMPARE(env.dm->ADOQcxfx1->FieldByName("Zdh").asString(), voidNo);   // the newest
        bool stayed = false;
        env.ui.onModal([&](QDialog *d) {
            child<QPlainTextEdit>(d, "RzMemo1")->setPlainText("复诊");
            clickButton(d, "RzBitBtn1");
            stayed = d->result() != QDialog::Accepted;
            clickButton(d, "RzBitBtn2");
        });
        clickButton(&form, "RzBitBtn3");
        QVERIFY(stayed);
        // Adding a note to the void record fails with a message and changes no row in YGDGL.
        QCOMPARE(env.ui.lastMessage(), QString("操作失败！"));
        QCOMPARE(env.rows("select YG_zdh,YGDBZ from YGDGL"), before);
    }

    void templateForTheSaleScreen()
    {
        TestEnv env;
        setUp(env);
        Bill b = makeBill(kMember, at(2024, 1, 4));
        fillExamination(b);
        const QString chosen = post(env, b);
        // The newer bill has no findings, so the values returned can only come from the bill that
        // was picked.
        post(env, makeBill(kMember, at(2024, 1, 5, 9, 0, 0)));   // newer, without findings
        // These tables are snapshotted to prove that picking a template writes nothing.
        const QStringList tables = {"Jzzd", "lbxf", "Fkmx", "YGDGL", "Emp_Tv", "Emp_Pd", "xtrz"};
        QList<QList<QStringList>> before;
        for (const QString &t : tables)
            before << env.rows("select * from " + t);

        // The opener hook must be set before it can be called below.
        QVERIFY(memberHooks().openHistory);
        env.ui.onModal([&](QDialog *d) {
            auto *form = qobject_cast<TFYgjld *>(d);
            QVERIFY(form);
            // Mode 1, the one the sale screen uses, shows the double-click hint on the bill grid.
            QCOMPARE(form->mode(), 1);
            QCOMPARE(form->DBGridEh1->toolTip(), QString("双击可调用该模板！"));
            QCOMPARE(form->labxm->text(), QString("张三"));
            // Even with the examination pages off the whole record is taken over.
            form->RzCheckBox1->setChecked(false);
            const int row = form->DBGridEh1->rowOfRecNo(1);
            const QRect r = form->DBGridEh1->visualRect(form->DBGridEh1->model()->index(row, 0));
            // A click first makes the row current; the double-click then takes its record and
            // closes the window.
            QTest::mouseClick(form->DBGridEh1->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(form->DBGridEh1->viewport(), Qt::LeftButton, {}, r.center());
        });
        const QHash<QString, QVariant> t = memberHooks().openHistory(env.dm.get(), nullptr, kMember, 1);
        QCOMPARE(env.ui.modalsShown, QStringList{"TFYgjld"});
        // The returned hash holds every refraction cell and every binocular field, and nothing
        // else.
        QCOMPARE(t.size(), int(RefractionCells().size() + BinocularFields().size()));
        for (const auto &c : RefractionCells())
            QCOMPARE(t.value(c.column), QVariant(b.refraction.value(c.column)));
        for (const auto &f : BinocularFields())
            QCOMPARE(t.value(f.column), b.binocular.value(f.column));
        Q_UNUSED(chosen);
        for (int i = 0; i < tables.size(); ++i)
            QCOMPARE(env.rows("select * from " + tables.at(i)), before.at(i));
        // The window closed its queries.
        QVERIFY(!env.dm->ADOQcxfx1->Active() && !env.dm->ADOQcxfx2->Active());
    }

    void viewingModeTakesNothing()
    {
        TestEnv env;
        setUp(env);
        Bill b = makeBill(kMember, at(2024, 1, 4));
        fillExamination(b);
        post(env, b);
        bool open = false;
        env.ui.onModal([&](QDialog *d) {
            auto *form = qobject_cast<TFYgjld *>(d);
            // In mode 0 there is no hint. A double-click leaves the window open, and the opener
            // returns an empty hash.
            QVERIFY(form->DBGridEh1->toolTip().isEmpty());
            const QRect r = form->DBGridEh1->visualRect(form->DBGridEh1->model()->index(0, 0));
            QTest::mouseDClick(form->DBGridEh1->viewport(), Qt::LeftButton, {}, r.center());
            open = form->isVisible();
        });
        QVERIFY(memberHooks().openHistory(env.dm.get(), nullptr, kMember, 0).isEmpty());
        QVERIFY(open);
    }

    void openerRefusesWithoutCustomer_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("member list") << 0 << QString("没有可操作的客户信息！");
        QTest::newRow("sale screen") << 1 << QString("请确认客户信息后再进行此操作！");
    }

    void openerRefusesWithoutCustomer()
    {
        QFETCH(int, mode);
        QFETCH(QString, message);
        TestEnv env;
        // A blank customer code is refused before any window opens, with a message that depends on
        // the mode.
        QVERIFY(memberHooks().openHistory(env.dm.get(), nullptr, " ", mode).isEmpty());
        QCOMPARE(env.ui.lastMessage(), message);
        QVERIFY(env.ui.modalsShown.isEmpty());
    }

    void reprint_data()
    {
        QTest::addColumn<bool>("printed");
        QTest::newRow("printed") << true;
        QTest::newRow("printer failed") << false;
    }

    void reprint()
    {
        QFETCH(bool, printed);
        TestEnv env;
        setUp(env);
        Bill b = makeBill(kMember, at(2024, 1, 4, 15, 30, 0), 300);
        // Discount 20.5 makes receivable 300 - 20.5 = 279.5. A tender of 300 gives change of 20.5.
        b.discount = 20.5;
        b.receivable = 279.5;
        b.tendered = 300;
        b.change = 20.5;
        b.cash = 279.5;
        const QString no = post(env, b);
        const auto before = env.rows("select * from Jzzd");

        HookGuard guard(reportHooks().printReceipt);
        QList<ReceiptArgs> calls;
        // The replacement records each call and returns the row's result. The guard puts the real
        // routine back afterwards.
        reportHooks().printReceipt = [&](TFdm *, QWidget *, const ReceiptArgs &a) {
            calls << a;
            return printed;
        };
        TFYgjld form(env.dm.get(), kMember, "张三", 0);
        form.show();
        QVERIFY(form.RzBitBtn2->isEnabled());
        clickButton(&form, "RzBitBtn2");
        // The routine is called once whatever it returns.
        QCOMPARE(calls.size(), 1);
        const ReceiptArgs &a = calls.first();
        QCOMPARE(a.billNo, no);
        QCOMPARE(a.customerNo, kMember);
        // Amounts reach the receipt as text with two decimals.
        QCOMPARE((QStringList{a.total, a.discount, a.receivable, a.tendered, a.change}),
                 (QStringList{"300.00", "20.50", "279.50", "300.00", "20.50"}));
        QCOMPARE(a.remark, QString("*"));
        QCOMPARE(a.operatorCode, QString("Admin"));
        QCOMPARE(a.billDate, QString("2024-01-04"));
        QCOMPARE(a.pointsEarned, QString("0"));
        QCOMPARE(a.titleSuffix, QString("(补打)"));
        // A reprint writes no bill rows.
        QCOMPARE(env.rows("select * from Jzzd"), before);

        // Nothing listed: nothing printed.
        form.RzDateTimePicker1->setDate(QDate(2020, 1, 1));
        form.RzDateTimePicker2->setDate(QDate(2020, 1, 2));
        clickButton(&form, "RzBitBtn1");
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(calls.size(), 1);
    }

    // The reprint through the receipt routine itself, read back from the printed PDF.
    void reprintAsPdfText()
    {
        // Without a receipt routine there is nothing to print through.
        if (!reportHooks().printReceipt)
            QSKIP("no receipt routine in this build");
        TestEnv env;
        setUp(env);
        env.dm->Config->setTitle1("光明眼镜");
        Bill b = makeBill(kMember, at(2024, 1, 4, 15, 30, 0), 300);
        b.discount = 20.5;
        b.receivable = 279.5;
        b.change = 20.5;
        b.cash = 279.5;
        const QString no = post(env, b);
        QDir().mkpath(env.folder() + "Report");
        // The receipt routine reads this HTML template and fills each placeholder from the bill.
        QFile tpl(env.folder() + "Report/收费单.html");
        QVERIFY(tpl.open(QIODevice::WriteOnly));
        tpl.write(QString("<p>{{标题1}}</p><p>单号{{账单号}}</p><p>消费{{消费额}} 优惠{{优惠}} 应付{{应付}} "
                          "付款{{付款}} 找零{{找零}}</p><p>备注{{备注}} 积分{{本积分}} 时间{{时间}}</p>")
                      .toUtf8());
        tpl.close();

        TFYgjld form(env.dm.get(), kMember, "张三", 0);
        form.show();
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(env.ui.documents.size(), 1);
        QProcess p;
        // pdftotext with -layout writes the text of the captured PDF to standard output, which is
        // "-".
        p.start("pdftotext", {"-layout", env.ui.documents.first().pdfPath, "-"});
        QVERIFY(p.waitForFinished(20000));
        // NFKC folds full-width forms into plain ones, so the ASCII digits and punctuation below
        // match.
        const QString text = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
        for (const QString &expected : {QString("光明眼镜(补打)"), "单号" + no, QString("消费300.00"), QString("优惠20.50"),
                                        QString("应付279.50"), QString("付款300.00"), QString("找零20.50"),
                                        QString("备注*"), QString("积分0"), QString("时间2024-01-04")})
            QVERIFY2(text.contains(expected), qPrintable(expected + " not in " + text));
    }

    void reprintWithoutRoutineIsDisabled()
    {
        TestEnv env;
        HookGuard guard(reportHooks().printReceipt);
        // With no receipt routine, the reprint button is disabled from construction, even before
        // the window is shown.
        reportHooks().printReceipt = nullptr;
        TFYgjld form(env.dm.get(), kMember, "张三", 0);
        QVERIFY(!form.RzBitBtn2->isEnabled());
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
