// Units (TFjldw / TFjldwxx) and attribute values (TFqtzlsz / TFqtxmxx).
#include "TestEnv.h"
#include "stock/CatalogueOps.h"
#include "stock/Pjldw.h"
#include "stock/Pjldwxx.h"
#include "stock/Pqtxmxx.h"
#include "stock/Pqtzlsz.h"
#include "widgets/DBGrid.h"
#include "widgets/Navigation.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTreeWidget>
#include <QtTest>

// Drives the unit forms and the attribute value forms headless. Each slot builds its own TestEnv
// and inserts every row that its counts rely on.
class TestJldw : public QObject {
    Q_OBJECT

private slots:
    // ---- units -------------------------------------------------------------------------

    void unitCodes()
    {
        TestEnv env;
        TFjldw list(env.dm.get());
        list.show();
        TFjldwxx entry(env.dm.get(), &list);
        // A successful save empties the name edit, so the loop checks the edit after every click,
        // before the next name is typed.
        for (const char *name : {"副", "片", "瓶"}) {
            entry.RzEdit1->setText(QString::fromUtf8(name));
            clickButton(&entry, "RzBitBtn1");
            QVERIFY(entry.RzEdit1->text().isEmpty());
        }
        // Codes are handed out in save order and rise by one: 240105000, then 240105001, then
        // 240105002.
        QCOMPARE(env.rows("select dwcode,dwmc from jldw order by dwcode"),
                 (QList<QStringList>{{"240105000", "副"}, {"240105001", "片"}, {"240105002", "瓶"}}));
        // The list follows each new unit.
        QCOMPARE(list.DBGridEh1->rowCount(), 3);
        // Row 0 of the list shows the first unit saved, 副.
        QCOMPARE(list.DBGridEh1->cellText(0, 0), QStringLiteral("副"));
        // A successful save shows no message at all.
        QVERIFY(env.ui.messages().isEmpty());
    }

