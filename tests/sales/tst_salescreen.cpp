// The sale screen: value lists, picking, the line editor, the member lookup, phrases, the
// checks of "确认收费[End]" and what it hands to the checkout, the reset and the keys.
#include "TestEnv.h"
#include "core/Ui.h"
#include "data/StockSearch.h"
#include "sales/SaleScreen.h"
#include "sales/SaleScreenOps.h"
#include "sales/SalesRecords.h"
#include "staff/Pxxsz.h"
#include "widgets/DBGrid.h"
#include "widgets/Hooks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>
#include <optional>

using namespace SaleScreenOps;

namespace {

// The checkout as the tests see it: records what it was handed and answers as told.
struct CheckoutRecorder {
    // Each SaleHandoff passed to the checkout, in order.
    QList<SaleHandoff> handed;
    // Session.customerNo at the moment of each handoff. It shows which customer the screen put in
    // the session before opening the checkout.
    QStringList sessionCustomer;
    // What the hook answers. When it is true the screen treats the sale as posted and empties
    // itself, as fullHandoff checks; when it is false the sale counts as cancelled.
    bool posts = false;
};

// A database with staff, a discount level, members, items and stock, and a shown sale screen whose
// checkout is the recorder above.
struct Shop {
    TestEnv env;
    CheckoutRecorder checkout;
    std::unique_ptr<SaleScreen> screen;

    // Without a checkout the hook is set to null, which buttonsWaitForTheirWindows relies on.
    explicit Shop(bool withCheckout = true)
    {
        TFdm *dm = env.dm.get();
        dm->Session.posCode = "001";
        dm->Session.warehouseCode = "K1";
        // Three staff at POS 001 and one at 002. The confirmation tests expect indexes 0, 1 and 2
        // of each staff box to be S1, S2 and S3.
        for (const auto &[code, name, pos] : {std::tuple{"S1", "张验光", "001"}, std::tuple{"S2", "李导购", "001"},
                                              std::tuple{"S3", "王制镜", "001"}, std::tuple{"S9", "别店", "002"}})
            env.exec("insert into ygzl(yggh,ygxm,yg_syd) values(:a,:b,:c)", {{"a", code}, {"b", name}, {"c", pos}});
        // Only level D1 has a discount row. M3's level DX has none, which the member lookup
        // refuses.
        env.exec("insert into zkfs(zkfsbm,zkfsmc,zkbl) values('D1','金卡',1)");
        addMember("M1", "C001", "赵会员", "D1");
        addMember("M2", "C002", "钱会员", "D1");
        addMember("M3", "C003", "无等级", "DX");
        // Items: a stock-managed frame with two stock rows, a lens without stock rows, a care
        // product that is not stock-managed.
        addItem("X1", "金属镜架", "镜架", 120.5, true, "6901234567890");
        addItem("X2", "树脂镜片", "镜片", 80, true, "6901234567891");
        addItem("X3", "护理液", "护理", 25, false, "6901234567892");
        // X1 has a black batch in stock with an expiry date and a red batch at 0, both in the
        // session warehouse K1. It also has a blue batch in K2, which the K1 picker never shows.
        addStock("X1", 2, "黑", "K1", "2026-03-01", "P1");
        addStock("X1", 0, "红", "K1", "", "P2");
        addStock("X1", 5, "蓝", "K2", "", "P3");
        // The hook is set before the screen is built, so the screen sees it from construction on.
        // It records the handoff and the session customer, then answers checkout.posts.
        saleHooks().openCheckout = withCheckout ? std::function<bool(TFdm *, QWidget *, const SaleHandoff &)>(
                                                      [this](TFdm *d, QWidget *, const SaleHandoff &h) {
                                                          checkout.handed << h;
                                                          checkout.sessionCustomer << d->Session.customerNo;
                                                          return checkout.posts;
                                                      })
                                                : nullptr;
        screen = std::make_unique<SaleScreen>(dm);
        screen->resize(1366, 700);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        // Focus is checked where windows activate (offscreen); a bare X server without a
        // window manager (screenshots) may not activate them.
        const bool active = QTest::qWaitForWindowActive(screen.get(), 2000);
        if (QGuiApplication::platformName() == "offscreen")
            QVERIFY(active);
        // The list is prepared before the screen is loaded, in the order the tests below depend
        // on.
        screen->prepareSaleList();
        screen->loadSaleScreen();
    }
    // Restores the hook the tests found. Because members are initialized before the constructor
    // body, savedCheckout captured that hook before the body replaced it, even though the member
    // is declared later.
    ~Shop() { saleHooks().openCheckout = savedCheckout; }
    std::function<bool(TFdm *, QWidget *, const SaleHandoff &)> savedCheckout = saleHooks().openCheckout;

    void addMember(const QString &id, const QString &code, const QString &name, const QString &level)
    {
        // Every member gets a balance of 12.5, 30 points and a birthday on 06-15. EmpZD1 is " 甲 "
        // with blanks, which the lookup shows trimmed. EmpCard is "K" plus the code, which a card
        // swipe such as "KC002" matches.
        env.exec("insert into Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpSex,Empdj,EmpPhone,Empje,Empjf,Empnl,EmpZD1,Emppym) "
                 "values(:i,:k,:c,:n,'女',:d,'13800000000',12.5,30,'1990-06-15',' 甲 ','ZHY')",
                 {{"i", id}, {"k", "K" + code}, {"c", code}, {"n", name}, {"d", level}});
    }
    void addItem(const QString &code, const QString &name, const QString &type, double price, bool managed,
                 const QString &bar)
    {
        // xmzs marks the item as stock-managed. The mnemonic is the code plus "JP", which is why
        // "x1j" finds X1.
        env.exec("insert into xfxm(Xmbm,xmmc,xmfl,xmxsj,xmzs,xmBar,Xmjp,Xmdw) values(:a,:b,:c,:d,:e,:f,:g,'副')",
                 {{"a", code}, {"b", name}, {"c", type}, {"d", price}, {"e", managed}, {"f", bar}, {"g", code + "JP"}});
    }
    void addStock(const QString &item, double qty, const QString &colour, const QString &warehouse,
                  const QString &expiry, const QString &batch)
    {
        // The second attribute is always "M-12", and an empty expiry is stored as NULL instead of
        // an empty string.
        env.exec("insert into kcmx(bh,kc,KcZD1,KcZD2,CkNum,yxq,ph) values(:a,:b,:c,'M-12',:d,:e,:f)",
                 {{"a", item}, {"b", qty}, {"c", colour}, {"d", warehouse}, {"e", expiry.isEmpty() ? QVariant() : expiry},
                  {"f", batch}});
    }
    QString stockId(const QString &batch)
    {
        return env.scalar("select Kcmxid from kcmx where ph=:p", {{"p", batch}}).toString();
    }

