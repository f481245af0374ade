/*
 * Checks the main window TFmain, built against a TestEnv database: its tabs, captions and status
 * bar, which navigation buttons the registered openers and each operator's rights enable, the
 * collaborative tab layouts, the reminder timer, hotkeys, the exit and backup dialog, the updater
 * button and the start-up hook. Side effects such as the sale screen, reminder checks, cash drawer
 * and customer display go through lambdas placed in mainHooks(), which the tests replace with
 * counters or recorders. init resets those hooks and the shared openedButtons list before every
 * test, so lambdas capturing a finished test's locals are never called later. Rights are set per
 * operator by inserting rows into users and Userqx.
 */
#include "TestEnv.h"
#include "admin/Plogin.h"
#include "admin/Rights.h"
#include "widgets/Hooks.h"
#include "widgets/Navigation.h"
#include "app/Startup.h"
#include "app/pmain.h"
#include "app/pxttc.h"
#include "widgets/DBGrid.h"
#include "util/Lunar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>

namespace {
// The navigation buttons: name, caption, tab (0 title strip) and the right that guards it.
struct Nav {
    // The tab number matches the TabSheetN object name of the page holding the button; an empty
    // right means no right guards the button.
    const char *name, *caption;
    int tab;
    const char *right;
};
const Nav kNav[] = {
    {"RzBmpButton4", "客户登记", 2, "KH_TJ"},      {"RzBmpButton5", "积分冲减", 2, "KH_CJJF"},
    {"RzBmpButton6", "预付款充值", 2, "KH_yfk"},   {"RzBmpButton7", "客户基本信息", 2, "KH_ZHTJ"},
    {"RzBmpButton8", "生日提醒", 2, ""},           {"RzBmpButton10", "配镜明细", 3, "CX_XsMX"},
    {"RzBmpButton11", "收款历史", 3, "CX_FKFS"},   {"RzBmpButton9", "充值记录", 3, "CX_CZD"},
    {"RzBmpButton40", "积分换购", 3, "Cx_jfdh"},   {"RzBmpButton27", "销售排行", 3, "Cx_xsph"},
    {"RzBmpButton37", "利润分析", 3, "Cx_lrfx"},   {"RzBmpButton28", "客户排行", 3, "Cx_khph"},
    {"RzBmpButton14", "镜片管理", 4, "JC_JP"},     {"RzBmpButton13", "镜架管理", 4, "JC_JJ"},
    {"RzBmpButton15", "太阳镜管理", 4, "JC_TYJ"},  {"RzBmpButton16", "老花镜管理", 4, "JC_LHJ"},
    {"RzBmpButton12", "护理产品", 4, "JC_HL"},     {"RzBmpButton17", "隐形镜片", 4, "JC_YX"},
    {"RzBmpButton19", "用户设置", 4, "JC_CZY"},    {"RzBmpButton20", "客户类别", 4, "JC_KHLB"},
    {"RzBmpButton18", "付款方式", 4, "JC_FKFS"},   {"RzBmpButton21", "员工档案", 4, "JC_YGZL"},
    {"RzBmpButton32", "分库设置", 4, "JC_CKSZ"},   {"RzBmpButton26", "供货商管理", 4, "JC_GHS"},
    {"RzBmpButton45", "其它设置", 4, ""},          {"RzBmpButton24", "库房进货", 5, "KF_JH"},
    {"RzBmpButton30", "库房盘点", 5, "KF_PD"},     {"RzBmpButton23", "当前库存", 5, "KF_KC"},
    {"RzBmpButton25", "有效期报警", 5, "KF_YXQ"},  {"RzBmpButton48", "库存报警", 5, "KF_KCBJ"},
    {"RzBmpButton49", "验收记录单", 5, "KF_KCPHB"}, {"RzBmpButton29", "库存调拨", 5, "KF_DB"},
    {"RzBmpButton22", "进货历史", 5, "KF_JHCX"},   {"RzBmpButton46", "调拨查询", 5, "KF_DBCX"},
    {"RzBmpButton31", "盘点统计", 5, "KF_PDCX"},
};

// Shared by every opener lambda, which appends to it; init clears it before each test.
QStringList openedButtons;

// Every navigation button gets an opener that records its name.
void registerAllOpeners()
{
    for (const Nav &n : kNav) {
        const QString name = QString::fromLatin1(n.name);
        // The name is captured by value, so each opener records its own button rather than the
        // last one the loop visited.
        Navigation::registerOpener(name, [name](TFdm *, QWidget *) { openedButtons << name; });
    }
    // RzBmpButton3 is not in kNav but also needs an opener before buttonsNeedAnOpener can click
    // it.
    Navigation::registerOpener(QStringLiteral("RzBmpButton3"), [](TFdm *, QWidget *) { openedButtons << QStringLiteral("RzBmpButton3"); });
}

// An operator with every right except the listed ones.
void addOperator(TestEnv &env, const QString &code, const QStringList &without)
{
    // Three steps: the users row, an empty Userqx row, then one UPDATE setting every rights
    // column; for without = {"JC_CZY"} the SET list reads "...,JC_CZY=0,..." with every other
    // column =1. Column names are spliced into the SQL text, while only the operator code is
    // bound.
    env.exec(QStringLiteral("insert into users(user_bh,user_mc,user_ztmc,user_syd) values(:a,'测试','可用','000')"), {{"a", code}});
    QStringList sets;
    for (const QString &c : Rights::columns())
        sets << c + (without.contains(c) ? QStringLiteral("=0") : QStringLiteral("=1"));
    env.exec(QStringLiteral("insert into Userqx(Usercode) values(:a)"), {{"a", code}});
    env.exec(QStringLiteral("update Userqx set %1 where Usercode=:a").arg(sets.join(QLatin1Char(','))), {{"a", code}});
}

QPushButton *button(QWidget *w, const QString &name) { return child<QPushButton>(w, name); }

// Object names of the visible pages in index order; pages hidden with setTabVisible(false) are
// left out.
QStringList visibleTabs(TFmain &w)
{
    QStringList out;
    for (int i = 0; i < w.RzPageControl1->count(); ++i)
        if (w.RzPageControl1->isTabVisible(i))
            out << w.RzPageControl1->widget(i)->objectName();
    return out;
}
} // namespace