    void unitRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // Two spaces count as an empty name, so the name is trimmed before the check.
        QTest::newRow("empty") << "  " << "名称不能为空！";
        QTest::newRow("exists") << "副" << "名称已经存在！";
    }
    void unitRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        TestEnv env;
        // The duplicate case collides with this seeded unit. It is seeded in the empty case too,
        // so the count check expects 1 in both.
        env.exec("insert into jldw(dwcode,dwmc) values('240101000','副')");
        // No list is passed here. Save is called directly and returns false when it refuses.
        TFjldwxx entry(env.dm.get(), nullptr);
        entry.RzEdit1->setText(name);
        QVERIFY(!entry.Save());
        QCOMPARE(env.ui.lastMessage(), message);
        QCOMPARE(env.count("jldw"), 1);
    }

    void unitDelete_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void unitDelete()
    {
        QFETCH(bool, yes);
        TestEnv env;
        env.exec("insert into jldw(dwcode,dwmc) values('240101000','副')");
        // An item whose Xmdw holds the unit name 副, to show what deletion does to names already
        // stored.
        env.exec("insert into xfxm(Xmbm,xmmc,Xmdw,xmfl) values('A1','片','副','镜片')");
        TFjldw list(env.dm.get());
        list.show();
        // The single queued answer, yes or no, decides the confirmation that the delete asks for.
        env.ui.answers = {yes};
        clickButton(&list, "RzBitBtn2");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("删除可能会造成部分数据的丢失,真的要删除吗？"));
        // Declining leaves the unit in place.
        QCOMPARE(env.count("jldw"), yes ? 0 : 1);
        // Items keep the unit name they stored.
        QCOMPARE(env.scalar("select Xmdw from xfxm").toString(), QStringLiteral("副"));
        // Once the only unit is gone, a second click has nothing to act on and shows a different
        // message.
        if (yes) {
            env.ui.clear();
            clickButton(&list, "RzBitBtn2");
            QCOMPARE(env.ui.lastMessage(), QStringLiteral("没有可操作的信息！"));
        }
    }

    // ---- attribute values --------------------------------------------------------------

    void attributeTreeAndFirstList()
    {
        TestEnv env;
        // The configured name shows up as one of the tree captions checked below.
        env.dm->Config->writeString("XFXMZDY", "XFXMZDY5", "镜片材料");
        // Values exist for attributes 1 and 3 only. The first list shows attribute 1, and the
        // fourth tree item shows attribute 3.
        env.exec("insert into XMZDList(ZDMc,ZDid) values('+1.00',1)");
        env.exec("insert into XMZDList(ZDMc,ZDid) values('红',3)");
        TFqtzlsz form(env.dm.get());
        QCOMPARE(form.windowTitle(), QStringLiteral("其它资料设置"));
        QStringList captions;
        for (int i = 0; i < form.RzTreeView1->topLevelItemCount(); ++i)
            captions << form.RzTreeView1->topLevelItem(i)->text(0);
        // The tree has four items, in this order. Tree position does not follow the attribute
        // number: the fourth item (index 3) is attribute 3.
        QCOMPARE(captions, QStringList({"加膜情况", "镜片材料", "型号", "颜色"}));
        form.show();
        // Showing the form fills the grid for the first item's attribute, 1, whose only value is
        // +1.00.
        QCOMPARE(form.DBGridEh1->rowCount(), 1);
        QCOMPARE(form.DBGridEh1->cellText(0, 0), QStringLiteral("+1.00"));
        // Opening the form logs one xtrz row of type DK.
        QCOMPARE(env.count("xtrz where xtrz_nr='其它资料设置窗口' and xtrz_lb='DK'"), 1);
        form.RzTreeView1->setCurrentItem(form.RzTreeView1->topLevelItem(3));
        QCOMPARE(form.currentAttribute(), 3);
        QCOMPARE(form.DBGridEh1->cellText(0, 0), QStringLiteral("红"));
    }

    void attributeValues_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("index");   // position in the drop-down: attribute index + 1
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("rows");
        QTest::newRow("new value") << "绿" << 2 << "" << 2;
        // At index 2, 红 is attribute 3, which matches the seeded pair, so it is refused and the
        // count stays 1. At index 3 it is attribute 4 and is accepted.
        QTest::newRow("same value, same attribute") << "红" << 2 << "项目名称已存在！" << 1;
        QTest::newRow("same value, other attribute") << "红" << 3 << "" << 2;
        // A value containing ~ is stored whole, as one row.
        QTest::newRow("value with ~") << "1.50~1.60" << 3 << "" << 2;
        // A single space is treated as empty.
        QTest::newRow("empty") << " " << 2 << "请填写项目名称！" << 1;
    }
    void attributeValues()
    {
        QFETCH(QString, value);
        QFETCH(int, index);
        QFETCH(QString, message);
        QFETCH(int, rows);
        TestEnv env;
        env.exec("insert into XMZDList(ZDMc,ZDid) values('红',3)");
        TFqtxmxx entry(env.dm.get());
        QCOMPARE(entry.windowTitle(), QStringLiteral("项目信息"));
        // Six attributes are offered, starting with 屈光度 at index 0.
        QCOMPARE(entry.RzComboBox1->count(), 6);
        QCOMPARE(entry.RzComboBox1->currentText(), QStringLiteral("屈光度"));
        entry.RzComboBox1->setCurrentIndex(index);
        entry.RzEdit1->setText(value);
        clickButton(&entry, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), message);
        QCOMPARE(env.count("XMZDList"), rows);
        if (message.isEmpty()) {
            // The stored row must pair the exact value with attribute index + 1; for example,
            // index 3 gives ZDid 4. TFdm::Quoted quotes the value for the query text.
            QCOMPARE(env.count("XMZDList where ZDMc=" + TFdm::Quoted(value) + " and ZDid=" + QString::number(index + 1)), 1);
            // After a save the edit is emptied.
            QVERIFY(entry.RzEdit1->text().isEmpty());
        }
    }

    // A value containing "~" is deleted as one value.
    void deleteValue()
    {
        TestEnv env;
        // The same ~ value is stored under attributes 4 and 5. Only the one under the selected
        // attribute may be deleted.
        env.exec("insert into XMZDList(ZDMc,ZDid) values('1.50~1.60',4)");
        env.exec("insert into XMZDList(ZDMc,ZDid) values('1.50~1.60',5)");
        TFqtzlsz form(env.dm.get());
        form.show();
        form.RzTreeView1->setCurrentItem(form.RzTreeView1->topLevelItem(2));   // 型号 (4)
        env.ui.answers = {true};
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("真的要删除吗？"));
        // The row for attribute 5 survives, with its value still unsplit.
        QCOMPARE(env.rows("select ZDMc,ZDid from XMZDList"), (QList<QStringList>{{"1.50~1.60", "5"}}));
        // Attribute 4's grid is empty afterwards.
        QCOMPARE(form.DBGridEh1->rowCount(), 0);
    }

    void otherSettingsButton()
    {
        TestEnv env;
        QStringList shown;
        // Each modal dialog opened from here is recorded by title and rejected at once, so the
        // opener call returns.
        env.ui.onModal([&](QDialog *d) {
            shown << d->windowTitle();
            d->reject();
        });
        QVERIFY(Navigation::hasOpener("RzBmpButton45"));
        // The opener is called with nullptr as its second argument.
        Navigation::opener("RzBmpButton45")(env.dm.get(), nullptr);
        // Exactly one dialog is shown: the attribute settings form.
        QCOMPARE(shown, QStringList({"其它资料设置"}));
    }
};

QTEST_MAIN(TestJldw)
#include "tst_jldw.moc"