    template <typename T>
    T *c(const QString &name) { return child<T>(screen.get(), name); }
    QTreeWidget *list() { return screen->RzListView1; }
    QString cell(int row, int col) { return list()->topLevelItem(row)->text(col); }

    // Types into the item search and presses Enter (the pending search runs first).
    void scan(const QString &text)
    {
        screen->RzEdit8->setFocus();
        QTest::keyClicks(screen->RzEdit8, text);
        QTest::keyClick(screen->RzEdit8, Qt::Key_Return);
    }
    // Picks the picker row showing this stock row (or item without one) and presses "确定".
    void pick(const QString &item, const QString &batch = QString())
    {
        screen->RzEdit8->setText(item);
        screen->RzBitBtn8Click();
        Query *q = env.dm->ADOQcxfx1;
        for (q->First(); !q->Eof(); q->Next())
            if (q->FieldByName("Xmbm").asString() == item && q->FieldByName("ph").asString() == batch) {
                clickButton(screen.get(), "RzBitBtn11");
                return;
            }
        QFAIL(qPrintable("picker row missing: " + item + " " + batch));
    }
    QWidget *focused() { return QApplication::focusWidget(); }
};

// Types text the way an input method delivers it (QTest's key clicks take ASCII only).
void typeText(QWidget *w, const QString &text)
{
    // Key code 0 with the character as text, so the widget receives it as typed text and not as a
    // key.
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

// Empty when nothing has focus, so comparisons fail cleanly instead of dereferencing null.
QString focusName() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }

QStringList items(QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

void screenshot(QWidget *w, const QString &name)
{
    // Screenshots are taken only when LENSORA_SCREENSHOTS names a directory, and that directory is
    // created on first use.
    const QString dir = qEnvironmentVariable("LENSORA_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    w->grab().save(dir + "/" + name + ".png");
}

} // namespace

class TestSaleScreen : public QObject {
    Q_OBJECT

private slots:
    // ---- Value lists ------------------------------------------------------------------------
    void dioptreList_data()
    {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("defaults") << -5.0 << 10.0 << 0.25 << 62 << "-5.00" << "10.00";
        QTest::newRow("step 0.1 reaches the maximum") << -5.0 << 10.0 << 0.1 << 152 << "-5.00" << "10.00";
        QTest::newRow("step 0.5") << -2.0 << 1.0 << 0.5 << 8 << "-2.00" << "1.00";
        QTest::newRow("step 0 gives only the empty entry") << -5.0 << 10.0 << 0.0 << 1 << "" << "";
        QTest::newRow("negative step") << -5.0 << 10.0 << -1.0 << 1 << "" << "";
        QTest::newRow("step below a hundredth") << -5.0 << 10.0 << 0.001 << 1 << "" << "";
        QTest::newRow("long list is capped") << -100.0 << 100.0 << 0.01 << 1 + MaxDioptreEntries << "-100.00" << "-80.01";
        QTest::newRow("min above max") << 3.0 << 1.0 << 0.25 << 1 << "" << "";
    }
    void dioptreList()
    {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, step);
        QFETCH(int, count);
        const QStringList l = DioptreList(min, max, step);
        QCOMPARE(l.size(), count);
        // Every list, even one with no values, starts with the empty entry.
        QCOMPARE(l.first(), QString());
        QFETCH(QString, first);
        QFETCH(QString, last);
        QCOMPARE(l.value(1), first);
        QCOMPARE(count > 1 ? l.last() : QString(), last);
        QVERIFY(!l.contains("-0.00"));
    }

    void dioptreListHasNoNegativeZero()
    {
        // Stepping by 0.1 from −1 passes near zero, and the value there must be shown as 0.00.
        const QStringList l = DioptreList(-1, 1, 0.1);
        QVERIFY(l.contains("0.00"));
        QVERIFY(!l.contains("-0.00"));
        QCOMPARE(l.mid(1, 3), (QStringList{"-1.00", "-0.90", "-0.80"}));
        QCOMPARE(DioptreList(-2, 1, 0.5), (QStringList{"", "-2.00", "-1.50", "-1.00", "-0.50", "0.00", "0.50", "1.00"}));
    }

    // The YGDGL row supplies the sphere maximum, minimum and step. A step of 0 falls back to 0.25,
    // so 6 to −2 gives 33 values plus the empty entry, 34, while the cylinder boxes keep the
    // default 62. A step of 0.1 reaches the cylinder lists too. Text that is not a number leaves
    // the defaults in place.
    void parametersFillTheLists_data()
    {
        QTest::addColumn<QVariant>("sphMax");
        QTest::addColumn<QVariant>("sphMin");
        QTest::addColumn<QVariant>("step");
        QTest::addColumn<int>("sphereCount");
        QTest::addColumn<QString>("sphereLast");
        QTest::addColumn<int>("cylinderCount");
        QTest::newRow("no row") << QVariant() << QVariant() << QVariant() << 62 << "10.00" << 62;
        QTest::newRow("step 0.1") << QVariant("10") << QVariant("-5") << QVariant(0.1) << 152 << "10.00" << 152;
        QTest::newRow("step 0 keeps the default") << QVariant("6") << QVariant("-2") << QVariant(0.0) << 34 << "6.00" << 62;
        QTest::newRow("text that is no number") << QVariant("abc") << QVariant("abc") << QVariant(0.25) << 62 << "10.00" << 62;
    }
    void parametersFillTheLists()
    {
        QFETCH(QVariant, sphMax);
        QFETCH(QVariant, sphMin);
        QFETCH(QVariant, step);
        QFETCH(int, sphereCount);
        QFETCH(QString, sphereLast);
        QFETCH(int, cylinderCount);
        TestEnv env;
        if (sphMax.isValid())
            env.exec("insert into xtcs(code,Zmvalue,Zmvalue1,Flvalue,Flvalue1,Zmvalue3) values('YGDGL',:a,:b,:c,null,'x')",
                     {{"a", sphMax}, {"b", sphMin}, {"c", step}});
        // The shop code is read from the AHOT row and trimmed, so " QD " becomes "QD".
        env.exec("insert into xtcs(code,Zmvalue) values('AHOT',' QD ')");
        SaleScreen s(env.dm.get());
        s.loadSaleScreen();
        for (const char *name : {"RzComboBox1", "RzComboBox2", "RzComboBox15", "RzComboBox16"}) {
            auto *c = child<QComboBox>(&s, name);
            QCOMPARE(c->count(), sphereCount);
            QCOMPARE(c->itemText(c->count() - 1), sphereLast);
        }
        for (const char *name : {"RzComboBox3", "RzComboBox4", "RzComboBox17", "RzComboBox18"})
            QCOMPARE(child<QComboBox>(&s, name)->count(), cylinderCount);
        QCOMPARE(env.dm->Session.shopCode, QString("QD"));
    }

    // Axis boxes hold the empty entry and 0 to 180, that is 182 items, with values below 10 padded
    // by a leading blank.
    void fixedLists()
    {
        TestEnv env;
        SaleScreen s(env.dm.get());
        for (const char *name : {"RzComboBox5", "RzComboBox6", "RzComboBox19"}) {
            const QStringList l = items(child<QComboBox>(&s, name));
            QCOMPARE(l.size(), 182);
            QCOMPARE(l.mid(0, 3), (QStringList{"", " 0", " 1"}));
            QCOMPARE(l.last(), QString("180"));
        }
        // This box starts on " " and lists "0" without padding, unlike the other axis boxes.
        auto *far = child<QComboBox>(&s, "RzComboBox20");
        QCOMPARE(items(far).mid(0, 4), (QStringList{" ", "0", " 1", " 2"}));
        QCOMPARE(far->currentText(), QString(" "));
        // RzComboBox7 counts down from 1.5, while RzComboBox24 ends on 1.5.
        QCOMPARE(items(child<QComboBox>(&s, "RzComboBox7")).mid(0, 3), (QStringList{"", "1.5", "1.4"}));
        QCOMPARE(items(child<QComboBox>(&s, "RzComboBox24")).last(), QString("1.5"));
    }

    // A typed value that is not in the list is kept as the text but not added as an item. Enter
    // moves on to the next cell, and the value is reported under YG_RQJ.
    void typedOptometryIsKeptNotListed()
    {
        Shop shop;
        auto *c = shop.c<QComboBox>("RzComboBox1");
        const int before = c->count();
        c->setFocus();
        c->lineEdit()->clear();
        QTest::keyClicks(c, "-1.37");
        QTest::keyClick(c, Qt::Key_Return);
        QCOMPARE(c->count(), before);
        QCOMPARE(c->currentText(), QString("-1.37"));
        QCOMPARE(focusName(), QString("RzComboBox3"));
        QCOMPARE(shop.screen->examination().value("YG_RQJ").toString(), QString("-1.37"));
    }

    // ---- Picking -----------------------------------------------------------------------------
    void pickingStockRows()
    {
        Shop shop;
        shop.pick("X1", "P1");
        shop.pick("X1", "P1");
        QCOMPARE(shop.list()->topLevelItemCount(), 1);
        QCOMPARE(shop.cell(0, SaleScreen::ColQty), QString("2"));
        QCOMPARE(shop.cell(0, SaleScreen::ColAmount), QString("241.00"));
        shop.pick("X1", "P2");
        QCOMPARE(shop.list()->topLevelItemCount(), 2);
        QCOMPARE(shop.cell(1, SaleScreen::ColNo), QString("2"));
        QCOMPARE(shop.cell(1, SaleScreen::ColStockId), shop.stockId("P2"));
        QCOMPARE(shop.cell(0, SaleScreen::ColAttr1), QString("黑"));
        QCOMPARE(shop.cell(0, SaleScreen::ColExpiry), QString("2026-03-01"));
        QCOMPARE(shop.cell(0, SaleScreen::ColBatch), QString("P1"));
        QCOMPARE(shop.cell(0, SaleScreen::ColType), QString("镜架"));
        QCOMPARE(shop.screen->labzje->text(), QString("361.50"));
        QCOMPARE(shop.screen->RzEdit8->text(), QString());
        QCOMPARE(focusName(), QString("RzEdit8"));
    }

    void pickerRowsWithStockChecking_data()
    {
        QTest::addColumn<bool>("check");
        QTest::addColumn<QStringList>("rows");   // item/batch of each row, in order
        QTest::newRow("off: every stock row of the warehouse") << false << QStringList{"X1/P1", "X1/P2", "X2/", "X3/"};
        QTest::newRow("on: managed items only with stock") << true << QStringList{"X1/P1", "X3/"};
    }
    void pickerRowsWithStockChecking()
    {
        QFETCH(bool, check);
        QFETCH(QStringList, rows);
        Shop shop;
        // With stock checking on, a managed item shows only rows that have stock. This drops P2 at
        // 0 and X2, which has no stock row, while X3 stays because it is not managed.
        shop.env.dm->Config->setSYD_KFSEE(check);
        shop.screen->RzBitBtn8Click();
        QVERIFY(shop.screen->Xmkcpan->isVisible());
        QStringList got;
        Query *q = shop.env.dm->ADOQcxfx1;
        for (q->First(); !q->Eof(); q->Next())
            got << q->FieldByName("Xmbm").asString() + "/" + q->FieldByName("ph").asString();
        // The picker's row order is not part of the check.
        got.sort();
        QCOMPARE(got, rows);
    }

    void itemTypeFiltersThePicker()
    {
        Shop shop;
        // The type "护理产品" is passed on as the item type 护理, so only X3 remains.
        shop.screen->RzComboBox33->setCurrentText("护理产品");
        shop.screen->RzBitBtn8Click();
        QCOMPARE(shop.env.dm->Session.itemType, QString("护理"));
        QCOMPARE(shop.env.dm->ADOQcxfx1->RecordCount(), 1);
        QCOMPARE(shop.env.dm->ADOQcxfx1->FieldByName("Xmbm").asString(), QString("X3"));
    }

    // The picker's search gives the rows of the plain LIKE condition over code, name,
    // mnemonic, barcode and the first two attributes.
    void pickerSearchRows_data()
    {
        QTest::addColumn<QString>("text");
        // In these rows, texts under three characters and texts containing % or _ are the ones not
        // expected to be narrowed.
        QTest::addColumn<bool>("narrowed");   // answered through the index
        const std::pair<const char *, bool> texts[] = {
            {"X", false},       {"X1", false},     {"x1j", true},  {"690123456789", true}, {"6901234567890", true},
            {"镜", false},      {"镜架", false},   {"金属镜架", true}, {"黑", false},        {"m-1", true},
            {"M-12", true},     {"深蓝色", true},  {"蓝色", false},   {"%", false},         {"_", false},
            {"1_2", false},     {"x%2", false},    {"none", true}, {"'ab", true},          {"\"ab", true},
            {"abc镜片", true}};
        for (const auto &[t, n] : texts)
            QTest::newRow(t) << QString::fromUtf8(t) << n;
    }
    void pickerSearchRows()
    {
        QFETCH(QString, text);
        QFETCH(bool, narrowed);
        Shop shop;
        // These items carry a literal % or _ and upper-case letters, so wildcard texts and "abc镜片"
        // must find them the same way the plain LIKE condition does.
        shop.addItem("Y_1", "50%镜片", "镜片", 10, false, "");
        shop.addItem("Yab", "ABC镜片", "镜片", 10, false, "");
        shop.addItem("Z1", "彩片", "隐形", 10, true, "");
        shop.addStock("Z1", 3, "深蓝色", "K1", "", "PZ");
        // A stock line renamed later is found by its new attribute only.
        shop.addStock("Z1", 3, "红", "K1", "", "PR");
        // The quote and the 蓝色 in the new attribute are what the "\"ab" and "蓝色" rows must find.
        shop.env.exec("update kcmx set KcZD1='\"ab蓝色' where ph='PR'");
        QCOMPARE(bool(StockSearch::candidateItems(shop.env.dm.get(), text, "aa.rowid")), narrowed);
        // Both parameters true makes "xmzs<>:ab or xmzs=:aa" hold for every item, which matches
        // the picker with stock checking off.
        auto rowsOf = [&](const QString &sql) {
            Query q(shop.env.dm.get(), "probe");
            q.setSQL(sql);
            q.setParam("aa", true);
            q.setParam("ab", true);
            q.Open();
            QStringList out;
            for (q.First(); !q.Eof(); q.Next())
                out << q.FieldByName("Xmbm").asString() + "/" + q.FieldByName("ph").asString();
            out.sort();
            return out;
        };
        const QString plain = "select * from (xfxm aa left join (select bh,kc as zsl,yxq,ph,KcZD1,KcZD2,KcZD3,KcZD4,"
                              "KcZD5,KcZD6,Kcmxid from kcmx where CkNum='K1') bb on aa.Xmbm=bb.bh) where (xmzs<>:ab or( "
                              "xmzs=:aa)) and "
                              + PlainPickerCondition(text);
        // Whatever narrowing candidateItems gives, the picker query must return exactly the rows
        // of the plain condition.
        QCOMPARE(rowsOf(PickerSql(shop.env.dm.get(), "K1", false, text, QString())), rowsOf(plain));
    }

    // ---- Line editor --------------------------------------------------------------------------
    void editorWritesOnlyQuantityAndPrice()
    {
        Shop shop;
        shop.pick("X1", "P1");
        shop.pick("X3");
        auto *e = shop.screen->RzEdit9;
        shop.screen->openEditor(shop.list()->topLevelItem(0), SaleScreen::ColQty);
        QVERIFY(e->isVisible());
        e->selectAll();
        QTest::keyClicks(e, "3");
        // The amount follows each keystroke: 3 × 120.50 = 361.50.
        QCOMPARE(shop.cell(0, SaleScreen::ColAmount), QString("361.50"));
        // Right at the end goes to the price, again back to the quantity: never the code.
        e->end(false);
        QTest::keyClick(e, Qt::Key_Right);
        QCOMPARE(e->text(), QString("120.50"));
        e->end(false);
        QTest::keyClick(e, Qt::Key_Right);
        QCOMPARE(e->text(), QString("3"));
        // Left at the start of the quantity wraps round to the price.
        QTest::keyClick(e, Qt::Key_Home);
        QTest::keyClick(e, Qt::Key_Left);
        QCOMPARE(e->text(), QString("120.50"));
        // Down moves to the same column on the next line, X3's price 25.00.
        QTest::keyClick(e, Qt::Key_Down);
        QCOMPARE(e->text(), QString("25.00"));
        e->selectAll();
        QTest::keyClicks(e, "20x");
        // An invalid entry stays in the cell as typed, but the amount keeps the last valid value,
        // 1 × 20 = 20.00.
        QCOMPARE(shop.cell(1, SaleScreen::ColPrice), QString("20x"));
        QCOMPARE(shop.cell(1, SaleScreen::ColAmount), QString("20.00"));   // kept from "20"
        QTest::keyClick(e, Qt::Key_Down);   // no line below: stays
        QTest::keyClick(e, Qt::Key_Up);
        QTest::keyClick(e, Qt::Key_Return);
        QVERIFY(!e->isVisible());
        for (int r = 0; r < 2; ++r) {
            QCOMPARE(shop.cell(r, SaleScreen::ColNo), QString::number(r + 1));
            QCOMPARE(shop.cell(r, SaleScreen::ColCode), r == 0 ? QString("X1") : QString("X3"));
        }
        // The total 361.50 + 20.00 = 381.50 comes from the edited cells alone, and the line
        // numbers and item codes are unchanged.
        QCOMPARE(shop.screen->labzje->text(), QString("381.50"));
    }

    // ---- Member lookup --------------------------------------------------------------------------
    void memberLookup_data()
    {
        // A member code, a card swipe matching one member, a member whose level has no discount
        // row, and an empty box. The last two give the same refusal.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");      // zbhlab afterwards
        QTest::addColumn<QString>("message");
        QTest::newRow("code") << "C001" << "C001" << "";
        QTest::newRow("card swipe picks the only match") << "KC002" << "C002" << "";
        QTest::newRow("level missing") << "C003" << "" << "该卡号不存在或发卡有误，请与系统管理员联系！";
        QTest::newRow("empty box") << "" << "" << "该卡号不存在或发卡有误，请与系统管理员联系！";
    }
    void memberLookup()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        Shop shop;
        auto *box = shop.screen->RzEdit2;
        box->setFocus();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(shop.screen->zbhlab->text(), shown);
        QCOMPARE(shop.env.ui.lastMessage(), message);
        // The box is emptied after every lookup, found or not.
        QCOMPARE(box->text(), QString());
        if (!shown.isEmpty()) {
            QCOMPARE(shop.screen->xmlab->text(), shown == "C001" ? QString("赵会员") : QString("钱会员"));
            QCOMPARE(shop.screen->yelab->text(), QString("12.50"));
            QCOMPARE(shop.screen->jflab->text(), QString("30"));
            // The birthday is shown as month and day only.
            QCOMPARE(shop.screen->srlab->text(), QString("06月15日"));
            QCOMPARE(shop.screen->zdlab[0]->text(), QString("甲"));
            QCOMPARE(shop.env.dm->Session.customerNo, shown == "C001" ? QString("M1") : QString("M2"));
        }
    }

