// Staff list, position tree and staff editor.
#include "TestEnv.h"
#include "widgets/Navigation.h"
#include "staff/PJkzdxx.h"
#include "staff/Pjkzdxxsz.h"
#include "staff/Pygzl.h"
#include "staff/StaffOps.h"
#include "staff/pygzlxx.h"
#include "util/Pinyin.h"

#include <QComboBox>
#include <QFile>
#include "widgets/DateEdit.h"
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include "widgets/DBGrid.h"
#include <QTreeWidget>
#include <QtTest>

namespace {

// Inserts a staff row in the normal state at point of sale "000" unless told otherwise. Tests that
// compare list order pass distinct creation times.
void addStaff(TestEnv &env, const QString &code, const QString &name, const QString &position,
              const QString &pos = "000", const QString &created = "2024-01-01 09:00:00")
{
    env.exec("insert into ygzl(yggh,ygxm,ygzw,dqzt,yg_syd,zjsj) values(:a,:b,:c,'正常',:d,:e)",
             {{"a", code}, {"b", name}, {"c", position}, {"d", pos}, {"e", created}});
}

// Inserts an active position (sign '1') at the given depth. The codes used here follow the four
// digits plus parent code form, e.g. 00020001ZWJB under 0001ZWJB.
void addPosition(TestEnv &env, const QString &code, const QString &name, const QString &parent, int depth)
{
    env.exec("insert into Zwjb(kinid,kindname,Parent,sign,leve) values(:a,:b,:c,'1',:d)",
             {{"a", code}, {"b", name}, {"c", parent}, {"d", depth}});
}

// Collects the shown text of one grid column, top row first. An empty grid gives an empty list.
QStringList gridColumn(DBGrid *grid, int column)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->cellText(r, column);
    return out;
}

// Returns the texts of direct children only, in tree order. Grandchildren are not included.
QStringList childNames(QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

} // namespace

// Tests for the staff list TFygzl, its position tree and the staff editor TFygzlxx. Each test
// builds its own TestEnv, so no data carries over between tests. A fresh environment already holds
// one position, JSZWJB named 技师.
class TestYgzl : public QObject {
    Q_OBJECT

private slots:
    // No shared setup; every test creates its own environment.
    void init() {}

    // ---- numbering -----------------------------------------------------------------

