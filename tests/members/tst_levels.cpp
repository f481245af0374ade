// Levels and item discounts: the level window, the level dialog, the discount overview
// and the discount dialog.
#include "TestEnv.h"
#include "members/LevelOps.h"
#include "members/Phydjxx.h"
#include "members/Pkhlbsz.h"
#include "members/Pzkxx.h"
#include "members/Pzkxxsz.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Inserts a level with ratio 1, djLb 'VIP' and Visible 1. Only such rows appear under the level
// tree's root, as the 'NORMAL' row in treeAndRename shows.
void addLevel(TestEnv &env, const QString &code, const QString &name)
{
    env.exec("insert into zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) values(:a,:b,1,'VIP',1)", {{"a", code}, {"b", name}});
}

// Categories: "11" and its child "0111" (codes end with their ancestors'), the neighbour "12".
void addCatalogue(TestEnv &env)
{
    for (const auto &[code, name, parent] : {std::tuple{"11", "测片类", "XFXMFL"}, std::tuple{"0111", "单光类", "11"},
                                            std::tuple{"12", "测架类", "XFXMFL"}})
        env.exec("insert into xmlb(kinid,kindname,Parent,sign,leve) values(:a,:b,:c,'1',1)",
                 {{"a", code}, {"b", name}, {"c", parent}});
    // Item I1 sits in 11, I2 in its child 0111 and I3 in 12, each priced 100. A discount saved on
    // category 11 therefore reaches I1 and I2 but not I3.
    for (const auto &[code, name, cat] :
         {std::tuple{"I1", "镜片一", "11"}, std::tuple{"I2", "单光片", "0111"}, std::tuple{"I3", "镜架一", "12"}})
        env.exec("insert into xfxm(Xmbm,xmmc,xmlb,xmxsj) values(:a,:b,:c,100)", {{"a", code}, {"b", name}, {"c", cat}});
}

// The lines of a level as "item:kind:value".
QStringList lines(TestEnv &env, const QString &level)
{
    QStringList out;
    // iif shows the member price xmhyj for '价' lines and the rate xmbl otherwise, giving "I3:价:50"
    // or "I1:折:0.9"; ordering by xmcode keeps comparisons stable.
    for (const QStringList &r : env.rows("select xmcode,xmdzzt,iif(xmdzzt='价',xmhyj,xmbl) from zkmx where zklbbm='" +
                                         level + "' order by xmcode"))
        out << r.join(':');
    return out;
}

// A null item yields an empty list through the loop condition.
QStringList childNames(QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; item && i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

} // namespace

class TestLevels : public QObject {
    Q_OBJECT

private slots:
    // ---- adding -----------------------------------------------------------------------

    // Proposed codes run 0000, 0001 …; a typed code of another form does not stop them.
    void proposedCodes()
    {
        TestEnv env;
        // The empty table proposes "0000". Once "0000", "VIP" and "A1" exist the proposal is
        // "0001", so codes that are not numeric are skipped when finding the next one.
        QCOMPARE(LevelOps::proposeCode(env.dm.get()), QString("0000"));
        addLevel(env, "0000", "普通");
        addLevel(env, "VIP", "贵宾");
        addLevel(env, "A1", "其他");
        QCOMPARE(LevelOps::proposeCode(env.dm.get()), QString("0001"));
        TFhydjxx dialog(env.dm.get());
        QCOMPARE(dialog.RzEdit1->text(), QString("0001"));
    }

    // Two saves from one open dialog. The name " 金卡 " is stored trimmed, and the first save, with
    // RzEdit3 left as opened, stores ratio 1. Each save calls onSaved, proposes the next code and
    // clears the name, with no message shown.
    void addTwoInARow()
    {
        TestEnv env;
        int refreshed = 0;
        TFhydjxx dialog(env.dm.get());
        dialog.onSaved = [&] { ++refreshed; };
        dialog.RzEdit2->setText(" 金卡 ");
        clickButton(&dialog, "RzBitBtn1");
        dialog.RzEdit2->setText("银卡");
        dialog.RzEdit3->setText("0.9");
        clickButton(&dialog, "RzBitBtn1");
        QCOMPARE(env.rows("select zkfsbm,zkfsmc,zkbl,djLb,Visible from zkfs order by zkfsbm"),
                 QList<QStringList>({{"0000", "金卡", "1", "VIP", "1"}, {"0001", "银卡", "0.9", "VIP", "1"}}));
        QCOMPARE(refreshed, 2);
        QCOMPARE(dialog.RzEdit1->text(), QString("0002"));
        QCOMPARE(dialog.RzEdit2->text(), QString());
        QVERIFY(env.ui.messages().isEmpty());
    }