    void searchAsYouTypeWaitsAndSkipsScreenEdits()
    {
        Shop shop;
        auto *box = shop.screen->RzEdit2;
        // "会员" matches 赵会员 and 钱会员 but not 无等级, so the panel is expected to hold 2 rows.
        typeText(box, "会员");
        // The search runs on a timer and not on each character, so the panel is still hidden right
        // after typing.
        QVERIFY(shop.screen->Llhypanel->isHidden());   // not before the pause
        QTRY_VERIFY(shop.screen->Llhypanel->isVisible());
        QCOMPARE(shop.env.dm->ADOQcxfx->RecordCount(), 2);
        // With more than one row, Enter moves into the result grid. Enter there takes the grid's
        // current member.
        QTest::keyClick(box, Qt::Key_Return);   // two rows: into the grid
        QCOMPARE(focusName(), QString("DBGridEh4"));
        shop.env.dm->ADOQcxfx->Locate("Empid", "M2");
        QTest::keyClick(shop.screen->DBGridEh4, Qt::Key_Return);
        QCOMPARE(shop.screen->zbhlab->text(), QString("C002"));
        QVERIFY(shop.screen->Llhypanel->isHidden());
        // The box emptied by the lookup does not bring the panel back.
        QTest::qWait(400);
        QVERIFY(shop.screen->Llhypanel->isHidden());
        // This button clears the shown member and the session customer.
        clickButton(shop.screen.get(), "RzBitBtn9");
        QCOMPARE(shop.screen->zbhlab->text(), QString());
        QCOMPARE(shop.env.dm->Session.customerNo, QString());
    }