    void staffNumbering_data()
    {
        QTest::addColumn<int>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty table") << 0 << "000";
        QTest::newRow("after 000") << 1 << "001";
        // Ten staff with codes 000 to 009 exist, so the proposed next code is 010, zero-padded to
        // three digits.
        QTest::newRow("after 009") << 10 << "010";
    }
    void staffNumbering()
    {
        QFETCH(int, existing);
        QFETCH(QString, expected);
        TestEnv env;
        for (int i = 0; i < existing; ++i)
            addStaff(env, QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), "员工", "JSZWJB", "001");
        TFygzlxx editor(env.dm.get(), true);
        QCOMPARE(editor.RzEdit1->text(), expected);
        // In add mode the proposed code can still be overwritten.
        QVERIFY(editor.RzEdit1->isEnabled());
    }

    // ---- positions -----------------------------------------------------------------

    void tree()
    {
        TestEnv env;
        addPosition(env, "0001ZWJB", "店长", "ZWJB", 0);
        addPosition(env, "00020001ZWJB", "副店长", "0001ZWJB", 1);
        TFygzl form(env.dm.get());
        QTreeWidget *tree = form.RzTreeView1;
        QCOMPARE(tree->topLevelItemCount(), 1);
        QTreeWidgetItem *root = tree->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("员工职务级别"));
        QCOMPARE(root->data(0, TFygzl::CodeRole).toString(), QStringLiteral("ZWJB"));
        // The delivered JSZWJB node comes before the added 店长, and both sit directly under the
        // root.
        QCOMPARE(childNames(root), QStringList({"技师", "店长"}));
        QCOMPARE(childNames(root->child(1)), QStringList({"副店长"}));
        // A node that has children is shown expanded.
        QVERIFY(root->child(1)->isExpanded());
        // The depth role comes from the row's leve value, 1 here.
        QCOMPARE(root->child(1)->child(0)->data(0, TFygzl::DepthRole).toInt(), 1);
    }

    // Codes: max(id) as four digits followed by the parent's code; depth follows the parent.
    void addPositionsBelowAndBeside()
    {
        TestEnv env;
        TFygzl form(env.dm.get());
        form.show();
        QTreeWidgetItem *root = form.RzTreeView1->topLevelItem(0);
        form.RzTreeView1->setCurrentItem(root);
        // RzBitBtn1 adds a child under the current node. The new node becomes current and gets the
        // default name.
        clickButton(&form, "RzBitBtn1");
        // Worked code: JSZWJB holds id 1, so max(id) is 1 and the new child of ZWJB gets 0001 +
        // ZWJB = 0001ZWJB.
        QTreeWidgetItem *added = form.findNode("0001ZWJB");
        QVERIFY(added);
        QCOMPARE(form.RzTreeView1->currentItem(), added);
        QCOMPARE(added->text(0), QStringLiteral("职务类别"));

        // The new node is current, so this child goes under it. max(id) is now 2, giving
        // 00020001ZWJB at depth 1.
        clickButton(&form, "RzBitBtn1");   // below the new one
        QVERIFY(form.findNode("00020001ZWJB"));
        form.RzTreeView1->setCurrentItem(form.findNode("00020001ZWJB"));
        // N1 adds a sibling, which takes the current node's parent. max(id) is 3, giving
        // 00030001ZWJB, also under 0001ZWJB.
        form.N1->trigger();                // beside it
        QVERIFY(form.findNode("00030001ZWJB"));
        QCOMPARE(env.rows("select kinid,kindname,Parent,sign,leve from Zwjb where sign='1' order by id"),
                 QList<QStringList>({{"0001ZWJB", "职务类别", "ZWJB", "1", "0"},
                                     {"00020001ZWJB", "职务类别", "0001ZWJB", "1", "1"},
                                     {"00030001ZWJB", "职务类别", "0001ZWJB", "1", "1"}}));
        QCOMPARE(form.findNode("00030001ZWJB")->parent(), added);
        QVERIFY(env.ui.messages().isEmpty());
    }

    void subPositionRefusedUnderPositionWithStaff()
    {
        TestEnv env;
        // JSZWJB now holds a staff member, so it may not get sub-positions.
        addStaff(env, "001", "张三", "JSZWJB");
        TFygzl form(env.dm.get());
        form.show();
        QTreeWidgetItem *node = form.findNode("JSZWJB");
        form.RzTreeView1->setCurrentItem(node);
        const int before = env.count("Zwjb");
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(env.ui.messages(), QStringList({"当前目录已经存在员工资料,不能再添加子目录！"}));
        QCOMPARE(env.count("Zwjb"), before);
        // The refusal adds neither a row nor a tree node.
        QCOMPARE(node->childCount(), 0);
    }

    // A failed insert leaves no node that the database lacks.
    void failedPositionInsertAddsNoNode()
    {
        TestEnv env;
        // Every insert into Zwjb fails from here on.
        QVERIFY(TestEnv::failChanges(env.dm.get(), "noins", "INSERT", "Zwjb"));
        TFygzl form(env.dm.get());
        form.show();
        QTreeWidgetItem *root = form.RzTreeView1->topLevelItem(0);
        form.RzTreeView1->setCurrentItem(form.findNode("JSZWJB"));
        // The sibling add from JSZWJB and the child add from the root both fail. The root must
        // keep only its one child, and the table its one row.
        form.N1->trigger();
        form.RzTreeView1->setCurrentItem(root);
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(root->childCount(), 1);
        QCOMPARE(env.count("Zwjb"), 1);
    }

    void deletePosition_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("deleted");
        // The root and the delivered position are refused as system defaults. A position with
        // children or with staff is refused with its own message. Only the free leaf reaches the
        // confirmation that names it.
        QTest::newRow("root") << "ZWJB" << "系统默认的目录不能被删除！" << false;
        QTest::newRow("delivered") << "JSZWJB" << "系统默认的目录不能被删除！" << false;
        QTest::newRow("with sub-positions") << "0001ZWJB" << "请删除当前目录下的分类！" << false;
        QTest::newRow("holding staff") << "00030001ZWJB" << "请删除列表的员工信息后再删除此目录！" << false;
        // No answers are queued in this test, and the leaf is still deleted, so the unqueued
        // confirmation lets the delete proceed.
        QTest::newRow("free leaf") << "00020001ZWJB" << "真的要删除 收银 吗？" << true;
    }
    void deletePosition()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        QFETCH(bool, deleted);
        TestEnv env;
        addPosition(env, "0001ZWJB", "前台", "ZWJB", 0);
        addPosition(env, "00020001ZWJB", "收银", "0001ZWJB", 1);
        addPosition(env, "00030001ZWJB", "导购", "0001ZWJB", 1);
        addStaff(env, "001", "张三", "00030001ZWJB");
        TFygzl form(env.dm.get());
        form.show();
        form.RzTreeView1->setCurrentItem(form.findNode(code));
        const int before = env.count("Zwjb");
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(env.ui.messages(), QStringList({message}));
        QCOMPARE(env.count("Zwjb"), before - (deleted ? 1 : 0));
        // A deleted position also loses its tree node; a refused one keeps it.
        QCOMPARE(form.findNode(code) == nullptr, deleted);
    }

    void deletePositionAnsweredNo()
    {
        TestEnv env;
        addPosition(env, "0001ZWJB", "前台", "ZWJB", 0);
        // The one queued answer declines the confirmation, so both the row and the node must stay.
        env.ui.answers = {false};
        TFygzl form(env.dm.get());
        form.show();
        form.RzTreeView1->setCurrentItem(form.findNode("0001ZWJB"));
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(env.count("Zwjb where kinid='0001ZWJB'"), 1);
        QVERIFY(form.findNode("0001ZWJB"));
    }

    void renamePosition()
    {
        TestEnv env;
        addPosition(env, "0001ZWJB", "前台", "ZWJB", 0);
        TFygzl form(env.dm.get());
        form.show();
        QTreeWidgetItem *node = form.findNode("0001ZWJB");
        form.RzTreeView1->setCurrentItem(node);
        // N3 makes the current node editable.
        form.N3->trigger();
        QVERIFY(node->flags() & Qt::ItemIsEditable);
        // Setting the item text is enough to store the new name; no separate save step follows.
        node->setText(0, "验光师");
        QCOMPARE(env.scalar("select kindname from Zwjb where kinid='0001ZWJB'").toString(), QStringLiteral("验光师"));
        // An empty name is refused. The node text goes back to the last stored name, and the row
        // keeps it.
        node->setText(0, "");   // an empty name is not stored
        QCOMPARE(node->text(0), QStringLiteral("验光师"));
        QCOMPARE(env.scalar("select kindname from Zwjb where kinid='0001ZWJB'").toString(), QStringLiteral("验光师"));

        // The root and JSZWJB cannot be renamed. Each attempt gives one message, and the node
        // stays read-only.
        for (const char *code : {"ZWJB", "JSZWJB"}) {
            form.RzTreeView1->setCurrentItem(form.findNode(code));
            form.N3->trigger();
            QVERIFY(!(form.findNode(code)->flags() & Qt::ItemIsEditable));
        }
        QCOMPARE(env.ui.messages(), QStringList({"系统默认的目录不能被修改！", "系统默认的目录不能被修改！"}));
        QCOMPARE(env.scalar("select kindname from Zwjb where kinid='JSZWJB'").toString(), QStringLiteral("技师"));
    }

    void popupEntriesOffRootOnly()
    {
        TestEnv env;
        TFygzl form(env.dm.get());
        form.show();
        form.RzTreeView1->setCurrentItem(form.RzTreeView1->topLevelItem(0));
        // The menu is requested by emitting the signal directly. Which entries are enabled depends
        // on the current node.
        emit form.RzTreeView1->customContextMenuRequested(QPoint(1, 1));
        // On the root, both the sibling add (N1) and the rename (N3) are disabled.
        QVERIFY(!form.N1->isEnabled());
        QVERIFY(!form.N3->isEnabled());
        // The menu is hidden before the next request, so each check sees a fresh opening.
        form.PopupMenu1->hide();
        form.RzTreeView1->setCurrentItem(form.findNode("JSZWJB"));
        emit form.RzTreeView1->customContextMenuRequested(QPoint(1, 1));
        QVERIFY(form.N1->isEnabled());
        QVERIFY(form.N3->isEnabled());
        form.PopupMenu1->hide();
    }

    // A position lists its own staff and the staff of every position below it.
    void selectingPositionListsStaffBelow_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("staff");
        // The root lists all staff at point of sale "000" and leaves out 005, which is at "001". A
        // parent also lists the staff of the positions below it.
        QTest::newRow("root: all of this point of sale") << "ZWJB" << QStringList({"001", "002", "003", "004"});
        QTest::newRow("parent") << "0001ZWJB" << QStringList({"002", "003"});
        QTest::newRow("leaf") << "00030001ZWJB" << QStringList({"003"});
        QTest::newRow("delivered") << "JSZWJB" << QStringList({"001"});
    }
    void selectingPositionListsStaffBelow()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, staff);
        TestEnv env;
        addPosition(env, "0001ZWJB", "前台", "ZWJB", 0);
        addPosition(env, "00020001ZWJB", "收银", "0001ZWJB", 1);
        addPosition(env, "00030001ZWJB", "导购", "0001ZWJB", 1);
        addPosition(env, "0004ZWJB", "后勤", "ZWJB", 0);
        addStaff(env, "001", "技师甲", "JSZWJB", "000", "2024-01-01 09:00:00");
        addStaff(env, "003", "导购乙", "00030001ZWJB", "000", "2024-01-01 09:02:00");
        addStaff(env, "002", "收银丙", "00020001ZWJB", "000", "2024-01-01 09:01:00");
        addStaff(env, "004", "后勤丁", "0004ZWJB", "000", "2024-01-01 09:03:00");
        // This staff member sits in a listed position but at another point of sale. No case
        // expects them, so the list is filtered by point of sale.
        addStaff(env, "005", "别店", "00020001ZWJB", "001", "2024-01-01 09:04:00");
        TFygzl form(env.dm.get());
        form.show();
        // The test selects another node first, so that selecting the wanted node is a real change
        // of current item. Without it, picking a node that is already current would not refresh
        // the grid.
        form.RzTreeView1->setCurrentItem(form.findNode("0004ZWJB"));
        form.RzTreeView1->setCurrentItem(form.findNode(code));
        QCOMPARE(gridColumn(form.DBGridEh1, 0), staff);
    }

    // ---- the list ------------------------------------------------------------------

    void listShowsColumnsAndSearches()
    {
        TestEnv env;
        addStaff(env, "001", "张三", "JSZWJB");
        addStaff(env, "002", "李四", "JSZWJB");
        env.exec("update ygzl set ygjp='LISI', dqzt='离职' where yggh='002'");
        addStaff(env, "003", "王五", "JSZWJB", "009");
        TFygzl form(env.dm.get());
        form.show();
        const QStringList titles = {"工号", "姓名", "性别", "出生日期", "联系地址", "专业", "学历", "手机", "固定电话",
                                    "所在科室", "职务", "当前状态", "备注", "增加人", "创建时间", "修改人", "修改时间"};
        QStringList shown;
        for (const DBGridColumn &c : form.DBGridEh1->columns())
            shown << c.title;
        QCOMPARE(shown, titles);
        // 003 is at point of sale "009" and is left out. 002 has left the company but is still
        // listed.
        QCOMPARE(gridColumn(form.DBGridEh1, 0), QStringList({"001", "002"}));   // leavers too
        // "lis" matches the stored pinyin code LISI, so lower-case input finds an upper-case code.
        form.RzEdit1->setText("lis");
        QCOMPARE(gridColumn(form.DBGridEh1, 1), QStringList({"李四"}));
        // "00" matches the start of the codes of both listed staff.
        form.RzEdit1->setText("00");
        QCOMPARE(gridColumn(form.DBGridEh1, 0), QStringList({"001", "002"}));
        // A single quote in the search gives an empty grid rather than an error.
        form.RzEdit1->setText("'");
        QCOMPARE(form.DBGridEh1->rowCount(), 0);
    }

    // "%" and "_" typed into the search are looked for as they are.
    void searchTakesWildcardsLiterally_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("found");
        // Each special character finds only the name that holds it. "a" finds both names that
        // contain it, and empty input lists everyone.
        QTest::newRow("percent") << "%" << QStringList{"50%"};
        QTest::newRow("underscore") << "_" << QStringList{"a_b"};
        QTest::newRow("backslash") << "\\" << QStringList{"c\\d"};
        QTest::newRow("plain text") << "a" << QStringList{"a_b", "axb"};
        QTest::newRow("nothing typed") << "" << QStringList{"50%", "a_b", "axb", "c\\d"};
    }
    void searchTakesWildcardsLiterally()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, found);
        TestEnv env;
        addStaff(env, "001", "50%", "JSZWJB");
        addStaff(env, "002", "a_b", "JSZWJB");
        addStaff(env, "003", "axb", "JSZWJB");
        addStaff(env, "004", "c\\d", "JSZWJB");
        TFygzl form(env.dm.get());
        form.show();
        // The text is set to "x" first. This makes the switch to an empty search a real change, so
        // the grid is filtered again.
        form.RzEdit1->setText("x");
        form.RzEdit1->setText(typed);
        QCOMPARE(gridColumn(form.DBGridEh1, 1), found);
    }

    // The "职务" column names the position, not its code.
    void positionColumnShowsName()
    {
        TestEnv env;
        addPosition(env, "0001ZWJB", "店长", "ZWJB", 0);
        addPosition(env, "00020001ZWJB", "副店长", "0001ZWJB", 1);
        addStaff(env, "001", "张三", "00020001ZWJB");
        // This staff member points at a position code that no row has. They stay in the root list
        // with an empty position name.
        addStaff(env, "002", "李四", "gone");
        TFygzl form(env.dm.get());
        form.show();
        const int column = form.DBGridEh1->columnIndex("zwmc");
        QVERIFY(column >= 0);
        QCOMPARE(form.DBGridEh1->column(column).title, QStringLiteral("职务"));
        QCOMPARE(gridColumn(form.DBGridEh1, column), QStringList({"副店长", ""}));
        form.RzTreeView1->setCurrentItem(form.findNode("0001ZWJB"));
        // Below 0001ZWJB only 张三 is listed, because 00020001ZWJB lies under it and "gone" does
        // not.
        QCOMPARE(gridColumn(form.DBGridEh1, column), QStringList({"副店长"}));
        // The editor still reads the code.
        QCOMPARE(env.dm->ADOQcxfx->FieldByName("ygzw").asString(), QStringLiteral("00020001ZWJB"));
    }

    // A birth date typed into the empty box is saved, in either form.
    void typedBirthDateIsSaved_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Eight digits typed without dashes are stored in the same dashed form. Empty input is
        // stored as NULL, which env.rows shows as <null>.
        QTest::newRow("with dashes") << "1985-06-15" << "1985-06-15";
        QTest::newRow("eight digits") << "19850615" << "1985-06-15";
        QTest::newRow("nothing") << "" << "<null>";
    }
    void typedBirthDateIsSaved()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TestEnv env;
        TFygzlxx editor(env.dm.get(), true);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        editor.RzEdit2->setText("张三");
        editor.RzComboBox1->setCurrentIndex(0);
        editor.RzDateTimeEdit1->setFocus();
        QTest::keyClicks(editor.RzDateTimeEdit1, typed);
        // Enter in the date box moves focus on to the sex box.
        QTest::keyClick(editor.RzDateTimeEdit1, Qt::Key_Return);   // Enter moves on
        QCOMPARE(QApplication::focusWidget(), editor.RzComboBox2);
        clickButton(&editor, "RzBitBtn1");
        QCOMPARE(env.rows("select ygsr from ygzl"), QList<QStringList>({{stored}}));
        // The birth date stays for the next entry.
        QCOMPARE(editor.RzDateTimeEdit1->text(), stored == "<null>" ? QString() : stored);
        QCOMPARE(editor.RzDateTimeEdit1->yearsBack(), 30);
    }

    void exportWritesTheList()
    {
        TestEnv env;
        addStaff(env, "001", "张三", "JSZWJB");
        TFygzl form(env.dm.get());
        form.show();
        // The answer to the file prompt has no extension. The export adds .xlsx itself.
        const QString path = env.folder() + "staff";
        env.ui.fileAnswers = {path};
        clickButton(&form, "RzBitBtn7");
        QFile file(path + ".xlsx");
        QVERIFY(file.open(QIODevice::ReadOnly));
        // An .xlsx file is a zip archive, so it starts with the zip signature "PK".
        QVERIFY(file.readAll().startsWith("PK"));   // a workbook (its cells: tst_gridexport)
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("导出成功！"));
    }

    void printShowsTheListInThePreview()
    {
        TestEnv env;
        addStaff(env, "001", "张三", "JSZWJB");
        addStaff(env, "002", "<李四>", "JSZWJB");
        TFygzl form(env.dm.get());
        form.show();
        clickButton(&form, "RzBitBtn6");
        // The print preview is captured as plain text, one entry per printed document.
        QCOMPARE(env.ui.printed.size(), 1);
        const QString doc = env.ui.printed.first();
        QVERIFY(doc.startsWith("员工资料\n"));
        QVERIFY(doc.contains("工号"));
        QVERIFY(doc.contains("张三"));
        // Angle brackets in a name must appear literally. Data is never read as markup.
        QVERIFY(doc.contains("<李四>"));   // data is text, never markup
    }

    void closingRaisesStaffListsFlag()
    {
        TestEnv env;
        // ADOQjldw is opened here so that the close step has something to close.
        env.dm->OpenQuery(env.dm->ADOQjldw, "select * from Info_ZD");
        TFygzl form(env.dm.get());
        form.show();
        QVERIFY(env.dm->ADOQcxfx->Active());
        QVERIFY(!env.dm->Session.staffListsOutdated);
        // RzBitBtn8 closes the form. It sets staffListsOutdated, so other staff lists know to
        // reload, and closes both queries.
        clickButton(&form, "RzBitBtn8");
        QVERIFY(!form.isVisible());
        QVERIFY(env.dm->Session.staffListsOutdated);
        QVERIFY(!env.dm->ADOQcxfx->Active());
        QVERIFY(!env.dm->ADOQjldw->Active());
    }

    void mainWindowButtonOpensList()
    {
        TestEnv env;
        QVERIFY(Navigation::hasOpener("RzBmpButton21"));
        QWidget mainWindow;
        mainWindow.setGeometry(40, 60, 1200, 700);
        const QPoint caller = mainWindow.pos();
        QPoint where;
        QString title;
        // This handler runs when the dialog is shown modally. It records where the dialog sits and
        // its title, then closes it so the opener returns.
        env.ui.onModal([&](QDialog *d) {
            where = d->pos();
            title = d->windowTitle();
            clickButton(d, "RzBitBtn8");
        });
        Navigation::opener("RzBmpButton21")(env.dm.get(), &mainWindow);
        QCOMPARE(env.ui.modalsShown, QStringList({"TFygzl"}));
        QCOMPARE(title, QStringLiteral("员工资料设置"));
        // The list dialog is placed 200 to the right of and 30 below the calling window's
        // position.
        QCOMPARE(where, caller + QPoint(200, 30));
        QVERIFY(env.dm->Session.staffListsOutdated);
    }

    void staffButtonsOnEmptyList_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("edit") << "RzBitBtn4";
        QTest::newRow("delete") << "RzBitBtn5";
    }
    void staffButtonsOnEmptyList()
    {
        QFETCH(QString, button);
        TestEnv env;
        TFygzl form(env.dm.get());
        form.show();
        clickButton(&form, button);
        // Edit and delete on an empty list give one message and open no dialog.
        QCOMPARE(env.ui.messages(), QStringList({"没有可操作的信息！"}));
        QVERIFY(env.ui.modalsShown.isEmpty());
    }

    void addNeedsAPosition()
    {
        TestEnv env;
        // With every position removed, there is nowhere to file a new staff member.
        env.exec("delete from Zwjb");
        TFygzl form(env.dm.get());
        form.show();
        clickButton(&form, "RzBitBtn3");
        // The add is refused with a message before any editor is opened.
        QCOMPARE(env.ui.messages(), QStringList({"请添加职务分类！"}));
        QVERIFY(env.ui.modalsShown.isEmpty());
    }

    void deleteStaff_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void deleteStaff()
    {
        QFETCH(bool, answer);
        TestEnv env;
        addStaff(env, "001", "张三", "JSZWJB", "000", "2024-01-01 09:00:00");
        addStaff(env, "002", "李四", "JSZWJB", "000", "2024-01-01 09:01:00");
        env.ui.answers = {answer};
        TFygzl form(env.dm.get());
        form.show();
        // The second row, staff 002, is selected, so the delete concerns that member.
        form.DBGridEh1->setCurrentIndex(form.DBGridEh1->model()->index(1, 0));
        clickButton(&form, "RzBitBtn5");
        QCOMPARE(env.ui.shown.size(), 1);
        // Exactly one yes/no question is asked. Only a yes removes the row and shortens the grid.
        QCOMPARE(env.ui.shown.first().kind, QStringLiteral("ask"));
        QCOMPARE(env.rows("select yggh from ygzl order by yggh"),
                 answer ? QList<QStringList>({{"001"}}) : QList<QStringList>({{"001"}, {"002"}}));
        QCOMPARE(form.DBGridEh1->rowCount(), answer ? 1 : 2);
    }

    void failedStaffDeleteRollsBack()
    {
        TestEnv env;
        addStaff(env, "001", "张三", "JSZWJB");
        QVERIFY(TestEnv::failChanges(env.dm.get(), "nodel", "DELETE", "ygzl"));
        TFygzl form(env.dm.get());
        form.show();
        clickButton(&form, "RzBitBtn5");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("删除失败！"));
        QCOMPARE(env.count("ygzl"), 1);
        // The failed delete leaves no open transaction; depth 0 shows it was rolled back.
        QCOMPARE(env.dm->transactionDepth(), 0);
    }

    // ---- the editor ----------------------------------------------------------------

    void editorOffersLeavesOnly()
    {
        TestEnv env;
        addPosition(env, "0001ZWJB", "前台", "ZWJB", 0);
        addPosition(env, "00020001ZWJB", "收银", "0001ZWJB", 1);
        env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values('YGZLXL','本科')");
        env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values('KHLY','本科以外')");
        TFygzlxx editor(env.dm.get(), true);
        // Only positions without children are offered. 0001ZWJB has a child, so only its leaf
        // 00020001ZWJB appears next to JSZWJB, and the root is not offered. PositionCodes follows
        // the order of the combo items.
        QCOMPARE(editor.PositionCodes, QStringList({"JSZWJB", "00020001ZWJB"}));
        // Position and sex start with no selection. The state starts as 正常.
        QCOMPARE(editor.RzComboBox1->currentIndex(), -1);
        QCOMPARE(editor.RzComboBox2->currentIndex(), -1);
        QCOMPARE(editor.RzComboBox4->currentText(), QStringLiteral("正常"));
        QCOMPARE(editor.RzComboBox3->count(), 1);
        // The education box holds only YGZLXL entries, so the KHLY entry is left out.
        QCOMPARE(editor.RzComboBox3->itemText(0), QStringLiteral("本科"));
        QVERIFY(!editor.RzComboBox1->isEditable());
        QVERIFY(editor.birthDate().isNull());
        editor.RzEdit2->setText("张三");
        // The pinyin code follows the name as it is typed.
        QCOMPARE(editor.RzEdit6->text(), PinyinCode("张三", 1, 255));
        QVERIFY(!editor.RzEdit6->text().isEmpty());
    }

    void saveChecks_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Checks run in order: code, name, position, then uniqueness. Blank input counts as empty,
        // and focus goes to the field at fault.
        QTest::newRow("no code") << "  " << "张三" << 0 << "工号不能为空！" << "RzEdit1";
        QTest::newRow("no name") << "005" << " " << 0 << "姓名不能为空！" << "RzEdit2";
        QTest::newRow("no position") << "005" << "张三" << -1 << "职务级别不能为空！" << "RzComboBox1";
        // 001 exists at point of sale "002", yet the code is still refused, so uniqueness spans
        // all points of sale.
        QTest::newRow("code taken") << "001" << "张三" << 0 << "员工工号已存在！" << "RzEdit1";
    }
    void saveChecks()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(int, position);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestEnv env;
        addStaff(env, "001", "李四", "JSZWJB", "002");
        TFygzlxx editor(env.dm.get(), true);
        editor.show();
        editor.RzEdit1->setText(code);
        editor.RzEdit2->setText(name);
        editor.RzComboBox1->setCurrentIndex(position);
        clickButton(&editor, "RzBitBtn1");
        QCOMPARE(env.ui.messages(), QStringList({message}));
        QCOMPARE(editor.focusWidget()->objectName(), focus);
        QCOMPARE(env.count("ygzl"), 1);
    }

    // Add mode keeps position, sex, education, state and birth date for the next entry.
    void addModeKeepsChoices()
    {
        TestEnv env;
        // The saved row takes zjr from the operator code and yg_syd from the point of sale code.
        env.dm->Session.operatorCode = "Admin";
        env.dm->Session.posCode = "003";
        addPosition(env, "0001ZWJB", "前台", "ZWJB", 0);
        env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values('YGZLXL','大专')");
        env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values('YGZLXL','本科')");
        TFygzlxx editor(env.dm.get(), true);
        editor.show();
        editor.RzEdit2->setText(" 张三 ");
        // Index 1 picks 0001ZWJB, the second leaf after JSZWJB.
        editor.RzComboBox1->setCurrentIndex(1);
        editor.setBirthDate(QDate(1990, 5, 6));
        editor.RzComboBox2->setCurrentText("女");
        editor.RzEdit3->setText("  东门路1号");
        editor.RzEdit4->setText("13800000000 ");
        editor.RzEdit5->setText("0571-1234");
        editor.RzComboBox3->setCurrentText("本科");
        editor.RzComboBox4->setCurrentText("离职");
        editor.RzEdit7->setText("备注");
        editor.RzEdit6->setText(" ZS ");
        // Enter in the remarks field saves, as RzBitBtn1 does.
        QTest::keyClick(editor.RzEdit7, Qt::Key_Return);   // Enter in the remarks saves

        QVERIFY(env.ui.messages().isEmpty());
        // Surrounding blanks are trimmed from name, address, phone and pinyin code. ygStatus gets
        // a fixed start value, and xgr stays NULL on insert. zjsj is compared with a constant, not
        // the current time.
        QCOMPARE(env.rows("select yggh,ygxm,ygzw,ygxb,ygsr,lxdz,ygxl,ygphone,ygtel,ygjp,ygbz,dqzt,zjr,zjsj,ygStatus,"
                          "yg_syd,xgr from ygzl"),
                 QList<QStringList>({{"000", "张三", "0001ZWJB", "女", "1990-05-06", "东门路1号", "本科", "13800000000",
                                      "0571-1234", "ZS", "备注", "离职", "Admin", "2024-01-05 10:00:00", "闲", "003",
                                      "<null>"}}));
        QVERIFY(editor.isVisible());
        // After saving, the editor stays open. The next code, 001, is proposed, selected and
        // focused, so typing replaces it.
        QCOMPARE(editor.RzEdit1->text(), QStringLiteral("001"));
        QCOMPARE(editor.RzEdit1->selectedText(), QStringLiteral("001"));
        QCOMPARE(editor.focusWidget(), editor.RzEdit1);
        // The free-text fields are cleared, while the choices listed in the comment above are
        // kept.
        for (QLineEdit *cleared : {editor.RzEdit2, editor.RzEdit3, editor.RzEdit4, editor.RzEdit5, editor.RzEdit7})
            QVERIFY2(cleared->text().isEmpty(), qPrintable(cleared->objectName()));
        QCOMPARE(editor.RzComboBox1->currentText(), QStringLiteral("前台"));
        QCOMPARE(editor.RzComboBox2->currentText(), QStringLiteral("女"));
        QCOMPARE(editor.RzComboBox3->currentText(), QStringLiteral("本科"));
        QCOMPARE(editor.RzComboBox4->currentText(), QStringLiteral("离职"));
        QCOMPARE(editor.birthDate(), QDate(1990, 5, 6));
        // The list query is left on the newly saved row.
        QCOMPARE(env.dm->ADOQcxfx->FieldByName("yggh").asString(), QStringLiteral("000"));

        editor.RzEdit2->setText("李四");
        clickButton(&editor, "RzBitBtn1");
        // The second entry reuses the kept position, sex, education, state and birth date.
        QCOMPARE(env.rows("select yggh,ygzw,ygxb,ygxl,dqzt,ygsr from ygzl where ygxm='李四'"),
                 QList<QStringList>({{"001", "0001ZWJB", "女", "本科", "离职", "1990-05-06"}}));
    }

    // No birth date is stored as NULL and shown as an empty box when editing.
    void noBirthDate()
    {
        TestEnv env;
        TFygzl form(env.dm.get());
        form.show();
        env.ui.onModal([&](QDialog *d) {
            auto *editor = qobject_cast<TFygzlxx *>(d);
            QVERIFY(editor && editor->adding());
            editor->RzEdit2->setText("张三");
            // Index 0 is JSZWJB, which is shown as 技师 when the row is edited later.
            editor->RzComboBox1->setCurrentIndex(0);
            clickButton(d, "RzBitBtn1");
            // Add mode stays open after a save, so the handler rejects the dialog to let the add
            // call return.
            d->reject();
        });
        clickButton(&form, "RzBitBtn3");
        QCOMPARE(env.rows("select ygsr from ygzl"), QList<QStringList>({{"<null>"}}));
        // Grid column 3 is the birth date; a NULL shows as an empty cell.
        QCOMPARE(form.DBGridEh1->cellText(0, 3), QString());

        env.ui.onModal([&](QDialog *d) {
            auto *editor = qobject_cast<TFygzlxx *>(d);
            QVERIFY(editor && !editor->adding());
            // In edit mode the code cannot be changed.
            QVERIFY(!editor->RzEdit1->isEnabled());
            QVERIFY(editor->birthDate().isNull());
            QVERIFY(editor->RzDateTimeEdit1->text().trimmed().isEmpty());
            QCOMPARE(editor->RzComboBox1->currentText(), QStringLiteral("技师"));
            editor->RzEdit4->setText("139");
            clickButton(d, "RzBitBtn1");
            QCOMPARE(d->result(), int(QDialog::Accepted));
        });
        DBGrid *grid = form.DBGridEh1;
        const QPoint cell = grid->visualRect(grid->model()->index(0, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell);
        // A double-click on a row opens the editor for that row. pendingHandlers being 0 shows
        // that the dialog really opened.
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell);
        QCOMPARE(env.ui.pendingHandlers(), 0);
        QCOMPARE(env.rows("select ygphone, ygsr, xgsj from ygzl"),
                 QList<QStringList>({{"139", "<null>", "2024-01-05 10:00:00"}}));
    }

    void editLoadsAndUpdatesRow()
    {
        TestEnv env;
        env.dm->Session.operatorCode = "Mgr";
        addPosition(env, "0001ZWJB", "前台", "ZWJB", 0);
        env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values('YGZLXL','本科')");
        env.exec("insert into ygzl(yggh,ygxm,ygzw,ygxb,ygsr,lxdz,ygxl,ygphone,ygjp,dqzt,ygbz,yg_syd) values"
                 "('007','王五','0001ZWJB ','男 ','1985-02-03',' 西路','本科 ',' 135','WANGWU','离职',' 老员工','000')");
        TFygzl form(env.dm.get());
        form.show();
        env.ui.onModal([&](QDialog *d) {
            auto *e = qobject_cast<TFygzlxx *>(d);
            QCOMPARE(e->RzEdit1->text(), QStringLiteral("007"));
            QCOMPARE(e->RzEdit2->text(), QStringLiteral("王五"));
            // The position code with its trailing blank still finds 前台.
            QCOMPARE(e->RzComboBox1->currentText(), QStringLiteral("前台"));
            QCOMPARE(e->birthDate(), QDate(1985, 2, 3));
            QCOMPARE(e->RzComboBox2->currentText(), QStringLiteral("男"));
            // The address is shown with its leading blank. Phone and remark are trimmed when
            // loaded.
            QCOMPARE(e->RzEdit3->text(), QStringLiteral(" 西路"));
            QCOMPARE(e->RzEdit4->text(), QStringLiteral("135"));
            QCOMPARE(e->RzComboBox3->currentText(), QStringLiteral("本科"));
            QCOMPARE(e->RzEdit6->text(), QStringLiteral("WANGWU"));
            QCOMPARE(e->RzComboBox4->currentText(), QStringLiteral("离职"));
            QCOMPARE(e->RzEdit7->text(), QStringLiteral("老员工"));
            e->RzComboBox4->setCurrentText("正常");
            // Clearing the birth date must store NULL.
            e->setBirthDate(QDate());
            clickButton(d, "RzBitBtn1");
        });
        clickButton(&form, "RzBitBtn4");
        QCOMPARE(env.rows("select yggh,dqzt,ygsr,lxdz,xgr,xgsj,ygzw from ygzl"),
                 QList<QStringList>({{"007", "正常", "<null>", "西路", "Mgr", "2024-01-05 10:00:00", "0001ZWJB"}}));
    }

    // A database error is shown and leaves the editor as it was.
    void failedSaveKeepsEditor()
    {
        TestEnv env;
        // The failure is raised with the given text, which must then appear in the message after
        // the save-failed prefix.
        QVERIFY(TestEnv::failChanges(env.dm.get(), "磁盘已满", "INSERT", "ygzl"));
        TFygzlxx editor(env.dm.get(), true);
        editor.show();
        editor.RzEdit2->setText("张三");
        editor.RzComboBox1->setCurrentIndex(0);
        editor.RzEdit7->setText("备注");
        clickButton(&editor, "RzBitBtn1");
        QCOMPARE(env.ui.messages().size(), 1);
        QVERIFY(env.ui.lastMessage().startsWith(QStringLiteral("保存失败！")));
        QVERIFY(env.ui.lastMessage().contains(QStringLiteral("磁盘已满")));
        QVERIFY(editor.isVisible());
        // The proposed code is not advanced, and the typed fields are kept.
        QCOMPARE(editor.RzEdit1->text(), QStringLiteral("000"));
        QCOMPARE(editor.RzEdit2->text(), QStringLiteral("张三"));
        QCOMPARE(editor.RzEdit7->text(), QStringLiteral("备注"));
        QCOMPARE(env.count("ygzl"), 0);
    }

    void enterMovesAlongFields()
    {
        TestEnv env;
        TFygzlxx editor(env.dm.get(), true);
        editor.show();
        QApplication::setActiveWindow(&editor);
        const QStringList path = {"RzEdit1", "RzEdit2", "RzComboBox1", "RzDateTimeEdit1", "RzComboBox2",
                                  "RzEdit3", "RzEdit4", "RzEdit5"};
        // Enter moves focus from each field in the list to the next. The check stops at RzEdit5.
        for (int i = 0; i + 1 < path.size(); ++i) {
            auto *w = editor.findChild<QWidget *>(path.at(i));
            QTest::keyClick(w, Qt::Key_Return);
            QCOMPARE(editor.focusWidget()->objectName(), path.at(i + 1));
        }
        // From the pinyin code, Enter goes to the state box and then to the remarks.
        QTest::keyClick(editor.RzEdit6, Qt::Key_Return);
        QCOMPARE(editor.focusWidget(), editor.RzComboBox4);
        QTest::keyClick(editor.RzComboBox4, Qt::Key_Return);
        QCOMPARE(editor.focusWidget(), editor.RzEdit7);
        QTest::keyClick(&editor, Qt::Key_Escape);
        QVERIFY(!editor.isVisible());
    }

    // "更多" opens the education dictionary and reloads the box afterwards.
    void moreOpensEducationDictionary()
    {
        TestEnv env;
        // A different dictionary kind is set first. This shows the button switches it to YGZLXL
        // while the dictionary is open.
        env.dm->Session.dictKind = "KHLY";
        TFygzlxx editor(env.dm.get(), true);
        editor.show();
        QCOMPARE(editor.RzComboBox3->count(), 0);
        env.ui.onModal([&](QDialog *d) {
            QVERIFY(qobject_cast<TFJkzdxx *>(d));
            QCOMPARE(env.dm->Session.dictKind, QStringLiteral("YGZLXL"));
            // A nested handler fills in the entry dialog that the dictionary opens.
            env.ui.onModal([&](QDialog *entry) {
                child<QLineEdit>(entry, "RzEdit1")->setText("硕士");
                clickButton(entry, "RzBitBtn1");
            });
            clickButton(d, "RzBitBtn1");
        });
        clickButton(&editor, "RzBitBtn3");
        // Once the dictionary closes, the education box is reloaded and holds the new entry.
        QCOMPARE(editor.RzComboBox3->count(), 1);
        QCOMPARE(editor.RzComboBox3->itemText(0), QStringLiteral("硕士"));
        QCOMPARE(env.count("Info_ZD where ZD_Kind='YGZLXL'"), 1);
    }
};

QTEST_MAIN(TestYgzl)
#include "tst_ygzl.moc"
