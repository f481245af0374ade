// Item list TFxfxmsz: category tree and its maintenance, the list and its search,
// item deletion, labels, the import call point and the main-window buttons.
#include "TestEnv.h"
#include "core/SystemIni.h"
#include "stock/CatalogueOps.h"
#include "stock/CategoryTree.h"
#include "stock/ItemLabels.h"
#include "stock/Pxfxmsz.h"
#include "stock/pjjcpsz.h"
#include "stock/pxfxmxx.h"
#include "widgets/DBGrid.h"
#include "widgets/Hooks.h"
#include "widgets/Navigation.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace CategoryTree;

namespace {

// Drives the item-list form TFxfxmsz and the CategoryTree, CatalogueOps and ItemLabels functions
// against a TestEnv database. Categories live in xmlb as a tree under code XFXMFL: each row stores
// its Parent, its depth in leve, and in Remark and SRemark the codes of its level-1 and level-0
// ancestors. Items in xfxm point at a category through their xmlb column. Tests call prepare to
// put an operator and an item type on the session before opening the form. Buttons are clicked by
// object name, and env.ui records messages, answers questions and intercepts modal dialogs.
void addCategory(TestEnv &env, const QString &code, const QString &name, const QString &parent, int depth,
                 const QString &remark, const QString &sremark, const QString &type = QStringLiteral("镜片"),
                 const QString &sign = QStringLiteral("1"))
{
    env.exec("insert into xmlb(kinid,kindname,Parent,sign,Remark,leve,SRemark,lbfl) values(:a,:b,:c,:s,:r,:l,:sr,:t)",
             {{"a", code}, {"b", name}, {"c", parent}, {"s", sign}, {"r", remark}, {"l", depth}, {"sr", sremark},
              {"t", type}});
}

// Each item gets sell price 12.5 and unit 副. stopped sets xmStop to 1, which the hide-stopped box
// filters on.
void addItem(TestEnv &env, const QString &code, const QString &name, const QString &category, bool stopped = false,
             const QString &jp = QString(), const QString &type = QStringLiteral("镜片"))
{
    env.exec("insert into xfxm(Xmbm,xmmc,Xmjp,xmlb,xmStop,xmzs,xmfl,xmxsj,Xmdw) values(:a,:b,:j,:c,:s,1,:t,12.5,'副')",
             {{"a", code}, {"b", name}, {"j", jp}, {"c", category}, {"s", stopped ? 1 : 0}, {"t", type}});
}

// Fetches every row of the grid's query before reading Xmbm, and sorts the codes so that the
// form's listing order does not matter.
QStringList listedCodes(TFxfxmsz &form)
{
    Query *q = form.DBGridEh1->query();
    q->fetchAll();
    QStringList out;
    for (int r = 0; r < q->RecordCount(); ++r)
        out << q->value(r, QStringLiteral("Xmbm")).toString();
    out.sort();
    return out;
}

// The lens tree of these tests: 镜片 (delivered, 0000XFXMFL) > 单光 > 树脂 > 1.56.
struct Tree {
    // Codes of the four levels, where level0 is the delivered lens category.
    QString level0, level1, level2, level3;
};
// level0 comes from the seeded data, and each deeper code is a four-character prefix before its
// parent's code. Remark holds the level-1 code and SRemark the level-0 code for every depth from 1
// down.
Tree lensTree(TestEnv &env)
{
    Tree t;
    t.level0 = env.scalar("select kinid from xmlb where lbfl='镜片'").toString();
    t.level1 = "0101" + t.level0;
    t.level2 = "0102" + t.level1;
    t.level3 = "0103" + t.level2;
    addCategory(env, t.level1, "单光", t.level0, 1, t.level1, t.level0);
    addCategory(env, t.level2, "树脂", t.level1, 2, t.level1, t.level0);
    addCategory(env, t.level3, "1.56", t.level2, 3, t.level1, t.level0);
    return t;
}

void prepare(TestEnv &env, const QString &type = QStringLiteral("镜片"))
{
    // The form and the editors read the operator and the type from the session, so both are set
    // before any form is built.
    env.dm->Session.operatorCode = QStringLiteral("Admin");
    env.dm->Session.itemType = type;
}

} // namespace