    void newMemberIsShownAfterSaving()
    {
        const MemberHooks saved = memberHooks();
        QString nameGiven;
        // The hook receives the box text as the new member's name. It writes and returns the new
        // member, and the screen then looks that member up and shows them.
        memberHooks().newMember = [&](TFdm *dm, QWidget *, const QString &name) {
            nameGiven = name;
            dm->execute("insert into Emp_jbzl(Empid,Empcode,Empname,Empdj) values('M7','C007','新客','D1')");
            dm->Session.customerNo = "M7";
            return QString("M7");
        };
        Shop shop;
        shop.screen->RzEdit2->setText("新客");
        clickButton(shop.screen.get(), "RzBitBtn10");
        memberHooks() = saved;
        QCOMPARE(nameGiven, QString("新客"));
        QCOMPARE(shop.screen->zbhlab->text(), QString("C007"));
        QCOMPARE(shop.screen->xmlab->text(), QString("新客"));
        QCOMPARE(shop.screen->shownCustomer(), QString("M7"));
    }

    void buttonsWaitForTheirWindows()
    {
        const MemberHooks memberSaved = memberHooks();
        const SaleHooks saleSaved = saleHooks();
        // With empty hooks and no checkout, each button that opens another window is disabled and
        // marked with the standIn property.
        memberHooks() = MemberHooks();
        saleHooks() = SaleHooks();
        Shop shop(false);
        memberHooks() = memberSaved;
        saleHooks() = saleSaved;
        for (const char *name : {"RzBitBtn7", "RzBitBtn10", "RzBitBtn65", "RzBitBtn73", "RzBitBtn14"}) {
            auto *b = shop.c<QPushButton>(name);
            QVERIFY2(!b->isEnabled(), name);
            QVERIFY(b->property("standIn").toBool());
        }
    }

