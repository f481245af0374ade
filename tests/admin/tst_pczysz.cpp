/*
 * Exercises the TFczysz form, its TFczyxx add/edit dialog and the Rights column table against the
 * test database. Helpers insert staff rows (ygzl), insert operators as a users row plus an Userqx
 * rights row, make changes to a table fail, and read the codes held by the form's list query. Each
 * slot builds its own TestEnv, seeds rows, opens the form and drives it by clicking named buttons.
 * Modal dialogs are handled in callbacks passed to onModal, which inspect the editor and press its
 * save button. Assertions cover the messages shown, the dialogs opened and the resulting rows. The
 * failure cases also require that a failed save or delete leaves no rows behind and a transaction
 * depth of zero.
 */
#include "TestEnv.h"
#include "admin/OperatorOps.h"
#include "admin/Pczysz.h"
#include "admin/Pczyxx.h"
#include "admin/Rights.h"
#include "widgets/Navigation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {
// The point-of-sale code defaults to 000. These tests treat 000 as the form's own point of sale,
// since rows with 001 never appear in its lists.
void addStaff(TestEnv &env, const QString &code, const QString &name, const QString &syd = QStringLiteral("000"))
{
    env.exec(QStringLiteral("insert into ygzl(yggh,ygxm,yg_syd) values(:a,:b,:c)"), {{"a", code}, {"b", name}, {"c", syd}});
}

// Inserts a disabled operator and an empty rights row, then sets the given columns. The rights
// text is spliced into the SET clause by arg(), so it must be valid column=value SQL. The default
// gives the pairs opposite values: QT_Wtd=1 with QT_SFJZ=0, and JC_TCFA=0 with JC_GHS=1. The other
// rights columns keep their defaults.
void addOperator(TestEnv &env, const QString &code, const QString &name, const QString &syd = QStringLiteral("000"),
                 const QString &rights = QStringLiteral("QT_Wtd=1,QT_SFJZ=0,KH_TJ=1,JC_TCFA=0,JC_GHS=1"))
{
    env.exec(QStringLiteral("insert into users(user_bh,user_mc,user_ztmc,user_syd) values(:a,:b,'停用',:c)"),
             {{"a", code}, {"b", name}, {"c", syd}});
    env.exec(QStringLiteral("insert into Userqx(Usercode) values(:a)"), {{"a", code}});
    env.exec(QStringLiteral("update Userqx set %1 where Usercode=:a").arg(rights), {{"a", code}});
}

// The failing hook is named fail_<table>, e.g. fail_users for users. QVERIFY returns only from
// this helper, so a failed setup marks the test failed while the caller keeps running.
void failOn(TestEnv &env, const QString &table, const QString &event)
{
    QVERIFY(TestEnv::failChanges(env.dm.get(), QStringLiteral("fail_") + table, event, table));
}

// Takes user_bh from every record of ADOQcxfx in record order. The result therefore shows both
// which operators the form lists and their order.
QStringList listedCodes(TestEnv &env)
{
    QStringList out;
    Query *q = env.dm->ADOQcxfx;
    for (int i = 0; i < q->RecordCount(); ++i)
        out << q->value(i, QStringLiteral("user_bh")).toString();
    return out;
}
} // namespace

class TestOperators : public QObject {
    Q_OBJECT
private slots:
    void rightsTableMatchesSchema();
    void listShowsThisPointOfSale();
    void adminCannotBeEditedOrDeleted();
    void addOperator();
    void addRefusals();
    void editShowsSharedBoxesAndSaves();
    void saveFailureLeavesNothing();
    void deleteInOneTransaction();
    void deleteCancelledOrFailed();
    void openedFromMainWindowButton();
};