class TestXfxmsz : public QObject {
    Q_OBJECT

private slots:
    // Clears the import hook after every test so that importCallPoint's lambda, which captures a
    // local counter, is never called later.
    void cleanup() { stockHooks().importItems = nullptr; }

    // ---- tree loader -----------------------------------------------------------------

    void treeOfTheCurrentType()
    {
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        // This frame category must not appear in a form opened for lenses.
        addCategory(env, "0200XFXMFL", "板材", "XFXMFL", 0, "", "0200XFXMFL", "镜架");
        TFxfxmsz form(env.dm.get());
        QTreeWidgetItem *root = form.rootNode();
        QCOMPARE(form.RzTreeView1->topLevelItemCount(), 1);
        QCOMPARE(root->text(0), QStringLiteral("项目分类"));
        // The root node carries code XFXMFL and depth -1, one less than the top categories.
        QCOMPARE(root->data(0, CodeRole).toString(), QStringLiteral("XFXMFL"));
        QCOMPARE(root->data(0, DepthRole).toInt(), -1);
        QCOMPARE(root->childCount(), 1);
        QCOMPARE(root->child(0)->text(0), QStringLiteral("镜片"));
        QTreeWidgetItem *leaf = form.findNode(t.level3);
        QVERIFY(leaf);
        QCOMPARE(leaf->data(0, DepthRole).toInt(), 3);
        QCOMPARE(leaf->data(0, RemarkRole).toString(), t.level1);
        QCOMPARE(leaf->data(0, SRemarkRole).toString(), t.level0);
        // The parent of the deepest node is expanded when the tree loads.
        QVERIFY(form.findNode(t.level2)->isExpanded());
        QVERIFY(!form.findNode("0200XFXMFL"));
    }