class TestMain : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test function, clearing hooks that an earlier test filled with lambdas
    // over its own locals.
    void init()
    {
        mainHooks() = MainHooks();
        openedButtons.clear();
    }
    void titleTabsAndStatusBar();
    void everyNavigationButton();
    void buttonsNeedAnOpener();
    void rightsEnableButtons_data();
    void rightsEnableButtons();
    void standInButtonsStayDisabled();
    void customCaptions();
    void missingRightsRow();
    void loginLoadsRightsIntoWindow();
    void collaborativeModes_data();
    void collaborativeModes();
    void showingSetsSaleState();
    void reminderTimer_data();
    void reminderTimer();
    void staffListsReloadOnTabChange();
    void escHidesPickerFirst();
    void hotkeys();
    void exitDialog_data();
    void exitDialog();
    void backupFailureIsReported();
    void updater();
    void startupCreatesMainWindow();
    void saleScreenAndDisplayHooks();
};

void TestMain::titleTabsAndStatusBar()
{
    TestEnv env;
    TFmain w(env.dm.get());
    QCOMPARE(child<QLabel>(&w, "labsoft")->text(), QStringLiteral("Lensora  V5.3"));
    QCOMPARE(env.dm->Config->ver1(), QStringLiteral("V5.3"));
    QCOMPARE(env.dm->Session.lunarToday, LunarAsSolarDate(LunarDateText(QDate(2024, 1, 5), 2024)));
    QVERIFY(!env.dm->Session.staffListsOutdated);
    const QStringList captions{"日常业务", "会员管理", "数据报表", "基础资料", "库房管理",
                               "客户挂号", "客户验光", "客户配镜", "客户收费"};
    QCOMPARE(w.RzPageControl1->objectName(), QStringLiteral("RzPageControl1"));
    // Nine pages in order, with object names TabSheet1 to TabSheet9 matching the captions list
    // index by index.
    QCOMPARE(w.RzPageControl1->count(), 9);
    for (int i = 0; i < 9; ++i) {
        QCOMPARE(w.RzPageControl1->tabText(i), captions[i]);
        QCOMPARE(w.RzPageControl1->widget(i)->objectName(), QStringLiteral("TabSheet%1").arg(i + 1));
    }
    QCOMPARE(child<QLabel>(&w, "RzStatusPane2")->text(), QStringLiteral("F12钱箱;F2最小化;Esc退出"));
    for (const char *name : {"RzBmpButton1", "RzBmpButton2", "RzBmpButton3"})
        QVERIFY(child<QPushButton>(child<QWidget>(&w, "RzPanel1"), name));
    QVERIFY(button(&w, "RzBmpButton1")->isEnabled());
    QVERIFY(button(&w, "RzBmpButton2")->isEnabled());
    // The sale screen's controls used by the rights loader and the hotkeys.
    QCOMPARE(button(&w, "RzBitBtn7")->text(), QStringLiteral("确认收费[End]"));
    for (const char *name : {"RzEdit8", "RzDateTimePicker3", "DBGridEh5", "RzListView1", "Xmkcpan", "zdylab1", "zdylab6"})
        QVERIFY(child<QWidget>(&w, name));
    QCOMPARE(child<QLabel>(&w, "zdylab3")->text(), QStringLiteral("自定义三："));
}

