// Item editors Tfxfxmxx and Tfjjcpsz: codes, save checks, adding in a row, editing.
#include "TestEnv.h"
#include "stock/CatalogueOps.h"
#include "stock/pjjcpsz.h"
#include "stock/pxfxmxx.h"
#include "util/Pinyin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

namespace {

// A shop with a unit, a manufacturer and the delivered lens category "0000XFXMFL".
void prepare(TestEnv &env, const QString &type = QStringLiteral("镜片"))
{
    // The editors read these session values: operatorCode is stored as the item's creator or
    // modifier ("Admin" in the rows checked below). When adding, itemType is stored in xmfl.
    env.dm->Session.operatorCode = QStringLiteral("Admin");
    env.dm->Session.itemType = type;
    // '副' is the only unit, so the unit box starts on it. Both the add row and the reload check in
    // moreButtons depend on this.
    env.exec("insert into jldw(dwcode,dwmc) values('240101000','副')");
    // A single manufacturer entry of kind SCCJ lets the manufacturer box offer "依视路" for
    // addStaysOpenWithTheNextCode to pick.
    env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values('SCCJ','依视路')");
}

QString lensCategory(TestEnv &env)
{
    // Looks up the delivered lens category under XFXMFL instead of hard-coding its id. saveChecks
    // case 4 deletes it so the category box is left empty.
    return env.scalar("select kinid from xmlb where lbfl='镜片' and Parent='XFXMFL'").toString();
}

void addItemRow(TestEnv &env, const QString &code, const QString &name, const QString &category,
                const QString &type = QStringLiteral("镜片"))
{
    // Writes a complete existing item: prices 100/60/57.25, stock 5, mnemonic 'jp', creator 'old'
    // and a fixed creation time. The editing tests check that the fields the editor must keep
    // still hold exactly these values after a save.
    env.exec("insert into xfxm(Xmbm,xmmc,Xmdw,xmxsj,xmjhj,xmcbj,xmlb,xmqckc,xmkc,Xmjp,xmtjsj,xmTJr,xmStop,xmzs,xmfl,"
             "xmgg,xmcj) values(:a,:b,'副',100,60,57.25,:c,5,5,'jp','2023-12-01 08:00:00','old',0,1,:t,'',"
             "'依视路')",
             {{"a", code}, {"b", name}, {"c", category}, {"t", type}});
}

// Puts the item list's query on one item, as the list does before editing.
void selectItem(TestEnv &env, const QString &code)
{
    // The editor built in editing mode reads the item from ADOQcxfx, so this has to run before the
    // editor is constructed.
    env.dm->OpenQuery(env.dm->ADOQcxfx,
                      "select * from Xfxm,xmlb where xmlb=kinid and Xmbm=" + TFdm::Quoted(code));
}

} // namespace

// Each test builds a fresh TestEnv and opens an editor on it. Passing true to the constructor
// means adding; false means editing the row selected with selectItem.
class TestXfxmxx : public QObject {
    Q_OBJECT

private slots:
    // ---- item codes ----------------------------------------------------------------

