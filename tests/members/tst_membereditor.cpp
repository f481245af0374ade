// Member editor and referrer picker.
#include "TestEnv.h"
#include "members/Pjsrxz.h"
#include "members/Pkhjbxx.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/Hooks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

// Seeds two level rows, codes '0000' and '0001'. The editor tests expect the level box to list
// them in that order, so index 0 is '0000' and index 1 is '0001'.
void addLevels(TestEnv &env)
{
    env.exec("insert into zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) values('0000','普通卡',1,'VIP',1)");
    env.exec("insert into zkfs(zkfsbm,zkfsmc,zkbl,djLb,Visible) values('0001','金卡',1,'VIP',1)");
}

// Inserts one member row with a fixed phone, EmpYXQ set to a birth date, Emp_Sun 1 and Empje 12.5.
// The card is a QVariant so a caller can pass a null or empty card. The level defaults to '0001'.
void addMember(TestEnv &env, const QString &id, const QVariant &card, const QString &code, const QString &name,
               const QString &level = "0001", const QString &created = "2024-01-01 09:00:00")
{
    env.exec("insert into Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empdj,EmpPhone,Emppym,Empcjsj,EmpYXQ,Emp_Sun,Empje) "
             "values(:a,:b,:c,:d,:e,'13800000000','x',:f,'1990-05-12',1,12.5)",
             {{"a", id}, {"b", card}, {"c", code}, {"d", name}, {"e", level}, {"f", created}});
}

// Returns the object name of the widget holding focus, or an empty string when nothing has focus,
// so a refusal row can expect "" as well.
QString focusName(QWidget *form) { return form->focusWidget() ? form->focusWidget()->objectName() : QString(); }

} // namespace