void TestMain::everyNavigationButton()
{
    TestEnv env;
    TFmain w(env.dm.get());
    for (const Nav &n : kNav) {
        QPushButton *b = button(&w, n.name);
        QVERIFY2(b, n.name);
        QCOMPARE(b->text(), QString::fromUtf8(n.caption));
        QCOMPARE(b->parentWidget()->objectName(), QStringLiteral("TabSheet%1").arg(n.tab));
        // Only these two buttons start hidden; every other listed button starts visible.
        const bool hidden = qstrcmp(n.name, "RzBmpButton37") == 0 || qstrcmp(n.name, "RzBmpButton28") == 0;
        QCOMPARE(b->isHidden(), hidden);
        // A button with a right must be listed in that right's buttons, otherwise the rights
        // loader would never switch it.
        const RightDef *right = *n.right ? Rights::find(QString::fromLatin1(n.right)) : nullptr;
        if (*n.right)
            QVERIFY2(right && right->buttons.contains(QString::fromLatin1(n.name)), n.name);
        // Before any rights are loaded, every button passes rightAllows.
        QCOMPARE(w.rightAllows(QString::fromLatin1(n.name)), true);
    }
    // navButtons must hold exactly three entries beyond kNav, which include RzBmpButton1 and
    // RzBmpButton2 skipped below and RzBmpButton3 registered by registerAllOpeners.
    QCOMPARE(TFmain::navButtons().size(), int(std::size(kNav)) + 3);
}

void TestMain::buttonsNeedAnOpener()
{
    TestEnv env;
    TFmain w(env.dm.get());
    for (const TFmain::NavButton &b : TFmain::navButtons()) {
        // These two are checked as enabled in titleTabsAndStatusBar, so the opener rule does not
        // apply to them.
        if (b.name == QLatin1String("RzBmpButton1") || b.name == QLatin1String("RzBmpButton2"))
            continue;
        // Before registerAllOpeners a button is enabled exactly when some opener is already
        // registered for its name.
        QCOMPARE(button(&w, b.name)->isEnabled(), Navigation::hasOpener(b.name));
    }
    // This part's own opener.
    QVERIFY(button(&w, "RzBmpButton19")->isEnabled());
    registerAllOpeners();
    // Enabled states are recalculated only here, after the openers were registered.
    w.updateNavigation();
    for (const Nav &n : kNav)
        QVERIFY2(button(&w, n.name)->isEnabled(), n.name);
    clickButton(&w, "RzBmpButton23");
    clickButton(&w, "RzBmpButton3");
    // Each click calls its button's opener once, in click order.
    QCOMPARE(openedButtons, (QStringList{"RzBmpButton23", "RzBmpButton3"}));
}

void TestMain::rightsEnableButtons_data()
{
    QTest::addColumn<QStringList>("without");
    QTest::addColumn<QStringList>("disabled");
    // One row per right-guarded button, withholding that right alone and expecting only that
    // button disabled; KH_TJ gets its own row since it also guards RzBitBtn10.
    for (const Nav &n : kNav)
        if (*n.right && qstrcmp(n.right, "KH_TJ") != 0)
            QTest::newRow(n.right) << QStringList{QString::fromLatin1(n.right)} << QStringList{QString::fromLatin1(n.name)};
    QTest::newRow("KH_TJ also the add-customer button") << QStringList{"KH_TJ"} << QStringList{"RzBmpButton4", "RzBitBtn10"};
    QTest::newRow("QT_SFJZ") << QStringList{"QT_SFJZ"} << QStringList{"RzBitBtn7"};
    // Withholding one of WH_CS or WH_SJ leaves RzBmpButton3 enabled; only withholding both
    // disables it.
    QTest::newRow("WH_CS only") << QStringList{"WH_CS"} << QStringList{};
    QTest::newRow("WH_SJ only") << QStringList{"WH_SJ"} << QStringList{};
    QTest::newRow("WH_CS and WH_SJ") << QStringList{"WH_CS", "WH_SJ"} << QStringList{"RzBmpButton3"};
    // These rights are stored and read back, yet none of them disables any button checked here.
    QTest::newRow("stored only") << QStringList{"QT_Wtd", "JC_TCFA", "KF_BS", "KF_LY", "KH_XG"} << QStringList{};
}

void TestMain::rightsEnableButtons()
{
    QFETCH(QStringList, without);
    QFETCH(QStringList, disabled);
    TestEnv env;
    registerAllOpeners();
    addOperator(env, QStringLiteral("T01"), without);
    // A real sale screen: the stand-in keeps its buttons disabled (see standInButtonsStayDisabled).
    mainHooks().createSaleScreen = [](TFdm *, QWidget *) {
        auto *w = new QWidget;
        (new QPushButton(QStringLiteral("确认收费[End]"), w))->setObjectName(QStringLiteral("RzBitBtn7"));
        (new QPushButton(QStringLiteral("增加客户"), w))->setObjectName(QStringLiteral("RzBitBtn10"));
        return w;
    };
    TFmain w(env.dm.get());
    // The hook is read only while TFmain is constructed, so it is cleared straight after to keep
    // it from other windows.
    mainHooks().createSaleScreen = nullptr;
    QVERIFY(w.LoadRights(QStringLiteral("T01")));
    for (const QString &c : Rights::columns())
        QCOMPARE(env.dm->Session.right(c), !without.contains(c));
    QStringList all{"RzBitBtn7", "RzBitBtn10", "RzBmpButton3"};
    for (const Nav &n : kNav)
        all << QString::fromLatin1(n.name);
    for (const QString &name : all)
        QVERIFY2(button(&w, name)->isEnabled() == !disabled.contains(name), qPrintable(name));
}