void TestOperators::rightsTableMatchesSchema()
{
    TestEnv env;
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // The condition 1=0 returns no rows but still fills in the column names.
    env.dm->execute(QStringLiteral("select * from Userqx where 1=0"), {}, &fields, &rows);
    fields.removeFirst();   // Usercode
    // QStringList comparison goes element by element, so Rights::columns must name every remaining
    // column in table order.
    QCOMPARE(Rights::columns(), fields);
    // Boxes: pairs share one, KF_CK and KF_GHS have none.
    QCOMPARE(Rights::find(QStringLiteral("QT_SFJZ"))->box, QStringLiteral("QT_Wtd"));
    QCOMPARE(Rights::find(QStringLiteral("JC_GHS"))->box, QStringLiteral("JC_TCFA"));
    QVERIFY(Rights::find(QStringLiteral("KF_CK"))->box.isEmpty());
    QVERIFY(Rights::find(QStringLiteral("KF_GHS"))->box.isEmpty());
}

void TestOperators::listShowsThisPointOfSale()
{
    TestEnv env;
    ::addOperator(env, QStringLiteral("T01"), QStringLiteral("张三"));
    ::addOperator(env, QStringLiteral("T02"), QStringLiteral("外店"), QStringLiteral("001"));
    TFczysz form(env.dm.get());
    QCOMPARE(form.windowTitle(), QStringLiteral("操作员设置"));
    // T02 belongs to point of sale 001 and is left out. Admin is listed first even though this
    // test never adds it.
    QCOMPARE(listedCodes(env), (QStringList{QStringLiteral("Admin"), QStringLiteral("T01")}));
    // The rights tab follows the current row and cannot be edited.
    env.dm->ADOQcxfx->Locate(QStringLiteral("user_bh"), QStringLiteral("T01"));
    // Under the default rights, QT_Wtd=1 and JC_TCFA=0 while their partners QT_SFJZ and JC_GHS
    // hold the opposite values. The checked states therefore show that each shared box reads the
    // column it is named after.
    QVERIFY(form.boxes.value(QStringLiteral("QT_Wtd"))->isChecked());
    QVERIFY(form.boxes.value(QStringLiteral("KH_TJ"))->isChecked());
    QVERIFY(!form.boxes.value(QStringLiteral("JC_TCFA"))->isChecked());
    // WH_CS is unset for T01 but set for Admin, which shows the boxes refresh after each Locate.
    QVERIFY(!form.boxes.value(QStringLiteral("WH_CS"))->isChecked());
    // A widget that lets mouse events pass through cannot be toggled by clicking, yet it is not
    // disabled.
    QVERIFY(form.boxes.value(QStringLiteral("QT_Wtd"))->testAttribute(Qt::WA_TransparentForMouseEvents));
    env.dm->ADOQcxfx->Locate(QStringLiteral("user_bh"), QStringLiteral("Admin"));
    QVERIFY(form.boxes.value(QStringLiteral("WH_CS"))->isChecked());
}

void TestOperators::adminCannotBeEditedOrDeleted()
{
    TestEnv env;
    TFczysz form(env.dm.get());
    env.dm->ADOQcxfx->Locate(QStringLiteral("user_bh"), QStringLiteral("Admin"));
    // RzBitBtn6 is edit and RzBitBtn9 is delete, as the two refusal messages show in that order.
    // Neither opens a dialog.
    clickButton(&form, "RzBitBtn6");
    clickButton(&form, "RzBitBtn9");
    QCOMPARE(env.ui.messages(), (QStringList{QStringLiteral("系统默认不能进行修改！"), QStringLiteral("系统默认不能进行删除！")}));
    QVERIFY(env.ui.modalsShown.isEmpty());
    // Both the users row and the rights row of Admin survive.
    QCOMPARE(env.count(QStringLiteral("users where user_bh='Admin'")), 1);
    QCOMPARE(env.count(QStringLiteral("Userqx where Usercode='Admin'")), 1);
}

