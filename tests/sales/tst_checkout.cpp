// The checkout dialog: payment-box rules, the whole-bill discount with rounding, the checks
// before posting, the posting and what follows it.
#include "TestEnv.h"
#include "TestUi.h"
#include "data/Pdm.h"
#include "sales/Pfkxz.h"
#include "sales/Pqddz.h"
#include "sales/Psfjz.h"
#include "sales/SaleScreenOps.h"
#include "widgets/Hooks.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

namespace {

// Sets up points at 100 per yuan, lens P001 (xmzk 1) and frame F001 (xmzk 0), 10 of P001 in stock
// row 1, member M1 with 80 balance and 600 points, three enabled payment methods and the disabled
// 美团.
void fixture(TestEnv &env)
{
    TFdm *dm = env.dm.get();
    dm->Session.operatorCode = "Admin";
    dm->Session.posCode = "001";
    dm->Session.warehouseCode = "000";
    dm->Session.saleParams[SaleScreenOps::PointsBasis] = 0;
    dm->Session.saleParams[SaleScreenOps::PointsPerYuan] = 100;
    env.exec("insert into xmlb(kinid,kindname,Parent,sign,leve,lbfl) values('K1','单光镜片','XFXMFL','1',1,'镜片')");
    env.exec("insert into xfxm(Xmbm,xmmc,Xmdw,xmcbj,xmlb,xmfl,xmzk) values('P001','非球面镜片','片',10,'K1','镜片',1)");
    env.exec("insert into xfxm(Xmbm,xmmc,Xmdw,xmcbj,xmlb,xmfl,xmzk) values('F001','钛架','副',80,'K1','镜架',0)");
    env.exec("insert into kcmx(Kcmxid,bh,kc,CkNum) values(1,'P001',10,'000')");
    env.exec("insert into Emp_jbzl(Empid,Empname,Empje,Empjf,EmpKJF) values('M1','张三',80,600,1)");
    env.exec("insert into Fkfs(FKbm,Fkfsmc,fkfspl,Fkfsqy,xtmr) values('20','微信',20,'启用',0)");
    env.exec("insert into Fkfs(FKbm,Fkfsmc,fkfspl,Fkfsqy,xtmr) values('21','支付宝',21,'启用',0)");
    env.exec("insert into Fkfs(FKbm,Fkfsmc,fkfspl,Fkfsqy,xtmr) values('22','银联',22,'启用',0)");
    env.exec("insert into Fkfs(FKbm,Fkfsmc,fkfspl,Fkfsqy,xtmr) values('23','美团',23,'停用',0)");
}

// A member sale of 100.00 (lens, takes part in discounts) + 50.00 (frame, does not).
SaleHandoff handoff(const QString &customer = "M1")
{
    SaleHandoff h;
    h.customerNo = customer;
    // Any customer other than M1 is named 散客 here; M9 has no member row, which the refusals rely
    // on.
    h.customerName = customer == "M1" ? "张三" : "散客";
    h.balanceText = "80.00";
    h.pointsText = "600";
    h.totalText = "150.00";
    SaleHandoff::Line lens;
    lens.itemCode = "P001";
    lens.itemName = "非球面镜片";
    lens.quantity = "1";
    lens.unitPrice = "100";
    lens.amount = "100.00";
    // Stock row 1 is the one whose count settleMemberSale sees fall from 10 to 9.
    lens.stockId = "1";
    SaleHandoff::Line frame;
    frame.itemCode = "F001";
    frame.itemName = "钛架";
    frame.quantity = "1";
    frame.unitPrice = "50";
    frame.amount = "50.00";
    h.lines = {lens, frame};
    h.staffCodes[0] = "001";
    h.wearingDays = -1;
    return h;
}

// Reads a line edit if one has this name, otherwise the label with that name.
QString text(TFsfjz &f, const char *name)
{
    if (auto *e = f.findChild<QLineEdit *>(name))
        return e->text();
    return child<QLabel>(&f, name)->text();
}

void type(TFsfjz &f, const char *box, const QString &value) { child<QLineEdit>(&f, box)->setText(value); }

// Sums the rows a posting writes to the four tables, so 0 means nothing was posted.
int billRows(TestEnv &env)
{
    return env.count("Jzzd") + env.count("lbxf") + env.count("Fkmx") + env.count("jfmx");
}

} // namespace