    void historyAppliesTheChosenExamination()
    {
        const MemberHooks saved = memberHooks();
        QString memberAsked;
        int modeAsked = -1;
        memberHooks().openHistory = [&](TFdm *, QWidget *, const QString &member, int mode) {
            memberAsked = member;
            modeAsked = mode;
            return QHash<QString, QVariant>{{"YG_RQJ", "-2.25"}, {"yg_yy_lgz", " 5"}, {"YG_TJ", "62"},
                                            {"Tv_tj_up", true}, {"Tv_fz_ywyz", "无"}, {"unknown", "x"}};
        };
        Shop shop;
        // This hook returns nothing, and the first click is expected to refuse before asking it
        // because no member is shown yet. Focus goes back to the member box.
        memberHooks().openHistory = [](TFdm *, QWidget *, const QString &, int) { return QHash<QString, QVariant>{}; };
        clickButton(shop.screen.get(), "RzBitBtn65");
        QCOMPARE(shop.env.ui.lastMessage(), QString("请确认客户信息后再进行此操作！"));
        QCOMPARE(focusName(), QString("RzEdit2"));
        memberHooks().openHistory = [&](TFdm *d, QWidget *w, const QString &m, int mode) {
            memberAsked = m;
            modeAsked = mode;
            return QHash<QString, QVariant>{{"YG_RQJ", "-2.25"}, {"yg_yy_lgz", " 5"}, {"YG_TJ", "62"},
                                            {"Tv_tj_up", true}, {"Tv_fz_ywyz", "无"}, {"unknown", "x"}};
        };
        shop.screen->RzEdit2->setText("C001");
        shop.screen->SpeedButton2Click();
        clickButton(shop.screen.get(), "RzBitBtn65");
        memberHooks() = saved;
        QCOMPARE(memberAsked, QString("M1"));
        // The history is asked for the member's id, M1 and not the code C001, in mode 1.
        QCOMPARE(modeAsked, 1);
        const QHash<QString, QVariant> e = shop.screen->examination();
        QCOMPARE(e.value("YG_RQJ").toString(), QString("-2.25"));
        // Keys are matched without regard to case, and the leading blank of " 5" is kept. The
        // unknown key is ignored, and cells absent from the result stay empty.
        QCOMPARE(e.value("YG_YY_LGZ").toString(), QString(" 5"));
        QCOMPARE(e.value("YG_TJ").toString(), QString("62"));
        QCOMPARE(e.value("Tv_tj_up").toBool(), true);
        QCOMPARE(e.value("Tv_fz_ywyz").toString(), QString("无"));
        QCOMPARE(e.value("YG_LQJ").toString(), QString());
    }

    // ---- Confirmation --------------------------------------------------------------------------
    void refusalsInOrder()
    {
        Shop shop;
        TFdm *dm = shop.env.dm.get();
        dm->Config->setSYD_KFSEE(true);
        shop.pick("X1", "P1");
        shop.pick("X1", "P1");
        // Three picks of the same stock row give quantity 3 against a stock of 2, which only
        // counts because stock checking is on.
        shop.pick("X1", "P1");   // 3 of a stock row holding 2
        shop.screen->RzComboBox11->setCurrentIndex(-1);
        shop.screen->RzComboBox12->setCurrentIndex(-1);
        shop.screen->RzComboBox13->setCurrentIndex(-1);
        shop.screen->RzComboBox14->setCurrentIndex(-1);
        shop.screen->RzDateTimePicker1->setDate(QDate(2024, 1, 12));
        struct Step {
            const char *message;
            const char *focus;
            std::function<void()> mend;
        };
        QTreeWidgetItem *line = shop.list()->topLevelItem(0);
        const QList<Step> steps{
            {"请选择验光师！", "RzComboBox11", [&] { shop.screen->RzComboBox11->setCurrentIndex(0); }},
            {"请选择导购员！", "RzComboBox12", [&] { shop.screen->RzComboBox12->setCurrentIndex(1); }},
            {"请选择制镜师！", "RzComboBox13", [&] { shop.screen->RzComboBox13->setCurrentIndex(2); }},
            {"请选择质检员！", "RzComboBox14", [&] { shop.screen->RzComboBox14->setCurrentIndex(0); line->setText(SaleScreen::ColQty, "3件"); }},
            {"金属镜架的数量不是有效的数字！", "RzEdit9", [&] { line->setText(SaleScreen::ColQty, "3"); line->setText(SaleScreen::ColPrice, "abc"); }},
            {"金属镜架的单价不是有效的数字！", "RzEdit9", [&] { line->setText(SaleScreen::ColPrice, "120.50"); }},
            {"金属镜架的库存不足！", "RzListView1", [&] { line->setText(SaleScreen::ColQty, "2"); }},
        };
        // Each End in the remark confirms and must stop at exactly one refusal, in this order: the
        // four staff boxes, then quantity and price that are not numbers, then stock. Each refusal
        // focuses the widget to correct and hands nothing over. The mend removes only that cause,
        // so the next press reaches the next check.
        for (const Step &s : steps) {
            shop.env.ui.clear();
            QTest::keyClick(shop.screen->RzMemo2, Qt::Key_End);
            QCOMPARE(shop.env.ui.lastMessage(), QString::fromUtf8(s.message));
            QCOMPARE(focusName(), QString(s.focus));
            QCOMPARE(shop.checkout.handed.size(), 0);
            s.mend();
        }
        // 7 here and 30 in fullHandoff match the days from 2024-01-05 to each test's follow-up
        // date, 2024-01-12 and 2024-02-04.
        QCOMPARE(dm->Config->SY_CAll(), 7);
        // No modal answer queued by the refusals is left waiting.
        QCOMPARE(shop.env.ui.pendingHandlers(), 0);
        shop.env.ui.clear();
        clickButton(shop.screen.get(), "RzBitBtn7");
        QCOMPARE(shop.env.ui.messages(), QStringList());
        QCOMPARE(shop.checkout.handed.size(), 1);
        // Staff by entry position.
        QCOMPARE(QStringList(std::begin(shop.checkout.handed[0].staffCodes), std::end(shop.checkout.handed[0].staffCodes)),
                 (QStringList{"S1", "S2", "S3", "S1"}));
    }