void TestOperators::addOperator()
{
    TestEnv env;
    addStaff(env, QStringLiteral("Y01"), QStringLiteral("赵六"));
    addStaff(env, QStringLiteral("Y02"), QStringLiteral("钱七"));
    // Y03 is staff at point of sale 001 and must not be offered as a code.
    addStaff(env, QStringLiteral("Y03"), QStringLiteral("外店员工"), QStringLiteral("001"));
    TFczysz form(env.dm.get());
    QStringList staff;
    // Runs when the add dialog opens modally. It records the offered codes, checks the defaults,
    // picks the second staff member, ticks three boxes and saves.
    env.ui.onModal([&](QDialog *d) {
        auto *combo = child<QComboBox>(d, "RzComboBox1");
        for (int i = 0; i < combo->count(); ++i)
            staff << combo->itemText(i);
        // The first staff code is preselected and its name is filled in.
        QCOMPARE(child<QLineEdit>(d, "RzEdit2")->text(), QStringLiteral("赵六"));
        auto *ed = static_cast<TFczyxx *>(d);
        // A new operator starts with every box unticked.
        for (QCheckBox *cb : std::as_const(ed->boxes))
            QVERIFY(!cb->isChecked());
        combo->setCurrentIndex(1);
        QCOMPARE(child<QLineEdit>(d, "RzEdit2")->text(), QStringLiteral("钱七"));
        // Ticking a shared box sets both columns of its pair: QT_Wtd also sets QT_SFJZ, and
        // JC_TCFA also sets JC_GHS. KF_KCPHB stands alone.
        ed->boxes.value(QStringLiteral("QT_Wtd"))->setChecked(true);
        ed->boxes.value(QStringLiteral("JC_TCFA"))->setChecked(true);
        ed->boxes.value(QStringLiteral("KF_KCPHB"))->setChecked(true);
        clickButton(d, "RzBitBtn2");
    });
    // RzBitBtn3 opens the add dialog.
    clickButton(&form, "RzBitBtn3");
    QCOMPARE(staff, (QStringList{QStringLiteral("Y01"), QStringLiteral("Y02")}));
    QVERIFY(env.ui.messages().isEmpty());
    // The new operator is stored as 可用 with the form's point of sale 000 and a null password.
    QCOMPARE(env.rows(QStringLiteral("select user_bh,user_mc,user_ztmc,user_syd,user_pass from users where user_bh='Y02'")),
             (QList<QStringList>{{"Y02", "钱七", "可用", "000", "<null>"}}));
    // Columns that have a box but were left unticked are written as 0. KF_CK and KF_GHS, which
    // have no box, stay null.
    QCOMPARE(env.rows(QStringLiteral("select QT_SFJZ,QT_Wtd,JC_GHS,JC_TCFA,KF_KCPHB,WH_CS,Cx_lrfx,KF_CK,KF_GHS from Userqx where Usercode='Y02'")),
             (QList<QStringList>{{"1", "1", "1", "1", "1", "0", "0", "<null>", "<null>"}}));
    // The list was reopened on the new operator.
    QCOMPARE(listedCodes(env), (QStringList{QStringLiteral("Admin"), QStringLiteral("Y02")}));
    // The list's current record is the operator just added.
    QCOMPARE(env.dm->ADOQcxfx->FieldByName(QStringLiteral("user_bh")).asString(), QStringLiteral("Y02"));
}

void TestOperators::addRefusals()
{
    TestEnv env;
    ::addOperator(env, QStringLiteral("Y01"), QStringLiteral("赵六"));
    addStaff(env, QStringLiteral("Y01"), QStringLiteral("赵六"));
    // The editor is used directly, without the form, and is shown so that focus can move inside
    // it.
    TFczyxx editor(env.dm.get());
    editor.show();
    auto *combo = child<QComboBox>(&editor, "RzComboBox1");
    // A blank code is trimmed to empty and gets the empty-code message.
    combo->setEditText(QStringLiteral("  "));
    clickButton(&editor, "RzBitBtn2");
    combo->setEditText(QStringLiteral("Y01"));
    clickButton(&editor, "RzBitBtn2");
    QCOMPARE(env.ui.messages(), (QStringList{QStringLiteral("操作员工号不能为空！"), QStringLiteral("该工号已经存在！")}));
    // Focus returns to the code combo. An editable combo may report its line edit as the focus
    // widget.
    QVERIFY(editor.focusWidget() == combo || editor.focusWidget() == combo->lineEdit());
    // Neither refusal closes the dialog.
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    // The count of 2 is Admin plus Y01, unchanged by either attempt.
    QCOMPARE(env.count(QStringLiteral("users")), 2);
    QCOMPARE(env.count(QStringLiteral("Userqx")), 2);
}