void TestMain::standInButtonsStayDisabled()
{
    TestEnv env;
    TFmain w(env.dm.get());
    QVERIFY(w.LoadRights(QStringLiteral("Admin")));
    // Even with the Admin operator's rights, the default sale screen keeps its pay and
    // add-customer buttons disabled.
    QVERIFY(!button(&w, "RzBitBtn7")->isEnabled());
    QVERIFY(!button(&w, "RzBitBtn10")->isEnabled());
}

void TestMain::customCaptions()
{
    TestEnv env;
    // Values are trimmed and empty or null ones become empty ZDY entries; e.g. ' 职业 ' gives ZDY(1)
    // "职业" and label "职业：", while '' gives ZDY(2) "" and the default label "自定义二：".
    env.exec(QStringLiteral("insert into xtcs(code,Zmvalue,Zmvalue1,Zmvalue2,Zmvalue3,Zmvalue4,Zmvalue5) "
                            "values('CUSTOMER_ZDY',' 职业 ','','爱好',null,'e','f')"));
    env.exec(QStringLiteral("insert into xtcs(code,Zmvalue,Zmvalue1,Zmvalue2,Zmvalue3,Zmvalue4,Zmvalue5) "
                            "values('XFXM_ZDY','球镜','',' 颜色 ','','','膜层')"));
    // The old ZDY2 value is overwritten by the empty database value, so hasKey is still true while
    // ZDY(2) reads empty.
    env.dm->Config->writeString(QStringLiteral("ZDY2"), QStringLiteral("ZDY2"), QStringLiteral("旧值"));
    TFmain w(env.dm.get());
    QVERIFY(w.LoadRights(QStringLiteral("Admin")));
    const QStringList zdy{"职业", "", "爱好", "", "e", "f"};
    const QStringList labels{"职业：", "自定义二：", "爱好：", "自定义四：", "e：", "f："};
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(env.dm->Config->ZDY(i + 1), zdy[i]);
        QVERIFY(env.dm->Config->hasKey(QStringLiteral("ZDY%1").arg(i + 1), QStringLiteral("ZDY%1").arg(i + 1)));
        QCOMPARE(child<QLabel>(&w, QStringLiteral("zdylab%1").arg(i + 1))->text(), labels[i]);
    }
    auto *grid = child<DBGrid>(&w, "DBGridEh5");
    auto *list = child<QTreeWidget>(&w, "RzListView1");
    // Empty or null XFXM_ZDY values fall back to "自定义" plus the column number and are not written
    // to the config; the others are written as XFXMZDY1 to 6. Grid columns 5 to 10 and list
    // columns 7 to 12 carry these six titles.
    const QStringList titles{"球镜", "自定义2", "颜色", "自定义4", "自定义5", "膜层"};
    for (int n = 0; n < 6; ++n) {
        QCOMPARE(grid->column(5 + n).field, QStringLiteral("KcZD%1").arg(n + 1));
        QCOMPARE(grid->column(5 + n).title, titles[n]);
        QCOMPARE(list->headerItem()->text(7 + n), titles[n]);
        const bool written = !titles[n].startsWith(QStringLiteral("自定义"));
        QCOMPARE(env.dm->Config->hasKey(QStringLiteral("XFXMZDY"), QStringLiteral("XFXMZDY%1").arg(n + 1)), written);
        if (written)
            QCOMPARE(env.dm->Config->XFXMZDY(n + 1), titles[n]);
    }
}

void TestMain::missingRightsRow()
{
    TestEnv env;
    TFmain w(env.dm.get());
    // An operator with no Userqx row makes LoadRights fail, show one message and request
    // termination once.
    QVERIFY(!w.LoadRights(QStringLiteral("NOBODY")));
    QCOMPARE(env.ui.messages(), QStringList{QStringLiteral("加载参数失败,请与系统管理员联系！")});
    QCOMPARE(env.ui.terminateCalls, 1);
}