    void walkInThenCancelledCheckout()
    {
        Shop shop;
        // Confirming needs no lines. With no member shown the bill goes to the walk-in number and
        // name with a total of 0.00, and the session already holds the walk-in number when the
        // checkout opens.
        clickButton(shop.screen.get(), "RzBitBtn7");   // no lines: allowed
        QCOMPARE(shop.checkout.handed.size(), 1);
        const SaleHandoff &h = shop.checkout.handed[0];
        QCOMPARE(h.customerNo, SalesRecords::WalkInNumber);
        QCOMPARE(h.customerName, QString("散客"));
        QCOMPARE(h.totalText, QString("0.00"));
        QCOMPARE(shop.checkout.sessionCustomer[0], SalesRecords::WalkInNumber);
        // Cancelled: the walk-in number stays, nothing else changed.
        QCOMPARE(shop.env.dm->Session.customerNo, SalesRecords::WalkInNumber);
        QCOMPARE(shop.screen->shownCustomer(), SalesRecords::WalkInNumber);
        clickButton(shop.screen.get(), "RzBitBtn7");
        QCOMPARE(shop.checkout.handed[1].customerName, QString("散客"));
    }

    void fullHandoff()
    {
        Shop shop;
        TFdm *dm = shop.env.dm.get();
        dm->Config->setWinTime_ZD(true);
        // The screen is loaded again after the setting changes, so the sale-date picker comes into
        // play. The handoff later reports it as enabled.
        shop.screen->loadSaleScreen();
        shop.screen->RzEdit2->setText("C001");
        shop.screen->SpeedButton2Click();
        // Another tab makes another member current: the bill still goes to the one shown.
        dm->Session.customerNo = "M2";
        shop.pick("X1", "P1");
        shop.pick("X1", "P1");
        shop.pick("X3");
        shop.screen->applyExamination({{"YG_RQJ", "-1.00"}, {"YG_TJ", "63"}, {"YG_YY_LAdd", "+2.00"}, {"YG_YY_RJZ", "1.0"}});
        child<QLineEdit>(shop.screen.get(), "RzEdit83")->setText("正常");
        child<QCheckBox>(shop.screen.get(), "RzCheckBox6")->setChecked(true);
        child<QPlainTextEdit>(shop.screen.get(), "RzMemo4")->setPlainText("无抑制");
        shop.screen->RzComboBox11->setCurrentIndex(2);
        shop.screen->RzComboBox12->setCurrentIndex(1);
        shop.screen->RzComboBox13->setCurrentIndex(0);
        shop.screen->RzComboBox14->setCurrentIndex(1);
        shop.screen->RzSpinEdit1->setValue(3);
        shop.screen->RzCheckBox1->setChecked(true);
        shop.screen->RzDateTimePicker1->setDate(QDate(2024, 2, 4));
        shop.screen->RzDateTimePicker3->setDate(QDate(2024, 1, 4));
        shop.screen->RzMemo2->setPlainText("加急");
        clickButton(shop.screen.get(), "RzBitBtn12");
        screenshot(shop.screen.get(), "issue16-sale-screen");
        for (int t = 0; t < 4; ++t) {
            shop.screen->RzPageControl2->setCurrentIndex(t);
            screenshot(shop.screen->RzPageControl2, QString("issue16-exam-tab%1").arg(t + 1));
        }
        shop.checkout.posts = true;
        clickButton(shop.screen.get(), "RzBitBtn7");
        QCOMPARE(shop.checkout.handed.size(), 1);
        const SaleHandoff &h = shop.checkout.handed[0];
        QCOMPARE(h.customerNo, QString("M1"));
        QCOMPARE(h.customerName, QString("赵会员"));
        QCOMPARE(h.memberCode, QString("C001"));
        QCOMPARE(shop.checkout.sessionCustomer[0], QString("M1"));
        QCOMPARE(h.balanceText, QString("12.50"));
        QCOMPARE(h.pointsText, QString("30"));
        // 2 × 120.50 + 25.00 = 266.00. The two P1 picks merge into one line, so there are two
        // lines.
        QCOMPARE(h.totalText, QString("266.00"));
        QCOMPARE(h.lines.size(), 2);
        QCOMPARE(h.lines[0].itemCode, QString("X1"));
        QCOMPARE(h.lines[0].quantity, QString("2"));
        QCOMPARE(h.lines[0].unitPrice, QString("120.50"));
        QCOMPARE(h.lines[0].amount, QString("241.00"));
        QCOMPARE(h.lines[0].attributes[0], QString("黑"));
        QCOMPARE(h.lines[0].attributes[1], QString("M-12"));
        QCOMPARE(h.lines[0].stockId, shop.stockId("P1"));
        // X3 was picked without a stock row, so its line carries an empty stock id.
        QCOMPARE(h.lines[1].stockId, QString());
        // Indexes 2, 1, 0 and 1 give S3, S2, S1 and S2. The first name is that of S3.
        QCOMPARE(QStringList(std::begin(h.staffCodes), std::end(h.staffCodes)), (QStringList{"S3", "S2", "S1", "S2"}));
        QCOMPARE(h.staffNames[0], QString("王制镜"));
        QCOMPARE(h.remark, QString("加急"));
        QVERIFY(h.followUp);
        QCOMPARE(h.followUpDate, QDate(2024, 2, 4));
        QCOMPARE(h.wearingDays, 3);
        QCOMPARE(h.saleDate, QDate(2024, 1, 4));
        QVERIFY(h.saleDateEnabled);
        // Every refraction cell is handed over, with unset cells as empty strings. The binocular
        // map holds all of its fields, with flags as booleans.
        QCOMPARE(h.refraction.size(), 44);
        QCOMPARE(h.refraction.value("YG_RQJ"), QString("-1.00"));
        QCOMPARE(h.refraction.value("YG_TJ"), QString("63"));
        QCOMPARE(h.refraction.value("YG_YY_LAdd"), QString("+2.00"));
        QCOMPARE(h.refraction.value("YG_YY_RJZ"), QString("1.0"));
        QCOMPARE(h.refraction.value("YG_LQJ"), QString());
        QCOMPARE(h.binocular.size(), 46);
        QCOMPARE(h.binocular.value("Tv_Js_jg").toString(), QString("正常"));
        QCOMPARE(h.binocular.value("Tv_tj_lens").toBool(), true);
        QCOMPARE(h.binocular.value("Tv_tj_up").toBool(), false);
        QCOMPARE(h.binocular.value("Tv_tj_jsyz").toString(), QString("无抑制"));
        QCOMPARE(dm->Config->SY_CAll(), 30);
        // Posted: the screen is empty again.
        QCOMPARE(shop.list()->topLevelItemCount(), 0);
        QCOMPARE(shop.screen->zbhlab->text(), QString());
        QCOMPARE(dm->Session.customerNo, QString());
    }