class TestMemberEditor : public QObject {
    Q_OBJECT

private slots:
    // Two registrations in a row: numbering, the boxes cleared and inherited.
    void twoRegistrations()
    {
        TestEnv env;
        addLevels(env);
        // The operator code set here is what each saved row carries in EmpUser.
        env.dm->Session.operatorCode = "Admin";
        TFkhjbxx form(env.dm.get());
        form.show();
        QVERIFY(!form.editMode());
        QCOMPARE(form.windowTitle(), QString("基本信息"));
        // In new mode the card and self-number boxes both open with the number drawn for the test
        // clock's day, 2401050000. The level and sex boxes preselect their first entries.
        QCOMPARE(form.RzEdit1->text(), QString("2401050000"));
        QCOMPARE(form.RzEdit2->text(), QString("2401050000"));
        QCOMPARE(form.RzComboBox2->currentText(), QString("普通卡"));
        QCOMPARE(form.RzComboBox1->currentText(), QString("男"));
        // The padded name checks that saving trims it. Index 1 selects level '0001' and the second
        // sex entry.
        form.RzEdit3->setText(" 张三 ");
        form.RzComboBox2->setCurrentIndex(1);
        form.RzComboBox1->setCurrentIndex(1);
        form.RzEdit5->setText("13912345678");
        form.RzEdit7->setText("上海");
        form.zdyEdit[0]->setText("自定义值");
        clickButton(&form, "RzBitBtn2");
        // A successful save publishes the new member id through Session.customerNo.
        QCOMPARE(env.ui.lastMessage(), QString("保存成功！"));
        QCOMPARE(env.dm->Session.customerNo, QString("0000240105"));
        // After a save, the card, self-number, name, phone and RzEdit6 boxes are emptied. Address,
        // level, sex and the first custom field keep their values for the next registration.
        for (QLineEdit *e : {form.RzEdit1, form.RzEdit2, form.RzEdit3, form.RzEdit5, form.RzEdit6})
            QCOMPARE(e->text(), QString());
        QCOMPARE(form.RzEdit7->text(), QString("上海"));
        // Only the name is typed for the second member. Its empty card box makes the editor draw
        // the next number, 2401050001, and the id advances to 0000240106.
        form.RzEdit3->setText("李四");
        clickButton(&form, "RzBitBtn2");
        // Both rows show a trimmed name, pinyin initials derived from the name (ZS, LS), "*" for
        // no birth date, the operator in EmpUser, zero Empje and Empjf, an empty Empmm and 000 in
        // Emp_syd. The second row inherits sex, level, address and custom field, but its phone is
        // empty because RzEdit5 was cleared.
        QCOMPARE(env.rows("select Empid,EmpCard,Empcode,Empname,EmpSex,Empdj,EmpPhone,Empdz,EmpZD1,EmpYXQ,Emppym,"
                          "EmpUser,Empcjsj,Empje,Empjf,Empmm,Emp_syd from Emp_jbzl order by Empid"),
                 QList<QStringList>({{"0000240105", "2401050000", "2401050000", "张三", "女", "0001", "13912345678",
                                      "上海", "自定义值", "*", "ZS", "Admin", "2024-01-05 10:00:00", "0", "0", "",
                                      "000"},
                                     {"0000240106", "2401050001", "2401050001", "李四", "女", "0001", "", "上海",
                                      "自定义值", "*", "LS", "Admin", "2024-01-05 10:00:00", "0", "0", "", "000"}}));
        // savedId reports the most recent save, not the first.
        QCOMPARE(form.savedId(), QString("0000240106"));
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("selfNo");
        QTest::addColumn<bool>("solar");
        QTest::addColumn<bool>("noLevels");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // The rows follow the order in which the editor checks: name, level, card, self-number,
        // birth date. Each later row supplies valid values for every earlier check. A name of one
        // space shows that whitespace counts as empty.
        QTest::newRow("no name") << " " << "" << "" << false << false << "客户姓名不能为空！" << "RzEdit3";
        // noLevels skips addLevels, so the level box has no entry to preselect.
        QTest::newRow("no level") << "张三" << "" << "" << false << true << "客户等级不能为空！" << "RzComboBox2";
        // C1 and K1 belong to the member that refusals seeds. X9 is free, so only the card check
        // fires.
        QTest::newRow("typed card taken") << "张三" << "C1" << "X9" << false << false << "卡号已经存在！" << "RzEdit1";
        QTest::newRow("self-number taken") << "张三" << "C9" << "K1" << false << false << "卡自编号已经存在！"
                                           << "RzEdit2";
        QTest::newRow("solar without birth date") << "张三" << "C9" << "K9" << true << false << "请填写出生日期！"
                                                  << "RzDateTimeEdit1";
    }
    void refusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, card);
        QFETCH(QString, selfNo);
        QFETCH(bool, solar);
        QFETCH(bool, noLevels);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestEnv env;
        if (!noLevels)
            addLevels(env);
        addMember(env, "M1", "C1", "K1", "老客户");
        TFkhjbxx form(env.dm.get());
        form.show();
        form.RzEdit3->setText(name);
        // An empty card column leaves the drawn card and self-number in place, so the first two
        // rows meet no card conflict.
        if (!card.isEmpty()) {
            form.RzEdit1->setText(card);
            form.RzEdit2->setText(selfNo);
        }
        form.RzCheckBox2->setChecked(solar);
        clickButton(&form, "RzBitBtn2");
        // Each refusal shows its message, moves focus to the offending box and stores nothing, so
        // only the seeded member remains.
        QCOMPARE(env.ui.lastMessage(), message);
        QCOMPARE(focusName(&form), focus);
        QCOMPARE(env.count("Emp_jbzl"), 1);
    }

    // A card the editor drew that another workstation stored meanwhile is drawn again;
    // the self-number follows it.
    void drawnCardTakenMeanwhile()
    {
        TestEnv env;
        addLevels(env);
        TFkhjbxx form(env.dm.get());
        form.show();
        QCOMPARE(form.RzEdit1->text(), QString("2401050000"));
        // This row is inserted after the form drew its numbers, so it already holds both the drawn
        // id and the drawn card when save is pressed.
        addMember(env, "0000240105", "2401050000", "2401050000", "别处登记");
        form.RzEdit3->setText("张三");
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(env.ui.lastMessage(), QString("保存成功！"));
        // The save still succeeds: the id is redrawn as 0000240106 and the card as 2401050001, and
        // the self-number stays equal to the new card.
        QCOMPARE(env.rows("select Empid,EmpCard,Empcode from Emp_jbzl where Empname='张三'"),
                 QList<QStringList>({{"0000240106", "2401050001", "2401050001"}}));
    }

    // Lunar (the default) without a birth date stores "*"; solar with one stores the date.
    void birthDates_data()
    {
        QTest::addColumn<bool>("solar");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lunar, none") << false << "" << "*|0";
        QTest::newRow("lunar, a date") << false << "1990-05-12" << "1990-05-12|0";
        QTest::newRow("solar, a date") << true << "1985-02-28" << "1985-02-28|1";
    }
    void birthDates()
    {
        QFETCH(bool, solar);
        QFETCH(QString, date);
        QFETCH(QString, stored);
        TestEnv env;
        addLevels(env);
        TFkhjbxx form(env.dm.get());
        form.show();
        form.RzEdit3->setText("张三");
        form.RzCheckBox2->setChecked(solar);
        // An empty date string goes through DateEdit::parse like the others, and that row expects
        // "*" in EmpYXQ.
        form.RzDateTimeEdit1->setDate(DateEdit::parse(date));
        clickButton(&form, "RzBitBtn2");
        // Takes EmpYXQ and Emp_Sun of the only row joined by '|', e.g. "*|0" for a lunar entry
        // without a date.
        QCOMPARE(env.rows("select EmpYXQ,Emp_Sun from Emp_jbzl").value(0).join('|'), stored);
    }

    // Edit mode by id: a member without a card is updated; a level that no longer exists
    // preselects the first; the card and balances stay; the dialog closes.
    void editById_data()
    {
        // The null and empty card rows check that the edit locates M1 by its id rather than its
        // card.
        QTest::addColumn<QVariant>("card");
        QTest::newRow("with a card") << QVariant("C1");
        QTest::newRow("card NULL") << QVariant();
        QTest::newRow("card empty") << QVariant("");
    }
    void editById()
    {
        QFETCH(QVariant, card);
        TestEnv env;
        addLevels(env);
        // Level GONE matches no row that addLevels inserts.
        addMember(env, "M1", card, "K1", "张三", "GONE");
        addMember(env, "M2", "C2", "K2", "李四");
        TFkhjbxx form(env.dm.get());
        // setEditMember is called before show, so the form loads M1 when it appears.
        form.setEditMember("M1");
        form.show();
        QVERIFY(form.editMode());
        QCOMPARE(form.RzEdit3->text(), QString("张三"));
        // With the stored level missing, the box falls back to index 0, and the save then writes
        // '0000'.
        QCOMPARE(form.RzComboBox2->currentIndex(), 0);
        QCOMPARE(form.RzDateTimeEdit1->date(), QDate(1990, 5, 12));
        // Checked because addMember stores Emp_Sun as 1.
        QVERIFY(form.RzCheckBox2->isChecked());
        // Loading a member for editing already sets Session.customerNo to its id.
        QCOMPARE(env.dm->Session.customerNo, QString("M1"));
        form.RzEdit3->setText("张三丰");
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(env.ui.lastMessage(), QString("保存成功！"));
        // In edit mode a successful save accepts the dialog, while new mode clears the boxes for
        // another entry.
        QCOMPARE(form.result(), int(QDialog::Accepted));
        // The balance 12.5 survives, Empxgsj takes the test clock, and the pinyin is recomputed as
        // ZSF from the new name.
        QCOMPARE(env.rows("select Empname,Empdj,Empje,Empxgsj,Emppym from Emp_jbzl where Empid='M1'"),
                 QList<QStringList>({{"张三丰", "0000", "12.5", "2024-01-05 10:00:00", "ZSF"}}));
        // M2 is untouched, so the update reaches only the edited id.
        QCOMPARE(env.scalar("select Empname from Emp_jbzl where Empid='M2'").toString(), QString("李四"));
    }

    void editRefusals()
    {
        TestEnv env;
        addLevels(env);
        addMember(env, "M1", "C1", "K1", "张三");
        addMember(env, "M2", "C2", "K2", "李四");
        TFkhjbxx form(env.dm.get());
        form.setEditMember("M1");
        form.show();
        // K2 belongs to M2, so the uniqueness check refuses it for M1.
        form.RzEdit2->setText("K2");
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(env.ui.lastMessage(), QString("卡自编号已经存在！"));
        form.RzEdit2->setText("K1");   // its own self-number is fine
        // With M1's row deleted, the update matches nothing and the editor reports a failed save
        // instead of success.
        env.exec("delete from Emp_jbzl where Empid='M1'");
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(env.ui.lastMessage(), QString("保存失败！"));
    }

    // Custom-field captions from System.ini; the defaults where none is set.
    void captions()
    {
        TestEnv env;
        addLevels(env);
        // Caption 1 is trimmed, and the blank caption 3 counts as unset.
        env.dm->Config->setZDY(1, " 会员卡类 ");
        env.dm->Config->setZDY(3, "  ");
        TFkhjbxx form(env.dm.get());
        form.show();
        // A full-width colon is appended to each caption. Slot 0 of zdylab carries the one-based
        // object name zdylab1.
        QCOMPARE(form.zdylab[0]->text(), QString("会员卡类："));
        QCOMPARE(form.zdylab[1]->text(), QString("自定义二："));
        QCOMPARE(form.zdylab[2]->text(), QString("自定义三："));
        QCOMPARE(form.zdylab[0]->objectName(), QString("zdylab1"));
    }

    // The referrer: chosen in the picker and saved; a picker closed without a choice
    // removes it.
    void referrer()
    {
        TestEnv env;
        addLevels(env);
        addMember(env, "R1", "C1", "K1", "介绍人甲");
        TFkhjbxx form(env.dm.get());
        form.show();
        form.RzEdit3->setText("张三");
        // onModal registers a handler that receives the next modal dialog. Here it narrows the
        // picker with a keyword that leaves only R1 and confirms.
        env.ui.onModal([](QDialog *d) {
            auto *picker = qobject_cast<TFjsrxz *>(d);
            picker->RzEdit1->setText("介绍");
            picker->Confirm();
        });
        // RzComboBox5Enter opens the picker modally; afterwards the box shows the chosen member's
        // name.
        form.RzComboBox5Enter();
        QCOMPARE(form.RzComboBox5->currentText(), QString("介绍人甲"));
        clickButton(&form, "RzBitBtn2");
        // The saved value is the referrer's id R1, not the name shown in the box.
        QCOMPARE(env.scalar("select EmpIns from Emp_jbzl where Empname='张三'").toString(), QString("R1"));
        // Rejecting the picker clears the box, so the next save stores an empty referrer.
        env.ui.onModal([](QDialog *d) { d->reject(); });
        form.RzComboBox5Enter();
        QCOMPARE(form.RzComboBox5->currentText(), QString());
        form.RzEdit3->setText("李四");
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(env.scalar("select EmpIns from Emp_jbzl where Empname='李四'").toString(), QString());
    }

    // The picker: 200 earliest first; the keyword over self-number, name, mobile and pinyin.
    void picker_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("names");
        // M0 and M2 share one creation time. The expected order puts M0's row before M2's,
        // although M2 is inserted first, so the test pins that tie to id order.
        QTest::newRow("empty: everyone, earliest first") << "" << QStringList({"王五", "赵六", "张三", "钱七"});
        QTest::newRow("name") << "张" << QStringList({"张三"});
        QTest::newRow("self-number") << "K2" << QStringList({"赵六"});
        // Both phones starting with 139 match, listed in creation order.
        QTest::newRow("mobile") << "139" << QStringList({"王五", "钱七"});
        // Lowercase zl finds the stored ZL.
        QTest::newRow("pinyin, ASCII case") << "zl" << QStringList({"赵六"});
        // Every card begins with CARD, yet that keyword lists nobody.
        QTest::newRow("card is not searched") << "CARD" << QStringList();
        // A percent sign is expected to list everyone, the same as an empty keyword.
        QTest::newRow("percent") << "%" << QStringList({"王五", "赵六", "张三", "钱七"});
    }
    void picker()
    {
        QFETCH(QString, keyword);
        QFETCH(QStringList, names);
        TestEnv env;
        // Tuple order is id, self-number, name, pinyin, phone, creation time.
        for (const auto &[id, code, name, py, phone, t] :
             {std::tuple{"M1", "K1", "张三", "ZS", "13800000000", "2024-01-03 09:00:00"},
              std::tuple{"M2", "K2", "赵六", "ZL", "13800000001", "2024-01-02 09:00:00"},
              std::tuple{"M0", "K3", "王五", "WW", "13900000000", "2024-01-02 09:00:00"},
              std::tuple{"M4", "K4", "钱七", "QQ", "13900000001", "2024-01-04 09:00:00"}})
            env.exec("insert into Emp_jbzl(Empid,EmpCard,Empcode,Empname,Emppym,EmpPhone,Empcjsj) "
                     "values(:a,'CARD' & :a,:b,:c,:d,:e,:f)",
                     {{"a", id}, {"b", code}, {"c", name}, {"d", py}, {"e", phone}, {"f", t}});
        TFjsrxz picker(env.dm.get());
        QCOMPARE(picker.windowTitle(), QString("介绍人选择"));
        // Setting the keyword text alone refreshes the grid; no button is pressed before the rows
        // are read.
        picker.RzEdit1->setText(keyword);
        QStringList shown;
        // Column 0 of the picker grid holds the name.
        for (int r = 0; r < picker.DBGridEh1->rowCount(); ++r)
            shown << picker.DBGridEh1->cellText(r, 0);
        QCOMPARE(shown, names);
    }

    // Enter in the keyword box takes the only row.
    void pickerEnterTakesOnlyRow()
    {
        TestEnv env;
        addMember(env, "M1", "C1", "K1", "张三");
        addMember(env, "M2", "C2", "K2", "李四");
        TFjsrxz picker(env.dm.get());
        picker.show();
        // Only M2's name contains the keyword, so the grid has a single row when Return is
        // pressed.
        picker.RzEdit1->setText("李");
        QTest::keyClick(picker.RzEdit1, Qt::Key_Return);
        QCOMPARE(picker.chosenId(), QString("M2"));
        QCOMPARE(picker.chosenName(), QString("李四"));
    }

    // The sale screen's call point: the editor in new mode with the name filled in.
    void newMemberCallPoint()
    {
        TestEnv env;
        addLevels(env);
        // The sale screen reaches the editor only through this hook, so it must be registered.
        QVERIFY(bool(memberHooks().newMember));
        // The handler saves from inside the modal editor and then rejects the dialog; the hook
        // still returns the saved member's id.
        env.ui.onModal([](QDialog *d) {
            auto *form = qobject_cast<TFkhjbxx *>(d);
            QCOMPARE(form->RzEdit3->text(), QString("王小明"));
            clickButton(form, "RzBitBtn2");
            d->reject();
        });
        // The third argument prefills the name box. The returned id is the first number for the
        // test clock's day.
        QCOMPARE(memberHooks().newMember(env.dm.get(), nullptr, "王小明"), QString("0000240105"));
        QCOMPARE(env.count("Emp_jbzl where Empname='王小明'"), 1);
    }
};

QTEST_MAIN(TestMemberEditor)
#include "tst_membereditor.moc"