void TestMain::loginLoadsRightsIntoWindow()
{
    TestEnv env;
    // T01 lacks JC_CZY, which guards RzBmpButton19, and QT_SFJZ, which guards the pay button
    // RzBitBtn7.
    addOperator(env, QStringLiteral("T01"), {QStringLiteral("JC_CZY"), QStringLiteral("QT_SFJZ")});
    TFmain w(env.dm.get());
    QVERIFY(button(&w, "RzBmpButton19")->isEnabled());
    TFlogin login(env.dm.get());
    // Without this link the login would check the operator but leave this window's buttons as they
    // were.
    login.setMainWindow(&w);
    child<QComboBox>(&login, "RzComboBox1")->setEditText(QStringLiteral("T01"));
    clickButton(&login, "RzBitBtn2");
    QVERIFY(login.loggedIn());
    QVERIFY(!button(&w, "RzBmpButton19")->isEnabled());
    QVERIFY(!button(&w, "RzBitBtn7")->isEnabled());
    // The operator text in the status bar is written when the window is shown.
    w.show();
    QCOMPARE(child<QLabel>(&w, "RzStatusPane3")->text(), QStringLiteral("操作员:T01"));
}

void TestMain::collaborativeModes_data()
{
    QTest::addColumn<int>("net");
    QTest::addColumn<int>("zd");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QString>("current");
    // With GL_WORK_NET 0 the business pages 1 to 5 show and page 1 is current; with 1 a GL_WORK_ZD
    // of 0 to 3 leaves only one collaborative page, 4 gives the back-office pages 2 to 5, and any
    // other value shows pages 2 to 9 with no current page checked.
    QTest::newRow("normal") << 0 << 0 << "" << QStringList{"TabSheet1", "TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5"} << "TabSheet1";
    QTest::newRow("registration") << 1 << 0 << "协同工作:挂号室" << QStringList{"TabSheet6"} << "TabSheet6";
    QTest::newRow("optometry") << 1 << 1 << "协同工作:验光室" << QStringList{"TabSheet7"} << "TabSheet7";
    QTest::newRow("fitting") << 1 << 2 << "协同工作:配镜室" << QStringList{"TabSheet8"} << "TabSheet8";
    QTest::newRow("cashier") << 1 << 3 << "协同工作:收费处" << QStringList{"TabSheet9"} << "TabSheet9";
    QTest::newRow("back office") << 1 << 4 << "" << QStringList{"TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5"} << "TabSheet2";
    QTest::newRow("other role") << 1 << 7 << ""
                                << QStringList{"TabSheet2", "TabSheet3", "TabSheet4", "TabSheet5", "TabSheet6", "TabSheet7", "TabSheet8", "TabSheet9"}
                                << "";
}

void TestMain::collaborativeModes()
{
    QFETCH(int, net);
    QFETCH(int, zd);
    QFETCH(QString, role);
    QFETCH(QStringList, tabs);
    QFETCH(QString, current);
    TestEnv env;
    env.dm->Config->writeInteger(QStringLiteral("GL_WORK_NET"), QStringLiteral("GL_WORK_NET"), net);
    env.dm->Config->writeInteger(QStringLiteral("GL_WORK_ZD"), QStringLiteral("GL_WORK_ZD"), zd);
    int prepared = 0, loaded = 0;
    mainHooks().prepareSaleList = [&](TFdm *, QWidget *) { ++prepared; };
    mainHooks().loadSaleScreen = [&](TFdm *, QWidget *) { ++loaded; };
    TFmain w(env.dm.get());
    w.show();
    QCOMPARE(visibleTabs(w), tabs);
    QCOMPARE(child<QLabel>(&w, "RzStatusPane4")->text(), role);
    if (!current.isEmpty())
        QCOMPARE(w.RzPageControl1->currentWidget()->objectName(), current);
    QCOMPARE(prepared, 1);
    // The sale list is prepared once in every mode, but the sale screen is loaded only outside
    // collaborative mode.
    QCOMPARE(loaded, net == 1 ? 0 : 1);
    QVERIFY(w.Timer1->isActive());
}