    void resetEmptiesEveryTab()
    {
        Shop shop;
        QHash<QString, QVariant> all;
        // Every refraction cell and every binocular field gets a value, a true flag or text.
        // examination() must return exactly what was applied.
        for (const auto &c : SalesRecords::RefractionCells())
            all.insert(c.column, "9");
        for (const auto &f : SalesRecords::BinocularFields())
            all.insert(f.column, f.flag ? QVariant(true) : QVariant("x"));
        shop.screen->applyExamination(all);
        QCOMPARE(shop.screen->examination(), all);
        shop.screen->RzEdit2->setText("C001");
        shop.screen->SpeedButton2Click();
        shop.pick("X3");
        shop.screen->RzMemo2->setPlainText("备注");
        shop.screen->RzSpinEdit1->setValue(5);
        shop.screen->RzCheckBox1->setChecked(true);
        shop.screen->ResetSaleScreen();
        const QHash<QString, QVariant> e = shop.screen->examination();
        // After the reset every flag is false and every text is empty.
        for (auto it = e.begin(); it != e.end(); ++it)
            QVERIFY2(it.value().typeId() == QMetaType::Bool ? !it.value().toBool() : it.value().toString().isEmpty(),
                     qPrintable(it.key()));
        QCOMPARE(shop.list()->topLevelItemCount(), 0);
        QCOMPARE(shop.screen->labzje->text(), QString("0.00"));
        QCOMPARE(shop.screen->xmlab->text(), QString());
        QCOMPARE(shop.screen->zdlab[0]->text(), QString());
        QCOMPARE(shop.screen->RzMemo2->toPlainText(), QString());
        // The wearing-days box returns to −1.
        QCOMPARE(shop.screen->RzSpinEdit1->value(), -1);
        QVERIFY(!shop.screen->RzCheckBox1->isChecked());
        QVERIFY(shop.screen->pan_Re->isHidden());
        QCOMPARE(shop.screen->shownCustomer(), QString());
        QCOMPARE(focusName(), QString("RzEdit8"));
    }

    // ---- Phrases ----------------------------------------------------------------------------------
    void phrases()
    {
        Shop shop;
        // Only YG phrases are offered, and the stored " 加急配镜 " is inserted trimmed. The XX phrase
        // "加急" never shows.
        shop.env.exec("insert into YGRemark(YGnr,YGLx) values(' 加急配镜 ','YG'),('周末取镜','YG'),('加急','XX')");
        auto *memo = shop.screen->RzMemo2;
        memo->setFocus();
        typeText(memo, "加急");
        QVERIFY(shop.screen->pan_Re->isVisible());
        QCOMPARE(shop.env.dm->ADOQcxfx2->RecordCount(), 1);
        // With exactly one match, Enter replaces the typed text with the phrase and closes the
        // panel.
        QTest::keyClick(memo, Qt::Key_Return);
        QCOMPARE(memo->toPlainText(), QString("加急配镜"));
        QVERIFY(shop.screen->pan_Re->isHidden());
        QCOMPARE(focusName(), QString("RzMemo2"));
        // 新增: the phrase editor, then the list again.
        shop.env.ui.onModal([](QDialog *d) {
            auto *f = qobject_cast<TFxxsz *>(d);
            QVERIFY(f);
            QCOMPARE(f->phraseId(), QString());
            f->RzMemo1->setPlainText("加急新增");
            f->RzBitBtn1->click();
        });
        memo->clear();
        // An emptied remark lists every YG phrase, two so far.
        QCOMPARE(shop.env.dm->ADOQcxfx2->RecordCount(), 2);
        clickButton(shop.screen.get(), "RzBitBtn3");
        QCOMPARE(shop.env.dm->ADOQcxfx2->RecordCount(), 3);
        QApplication::setActiveWindow(shop.screen.get());   // back from the editor's window
        QTest::keyClick(memo, Qt::Key_Return);   // several rows: into the grid
        QCOMPARE(focusName(), QString("DBGridEh2"));
        shop.env.dm->ADOQcxfx2->Locate("YGnr", "周末取镜");
        // N2 deletes the grid's current phrase once the question is answered yes, and the list is
        // opened again without it.
        shop.env.ui.answers = {true};
        shop.screen->N2->trigger();
        QCOMPARE(shop.env.count("YGRemark where YGnr='周末取镜'"), 0);
        QCOMPARE(shop.env.dm->ADOQcxfx2->RecordCount(), 2);
        clickButton(shop.screen.get(), "RzBitBtn2");
        QVERIFY(shop.screen->pan_Re->isHidden());
        shop.env.ui.clear();
        // With the phrase panel hidden, Enter in the remark confirms the sale.
        QTest::keyClick(memo, Qt::Key_Return);   // panel hidden: confirms
        QCOMPARE(shop.checkout.handed.size(), 1);
    }