void TestOperators::editShowsSharedBoxesAndSaves()
{
    TestEnv env;
    ::addOperator(env, QStringLiteral("T01"), QStringLiteral("张三"));
    // KF_CK has no box. After saving it reads null, so the saved rights row does not keep columns
    // without a box.
    env.exec(QStringLiteral("update Userqx set KF_CK=1 where Usercode='T01'"));
    TFczysz form(env.dm.get());
    env.dm->ADOQcxfx->Locate(QStringLiteral("user_bh"), QStringLiteral("T01"));
    env.ui.onModal([&](QDialog *d) {
        auto *ed = static_cast<TFczyxx *>(d);
        QVERIFY(ed->editMode());
        // In edit mode the code cannot be changed.
        QVERIFY(!child<QComboBox>(d, "RzComboBox1")->isEnabled());
        QCOMPARE(child<QComboBox>(d, "RzComboBox1")->currentText(), QStringLiteral("T01"));
        QCOMPARE(child<QLineEdit>(d, "RzEdit2")->text(), QStringLiteral("张三"));
        // The shared boxes show the second column of each pair.
        QVERIFY(ed->boxes.value(QStringLiteral("QT_Wtd"))->isChecked());
        QVERIFY(!ed->boxes.value(QStringLiteral("JC_TCFA"))->isChecked());
        QVERIFY(ed->boxes.value(QStringLiteral("KH_TJ"))->isChecked());
        // On save each shared box writes one value to both columns. QT_Wtd ticked gives 1 and 1,
        // and JC_TCFA unticked turns JC_GHS from 1 to 0.
        ed->boxes.value(QStringLiteral("KH_TJ"))->setChecked(false);
        ed->boxes.value(QStringLiteral("WH_SJ"))->setChecked(true);
        clickButton(d, "RzBitBtn2");
    });
    clickButton(&form, "RzBitBtn6");
    QVERIFY(env.ui.messages().isEmpty());
    // Saving always makes the operator usable; the point of sale is kept.
    QCOMPARE(env.rows(QStringLiteral("select user_mc,user_ztmc,user_syd from users where user_bh='T01'")),
             (QList<QStringList>{{"张三", "可用", "000"}}));
    QCOMPARE(env.rows(QStringLiteral("select QT_SFJZ,QT_Wtd,KH_TJ,WH_SJ,JC_GHS,JC_TCFA,KF_CK from Userqx where Usercode='T01'")),
             (QList<QStringList>{{"1", "1", "0", "1", "0", "0", "<null>"}}));
    // Exactly one rights row remains for T01 after the save.
    QCOMPARE(env.count(QStringLiteral("Userqx where Usercode='T01'")), 1);
}

void TestOperators::saveFailureLeavesNothing()
{
    TestEnv env;
    addStaff(env, QStringLiteral("Y01"), QStringLiteral("赵六"));
    // Failing the rights insert must also undo the users insert.
    failOn(env, QStringLiteral("Userqx"), QStringLiteral("INSERT"));
    TFczyxx editor(env.dm.get());
    // Save runs without any typing because the first staff code, Y01, is preselected.
    clickButton(&editor, "RzBitBtn2");
    QCOMPARE(env.ui.messages(), QStringList{QStringLiteral("操作失败！")});
    QCOMPARE(editor.result(), int(QDialog::Rejected));
    QCOMPARE(env.count(QStringLiteral("users where user_bh='Y01'")), 0);
    // No transaction is left open after the failure.
    QCOMPARE(env.dm->transactionDepth(), 0);
}