    // Each refusal shows its message, focuses the offending edit and adds no row. Name clashes
    // ignore case: "VIP卡" clashes with the stored "vip卡".
    void addRefusals_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ratio");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty code") << " " << "金卡" << "1" << "编码不能为空！" << "RzEdit1";
        QTest::newRow("empty name") << "0005" << " " << "1" << "等级名称不能为空！" << "RzEdit2";
        QTest::newRow("ratio no number") << "0005" << "金卡" << "abc" << "储值折扣有误！" << "RzEdit3";
        QTest::newRow("code taken") << "0000" << "金卡" << "1" << "编码已经存在！" << "RzEdit1";
        QTest::newRow("name taken, other case") << "0005" << "VIP卡" << "1" << "等级名称已经存在！" << "RzEdit2";
    }
    void addRefusals()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, ratio);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestEnv env;
        addLevel(env, "0000", "vip卡");
        TFhydjxx dialog(env.dm.get());
        dialog.RzEdit1->setText(code);
        dialog.RzEdit2->setText(name);
        dialog.RzEdit3->setText(ratio);
        clickButton(&dialog, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), message);
        // A null focus widget compares as an empty name.
        QCOMPARE(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(), focus);
        QCOMPARE(env.count("zkfs"), 1);
    }

    // ---- the level tree, renames and deletions -------------------------------------------

    void treeAndRename_data()
    {
        // A fresh name is saved and logged as one SCXG row. A name another level uses is refused
        // with a message and the old name kept. A blank name is refused silently, with no log row.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("logRows");
        QTest::newRow("renamed") << "白金卡" << "白金卡" << "" << 1;
        QTest::newRow("name of another level") << "银卡" << "金卡" << "等级名称已经存在！" << 0;
        QTest::newRow("emptied") << "  " << "金卡" << "" << 0;
    }
    void treeAndRename()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QFETCH(int, logRows);
        TestEnv env;
        addLevel(env, "0000", "金卡");
        addLevel(env, "0001", "银卡");
        // A 'NORMAL' level, used to show that the root lists only the two VIP levels.
        env.exec("insert into zkfs(zkfsbm,zkfsmc,djLb,Visible) values('N1','正常','NORMAL',1)");
        TFkhlbsz window(env.dm.get());
        QTreeWidgetItem *root = window.rootNode();
        QCOMPARE(root->text(0), QString("Vip等级分类"));
        QCOMPARE(childNames(root), QStringList({"金卡", "银卡"}));
        window.renameNode(window.findLevel("0000"), typed);
        QCOMPARE(window.findLevel("0000")->text(0), shown);
        QCOMPARE(env.scalar("select zkfsmc from zkfs where zkfsbm='0000'").toString(), shown);
        QCOMPARE(env.ui.lastMessage(), message);
        QCOMPARE(env.count("xtrz where xtrz_lb='SCXG'"), logRows);
        if (logRows)
            QCOMPARE(env.scalar("select xtrz_nr from xtrz where xtrz_lb='SCXG'").toString(), QString("修改金卡 为 白金卡"));
    }

    // N2Click on the root refuses with the system-default message; with no current item it asks
    // the user to pick a level.
    void renameRefusals()
    {
        TestEnv env;
        TFkhlbsz window(env.dm.get());
        window.RzTreeView1->setCurrentItem(window.rootNode());
        window.N2Click();
        QCOMPARE(env.ui.lastMessage(), QString("系统默认不允许修改或删除！"));
        window.RzTreeView1->setCurrentItem(nullptr);
        window.N2Click();
        QCOMPARE(env.ui.lastMessage(), QString("请选择要修改的客户等级"));
    }

    // Checks run in order: root, discount lines in zkmx, then members whose Empdj is the level.
    // Only when none applies is the confirmation shown; the test queues no answer, still expects
    // deletion from zkfs and the tree, and expects a '删除金卡' SCXG log row.
    void deleteLevel_data()
    {
        QTest::addColumn<QString>("select");   // level code, or "root"
        QTest::addColumn<bool>("withLine");
        QTest::addColumn<bool>("withMember");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("root") << "root" << false << false << "系统默认不允许修改或删除！" << false;
        QTest::newRow("discount lines") << "0000" << true << false
                                        << "当前目录已经存在具体的项目，请删除列表的信息后再删除此目录！" << false;
        QTest::newRow("members carry it") << "0000" << false << true
                                          << "还有客户属于此等级，请先更改这些客户的等级后再删除！" << false;
        QTest::newRow("deleted") << "0000" << false << false << "真的要删除 金卡 吗？" << true;
    }
    void deleteLevel()
    {
        QFETCH(QString, select);
        QFETCH(bool, withLine);
        QFETCH(bool, withMember);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        TestEnv env;
        addLevel(env, "0000", "金卡");
        addLevel(env, "0001", "银卡");
        if (withLine)
            env.exec("insert into zkmx(zklbbm,xmcode,xmbl,xmdzzt) values('0000','I1',0.9,'折')");
        if (withMember)
            env.exec("insert into Emp_jbzl(Empid,EmpCard,Empname,Empdj) values('M1','C1','张三','0000')");
        TFkhlbsz window(env.dm.get());
        window.RzTreeView1->setCurrentItem(select == "root" ? window.rootNode() : window.findLevel(select));
        clickButton(&window, "RzBitBtn2");
        QCOMPARE(env.ui.lastMessage(), message);
        QCOMPARE(env.count("zkfs where zkfsbm='0000'"), deleted ? 0 : 1);
        QCOMPARE(window.findLevel("0000") == nullptr, deleted);
        QCOMPARE(env.count("xtrz where xtrz_lb='SCXG' and xtrz_nr='删除金卡'"), deleted ? 1 : 0);
    }

    // ---- discounts -------------------------------------------------------------------

    void saveDiscount_data()
    {
        // Rates 0 and 1 are accepted; 1.01 and "0.8.5" are refused. An empty member price is
        // refused. A price is stored rounded to two places (88.456 becomes 88.46) and replaces
        // I1's rate line. Saving on category 11 replaces I1's 0.9 and adds I2, leaving I3 in 12
        // alone.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("price");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("expected");
        // What level 0000 still holds after any refused save.
        const QStringList before = {"I1:折:0.9"};
        QTest::newRow("item, rate") << "I3" << 0 << false << "0.85" << "" << QStringList({"I1:折:0.9", "I3:折:0.85"});
        QTest::newRow("rate 0") << "I3" << 0 << false << "0" << "" << QStringList({"I1:折:0.9", "I3:折:0"});
        QTest::newRow("rate 1") << "I3" << 0 << false << "1" << "" << QStringList({"I1:折:0.9", "I3:折:1"});
        QTest::newRow("rate 1.01") << "I3" << 0 << false << "1.01" << "折扣比率取值范围不大于1和不应该小于0！" << before;
        QTest::newRow("rate no number") << "I3" << 0 << false << "0.8.5" << "折扣比率不是一个合法的数字！" << before;
        QTest::newRow("price no number") << "I3" << 0 << true << "" << "会员价不是一个合法的数字！" << before;
        QTest::newRow("member price replaces a rate line") << "I1" << 0 << true << "88.456" << ""
                                                           << QStringList({"I1:价:88.46"});
        QTest::newRow("category: descendants in, neighbour out")
            << "11" << 1 << false << "0.8" << "" << QStringList({"I1:折:0.8", "I2:折:0.8"});
    }
    void saveDiscount()
    {
        QFETCH(QString, target);
        QFETCH(int, kind);
        QFETCH(bool, price);
        QFETCH(QString, value);
        QFETCH(QString, message);
        QFETCH(QStringList, expected);
        TestEnv env;
        addLevel(env, "0000", "金卡");
        addLevel(env, "0001", "银卡");
        addCatalogue(env);
        env.exec("insert into zkmx(zklbbm,xmcode,xmbl,xmdzzt) values('0000','I1',0.9,'折')");
        env.exec("insert into zkmx(zklbbm,xmcode,xmbl,xmdzzt) values('0001','I1',0.7,'折')");
        bool saved = false;
        // kind 0 targets an item and 1 a category, as the Label2 text checked next shows.
        TFzkxx dialog(env.dm.get(), "金卡", "0000", "名称", target, kind);
        dialog.onSaved = [&] { saved = true; };
        QCOMPARE(dialog.Label2->text(), kind ? QString("项目类型：") : QString("项目名称："));
        (price ? dialog.RzRadioButton2 : dialog.RzRadioButton1)->setChecked(true);
        (price ? dialog.RzEdit4 : dialog.RzEdit3)->setText(value);
        clickButton(&dialog, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), message);
        // onSaved runs only when the save goes through without a message.
        QCOMPARE(saved, message.isEmpty());
        QCOMPARE(lines(env, "0000"), expected);
        // Level 0001's I1 line stays at 0.7 in every case, so a save only replaces lines of its
        // own level.
        QCOMPARE(lines(env, "0001"), QStringList({"I1:折:0.7"}));   // another level untouched
    }

    // A failing insert rolls the delete back: the old lines stay.
    void failedSaveKeepsLines()
    {
        TestEnv env;
        addLevel(env, "0000", "金卡");
        addCatalogue(env);
        // Seeds category 11 (third field true, as with "11" here, and false for item "I3"
        // elsewhere) with rate 0.9, giving lines for I1 and I2.
        LevelOps::saveDiscount(env.dm.get(), {"0000", "11", true}, false, 0.9);
        // Makes the insert for I2 fail, so the category save fails on its second insert. Both old
        // 0.9 lines remain, so the earlier I1 insert is undone as well.
        QVERIFY(TestEnv::failChanges(env.dm.get(), "refuse", "INSERT", "zkmx", "NEW.xmcode = 'I2'"));
        TFzkxx dialog(env.dm.get(), "金卡", "0000", "镜片", "11", 1);
        dialog.RzEdit3->setText("0.5");
        clickButton(&dialog, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), QString("保存失败！"));
        QCOMPARE(lines(env, "0000"), QStringList({"I1:折:0.9", "I2:折:0.9"}));
        // After the failure the dialog is either still open or not accepted.
        QVERIFY(dialog.isVisible() || dialog.result() != QDialog::Accepted);
    }

    // The overview: the item tree opens as it is expanded (items before sub-categories), the
    // grid follows the level and node; "全部删除" on a category removes its items' lines.
    void overview()
    {
        TestEnv env;
        addLevel(env, "0000", "金卡");
        addLevel(env, "0001", "银卡");
        addCatalogue(env);
        LevelOps::saveDiscount(env.dm.get(), {"0000", "11", true}, false, 0.9);
        LevelOps::saveDiscount(env.dm.get(), {"0000", "I3", false}, true, 50);
        LevelOps::saveDiscount(env.dm.get(), {"0001", "I3", false}, false, 0.5);
        // Set before the form opens; the level combo then lists the two VIP levels.
        env.dm->Session.dictKind = "VIP";
        TFzkxxsz form(env.dm.get());
        // Opening the form writes one DK log row.
        QCOMPARE(env.count("xtrz where xtrz_lb='DK' and xtrz_nr='打开项目设置窗口'"), 1);
        QTreeWidgetItem *root = form.RzTreeView1->topLevelItem(0);
        QVERIFY(childNames(root).contains("测片类") && childNames(root).contains("测架类"));
        QTreeWidgetItem *cat11 = form.findNode(TFzkxxsz::CategoryNode, "11");
        // Children of a category are only loaded when it is expanded; after expanding, its items
        // come before its sub-categories.
        QCOMPARE(cat11->childCount(), 0);   // not loaded before it opens
        cat11->setExpanded(true);
        QCOMPARE(childNames(cat11), QStringList({"镜片一", "单光类"}));
        form.show();
        QCOMPARE(form.RzComboBox1->count(), 2);
        QCOMPARE(form.levelCode(), QString("0000"));
        // Level 0000 at the root shows its three lines (I1, I2, I3). Selecting 11 narrows this to
        // I1 and I2, and level 0001 shows 0 because its only line, I3, lies in category 12.
        QCOMPARE(env.dm->ADOQcxfx2->RecordCount(), 3);
        form.RzTreeView1->setCurrentItem(cat11);
        QCOMPARE(env.dm->ADOQcxfx2->RecordCount(), 2);
        form.RzComboBox1->setCurrentIndex(1);
        QCOMPARE(env.dm->ADOQcxfx2->RecordCount(), 0);
        form.RzComboBox1->setCurrentIndex(0);
        // Queues a yes for the confirmation that "全部删除" asks.
        env.ui.answers = {true};
        // Removes level 0000's lines for items under 11 and its descendants only, leaving I3 and
        // every line of level 0001.
        clickButton(&form, "RzBitBtn3");
        QCOMPARE(env.ui.lastMessage(), QString("真的要删除类别 测片类 的折扣信息吗？"));
        QCOMPARE(lines(env, "0000"), QStringList({"I3:价:50"}));
        QCOMPARE(lines(env, "0001"), QStringList({"I3:折:0.5"}));
        clickButton(&form, "RzBitBtn3");
        QCOMPARE(env.ui.lastMessage(), QString("没有可删除的信息！"));
        form.RzTreeView1->setCurrentItem(root);
        // RzBitBtn1 with the root selected is refused, because a discount needs an item or
        // category.
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), QString("请在左边选择要设置的项目或类别！"));
    }

    // The window lists a level's lines, searched by code, barcode, mnemonic and name.
    void windowLines()
    {
        TestEnv env;
        addLevel(env, "0000", "金卡");
        addLevel(env, "0001", "银卡");
        addCatalogue(env);
        LevelOps::saveDiscount(env.dm.get(), {"0000", "11", true}, false, 0.9);
        LevelOps::saveDiscount(env.dm.get(), {"0001", "I3", false}, false, 0.5);
        TFkhlbsz window(env.dm.get());
        // At the root the grid shows lines of every level: two for 0000 plus one for 0001.
        QCOMPARE(env.dm->ADOQcxfx->RecordCount(), 3);   // the root: every level
        window.RzTreeView1->setCurrentItem(window.findLevel("0000"));
        QCOMPARE(env.dm->ADOQcxfx->RecordCount(), 2);
        // The search matches I2's name "单光片", leaving one line.
        window.RzEdit1->setText("单光");
        QCOMPARE(env.dm->ADOQcxfx->RecordCount(), 1);
        env.ui.answers = {true};
        // After the queued yes, only the line the search left is deleted, so I1's line stays and
        // the grid empties.
        clickButton(&window, "RzBitBtn4");
        QCOMPARE(lines(env, "0000"), QStringList({"I1:折:0.9"}));
        QCOMPARE(env.dm->ADOQcxfx->RecordCount(), 0);
        clickButton(&window, "RzBitBtn4");
        QCOMPARE(env.ui.lastMessage(), QString("没有可操作的信息！"));
        window.RzEdit1->clear();
        // With the search cleared, RzBitBtn5 asks to delete every line of the selected level 0000;
        // with no answer queued the test still expects them gone, and level 0001 is untouched.
        clickButton(&window, "RzBitBtn5");
        QCOMPARE(env.ui.lastMessage(), QString("删除可能会造成部分数据的丢失,真的要删除金卡的所有信息吗？"));
        QCOMPARE(lines(env, "0000"), QStringList());
        QCOMPARE(lines(env, "0001"), QStringList({"I3:折:0.5"}));
    }
};

QTEST_MAIN(TestLevels)
#include "tst_levels.moc"