    // ---- Keyboard ----------------------------------------------------------------------------------
    void keyboardSale()
    {
        Shop shop;
        auto *s = shop.screen.get();
        QCOMPARE(focusName(), QString("RzEdit8"));
        // A barcode with a single match is added straight away.
        shop.scan("6901234567892");   // one match: added at once
        QCOMPARE(shop.list()->topLevelItemCount(), 1);
        QCOMPARE(shop.cell(0, SaleScreen::ColCode), QString("X3"));
        QCOMPARE(focusName(), QString("RzEdit8"));
        // "X1" matches two picker rows, P1 and P2, so focus moves to the grid and Enter there adds
        // the current row.
        shop.scan("X1");              // two rows: into the grid, Enter there adds
        QCOMPARE(focusName(), QString("DBGridEh5"));
        QTest::keyClick(s->DBGridEh5, Qt::Key_Return);
        QCOMPARE(shop.list()->topLevelItemCount(), 2);
        // Up and Down cycle the type, wrapping.
        QTest::keyClick(s->RzEdit8, Qt::Key_Down);
        QCOMPARE(s->RzComboBox33->currentText(), QString("其他"));
        QTest::keyClick(s->RzEdit8, Qt::Key_Up);
        QCOMPARE(s->RzComboBox33->currentText(), QString("所有类型"));
        // "*" goes to the list without being typed.
        QTest::keyClick(s->RzEdit8, Qt::Key_Asterisk, Qt::NoModifier);
        QCOMPARE(s->RzEdit8->text(), QString());
        QCOMPARE(focusName(), QString("RzListView1"));
        QCOMPARE(shop.list()->currentItem(), shop.list()->topLevelItem(0));
        // A digit opens the editor on the quantity; Right goes to the price; Enter closes.
        QTest::keyClick(shop.list(), Qt::Key_4);
        QCOMPARE(focusName(), QString("RzEdit9"));
        QCOMPARE(shop.cell(0, SaleScreen::ColQty), QString("4"));
        QTest::keyClick(s->RzEdit9, Qt::Key_Right);
        QTest::keyClick(s->RzEdit9, Qt::Key_Return);
        QVERIFY(!s->RzEdit9->isVisible());
        QCOMPARE(shop.cell(0, SaleScreen::ColAmount), QString("100.00"));
        // Del asks, Ctrl+Del asks and clears.
        shop.env.ui.answers = {false, true};
        QTest::keyClick(shop.list(), Qt::Key_Delete);
        QCOMPARE(shop.env.ui.lastMessage(), QString("真的要删除吗？"));
        QCOMPARE(shop.list()->topLevelItemCount(), 2);
        QTest::keyClick(shop.list(), Qt::Key_Delete);
        QCOMPARE(shop.list()->topLevelItemCount(), 1);
        QCOMPARE(s->labzje->text(), QString("120.50"));
        // Enter in the list confirms.
        shop.list()->setFocus();
        QTest::keyClick(shop.list(), Qt::Key_Return);
        QCOMPARE(shop.checkout.handed.size(), 1);
        shop.env.ui.answers = {true};
        QTest::keyClick(shop.list(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(shop.env.ui.lastMessage(), QString("真的要全部清理吗？"));
        QCOMPARE(shop.list()->topLevelItemCount(), 0);
        QCOMPARE(s->labzje->text(), QString("0.00"));
        // End confirms from anywhere.
        QTest::keyClick(child<QLineEdit>(s, "RzEdit40"), Qt::Key_End);
        QCOMPARE(shop.checkout.handed.size(), 2);
    }

    void enterWalksTheRefractionGrid()
    {
        Shop shop;
        // Enter walks the refraction grid in this order, then the first two staff boxes, and comes
        // back to the item search.
        const QStringList path{"RzComboBox1", "RzComboBox3", "RzComboBox5", "RzMemo1", "RzEdit4", "RzEdit1", "RzComboBox7",
                               "RzComboBox9", "RzEdit6", "RzEdit33", "RzEdit37", "RzComboBox2", "RzComboBox4", "RzComboBox6",
                               "RzEdit10", "RzEdit5", "RzEdit3", "RzComboBox8", "RzComboBox10", "RzEdit7", "RzEdit34",
                               "RzEdit38", "RzComboBox15", "RzComboBox18", "RzComboBox19", "RzMemo3", "RzEdit27", "RzEdit30",
                               "RzComboBox21", "RzComboBox24", "RzEdit31", "RzEdit35", "RzEdit39", "RzComboBox16",
                               "RzComboBox17", "RzComboBox20", "RzEdit11", "RzEdit28", "RzEdit29", "RzComboBox22",
                               "RzComboBox23", "RzEdit32", "RzEdit36", "RzEdit40", "RzComboBox11", "RzComboBox12", "RzEdit8"};
        shop.c<QWidget>(path[0])->setFocus();
        for (int i = 0; i + 1 < path.size(); ++i) {
            QCOMPARE(focusName(), path[i]);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        QCOMPARE(focusName(), QString("RzEdit8"));
        // RzMemo1 is a line edit here, and Enter moves on without putting a line break into it.
        QCOMPARE(child<QLineEdit>(shop.screen.get(), "RzMemo1")->text(), QString());   // no line break
        // The last two staff boxes lead to the remark.
        shop.c<QWidget>("RzComboBox13")->setFocus();
        QTest::keyClick(shop.screen->RzComboBox13, Qt::Key_Return);
        QTest::keyClick(shop.screen->RzComboBox14, Qt::Key_Return);
        QCOMPARE(focusName(), QString("RzMemo2"));
    }

    void problemBills()
    {
        const SaleHooks saved = saleHooks();
        QStringList opened;
        // Records each bill the hook opens, with its customer name and the row count of ADOQcxfx4
        // at that moment.
        saleHooks().openProblemBill = [&](TFdm *dm, QWidget *, const QString &bill, const QString &name) {
            opened << bill + "/" + name + "/" + QString::number(dm->ADOQcxfx4->RecordCount());
        };
        Shop shop;
        // B1 is a walk-in bill at this POS with no sold lines, B2 is one with a line, B3 belongs
        // to POS 002 and B4 is an older bill of M1. Only B2 is expected to open, with its one row,
        // and the session is set to the walk-in number.
        shop.env.exec("insert into Jzzd(Zdh,zdkhbh,zdkhxm,zdwt,zdsyd,jzsj) values"
                      "('B1','0000000000','散客',1,'001','2024-01-03 10:00:00'),"
                      "('B2','0000000000','散客',1,'001','2024-01-04 10:00:00'),"
                      "('B3','0000000000','散客',1,'002','2024-01-04 11:00:00'),"
                      "('B4','M1','赵会员',1,'001','2023-11-01 10:00:00')");
        shop.env.exec("insert into lbxf(JZdh,xmbm,jzsj) values('B2','X1','2024-01-04 10:00:00')");
        clickButton(shop.screen.get(), "RzBitBtn73");
        QCOMPARE(opened, QStringList{"B2/散客/1"});
        QCOMPARE(shop.env.dm->Session.customerNo, SalesRecords::WalkInNumber);
        // With M1 shown, no bill is offered, and the screen says so instead of opening the window.
        shop.screen->RzEdit2->setText("C001");
        shop.screen->SpeedButton2Click();
        clickButton(shop.screen.get(), "RzBitBtn73");
        saleHooks() = saved;
        QCOMPARE(shop.env.ui.lastMessage(), QString("没有发现要处理的问题单！"));
        QCOMPARE(opened.size(), 1);
    }
};

QTEST_MAIN(TestSaleScreen)
#include "tst_salescreen.moc"