void TestOperators::deleteInOneTransaction()
{
    TestEnv env;
    // This code is written into xtrz_Czy and prefixed to the log text.
    env.dm->Session.operatorCode = QStringLiteral("Admin");
    ::addOperator(env, QStringLiteral("T01"), QStringLiteral("张三"));
    ::addOperator(env, QStringLiteral("T02"), QStringLiteral("李四"));
    TFczysz form(env.dm.get());
    env.dm->ADOQcxfx->Locate(QStringLiteral("user_bh"), QStringLiteral("T01"));
    // Answers the delete confirmation with yes.
    env.ui.answers = {true};
    clickButton(&form, "RzBitBtn9");
    QCOMPARE(env.ui.shown.first().kind, QStringLiteral("ask"));
    QCOMPARE(env.ui.shown.first().text, QStringLiteral("真的要删除吗？"));
    QCOMPARE(env.ui.shown.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(env.count(QStringLiteral("users where user_bh='T01'")), 0);
    QCOMPARE(env.count(QStringLiteral("Userqx where Usercode='T01'")), 0);
    // One log row with category XGSC, its text joining the acting operator and the deleted code.
    QCOMPARE(env.rows(QStringLiteral("select xtrz_Czy,xtrz_nr,xtrz_lb from xtrz")),
             (QList<QStringList>{{"Admin", "Admin删除操作员T01", "XGSC"}}));
    // The list is reread, so T01 is gone and T02 remains.
    QCOMPARE(listedCodes(env), (QStringList{QStringLiteral("Admin"), QStringLiteral("T02")}));
}

void TestOperators::deleteCancelledOrFailed()
{
    TestEnv env;
    ::addOperator(env, QStringLiteral("T01"), QStringLiteral("张三"));
    TFczysz form(env.dm.get());
    env.dm->ADOQcxfx->Locate(QStringLiteral("user_bh"), QStringLiteral("T01"));
    // Answering no leaves T01 in place.
    env.ui.answers = {false};
    clickButton(&form, "RzBitBtn9");
    QCOMPARE(env.count(QStringLiteral("users where user_bh='T01'")), 1);

    // The second delete fails: the first one is rolled back, no log row.
    failOn(env, QStringLiteral("users"), QStringLiteral("DELETE"));
    env.ui.clear();
    env.ui.answers = {true};
    clickButton(&form, "RzBitBtn9");
    QCOMPARE(env.ui.lastMessage(), QStringLiteral("操作失败！"));
    // Rights row, users row and log row all match their state before the attempt, so the deletes
    // and the log insert succeed or fail together.
    QCOMPARE(env.count(QStringLiteral("users where user_bh='T01'")), 1);
    QCOMPARE(env.count(QStringLiteral("Userqx where Usercode='T01'")), 1);
    QCOMPARE(env.count(QStringLiteral("xtrz")), 0);
    // The failed transaction is closed rather than left pending.
    QCOMPARE(env.dm->transactionDepth(), 0);
}

void TestOperators::openedFromMainWindowButton()
{
    TestEnv env;
    QVERIFY(Navigation::hasOpener(QStringLiteral("RzBmpButton19")));
    // ADOQcxfx is opened on another table first. The check that it is inactive at the end shows
    // the form closes its query when it is dismissed.
    env.dm->OpenQuery(env.dm->ADOQcxfx, QStringLiteral("select * from xtcs"));
    QStringList seen;
    env.ui.onModal([&](QDialog *d) {
        QCOMPARE(d->windowTitle(), QStringLiteral("操作员设置"));
        // Read while the modal is still open: at that point the list holds Admin only.
        seen = listedCodes(env);
        // The callback must end the modal for the opener call to return.
        clickButton(d, "RzBitBtn1");
    });
    QWidget parent;
    // opener returns a callable, invoked here with the same arguments a main-window button would
    // pass.
    Navigation::opener(QStringLiteral("RzBmpButton19"))(env.dm.get(), &parent);
    QCOMPARE(env.ui.modalsShown, QStringList{QStringLiteral("TFczysz")});
    QCOMPARE(seen, QStringList{QStringLiteral("Admin")});
    QVERIFY(!env.dm->ADOQcxfx->Active());
}

QTEST_MAIN(TestOperators)
#include "tst_pczysz.moc"