    void codesOfTheDay_data()
    {
        // existing lists the codes already stored; expected is the code the new editor should
        // draw.
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of the day") << QStringList() << "2401050000";
        QTest::newRow("next") << QStringList{"2401050000"} << "2401050001";
        QTest::newRow("yesterday does not count") << QStringList{"2401049999"} << "2401050000";
        // "240105AB" does not fit the numeric pattern and is skipped. The highest numeric code of
        // the day is 2401050003, so the draw gives 2401050004.
        QTest::newRow("a typed code does not stop the day") << QStringList{"2401050003", "240105AB"} << "2401050004";
    }
    void codesOfTheDay()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        TestEnv env;
        prepare(env);
        for (const QString &c : existing)
            addItemRow(env, c, "旧项目", lensCategory(env));
        // The code is drawn in the constructor, so rows inserted later are not seen until the
        // save.
        Tfxfxmxx editor(env.dm.get(), true);
        QCOMPARE(editor.RzEdit1->text(), expected);
        QVERIFY(editor.RzEdit1->isEnabled());
        // When adding, the stock field is enabled and starts at 0. In editing mode it is disabled
        // and shows the stored stock.
        QCOMPARE(editor.RzEdit6->text(), QStringLiteral("0"));
    }

    // Another workstation took the drawn code before the save: the item is saved under
    // the next free code.
    void collidingDrawnCodeIsDrawnAgain()
    {
        TestEnv env;
        prepare(env);
        Tfxfxmxx editor(env.dm.get(), true);
        QCOMPARE(editor.RzEdit1->text(), QStringLiteral("2401050000"));
        // Inserted after the editor drew 2401050000, as another workstation would do.
        addItemRow(env, "2401050000", "别处的项目", lensCategory(env));
        editor.RzEdit2->setText("新镜片");
        QVERIFY(editor.Save());
        QCOMPARE(env.scalar("select xmmc from xfxm where Xmbm='2401050001'").toString(), QStringLiteral("新镜片"));
        QCOMPARE(env.scalar("select xmmc from xfxm where Xmbm='2401050000'").toString(), QStringLiteral("别处的项目"));
        // 2401050000 is taken by the other row and 2401050001 by the saved item, so the editor
        // stays open with 2401050002.
        QCOMPARE(editor.RzEdit1->text(), QStringLiteral("2401050002"));
        // A drawn code that collides is drawn again without a message. Only a typed code gets the
        // duplicate error (saveChecks case 9).
        QVERIFY(!env.ui.wasShown("该编码已经存在！"));
    }

    // ---- the save checks, in order ---------------------------------------------------

    void saveChecks_data()
    {
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("1 code") << 1 << "编码不能为空！" << "RzEdit1";
        QTest::newRow("2 name") << 2 << "项目名称不能为空！" << "RzEdit2";
        QTest::newRow("3 unit") << 3 << "计量单位不能为空！" << "RzComboBox1";
        QTest::newRow("4 category") << 4 << "项目类别不能为空！" << "RzComboBox2";
        QTest::newRow("5 sale price") << 5 << "销售价格不是一个合法的数字！" << "RzEdit3";
        QTest::newRow("6 purchase price") << 6 << "进货价格不是一个合法的数字！" << "RzEdit4";
        QTest::newRow("7 cost") << 7 << "参考成本不是一个合法的数字！" << "RzEdit5";
        QTest::newRow("8 stock") << 8 << "当前库存不是一个合法的数字！" << "RzEdit6";
        QTest::newRow("9 typed code exists") << 9 << "该编码已经存在！" << "RzEdit1";
    }
    void saveChecks()
    {
        QFETCH(int, check);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestEnv env;
        prepare(env);
        // A001 exists so that case 9 can type a code that is already taken.
        addItemRow(env, "A001", "旧项目", lensCategory(env));
        // Emptying jldw or the lens categories leaves the unit or category box with nothing
        // selected.
        if (check == 3)
            env.exec("delete from jldw");
        if (check == 4)
            env.exec("delete from xmlb where lbfl='镜片'");
        Tfxfxmxx editor(env.dm.get(), true);
        // The editor must be shown so that focusWidget reports where the failed check put the
        // focus.
        editor.show();
        // Every check before the one under test passes; the one under test fails, and
        // so would every later one (the order decides).
        editor.RzEdit2->setText(check == 2 ? QString() : QStringLiteral("新镜片"));
        if (check == 1)
            editor.RzEdit1->setText("  ");
        if (check == 9)
            editor.RzEdit1->setText("A001");
        // "1.2.3" is not a number. Each price or stock field gets it when check <= its position.
        // For check 6, for example, the sale price is "10" and passes, the purchase price fails,
        // and cost and stock are also bad but never reached.
        const QString bad = QStringLiteral("1.2.3");
        editor.RzEdit3->setText(check <= 5 ? bad : QStringLiteral("10"));
        editor.RzEdit4->setText(check <= 6 ? bad : QStringLiteral("6"));
        editor.RzEdit5->setText(check <= 7 ? bad : QStringLiteral("5"));
        // At check 9 every field is valid, so only the duplicate code can fail.
        editor.RzEdit6->setText(check <= 8 ? bad : QStringLiteral("0"));
        const int before = env.count("xfxm");
        QVERIFY(!editor.Save());
        QCOMPARE(env.ui.lastMessage(), message);
        // Exactly one message shows that Save stops at the first failed check.
        QCOMPARE(env.ui.messages().size(), 1);
        QVERIFY(editor.focusWidget());
        QCOMPARE(editor.focusWidget()->objectName(), focus);
        // A failed check writes no row.
        QCOMPARE(env.count("xfxm"), before);
    }

    // ---- adding ----------------------------------------------------------------------

    void addStaysOpenWithTheNextCode()
    {
        TestEnv env;
        prepare(env);
        // The third argument is the category to preselect, here the lens leaf.
        Tfxfxmxx editor(env.dm.get(), true, lensCategory(env));
        int saves = 0;
        connect(&editor, &TItemEditor::saved, [&] { ++saves; });
        editor.show();
        editor.RzEdit2->setText("钻晶A4 1.60");
        // Three decimals are typed; the row below expects 380.46, rounded to two.
        editor.RzEdit3->setText("380.456");
        editor.RzEdit4->setText("120");
        editor.RzEdit5->setText("118.5");
        editor.RzEdit8->setText("6901234567890");
        // The spin boxes are stored as xmtop and xmBotom.
        editor.RzSpinEdit1->setValue(50);
        editor.RzSpinEdit2->setValue(2);
        editor.RzComboBox3->setCurrentIndex(editor.RzComboBox3->findText("依视路"));
        editor.RzEdit9->setText("国械注准2024");
        // Clicking RzBitBtn1 runs Save and, on success, emits saved once.
        clickButton(&editor, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("操作成功！"));
        QCOMPARE(saves, 1);
        // Stock is 0 because the field kept its starting 0. xmzs is 1 with stock tracking on. Xmjp
        // is PinyinCode of the name with 2 and 255. The time and operator come from the test
        // environment.
        QCOMPARE(env.rows("select Xmbm,xmmc,Xmdw,xmxsj,xmjhj,xmcbj,xmlb,xmqckc,xmkc,Xmjp,xmtjsj,xmTJr,xmStop,xmzs,xmBar,"
                          "xmtop,xmBotom,xmcj,xmfl,xmwh,xmgg,xmQGD from xfxm"),
                 (QList<QStringList>{{"2401050000", "钻晶A4 1.60", "副", "380.46", "120", "118.5", lensCategory(env),
                                      "0", "0", PinyinCode("钻晶A4 1.60", 2, 255), "2024-01-05 10:00:00", "Admin",
                                      "0", "1", "6901234567890", "50", "2", "依视路", "镜片", "国械注准2024", "", ""}}));
        // Each save writes a log row of kind SCXG naming the code and the name.
        QCOMPARE(env.scalar("select xtrz_nr from xtrz where xtrz_lb='SCXG'").toString(),
                 QStringLiteral("增加项目编码 2401050000 ,名称钻晶A4 1.60"));
        // Ready for the next one.
        QVERIFY(editor.isVisible());
        QCOMPARE(editor.RzEdit1->text(), QStringLiteral("2401050001"));
        QVERIFY(editor.RzEdit2->text().isEmpty());
        QCOMPARE(editor.RzEdit6->text(), QStringLiteral("0"));
        QCOMPARE(editor.focusWidget(), editor.RzEdit1);
        editor.RzEdit2->setText("第二个");
        QVERIFY(editor.Save());
        // The second save takes the code drawn after the first one.
        QCOMPARE(env.count("xfxm where Xmbm='2401050001'"), 1);
    }

    // Without "支持库存" the stock stored is 0 whatever the field showed.
    void noStockTrackingStoresZero()
    {
        TestEnv env;
        prepare(env);
        Tfxfxmxx editor(env.dm.get(), true);
        editor.RzEdit2->setText("隐形护理液");
        editor.RzEdit6->setText("7");
        // Unchecking RzCheckBox2 turns stock tracking off, so xmqckc and xmkc are stored as 0 and
        // xmzs as 0 despite the typed 7.
        editor.RzCheckBox2->setChecked(false);
        QVERIFY(editor.Save());
        QCOMPARE(env.rows("select xmqckc,xmkc,xmzs from xfxm"), (QList<QStringList>{{"0", "0", "0"}}));
    }

    // The category preselected when adding: the list's leaf, else the first entry.
    void preselectedCategory()
    {
        TestEnv env;
        prepare(env);
        // A second lens category under XFXMFL, so the preselection is not just the default first
        // entry.
        env.exec("insert into xmlb(kinid,kindname,Parent,sign,leve,lbfl) values('0009XFXMFL','第二类','XFXMFL','1',0,'镜片')");
        Tfxfxmxx second(env.dm.get(), true, "0009XFXMFL");
        QCOMPARE(second.RzComboBox2->currentText(), QStringLiteral("第二类"));
        // An id that matches no category falls back to index 0.
        Tfxfxmxx none(env.dm.get(), true, "nothing");
        QCOMPARE(none.RzComboBox2->currentIndex(), 0);
    }

    // ---- editing ---------------------------------------------------------------------

    void editKeepsCodeTypeStockCreatorAndCost()
    {
        TestEnv env;
        prepare(env);
        addItemRow(env, "2312010007", "旧名称", lensCategory(env));
        selectItem(env, "2312010007");
        // In editing mode the code and stock fields are disabled.
        Tfxfxmxx editor(env.dm.get(), false);
        QVERIFY(!editor.RzEdit1->isEnabled());
        QVERIFY(!editor.RzEdit6->isEnabled());
        QCOMPARE(editor.RzEdit5->text(), QStringLiteral("57.25"));
        // The purchase price is displayed with two decimals ("60.00"), while the cost keeps its
        // stored form. The row below still stores 60.
        QCOMPARE(editor.RzEdit4->text(), QStringLiteral("60.00"));
        QCOMPARE(editor.RzEdit6->text(), QStringLiteral("5"));
        QCOMPARE(editor.RzEdit7->text(), QStringLiteral("jp"));
        editor.RzEdit2->setText("新名称");
        // Text set programmatically in the disabled code field is ignored by Save.
        editor.RzEdit1->setText("9999999999");   // disabled: never taken
        // Changing the session type after opening does not affect an edit; xmfl stays 镜片.
        env.dm->Session.itemType = QStringLiteral("镜架");
        clickButton(&editor, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("操作成功！"));
        QCOMPARE(editor.result(), int(QDialog::Accepted));
        // Creator and creation time stay 'old' and the original time. Modifier and modification
        // time are set to the session operator and the current time.
        QCOMPARE(env.rows("select Xmbm,xmmc,xmfl,xmqckc,xmkc,xmTJr,xmtjsj,xmcbj,xmjhj,xmxgr,xmxgsj from xfxm"),
                 (QList<QStringList>{{"2312010007", "新名称", "镜片", "5", "5", "old",
                                      "2023-12-01 08:00:00", "57.25", "60", "Admin", "2024-01-05 10:00:00"}}));
        QCOMPARE(env.scalar("select xtrz_nr from xtrz where xtrz_lb='SCXG'").toString(),
                 QStringLiteral("修改项目编码 2312010007 ,名称新名称的信息"));
    }

    // Typing a purchase price copies it into the reference cost (lens editor only).
    void typedPurchasePriceCopiesIntoCost()
    {
        TestEnv env;
        prepare(env);
        addItemRow(env, "2312010007", "旧名称", lensCategory(env));
        selectItem(env, "2312010007");
        Tfxfxmxx lens(env.dm.get(), false);
        lens.RzEdit4->clear();
        // keyClicks simulates real typing, which the lens editor reacts to by copying the price
        // into the cost. The frame editor does not, so its cost keeps the stored 57.25.
        QTest::keyClicks(lens.RzEdit4, "88.5");
        QCOMPARE(lens.RzEdit5->text(), QStringLiteral("88.5"));
        env.dm->Session.itemType = QStringLiteral("镜架");
        Tfjjcpsz frame(env.dm.get(), false);
        frame.RzEdit4->clear();
        QTest::keyClicks(frame.RzEdit4, "88.5");
        QCOMPARE(frame.RzEdit5->text(), QStringLiteral("57.25"));
    }

    void mnemonicAutomaticOrTyped()
    {
        TestEnv env;
        prepare(env);
        Tfxfxmxx lens(env.dm.get(), true);
        lens.RzEdit2->setText("钻晶膜岩");
        // The lens editor refills the mnemonic from PinyinCode(name, 2, 255) whenever the name
        // changes.
        QCOMPARE(lens.RzEdit7->text(), PinyinCode("钻晶膜岩", 2, 255));
        QVERIFY(!lens.RzEdit7->text().isEmpty());
        env.dm->Session.itemType = QStringLiteral("镜架");
        Tfjjcpsz frame(env.dm.get(), true);
        // In the frame editor a mnemonic typed first survives a later change of name.
        frame.RzEdit7->setText("zdy");
        frame.RzEdit2->setText("钻晶膜岩");
        QCOMPARE(frame.RzEdit7->text(), QStringLiteral("zdy"));
    }

    void modelsHintIsNeverStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // Leaving the hint text in RzEdit10 stores an empty xmgg, the same as clearing the field.
        QTest::newRow("hint left") << Tfjjcpsz::modelsHint() << "";
        QTest::newRow("models typed") << "2801-1|2801-2" << "2801-1|2801-2";
        QTest::newRow("emptied") << "" << "";
    }
    void modelsHintIsNeverStored()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TestEnv env;
        prepare(env, "镜架");
        Tfjjcpsz editor(env.dm.get(), true);
        // The frame editor opens with the hint already in the models field.
        QCOMPARE(editor.windowTitle(), QStringLiteral("项目设置"));
        QCOMPARE(editor.RzEdit10->text(), Tfjjcpsz::modelsHint());
        editor.RzEdit2->setText("板材镜架");
        editor.RzEdit10->setText(typed);
        QVERIFY(editor.Save());
        QCOMPARE(env.scalar("select xmgg from xfxm").toString(), stored);
        // When adding, xmfl comes from the session type, here 镜架.
        QCOMPARE(env.scalar("select xmfl from xfxm").toString(), QStringLiteral("镜架"));
    }

    // "更多" beside the manufacturer opens the dictionary of kind "SCCJ"; beside the unit,
    // the unit list (in both editors). Each box is reloaded afterwards.
    void moreButtons_data()
    {
        QTest::addColumn<QString>("type");
        QTest::newRow("lens editor") << "镜片";
        QTest::newRow("other editor") << "镜架";
    }
    void moreButtons()
    {
        QFETCH(QString, type);
        TestEnv env;
        prepare(env, type);
        // Holding the editor through TItemEditor lets one body drive both editors.
        std::unique_ptr<TItemEditor> editor;
        if (type == QStringLiteral("镜片"))
            editor = std::make_unique<Tfxfxmxx>(env.dm.get(), true);
        else
            editor = std::make_unique<Tfjjcpsz>(env.dm.get(), true);
        QStringList shown;
        // The hook runs when the editor opens a modal dialog. It records the title and the
        // dictionary kind and inserts a new manufacturer before rejecting, so the entry exists
        // only if the box is reloaded.
        env.ui.onModal([&](QDialog *d) {
            shown << d->windowTitle() << env.dm->Session.dictKind;
            env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values('SCCJ','蔡司')");
            d->reject();
        });
        clickButton(editor.get(), "RzBitBtn4");
        QCOMPARE(shown, QStringList({"生产厂家设置", "SCCJ"}));
        // After the reload the first entry is blank and the new manufacturer follows it.
        QCOMPARE(editor->RzComboBox3->itemText(0), QString());
        QVERIFY(editor->RzComboBox3->findText("蔡司") > 0);
        env.ui.onModal([&](QDialog *d) {
            shown << d->windowTitle();
            env.exec("insert into jldw(dwcode,dwmc) values('240105000','盒')");
            d->reject();
        });
        clickButton(editor.get(), "RzBitBtn3");
        QCOMPARE(shown.last(), QStringLiteral("计量单位设置"));
        QVERIFY(editor->RzComboBox1->findText("盒") >= 0);
        // Reloading the unit list keeps the current selection '副'.
        QCOMPARE(editor->RzComboBox1->currentText(), QStringLiteral("副"));
    }

    // Enter walks the fields and saves on the last one.
    void enterMovesAndSaves()
    {
        TestEnv env;
        prepare(env, "镜架");
        Tfjjcpsz editor(env.dm.get(), true);
        editor.show();
        editor.RzEdit2->setText("镜架一");
        editor.RzEdit1->setFocus();
        // Return on the code field moves the focus to the name.
        QTest::keyClick(editor.RzEdit1, Qt::Key_Return);
        QCOMPARE(editor.focusWidget(), editor.RzEdit2);
        // Return on RzEdit10, the last field, saves; the name was filled so the checks pass.
        QTest::keyClick(editor.RzEdit10, Qt::Key_Return);
        QCOMPARE(env.count("xfxm"), 1);
    }
};

// QTEST_MAIN supplies the application object that the widgets and dialogs need.
QTEST_MAIN(TestXfxmxx)
#include "tst_xfxmxx.moc"