void TestMain::showingSetsSaleState()
{
    TestEnv env;
    // SY_CAll 10 sets followUpDate ten days past the date shown by RzDateTimePicker3.
    env.dm->Config->writeInteger(QStringLiteral("SY_CAll"), QStringLiteral("SY_CAll"), 10);
    env.dm->Session.operatorCode = QStringLiteral("Admin");
    env.dm->Session.customerNo = QStringLiteral("AHOT2401050001");
    TFmain w(env.dm.get());
    child<QTabWidget>(&w, "RzPageControl2")->setCurrentIndex(2);
    // The timer starts only when the window is shown, not during construction.
    QVERIFY(!w.Timer1->isActive());
    w.show();
    QCOMPARE(w.followUpDate, QDate(2024, 1, 15));
    QCOMPARE(child<QLabel>(&w, "RzStatusPane3")->text(), QStringLiteral("操作员:Admin"));
    // Showing clears the customer number left in the session and returns the inner tab control to
    // its first page.
    QVERIFY(env.dm->Session.customerNo.isEmpty());
    QVERIFY(w.Timer1->isActive());
    QCOMPARE(w.Timer1->interval(), 1000);
    auto *date = child<QDateEdit>(&w, "RzDateTimePicker3");
    QCOMPARE(date->date(), QDate(2024, 1, 5));
    QVERIFY(!date->isEnabled());
    QCOMPARE(child<QTabWidget>(&w, "RzPageControl2")->currentIndex(), 0);
    QCOMPARE(child<QTabWidget>(&w, "RzPageControl2")->tabText(0), QStringLiteral("一、验光信息"));
    QCOMPARE(w.focusWidget(), child<QWidget>(&w, "RzEdit8"));

    TestEnv env2;
    // A separate environment with its own config; without SY_CAll the follow-up lands thirty days
    // on, and WinTime_ZD unlocks the sale date picker.
    env2.dm->Config->writeBool(QStringLiteral("WIN"), QStringLiteral("WinTime_ZD"), true);
    TFmain w2(env2.dm.get());
    w2.show();
    QCOMPARE(w2.followUpDate, QDate(2024, 2, 4));
    QVERIFY(child<QDateEdit>(&w2, "RzDateTimePicker3")->isEnabled());
}

void TestMain::reminderTimer_data()
{
    // -1 switches a check off and any other value keeps it on; the follow-up check always runs,
    // and checks run in the order birthday, follow-up, lapsed.
    QTest::addColumn<int>("birth");
    QTest::addColumn<int>("lapsed");
    QTest::addColumn<QStringList>("checks");
    QTest::newRow("all") << 0 << 15 << QStringList{"birthday", "followUp", "lapsed"};
    QTest::newRow("both off") << -1 << -1 << QStringList{"followUp"};
    QTest::newRow("birthday off") << -1 << 0 << QStringList{"followUp", "lapsed"};
    QTest::newRow("lapsed off") << 3 << -1 << QStringList{"birthday", "followUp"};
}

void TestMain::reminderTimer()
{
    QFETCH(int, birth);
    QFETCH(int, lapsed);
    QFETCH(QStringList, checks);
    TestEnv env;
    env.dm->Config->writeInteger(QStringLiteral("EMPBIRTH"), QStringLiteral("EMPBIRTH"), birth);
    env.dm->Config->writeInteger(QStringLiteral("EMPREASH"), QStringLiteral("EMPREASH"), lapsed);
    QStringList ran;
    mainHooks().birthdayCheck = [&](TFdm *, QWidget *) { ran << QStringLiteral("birthday"); };
    mainHooks().followUpCheck = [&](TFdm *, QWidget *) { ran << QStringLiteral("followUp"); };
    mainHooks().lapsedCheck = [&](TFdm *, QWidget *) { ran << QStringLiteral("lapsed"); };
    TFmain w(env.dm.get());
    w.show();
    QVERIFY(w.Timer1->isActive());
    QVERIFY(ran.isEmpty());
    // The tick the timer would deliver after a second.
    QMetaObject::invokeMethod(w.Timer1, "timeout", Qt::DirectConnection);
    QCOMPARE(ran, checks);
    // After its first tick the timer stops, so the checks run once per show.
    QVERIFY(!w.Timer1->isActive());
}

void TestMain::staffListsReloadOnTabChange()
{
    TestEnv env;
    int reloads = 0;
    mainHooks().reloadStaffLists = [&](TFdm *, QWidget *) { ++reloads; };
    TFmain w(env.dm.get());
    w.show();
    // Changing pages does nothing while staffListsOutdated is false.
    w.RzPageControl1->setCurrentIndex(3);
    w.RzPageControl1->setCurrentIndex(0);
    QCOMPARE(reloads, 0);
    env.dm->Session.staffListsOutdated = true;
    // Even with the flag set, only a return to page 0 reloads the lists, once, and the reload
    // clears the flag.
    w.RzPageControl1->setCurrentIndex(3);
    QCOMPARE(reloads, 0);
    w.RzPageControl1->setCurrentIndex(0);
    QCOMPARE(reloads, 1);
    QVERIFY(!env.dm->Session.staffListsOutdated);
}

void TestMain::escHidesPickerFirst()
{
    TestEnv env;
    TFmain w(env.dm.get());
    w.show();
    auto *picker = child<QWidget>(&w, "Xmkcpan");
    picker->show();
    // While the picker panel Xmkcpan is open, the first Esc only hides it and opens no dialog.
    QTest::keyClick(child<QWidget>(&w, "RzEdit8"), Qt::Key_Escape);
    QVERIFY(picker->isHidden());
    QVERIFY(env.ui.modalsShown.isEmpty());
    QVERIFY(w.isVisible());
    // Now Esc asks through the exit dialog; "放弃" keeps the window.
    env.ui.onModal([](QDialog *d) { clickButton(d, "RzBitBtn2"); });
    QTest::keyClick(child<QWidget>(&w, "RzEdit8"), Qt::Key_Escape);
    QCOMPARE(env.ui.modalsShown, QStringList{QStringLiteral("TFxttc")});
    QVERIFY(w.isVisible());
}