    // The loader the stock forms and sales queries call: every type, under the caller's root.
    void loaderAcrossTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("level0");
        // An empty type loads every type's level-0 category, six in the seeded data, while a named
        // type loads only its own.
        QTest::newRow("all types") << "" << 6;
        QTest::newRow("frames only") << "镜架" << 1;
    }
    void loaderAcrossTypes()
    {
        QFETCH(QString, type);
        QFETCH(int, level0);
        TestEnv env;
        const Tree t = lensTree(env);
        // makeRoot gives a free-standing root node that the unique_ptr owns.
        std::unique_ptr<QTreeWidgetItem> root(makeRoot());
        LoadCategoryTree(env.dm.get(), root.get(), "XFXMFL", type);
        QCOMPARE(root->childCount(), level0);
        QCOMPARE(bool(findNode(root.get(), t.level3)), type.isEmpty());
        // A subtree on its own, below any code.
        std::unique_ptr<QTreeWidgetItem> sub(makeRoot());
        // Loading below level1 gives level2 as the only child, with 1.56 beneath it.
        LoadCategoryTree(env.dm.get(), sub.get(), t.level1);
        QCOMPARE(sub->childCount(), 1);
        QCOMPARE(sub->child(0)->child(0)->text(0), QStringLiteral("1.56"));
    }

    // ---- the list ----------------------------------------------------------------------

    void listing_data()
    {
        QTest::addColumn<QString>("category");   // "" root, else level0/level1/level3
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("hideStopped");
        QTest::addColumn<QStringList>("expected");
        // Selecting a category lists its own items and those of all its descendants. A4 is stopped
        // and has mnemonic szzjm. B1 is a frame item that matches zjm but must never show on this
        // lens form.
        QTest::newRow("all of the type") << "" << "" << false << QStringList{"A1", "A2", "A3", "A4"};
        QTest::newRow("level 0 with descendants") << "level0" << "" << false << QStringList{"A1", "A2", "A3", "A4"};
        QTest::newRow("level 1") << "level1" << "" << false << QStringList{"A2", "A3", "A4"};
        QTest::newRow("leaf") << "level3" << "" << false << QStringList{"A3", "A4"};
        // Search ignores the code's case, matches part of the name or the mnemonic, and trims the
        // text. 镜 matches only A1's name.
        QTest::newRow("by code") << "" << "a2" << false << QStringList{"A2"};
        QTest::newRow("by name") << "" << "树脂" << false << QStringList{"A3", "A4"};
        QTest::newRow("by mnemonic") << "" << "zjm" << false << QStringList{"A4"};
        QTest::newRow("trimmed") << "" << "  zjm " << false << QStringList{"A4"};
        QTest::newRow("one character") << "" << "镜" << false << QStringList{"A1"};
        QTest::newRow("hide stopped") << "" << "" << true << QStringList{"A1", "A2", "A3"};
        QTest::newRow("nothing") << "" << "没有" << false << QStringList{};
    }
    void listing()
    {
        QFETCH(QString, category);
        QFETCH(QString, search);
        QFETCH(bool, hideStopped);
        QFETCH(QStringList, expected);
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        addCategory(env, "0300XFXMFL", "镜架类", "XFXMFL", 0, "", "0300XFXMFL", "镜架");
        addItem(env, "A1", "普通镜片", t.level0);
        addItem(env, "A2", "单光片", t.level1);
        addItem(env, "A3", "树脂1.56", t.level3);
        addItem(env, "A4", "树脂钻晶", t.level3, true, "szzjm");
        addItem(env, "B1", "镜架树脂", "0300XFXMFL", false, "zjm", "镜架");
        // The setting is written before the form opens, so the box starts in that state.
        env.dm->Config->writeBool("BXSTZXM", "BXSTZXM", hideStopped);
        TFxfxmsz form(env.dm.get());
        form.show();
        QCOMPARE(form.RzCheckBox1->isChecked(), hideStopped);
        const QHash<QString, QString> codes = {{"level0", t.level0}, {"level1", t.level1}, {"level3", t.level3}};
        if (!category.isEmpty())
            form.RzTreeView1->setCurrentItem(form.findNode(codes.value(category)));
        form.RzEdit1->setText(search);
        // FlushSearch runs the pending search at once instead of waiting for the event loop.
        form.FlushSearch();
        QCOMPARE(listedCodes(form), expected);
        // Opening the form writes exactly one DK log entry.
        QCOMPARE(env.count("xtrz where xtrz_nr='打开项目设置窗口' and xtrz_lb='DK'"), 1);
    }

    // The hide-stopped box is written when clicked and read again after a restart.
    void hideStoppedSurvivesRestart()
    {
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        addItem(env, "A1", "在用", t.level0);
        addItem(env, "A2", "停用", t.level0, true);
        {
            TFxfxmsz form(env.dm.get());
            form.show();
            QCOMPARE(listedCodes(form), QStringList({"A1", "A2"}));
            // Clicking the box both refilters the list and writes BXSTZXM to System.ini in the
            // program folder.
            form.RzCheckBox1->click();
            QCOMPARE(listedCodes(form), QStringList({"A1"}));
        }
        SystemIni ini(env.folder() + "System.ini");
        QVERIFY(ini.BXSTZXM());
        // The workstation starts again: a new data module on the same program folder.
        env.dm.reset(new TFdm(env.dir.path() + "/prog"));
        prepare(env);
        TFxfxmsz again(env.dm.get());
        again.show();
        QVERIFY(again.RzCheckBox1->isChecked());
        QCOMPARE(listedCodes(again), QStringList({"A1"}));
    }

    // Keystrokes before the search runs make one search; a list action acts on the final text.
    void searchCoalescesAndActsOnFinalText()
    {
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        addItem(env, "A1", "甲镜片", t.level0);
        addItem(env, "A2", "乙镜片", t.level0);
        TFxfxmsz form(env.dm.get());
        form.show();
        form.RzEdit1->setText("甲");
        // Two edits before the event loop turns leave a single search pending, with the text 乙.
        form.RzEdit1->setText("乙");
        QVERIFY(form.searchPending());
        QStringList editedCode;
        env.ui.onModal([&](QDialog *d) {
            editedCode << static_cast<TItemEditor *>(d)->RzEdit1->text();
            d->reject();
        });
        // The edit button runs the pending search first, so the editor opens on A2 and nothing is
        // left pending.
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(editedCode, QStringList({"A2"}));
        QVERIFY(!form.searchPending());
        // Pending keystrokes run once the event loop turns.
        form.RzEdit1->setText("甲");
        // QTRY_VERIFY spins the event loop until the delayed search has run.
        QTRY_VERIFY(!form.searchPending());
        QCOMPARE(listedCodes(form), QStringList({"A1"}));
    }

    // The editor that opens depends on the item type; the grid's double click edits.
    void editorByType_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("editor");
        // Tfxfxmxx edits 镜片, 老花镜 and 隐形, and every other type here gets Tfjjcpsz.
        QTest::newRow("镜片") << "镜片" << "Tfxfxmxx";
        QTest::newRow("老花镜") << "老花镜" << "Tfxfxmxx";
        QTest::newRow("隐形") << "隐形" << "Tfxfxmxx";
        QTest::newRow("镜架") << "镜架" << "Tfjjcpsz";
        QTest::newRow("太阳镜") << "太阳镜" << "Tfjjcpsz";
        QTest::newRow("护理") << "护理" << "Tfjjcpsz";
    }
    void editorByType()
    {
        QFETCH(QString, type);
        QFETCH(QString, editor);
        TestEnv env;
        prepare(env, type);
        TFxfxmsz form(env.dm.get());
        form.show();
        env.ui.onModal([](QDialog *d) { d->reject(); });
        clickButton(&form, "RzBitBtn1");
        // modalsShown lists the class name of each modal that opened; the add button opens exactly
        // one editor.
        QCOMPARE(env.ui.modalsShown, QStringList({editor}));
    }

    // An add made in the editor shows in the list at once.
    void addRefreshesList()
    {
        TestEnv env;
        prepare(env);
        env.exec("insert into jldw(dwcode,dwmc) values('240101000','片')");
        TFxfxmsz form(env.dm.get());
        form.show();
        QCOMPARE(listedCodes(form), QStringList());
        env.ui.onModal([](QDialog *d) {
            auto *e = static_cast<TItemEditor *>(d);
            e->RzEdit2->setText("新片");
            // Save must succeed inside the dialog. Even though the dialog is then rejected, the
            // list shows the saved item with the code it was given.
            QVERIFY(e->Save());
            d->reject();
        });
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(listedCodes(form), QStringList({"2401050000"}));
    }

    // ---- categories --------------------------------------------------------------------

    // New codes: max(id) as "0000" followed by the parent's code (siblings) or the
    // selected code (children).
    void newCategories_data()
    {
        QTest::addColumn<QString>("selected");  // "root", "level0" … "level2"
        QTest::addColumn<bool>("child");
        QTest::addColumn<QString>("parent");    // of the new row
        QTest::addColumn<int>("depth");
        QTest::addColumn<QString>("remark");    // "new", "" or a level name
        QTest::addColumn<QString>("sremark");
        QTest::newRow("child of the root") << "root" << true << "root" << 0 << "" << "new";
        QTest::newRow("child of level 0") << "level0" << true << "level0" << 1 << "new" << "level0";
        QTest::newRow("child of level 1") << "level1" << true << "level1" << 2 << "level1" << "level0";
        QTest::newRow("child of level 2") << "level2" << true << "level2" << 3 << "level1" << "level0";
        QTest::newRow("sibling of level 0") << "level0" << false << "root" << 0 << "" << "new";
        QTest::newRow("sibling of level 1") << "level1" << false << "level0" << 1 << "new" << "level0";
        QTest::newRow("sibling of level 2") << "level2" << false << "level1" << 2 << "level1" << "level0";
    }
    void newCategories()
    {
        QFETCH(QString, selected);
        QFETCH(bool, child);
        QFETCH(QString, parent);
        QFETCH(int, depth);
        QFETCH(QString, remark);
        QFETCH(QString, sremark);
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        const QHash<QString, QString> codes = {{"root", "XFXMFL"}, {"level0", t.level0}, {"level1", t.level1},
                                               {"level2", t.level2}, {"", ""}};
        TFxfxmsz form(env.dm.get());
        form.show();
        form.RzTreeView1->setCurrentItem(form.findNode(codes.value(selected)));
        // The number is read before the click from max(id), padded to four digits, so a max id of
        // 7 gives 0007. It is followed by the selected node's code for a child, or by the code of
        // the selected node's parent for a sibling.
        const QString number = QStringLiteral("%1").arg(env.scalar("select max(id) from xmlb").toInt(), 4, 10, QChar('0'));
        clickButton(&form, child ? "RzBitBtn9" : "RzBitBtn8");
        const QString code = number + codes.value(parent);
        // "new" stands for the code just made, so a level-0 row's SRemark and a level-1 row's
        // Remark are its own code.
        const auto value = [&](const QString &v) { return v == "new" ? code : codes.value(v); };
        QCOMPARE(env.rows("select kinid,kindname,Parent,sign,Remark,leve,SRemark,lbfl from xmlb where kinid=" +
                          TFdm::Quoted(code)),
                 (QList<QStringList>{{code, "新类别", codes.value(parent), "1", value(remark), QString::number(depth),
                                      value(sremark), "镜片"}}));
        // The new node is selected and placed under its parent's node with the expected depth.
        QTreeWidgetItem *node = form.findNode(code);
        QVERIFY(node);
        QCOMPARE(form.RzTreeView1->currentItem(), node);
        QCOMPARE(node->parent(), form.findNode(codes.value(parent)));
        QCOMPARE(node->data(0, DepthRole).toInt(), depth);
    }

    // A sibling's code takes its parent's code with "SPFL" written "CPL".
    void spflBecomesCpl()
    {
        TestEnv env;
        prepare(env);
        addCategory(env, "0100SpflXFXMFL", "特殊", "XFXMFL", 0, "", "0100SpflXFXMFL");
        addCategory(env, "0200x0100SpflXFXMFL", "下级", "0100SpflXFXMFL", 1, "0200x0100SpflXFXMFL", "0100SpflXFXMFL");
        TFxfxmsz form(env.dm.get());
        form.RzTreeView1->setCurrentItem(form.findNode("0200x0100SpflXFXMFL"));
        const QString number = QStringLiteral("%1").arg(env.scalar("select max(id) from xmlb").toInt(), 4, 10, QChar('0'));
        clickButton(&form, "RzBitBtn8");
        // The Spfl in the parent's code is matched in any case and becomes CPL in the new code.
        QCOMPARE(env.count("xmlb where kinid=" + TFdm::Quoted(number + "0100CPLXFXMFL")), 1);
        // The parent column keeps the parent's real code.
        QCOMPARE(env.scalar("select Parent from xmlb where kinid=" + TFdm::Quoted(number + "0100CPLXFXMFL")).toString(),
                 QStringLiteral("0100SpflXFXMFL"));
    }

    void childRefusedUnderCategoryWithItems()
    {
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        addItem(env, "A1", "片", t.level3);
        TFxfxmsz form(env.dm.get());
        form.RzTreeView1->setCurrentItem(form.findNode(t.level3));
        const int before = env.count("xmlb");
        // A category that holds items refuses children: the message is shown, nothing is written
        // and no node appears.
        clickButton(&form, "RzBitBtn9");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("当前目录已经存在具体的信息，不能再添加子目录！"));
        QCOMPARE(env.count("xmlb"), before);
        QCOMPARE(form.findNode(t.level3)->childCount(), 0);
    }

    // A failed insert leaves no node that the database lacks.
    void failedInsertAddsNoNode_data()
    {
        QTest::addColumn<bool>("child");
        QTest::addColumn<QString>("message");
        QTest::newRow("child") << true << "请选择要增加的分类！";
        QTest::newRow("sibling") << false << "操作失败！";
    }
    void failedInsertAddsNoNode()
    {
        QFETCH(bool, child);
        QFETCH(QString, message);
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        // Every insert into xmlb is refused. Each button shows its own message, and the tree keeps
        // its node counts.
        QVERIFY(TestEnv::failChanges(env.dm.get(), "refuse_xmlb", "INSERT", "xmlb"));
        TFxfxmsz form(env.dm.get());
        QTreeWidgetItem *s = form.findNode(t.level2);
        form.RzTreeView1->setCurrentItem(s);
        const int nodesBelow = s->childCount(), nodesBeside = s->parent()->childCount();
        clickButton(&form, child ? "RzBitBtn9" : "RzBitBtn8");
        QCOMPARE(env.ui.lastMessage(), message);
        QCOMPARE(s->childCount(), nodesBelow);
        QCOMPARE(s->parent()->childCount(), nodesBeside);
    }

    void treeButtonsFollowSelection()
    {
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        TFxfxmsz form(env.dm.get());
        form.RzTreeView1->setCurrentItem(form.rootNode());
        // At the root only adding a child is allowed; of the menu entries, N2 is enabled and N1 is
        // not.
        QCOMPARE(QList<bool>({form.RzBitBtn8->isEnabled(), form.RzBitBtn9->isEnabled(), form.RzBitBtn10->isEnabled(),
                              form.RzBitBtn11->isEnabled(), form.N1->isEnabled(), form.N2->isEnabled()}),
                 QList<bool>({false, true, false, false, false, true}));
        form.RzTreeView1->setCurrentItem(form.findNode(t.level1));
        // A level-1 node allows adding a sibling, renaming and deleting, and it enables N4.
        QVERIFY(form.RzBitBtn8->isEnabled() && form.RzBitBtn10->isEnabled() && form.RzBitBtn11->isEnabled());
        QVERIFY(form.N4->isEnabled());
    }

    // The rename is written and logged only when it succeeds.
    void rename_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("succeeds") << false;
        QTest::newRow("fails") << true;
    }
    void rename()
    {
        QFETCH(bool, fails);
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        if (fails)
            QVERIFY(TestEnv::failChanges(env.dm.get(), "refuse_rename", "UPDATE", "xmlb"));
        TFxfxmsz form(env.dm.get());
        QTreeWidgetItem *node = form.findNode(t.level1);
        // Editing the node's text is itself the rename: it writes kindname and logs SCXG with the
        // old and new names. When the write fails, the old text is put back.
        node->setText(0, "单光镜片");
        QCOMPARE(env.scalar("select kindname from xmlb where kinid=" + TFdm::Quoted(t.level1)).toString(),
                 fails ? QStringLiteral("单光") : QStringLiteral("单光镜片"));
        QCOMPARE(node->text(0), fails ? QStringLiteral("单光") : QStringLiteral("单光镜片"));
        QCOMPARE(env.count("xtrz where xtrz_nr='修改单光 为 单光镜片' and xtrz_lb='SCXG'"), fails ? 0 : 1);
        // An emptied name is not taken.
        node->setText(0, "");
        QCOMPARE(node->text(0), fails ? QStringLiteral("单光") : QStringLiteral("单光镜片"));
    }

    void renameRefusedOnRoot()
    {
        TestEnv env;
        prepare(env);
        TFxfxmsz form(env.dm.get());
        form.RzTreeView1->setCurrentItem(form.rootNode());
        // The buttons are forced on so that the click reaches the handler's own guard against the
        // root.
        form.N3->setEnabled(true);
        form.RzBitBtn10->setEnabled(true);
        clickButton(&form, "RzBitBtn10");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("系统默认不允许修改或删除！"));
    }

    void deleteCategoryRefusals_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("message");
        // Level 0 is delivered and refused outright, level 2 has a child, and level 3 holds A1.
        // Each refusal leaves both the row and the node in place.
        QTest::newRow("delivered") << "level0" << "系统默认不允许修改或删除！";
        QTest::newRow("has children") << "level2" << "请删除当前目录下的分类！";
        QTest::newRow("holds items") << "level3" << "当前目录已经存在具体的项目，请删除列表的信息后再删除此目录！";
    }
    void deleteCategoryRefusals()
    {
        QFETCH(QString, selected);
        QFETCH(QString, message);
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        addItem(env, "A1", "片", t.level3);
        const QHash<QString, QString> codes = {{"level0", t.level0}, {"level2", t.level2}, {"level3", t.level3}};
        TFxfxmsz form(env.dm.get());
        form.RzTreeView1->setCurrentItem(form.findNode(codes.value(selected)));
        const int before = env.count("xmlb");
        clickButton(&form, "RzBitBtn11");
        QCOMPARE(env.ui.lastMessage(), message);
        QCOMPARE(env.count("xmlb"), before);
        QVERIFY(form.findNode(codes.value(selected)));
    }

    void deleteCategoryConfirmed_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteCategoryConfirmed()
    {
        QFETCH(bool, yes);
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        TFxfxmsz form(env.dm.get());
        form.RzTreeView1->setCurrentItem(form.findNode(t.level3));
        // answers holds the reply to the next confirmation. Yes removes the row and the node and
        // logs SCXG, while no changes nothing.
        env.ui.answers = {yes};
        clickButton(&form, "RzBitBtn11");
        // The confirmation names the category being deleted.
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("真的要删除 1.56 吗？"));
        QCOMPARE(env.count("xmlb where kinid=" + TFdm::Quoted(t.level3)), yes ? 0 : 1);
        QCOMPARE(bool(form.findNode(t.level3)), !yes);
        QCOMPARE(env.count("xtrz where xtrz_nr='删除1.56' and xtrz_lb='SCXG'"), yes ? 1 : 0);
    }

    // ---- items -------------------------------------------------------------------------

    void deleteItem_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<QString>("message");
        // A stock of -1 means no kcmx row. Zero stock or no row leads to the confirmation
        // question, while any nonzero stock, negative included, refuses with the message about
        // stopping the item.
        QTest::newRow("no stock line") << -1.0 << true
                                       << "删除此项目可能会造成部分数据的丢失,系统建议停用该项目,真的要删除吗？";
        QTest::newRow("stock line at zero") << 0.0 << true
                                            << "删除此项目可能会造成部分数据的丢失,系统建议停用该项目,真的要删除吗？";
        QTest::newRow("stock") << 3.0 << false << "该项目还有库存，不能删除！请勾选“停止消费”停用该项目。";
        QTest::newRow("negative stock") << -2.0 << false << "该项目还有库存，不能删除！请勾选“停止消费”停用该项目。";
    }
    void deleteItem()
    {
        QFETCH(double, stock);
        QFETCH(bool, deleted);
        QFETCH(QString, message);
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        addItem(env, "A1", "片", t.level3);
        if (stock != -1.0)
            env.exec("insert into kcmx(bh,kc,CkNum) values('A1',:k,'000')", {{"k", stock}});
        TFxfxmsz form(env.dm.get());
        form.show();
        clickButton(&form, "RzBitBtn3");
        QCOMPARE(env.ui.lastMessage(), message);
        QCOMPARE(env.count("xfxm"), deleted ? 0 : 1);
        // Deleting the item leaves its kcmx row in place.
        QCOMPARE(env.count("kcmx"), stock != -1.0 ? 1 : 0);
        QCOMPARE(listedCodes(form), deleted ? QStringList() : QStringList({"A1"}));
    }

    void emptyListActions_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("edit") << "RzBitBtn2";
        QTest::newRow("delete") << "RzBitBtn3";
    }
    void emptyListActions()
    {
        QFETCH(QString, button);
        TestEnv env;
        prepare(env);
        TFxfxmsz form(env.dm.get());
        form.show();
        clickButton(&form, button);
        // With no rows, edit and delete show the same message and open no dialog.
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("没有可操作的信息！"));
        QVERIFY(env.ui.modalsShown.isEmpty());
    }

    // ---- labels, import, buttons ------------------------------------------------------

    void labels_data()
    {
        QTest::addColumn<bool>("templatePresent");
        QTest::newRow("template") << true;
        QTest::newRow("missing") << false;
    }
    void labels()
    {
        QFETCH(bool, templatePresent);
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        addItem(env, "A1", "树脂<1.56>", t.level3);
        addItem(env, "A2", "单光片", t.level1);
        if (templatePresent) {
            QDir().mkpath(env.folder() + "Report");
            QFile f(ItemLabels::templatePath(env.dm.get()));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The template uses {{count}}, an {{#items}} section and {{code}}, {{name}} and
            // {{price}} for each item.
            f.write("<p>共{{count}}张</p>{{#items}}<p>{{code}} {{name}} ￥{{price}}</p>{{/items}}");
        }
        TFxfxmsz form(env.dm.get());
        form.show();
        form.RzTreeView1->setCurrentItem(form.findNode(t.level3));
        clickButton(&form, "RzBitBtn6");
        if (templatePresent) {
            // Only A1 under the selected leaf is printed, with its price as 12.50, and the angle
            // brackets in its name survive as text. The printed entry starts with the title 商品标签.
            QCOMPARE(env.ui.printed, QStringList({"商品标签\n共1张\nA1 树脂<1.56> ￥12.50"}));
        } else {
            // Without the template file the button reports it missing and prints nothing.
            QCOMPARE(env.ui.lastMessage(), QStringLiteral("系统未检测到 商品标签 文件！"));
            QVERIFY(env.ui.printed.isEmpty());
        }
    }

    // The shipped template renders the listed items.
    void shippedLabelTemplate()
    {
        TestEnv env;
        prepare(env);
        const Tree t = lensTree(env);
        addItem(env, "A1", "单光片", t.level1);
        // The template is read from the Report folder of the source tree, two levels above this
        // file.
        QFile f(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + "/../../Report/商品标签.html");
        QVERIFY(f.open(QIODevice::ReadOnly));
        // itemListSql gets the type, an empty category and search, and false so that stopped items
        // are not hidden.
        const QString html = ItemLabels::render(env.dm.get(), QString::fromUtf8(f.readAll()),
                                                CatalogueOps::itemListSql(env.dm.get(), "镜片", "", "", false));
        QVERIFY(html.contains("单光片"));
        QVERIFY(html.contains("A1"));
        QVERIFY(html.contains("12.50"));
    }

    void importCallPoint()
    {
        TestEnv env;
        prepare(env);
        {
            TFxfxmsz form(env.dm.get());
            // With no import hook set, the import button is disabled.
            QVERIFY(!form.RzBitBtn5->isEnabled());
        }
        int calls = 0;
        // The hook receives the data module and a parent widget; here it only counts calls.
        stockHooks().importItems = [&](TFdm *, QWidget *) { ++calls; };
        TFxfxmsz form(env.dm.get());
        form.show();
        QVERIFY(form.RzBitBtn5->isEnabled());
        clickButton(&form, "RzBitBtn5");
        QCOMPARE(calls, 1);
        env.exec("delete from xmlb");
        // With xmlb emptied, the button asks for a category first and does not call the hook.
        clickButton(&form, "RzBitBtn5");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("请添加分类"));
        QCOMPARE(calls, 1);
    }

    void mainWindowButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("type");
        QTest::newRow("镜片管理") << "RzBmpButton14" << "镜片";
        QTest::newRow("镜架管理") << "RzBmpButton13" << "镜架";
        QTest::newRow("太阳镜管理") << "RzBmpButton15" << "太阳镜";
        QTest::newRow("老花镜管理") << "RzBmpButton16" << "老花镜";
        QTest::newRow("护理产品") << "RzBmpButton12" << "护理";
        QTest::newRow("隐形镜片") << "RzBmpButton17" << "隐形";
    }
    void mainWindowButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, type);
        TestEnv env;
        QString shownType;
        int categories = -1;
        // Each main-window button opens the form as a modal. This handler records the session type
        // and the root's children while the form is open, then closes it.
        env.ui.onModal([&](QDialog *d) {
            auto *form = qobject_cast<TFxfxmsz *>(d);
            QVERIFY(form);
            shownType = env.dm->Session.itemType;
            categories = form->rootNode()->childCount();
            QCOMPARE(form->rootNode()->child(0)->text(0), type);
            d->reject();
        });
        QVERIFY(Navigation::hasOpener(button));
        // The opener is called with no parent widget.
        Navigation::opener(button)(env.dm.get(), nullptr);
        QCOMPARE(shownType, type);
        QCOMPARE(categories, 1);
        // Once the form has closed, the ADOQcxfx query is no longer active.
        QVERIFY(!env.dm->ADOQcxfx->Active());
    }
};

QTEST_MAIN(TestXfxmsz)
#include "tst_xfxmsz.moc"