class TestCheckout : public QObject {
    Q_OBJECT
private slots:
    void opening()
    {
        TestEnv env;
        fixture(env);
        TFsfjz f(env.dm.get(), handoff());
        QCOMPARE(text(f, "RzEdit2"), QStringLiteral("150.00"));
        QCOMPARE(text(f, "RzEdit5"), QStringLiteral("150.00"));
        QCOMPARE(text(f, "RzEdit10"), QStringLiteral("150.00"));
        // The enabled methods fill the labels in fkfspl order; the disabled 美团 is left out.
        QCOMPARE(text(f, "labfk2") + text(f, "labfk3") + text(f, "labfk4"), QStringLiteral("微信支付宝银联"));
        // The label comes from PointsPerYuan = 100.
        QCOMPARE(text(f, "Label1"), QStringLiteral("100积分兑1元"));
        QVERIFY(f.RzEdit12->isReadOnly());
        // A walk-in has neither card nor points.
        TFsfjz w(env.dm.get(), handoff("0000000000"));
        QVERIFY(!w.RzEdit6->isEnabled() && !w.RzEdit1->isEnabled() && !w.RzEdit12->isEnabled());
        QCOMPARE(text(w, "labxm"), QStringLiteral("散客"));
    }

    void paymentBoxes_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("boxAfter");
        QTest::addColumn<QString>("cash");
        QTest::addColumn<QString>("points");
        // Cash is 150 less the typed part: 150 − 30 = 120.00 and 150 − 50.5 = 99.50; typing 160,
        // above the 150 due, sets the box back to 0 and cash reads 0.00; 5 yuan of points at 100
        // per yuan is 500 points.
        QTest::newRow("card part") << "RzEdit6" << "30" << "30" << "120.00" << "";
        QTest::newRow("custom part") << "RzEdit7" << "50.5" << "50.5" << "99.50" << "";
        QTest::newRow("more than due") << "RzEdit7" << "160" << "0" << "0.00" << "";
        QTest::newRow("whole amount") << "RzEdit8" << "150" << "150" << "0.00" << "";
        QTest::newRow("points amount") << "RzEdit1" << "5" << "5" << "145.00" << "500";
    }
    void paymentBoxes()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, boxAfter);
        QFETCH(QString, cash);
        QFETCH(QString, points);
        TestEnv env;
        fixture(env);
        TFsfjz f(env.dm.get(), handoff());
        type(f, qPrintable(box), typed);
        QCOMPARE(text(f, qPrintable(box)), boxAfter);
        QCOMPARE(text(f, "RzEdit10"), cash);
        // The guest's money follows cash, so the change starts at 0.00.
        QCOMPARE(text(f, "RzEdit11"), cash);
        QCOMPARE(text(f, "labzl"), QStringLiteral("0.00"));
        if (!points.isEmpty())
            QCOMPARE(text(f, "RzEdit12"), points);
        // Raising the guest's money gives change.
        type(f, "RzEdit11", "200");
        QCOMPARE(text(f, "labzl"), FenText200Minus(cash));
    }

    void unnamedMethodTakesNoAmount()
    {
        TestEnv env;
        fixture(env);
        // With 银联 disabled, only two named methods remain, so the fourth label falls back to 自定义付款
        // and its box is disabled.
        env.exec("update Fkfs set Fkfsqy='停用' where FKbm='22'");
        TFsfjz f(env.dm.get(), handoff());
        QCOMPARE(text(f, "labfk4"), QStringLiteral("自定义付款"));
        QVERIFY(!f.RzEdit9->isEnabled());
        // Even with the box forced on, an amount in an unnamed method is refused and reset to
        // 0.00.
        f.RzEdit9->setEnabled(true);
        type(f, "RzEdit9", "10");
        QCOMPARE(text(f, "RzEdit9"), QStringLiteral("0.00"));
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("付款方式名称未定,不能进行付款！"));
        // The chooser: a method on the dialog already is refused, another one names the box.
        env.exec("update Fkfs set Fkfsqy='启用' where FKbm='22'");
        TFfkxz chooser(env.dm.get(), {"储值卡付款", "微信", "支付宝", "自定义付款"});
        // The chooser lists the enabled methods 微信, 支付宝 and 银联; row 0 is already on the dialog and
        // is refused, row 2 is free.
        QCOMPARE(chooser.DBGridEh1->rowCount(), 3);
        chooser.pickRow(0);
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("该付款方式微信已经存在！"));
        QVERIFY(chooser.picked().isEmpty());
        chooser.pickRow(2);
        QCOMPARE(chooser.picked(), QStringLiteral("银联"));
        // Index 3 names the fourth box, so 10 typed there leaves 150 − 10 = 140.00 in cash.
        f.chooseMethod(3, chooser.picked());
        QCOMPARE(text(f, "labfk4"), QStringLiteral("银联"));
        type(f, "RzEdit9", "10");
        QCOMPARE(text(f, "RzEdit10"), QStringLiteral("140.00"));
    }

    void discount_data()
    {
        QTest::addColumn<QString>("precision");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QString>("roundOff");
        QTest::newRow("0.85, no rounding") << "0.00" << "45" << "0.85" << "15.00" << "135.00" << "0.00";
        // 100 × (1 − 0.5444) = 45.56 off: 104.44 due.
        QTest::newRow("yuan 45") << "0" << "45" << "0.5444" << "45.56" << "104.00" << "0.44";
        QTest::newRow("yuan +") << "0" << "+" << "0.5444" << "45.56" << "105.00" << "-0.56";
        QTest::newRow("tenths -") << "0.0" << "-" << "0.5444" << "45.56" << "104.40" << "0.04";
    }
    void discount()
    {
        QFETCH(QString, precision);
        QFETCH(QString, mode);
        QFETCH(QString, rate);
        QFETCH(QString, discount);
        QFETCH(QString, receivable);
        QFETCH(QString, roundOff);
        TestEnv env;
        fixture(env);
        env.dm->Session.saleParams[SaleScreenOps::RoundingPrecision] = precision;
        env.dm->Session.saleParams[SaleScreenOps::RoundingMode] = mode;
        TFsfjz f(env.dm.get(), handoff());
        // Through the dialog: a rate above 1 is refused, then the typed one is taken.
        env.ui.onModal([&](QDialog *d) {
            auto *q = qobject_cast<TFqddz *>(d);
            QVERIFY(q);
            child<QLineEdit>(q, "RzEdit1")->setText("1.01");
            clickButton(q, "RzBitBtn1");
            QCOMPARE(env.ui.lastMessage(), QStringLiteral("请输入一个不大于1或小于零的数！"));
            QVERIFY(q->result() != QDialog::Accepted);
            child<QLineEdit>(q, "RzEdit1")->setText(rate);
            clickButton(q, "RzBitBtn1");
        });
        clickButton(&f, "RzBitBtn1");
        QCOMPARE(text(f, "RzEdit3"), "全单折" + rate);
        QCOMPARE(text(f, "RzEdit4"), discount);
        QCOMPARE(text(f, "RzEdit5"), receivable);
        QCOMPARE(text(f, "labml"), roundOff);
        QCOMPARE(text(f, "RzEdit10"), receivable);
        // Settled: the header, the rounding-off row and the rate on every line.
        env.ui.answers = {true};
        clickButton(&f, "RzBitBtn2");
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(env.scalar("select ysje from Jzzd").toDouble(), receivable.toDouble());
        QCOMPARE(env.scalar("select yhje from Jzzd").toDouble(), discount.toDouble());
        // A 抹零 payment row is written only when the round-off is not zero.
        QCOMPARE(env.count("Fkmx where fkmc='抹零'"), roundOff == "0.00" ? 0 : 1);
        // The rate is stored on both lines, the frame included, even though the frame's amount is
        // not reduced.
        QCOMPARE(env.count("lbxf where dzbl=" + rate), 2);
        // "放弃" of a second dialog puts everything back.
        TFsfjz g(env.dm.get(), handoff());
        g.applyDiscount("0.85", 850000);
        // An empty rate undoes the earlier 0.85, and the round-off label then reads 0 rather than
        // 0.00.
        g.applyDiscount(QString(), 1000000);
        QCOMPARE(text(g, "RzEdit3"), QString());
        QCOMPARE(text(g, "RzEdit4"), QStringLiteral("0.00"));
        QCOMPARE(text(g, "RzEdit5"), QStringLiteral("150.00"));
        QCOMPARE(text(g, "labml"), QStringLiteral("0"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("customer");
        QTest::addColumn<QStringList>("typing");   // box=value pairs in order
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // A member paying short is sent to the card box RzEdit6, a walk-in, whose card box is
        // disabled, to RzEdit7; a card of 100 against the 80 balance is refused when the question
        // is answered no; 7 yuan of points needs 700 against 600.
        QTest::newRow("paid short") << "M1" << QStringList{"RzEdit10=100"} << QList<bool>{} << "付款金额不足！" << "RzEdit6";
        QTest::newRow("walk-in paid short") << "0000000000" << QStringList{"RzEdit10=100"} << QList<bool>{}
                                            << "付款金额不足！" << "RzEdit7";
        QTest::newRow("guest short") << "M1" << QStringList{"RzEdit11=100"} << QList<bool>{} << "宾客支付金额不足！"
                                     << "RzEdit11";
        QTest::newRow("no member") << "M9" << QStringList{} << QList<bool>{} << "客户信息不存在！" << "";
        QTest::newRow("card short, no") << "M1" << QStringList{"RzEdit6=100"} << QList<bool>{false}
                                        << "储值卡金额不足，是否继续结账?" << "RzEdit6";
        QTest::newRow("points short") << "M1" << QStringList{"RzEdit1=7"} << QList<bool>{} << "积分不足！" << "RzEdit1";
    }
    void refusals()
    {
        QFETCH(QString, customer);
        QFETCH(QStringList, typing);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestEnv env;
        fixture(env);
        TFsfjz f(env.dm.get(), handoff(customer));
        // The dialog must be shown and exposed for focusWidget to report where focus went.
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        for (const QString &t : typing)
            type(f, qPrintable(t.section('=', 0, 0)), t.section('=', 1));
        env.ui.answers = answers;
        clickButton(&f, "RzBitBtn2");
        QVERIFY2(env.ui.wasShown(message), qPrintable(env.ui.messages().join('|')));
        if (!focus.isEmpty())
            QCOMPARE(QApplication::focusWidget(), f.findChild<QWidget *>(focus));
        QCOMPARE(billRows(env), 0);
        QVERIFY(f.RzBitBtn2->isEnabled());
        QVERIFY(f.result() != QDialog::Accepted);
    }

    // Card above the balance, answered "是": the card goes negative; the receipt is printed
    // with the posted amounts; a printing failure still closes the settled dialog.
    void settleMemberSale()
    {
        TestEnv env;
        fixture(env);
        // With basis 10 this sale earns the 15 points checked below.
        env.dm->Session.saleParams[SaleScreenOps::PointsBasis] = 10;
        QList<ReceiptArgs> printed;
        // The hook records what it is given and reports a failure; it is cleared after the click
        // because the lambda holds references to this test's locals.
        reportHooks().printReceipt = [&](TFdm *, QWidget *, const ReceiptArgs &a) {
            printed << a;
            return false;   // the printer failed
        };
        TFsfjz f(env.dm.get(), handoff());
        f.RzCheckBox1->setChecked(true);
        type(f, "RzEdit6", "100");
        type(f, "RzEdit1", "1");
        // 150 − 100 card − 1 yuan of points leaves 49.00 in cash.
        QCOMPARE(text(f, "RzEdit10"), QStringLiteral("49.00"));
        type(f, "RzEdit11", "50");
        env.ui.answers = {true};
        clickButton(&f, "RzBitBtn2");
        reportHooks().printReceipt = nullptr;
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(env.count("Jzzd"), 1);
        // The card is allowed past its 80 balance: 80 − 100 = −20.
        QCOMPARE(env.scalar("select Empje from Emp_jbzl where Empid='M1'").toDouble(), -20.0);
        // 600 + 15 earned − 100 redeemed.
        QCOMPARE(env.scalar("select Empjf from Emp_jbzl where Empid='M1'").toDouble(), 515.0);
        // Selling the lens takes stock row 1 from 10 to 9.
        QCOMPARE(env.scalar("select kc from kcmx where Kcmxid=1").toDouble(), 9.0);
        QCOMPARE(printed.size(), 1);
        QCOMPARE(printed[0].billNo, f.posted().billNo);
        // Tendered is passed as typed ("50"), and the change is 50 − 49 = 1.00.
        QCOMPARE(printed[0].tendered + "/" + printed[0].change + "/" + printed[0].pointsEarned,
                 QStringLiteral("50/1.00/15"));
    }

    void postingFailureKeepsTheDialog()
    {
        TestEnv env;
        fixture(env);
        // Every insert into lbxf fails while the "boom" failure is in place, so posting must leave
        // none of the bill's rows behind.
        QVERIFY(TestEnv::failChanges(env.dm.get(), "boom", "INSERT", "lbxf"));
        TFsfjz f(env.dm.get(), handoff());
        type(f, "RzEdit7", "20");
        clickButton(&f, "RzBitBtn2");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("结账失败！"));
        QCOMPARE(billRows(env), 0);
        QVERIFY(f.RzBitBtn2->isEnabled());
        // The typed payment survives the failure, so the second attempt posts the same figures.
        QCOMPARE(text(f, "RzEdit7"), QStringLiteral("20"));
        QVERIFY(TestEnv::dropFailure(env.dm.get(), "boom", "lbxf"));
        clickButton(&f, "RzBitBtn2");
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // The 20 goes to 微信, the method of RzEdit7, and the remaining 150 − 20 = 130 is posted as
        // 现金.
        QCOMPARE(env.count("Fkmx where fkmc='微信' and fkje=20"), 1);
        QCOMPARE(env.count("Fkmx where fkmc='现金' and fkje=130"), 1);
    }

private:
    // Expected change when the guest hands over 200: 200 − cash with two decimals, for example 200
    // − 99.50 = 100.50.
    static QString FenText200Minus(const QString &cash)
    {
        return QString::number(200 - cash.toDouble(), 'f', 2);
    }
};

QTEST_MAIN(TestCheckout)
#include "tst_checkout.moc"