void TestMain::hotkeys()
{
    TestEnv env;
    int drawer = 0;
    mainHooks().openCashDrawer = [&](TFdm *, QWidget *) { ++drawer; };
    TFmain w(env.dm.get());
    w.show();
    auto *edit = child<QLineEdit>(&w, "RzEdit8");
    edit->setText(QStringLiteral("abc"));
    edit->setCursorPosition(0);
    button(&w, "RzBitBtn7")->setEnabled(true);   // as the rights enable it on a real sale screen
    QSignalSpy pay(button(&w, "RzBitBtn7"), &QPushButton::clicked);
    // End clicks the pay button while it is enabled, and the cursor staying at 0 shows the line
    // edit never got the key.
    QTest::keyClick(edit, Qt::Key_End);
    QCOMPARE(pay.count(), 1);
    QCOMPARE(edit->cursorPosition(), 0);   // the window took the key
    button(&w, "RzBitBtn7")->setEnabled(false);
    // With the pay button disabled, End clicks nothing.
    QTest::keyClick(edit, Qt::Key_End);
    QCOMPARE(pay.count(), 1);
    // F12 calls the cash-drawer hook and F2 minimises the window; neither opens a dialog.
    QTest::keyClick(edit, Qt::Key_F12);
    QCOMPARE(drawer, 1);
    QTest::keyClick(edit, Qt::Key_F2);
    QVERIFY(w.windowState() & Qt::WindowMinimized);
    QVERIFY(env.ui.modalsShown.isEmpty());
}

void TestMain::exitDialog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("backedUp");
    // Buttons RzBitBtn1, RzBitBtn3 and RzBitBtn2 of the exit dialog match the keys F3, F4 and Esc
    // case by case.
    QTest::newRow("备份退出") << "RzBitBtn1" << 0 << true << true;
    QTest::newRow("直接退出") << "RzBitBtn3" << 0 << true << false;
    QTest::newRow("放弃") << "RzBitBtn2" << 0 << false << false;
    QTest::newRow("F3") << "" << int(Qt::Key_F3) << true << true;
    QTest::newRow("F4") << "" << int(Qt::Key_F4) << true << false;
    QTest::newRow("Esc") << "" << int(Qt::Key_Escape) << false << false;
}

void TestMain::exitDialog()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(bool, closes);
    QFETCH(bool, backedUp);
    TestEnv env;
    const QString folder = env.dir.path() + QStringLiteral("/bak");
    // Stored with a trailing backslash, yet the dialog's Edit1 must show the folder without it.
    env.dm->Config->writeString(QStringLiteral("Dbpth"), QStringLiteral("Dbpath1"), folder + QStringLiteral("\\"));
    if (env.dm->isPostgres()) {
        // The shop was moved to the server; its old file is still in the program folder.
        QVERIFY(QDir().mkpath(env.dm->ProgramFolder + QStringLiteral("database")));
        {
            QSqlDatabase stale = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("stale"));
            stale.setDatabaseName(env.dm->databasePath());
            QVERIFY(stale.open());
            QVERIFY(QSqlQuery(stale).exec(QStringLiteral("create table old(x)")));
            stale.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("stale"));
    }
    TFmain w(env.dm.get());
    w.show();
    QString shownFolder, caption;
    // Runs when the exit dialog opens: records its title and folder, checks that the folder cannot
    // be edited, then answers with the row's key or button.
    env.ui.onModal([&](QDialog *d) {
        caption = d->windowTitle();
        shownFolder = child<QLineEdit>(d, "Edit1")->text();
        QVERIFY(child<QLineEdit>(d, "Edit1")->isReadOnly());
        if (key)
            QTest::keyClick(d, Qt::Key(key));
        else
            clickButton(d, button);
    });
    // close returns whether the window actually closed, and Session.exitAllowed must agree with
    // it.
    QCOMPARE(w.close(), closes);
    QCOMPARE(caption, QStringLiteral("系统退出"));
    QCOMPARE(shownFolder, folder);
    QCOMPARE(env.dm->Session.exitAllowed, closes);
    // A shop on a server is backed up there: no copy of a local file, and the operator is told.
    const bool server = env.dm->isPostgres();
    // A backup copies LNSDB.dat into a BAK folder named after the environment's clock, only for a
    // local database.
    QCOMPARE(QFile::exists(folder + QStringLiteral("/BAK2024_01_05 10_00_00/LNSDB.dat")), backedUp && !server);
    QCOMPARE(env.ui.messages(), backedUp && server
                                    ? QStringList{QStringLiteral("数据库在服务器上，本机没有备份，请在服务器上备份数据！")}
                                    : QStringList{});
}

void TestMain::backupFailureIsReported()
{
    TestEnv env;
    if (env.dm->isPostgres())
        QSKIP("a server database is not copied by the program (exitDialog covers what it says)");
    // A regular file used as a folder in the backup path, so the copy cannot be made there.
    QFile blocker(env.dir.path() + QStringLiteral("/file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    env.dm->Config->writeString(QStringLiteral("Dbpth"), QStringLiteral("Dbpath1"), blocker.fileName() + QStringLiteral("/x"));
    TFxttc dialog(env.dm.get());
    clickButton(&dialog, "RzBitBtn1");
    QCOMPARE(env.ui.messages(), QStringList{QStringLiteral("数据备份失败，请检查备份路径：") + blocker.fileName() + QStringLiteral("/x")});
    // After a failed backup the message is shown, and exit stays allowed with the dialog accepted.
    QVERIFY(env.dm->Session.exitAllowed);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestMain::updater()
{
    TestEnv env;
    TFmain w(env.dm.get());
    // Missing: a clear message, nothing started.
    clickButton(&w, "RzBmpButton1");
    QVERIFY(env.ui.programsStarted.isEmpty());
    QVERIFY(env.ui.lastMessage().contains(QStringLiteral("找不到升级程序“KelvoUpdate.exe”")));
    // Present in the program folder: started from there with the configured arguments.
    QFile exe(env.folder() + QStringLiteral("KelvoUpdate.exe"));
    QVERIFY(exe.open(QIODevice::WriteOnly));
    exe.close();
    // The first word of the setting is resolved against the program folder and the rest are passed
    // as arguments.
    env.dm->Config->writeString(QStringLiteral("Programs"), QStringLiteral("Updater"), QStringLiteral("KelvoUpdate.exe --check"));
    env.ui.clear();
    clickButton(&w, "RzBmpButton1");
    QCOMPARE(env.ui.programsStarted, (QList<QStringList>{{env.folder() + QStringLiteral("KelvoUpdate.exe"), "--check"}}));
    QVERIFY(env.ui.messages().isEmpty());
    // Cannot be started.
    env.ui.startResult = false;
    clickButton(&w, "RzBmpButton1");
    QVERIFY(env.ui.lastMessage().contains(QStringLiteral("无法启动")));
}

void TestMain::startupCreatesMainWindow()
{
    TestEnv env;
    // The start-up hook must be filled once this test is linked with the main window.
    QVERIFY(bool(startupHooks().createMainWindow));
    std::unique_ptr<QWidget> w(startupHooks().createMainWindow(env.dm.get()));
    QVERIFY(qobject_cast<TFmain *>(w.get()));
}

void TestMain::saleScreenAndDisplayHooks()
{
    TestEnv env;
    // CUS_SHOW on and a port value of "9600" must reach the display hook as customerDisplay true
    // and customerDisplaySpeed 9600.
    env.dm->Config->writeBool(QStringLiteral("CUS_SHOW"), QStringLiteral("CUS_SHOW"), true);
    env.dm->Config->writeString(QStringLiteral("CUS_PORT"), QStringLiteral("CUS_PORT"), QStringLiteral("9600"));
    int displays = 0;
    mainHooks().openCustomerDisplay = [&](TFdm *dm, QWidget *) {
        QVERIFY(dm->Session.customerDisplay);
        QCOMPARE(dm->Session.customerDisplaySpeed, 9600);
        ++displays;
    };
    // A sale screen with the same control names takes the stand-in's place.
    mainHooks().createSaleScreen = [](TFdm *, QWidget *) {
        auto *w = new QWidget;
        w->setObjectName(QStringLiteral("RealSale"));
        (new QPushButton(QStringLiteral("确认收费[End]"), w))->setObjectName(QStringLiteral("RzBitBtn7"));
        return w;
    };
    addOperator(env, QStringLiteral("T01"), {QStringLiteral("QT_SFJZ")});
    TFmain w(env.dm.get());
    // The display hook runs during construction, exactly once.
    QCOMPARE(displays, 1);
    // The hooked screen sits under TabSheet1, and no object named SaleScreen remains anywhere in
    // the window.
    QVERIFY(child<QWidget>(child<QWidget>(&w, "TabSheet1"), "RealSale"));
    QVERIFY(!w.findChild<QWidget *>(QStringLiteral("SaleScreen")));
    QVERIFY(w.LoadRights(QStringLiteral("T01")));
    // Withholding QT_SFJZ disables the hooked screen's RzBitBtn7 by its shared name.
    QVERIFY(!button(&w, "RzBitBtn7")->isEnabled());

    // A second environment without CUS_SHOW; the hook is still set but must not be called.
    TestEnv env2;
    displays = 0;
    TFmain w2(env2.dm.get());
    QCOMPARE(displays, 0);
}

QTEST_MAIN(TestMain)
#include "tst_pmain.moc"
