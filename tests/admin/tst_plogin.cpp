/*
 * Tests the TFlogin login dialog, the TFmmxg password-change dialog and the start-up login hook. A
 * helper seeds operators with a status, a stored password (a hash, clear text or empty) and,
 * optionally, a rights row. Each slot fills the code combo and password edit, then clicks buttons
 * or presses keys. It checks the shown messages, the dialog result, the focus, the session
 * operator and rights, the DL rows in xtrz, and program termination through terminateCalls and
 * terminated(). cleanup resets mainHooks after each slot.
 */
#include "TestEnv.h"
#include "admin/Password.h"
#include "admin/Plogin.h"
#include "admin/Pmmxg.h"
#include "admin/Rights.h"
#include "widgets/Hooks.h"
#include "app/Startup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace {
// withRights=false leaves the operator without an Userqx row. Otherwise the rights row has
// QT_SFJZ=1 and JC_CZY=0, values blanksAroundPasswordLogIn reads back.
void addOperator(TestEnv &env, const QString &code, const QString &name, const QString &status, const QString &pass,
                 const QString &syd = QStringLiteral("000"), bool withRights = true)
{
    env.exec(QStringLiteral("insert into users(user_bh,user_mc,user_pass,user_ztmc,user_syd) values(:a,:b,:c,:d,:e)"),
             {{"a", code}, {"b", name}, {"c", pass}, {"d", status}, {"e", syd}});
    if (withRights)
        env.exec(QStringLiteral("insert into Userqx(Usercode,QT_SFJZ,JC_CZY) values(:a,1,0)"), {{"a", code}});
}

// Counts login log rows, whose category is DL.
int loginRows(TestEnv &env) { return env.count(QStringLiteral("xtrz where xtrz_lb='DL'")); }

// An editable combo passes its focus to its line edit, so either one counts as focused.
bool hasFocus(QDialog *d, QWidget *w)
{
    QWidget *f = d->focusWidget();
    auto *combo = qobject_cast<QComboBox *>(w);
    return f == w || (combo && f == combo->lineEdit());
}
} // namespace

class TestLogin : public QObject {
    Q_OBJECT
private slots:
    // Runs after every slot. It drops the refreshBirthdays lambda, which captures a TestEnv by
    // reference that no longer exists once its slot ends.
    void cleanup() { mainHooks() = MainHooks(); }
    void dropDownListsThisPointOfSaleAndAdmin();
    void refusals_data();
    void refusals();
    void adminWithEmptyPassword();
    void blanksAroundPasswordLogIn();
    void codeTypedByHandLogsIn();
    void clearTextPasswordIsStoredAsHash();
    void missingRightsRowEndsProgram();
    void enterKeys();
    void cancelEndsProgram();
    void startupHookRunsLogin();
    void changePasswordButton();
    void passwordDialog_data();
    void passwordDialog();
    void passwordChangeSucceeds();
    void passwordChangeOfUnknownCode();
};

void TestLogin::dropDownListsThisPointOfSaleAndAdmin()
{
    TestEnv env;
    addOperator(env, QStringLiteral("T01"), QStringLiteral("张三"), QStringLiteral("可用"), QString());
    addOperator(env, QStringLiteral("T02"), QStringLiteral("李四"), QStringLiteral("可用"), QString(), QStringLiteral("001"));
    TFlogin login(env.dm.get());
    auto *combo = child<QComboBox>(&login, "RzComboBox1");
    QStringList codes;
    for (int i = 0; i < combo->count(); ++i)
        codes << combo->itemText(i);
    // T02 at 001 is omitted, and Admin comes first.
    QCOMPARE(codes, (QStringList{QStringLiteral("Admin"), QStringLiteral("T01")}));
    QCOMPARE(combo->currentIndex(), 0);
    // The name edit follows the selected code.
    QCOMPARE(child<QLineEdit>(&login, "RzEdit2")->text(), QStringLiteral("超级用户"));
    combo->setCurrentIndex(1);
    QCOMPARE(child<QLineEdit>(&login, "RzEdit2")->text(), QStringLiteral("张三"));
    QCOMPARE(child<QLineEdit>(&login, "RzEdit1")->echoMode(), QLineEdit::Password);
}

void TestLogin::refusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // The focus column names the widget expected to hold focus after the refusal: the combo for an
    // empty code, and the password edit otherwise.
    QTest::newRow("empty code") << QStringLiteral("  ") << QString() << QStringLiteral("用户名不能为空！") << "RzComboBox1";
    QTest::newRow("unknown code") << QStringLiteral("X99") << QStringLiteral("pw") << QStringLiteral("当前用户不存在！") << "RzEdit1";
    QTest::newRow("disabled") << QStringLiteral("T02") << QString() << QStringLiteral("当前用户已被停用！") << "RzEdit1";
    // T03's status has a trailing blank and is refused as disabled, so the status is not trimmed
    // before it is compared.
    QTest::newRow("status with a trailing blank") << QStringLiteral("T03") << QString() << QStringLiteral("当前用户已被停用！") << "RzEdit1";
    QTest::newRow("wrong password") << QStringLiteral("T01") << QStringLiteral("abd") << QStringLiteral("用户密码错误！") << "RzEdit1";
    // T01 has a stored hash, so an empty entry fails.
    QTest::newRow("password needed") << QStringLiteral("T01") << QString() << QStringLiteral("用户密码错误！") << "RzEdit1";
    // Admin has no password stored, so any non-blank text typed fails.
    QTest::newRow("no password set, one typed") << QStringLiteral("Admin") << QStringLiteral("x") << QStringLiteral("用户密码错误！") << "RzEdit1";
}

void TestLogin::refusals()
{
    QFETCH(QString, code);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    TestEnv env;
    addOperator(env, QStringLiteral("T01"), QStringLiteral("张三"), QStringLiteral("可用"), Password::hash(QStringLiteral("abc")));
    addOperator(env, QStringLiteral("T02"), QStringLiteral("李四"), QStringLiteral("停用"), QString());
    addOperator(env, QStringLiteral("T03"), QStringLiteral("王五"), QStringLiteral("可用 "), QString());
    TFlogin login(env.dm.get());
    login.show();
    child<QComboBox>(&login, "RzComboBox1")->setEditText(code);
    child<QLineEdit>(&login, "RzEdit1")->setText(typed);
    clickButton(&login, "RzBitBtn2");
    QCOMPARE(env.ui.messages(), QStringList{message});
    QCOMPARE(env.ui.shown.first().caption, QStringLiteral("系统提示"));
    QVERIFY(!login.loggedIn());
    QCOMPARE(login.result(), int(QDialog::Rejected));
    // When the password edit takes focus its text is selected, so retyping replaces it.
    QVERIFY(hasFocus(&login, child<QWidget>(&login, focus)));
    if (focus == QLatin1String("RzEdit1"))
        QCOMPARE(child<QLineEdit>(&login, "RzEdit1")->selectedText(), typed);
    // A refusal writes no login row and does not end the program.
    QCOMPARE(loginRows(env), 0);
    QCOMPARE(env.ui.terminateCalls, 0);
}

void TestLogin::adminWithEmptyPassword()
{
    TestEnv env;
    int refreshed = 0;
    // Counts calls to the birthday refresh and checks that it receives the same object as env.dm.
    mainHooks().refreshBirthdays = [&](TFdm *dm) {
        QCOMPARE(dm, env.dm.get());
        ++refreshed;
    };
    TFlogin login(env.dm.get());
    // Admin is preselected and has no password, so an empty entry logs in.
    QCOMPARE(child<QComboBox>(&login, "RzComboBox1")->currentText(), QStringLiteral("Admin"));
    clickButton(&login, "RzBitBtn2");
    QVERIFY(env.ui.messages().isEmpty());
    QVERIFY(login.loggedIn());
    QCOMPARE(login.result(), int(QDialog::Accepted));
    QCOMPARE(env.dm->Session.operatorCode, QStringLiteral("Admin"));
    QCOMPARE(refreshed, 1);
    // Exactly one DL row is written, and its text names the operator.
    QCOMPARE(env.rows(QStringLiteral("select xtrz_Czy,xtrz_nr,xtrz_lb,xtrz_sj from xtrz")),
             (QList<QStringList>{{"Admin", "操作员Admin登录系统", "DL", "2024-01-05 10:00:00"}}));
    QCOMPARE(env.ui.terminateCalls, 0);
    QVERIFY(env.ui.maxWaitDepth >= 1);
}

void TestLogin::blanksAroundPasswordLogIn()
{
    TestEnv env;
    addOperator(env, QStringLiteral("T01"), QStringLiteral("张三"), QStringLiteral("可用"), Password::hash(QStringLiteral("abc")));
    TFlogin login(env.dm.get());
    child<QComboBox>(&login, "RzComboBox1")->setCurrentIndex(1);
    // The entry is trimmed before checking, so "  abc " matches the hash of abc.
    child<QLineEdit>(&login, "RzEdit1")->setText(QStringLiteral("  abc "));
    clickButton(&login, "RzBitBtn2");
    QVERIFY(login.loggedIn());
    QCOMPARE(env.dm->Session.operatorCode, QStringLiteral("T01"));
    // Rights of that operator are in the session.
    QCOMPARE(env.dm->Session.right(QStringLiteral("QT_SFJZ")), true);
    QCOMPARE(env.dm->Session.right(QStringLiteral("JC_CZY")), false);
}

void TestLogin::codeTypedByHandLogsIn()
{
    TestEnv env;
    addOperator(env, QStringLiteral("T09"), QStringLiteral("外店"), QStringLiteral("可用"), QString(), QStringLiteral("001"));
    TFlogin login(env.dm.get());
    auto *combo = child<QComboBox>(&login, "RzComboBox1");
    // T09 is at 001 and is missing from the list, yet typing its code, padded and then trimmed,
    // still logs in. The lookup does not filter by point of sale.
    QCOMPARE(combo->findText(QStringLiteral("T09")), -1);
    combo->setEditText(QStringLiteral(" T09 "));
    clickButton(&login, "RzBitBtn2");
    QVERIFY(env.ui.messages().isEmpty());
    QVERIFY(login.loggedIn());
    QCOMPARE(env.dm->Session.operatorCode, QStringLiteral("T09"));
}

void TestLogin::clearTextPasswordIsStoredAsHash()
{
    TestEnv env;
    // old1 is stored as clear text.
    addOperator(env, QStringLiteral("T01"), QStringLiteral("张三"), QStringLiteral("可用"), QStringLiteral("old1"));
    {
        TFlogin login(env.dm.get());
        login.findChild<QComboBox *>(QStringLiteral("RzComboBox1"))->setEditText(QStringLiteral("T01"));
        child<QLineEdit>(&login, "RzEdit1")->setText(QStringLiteral(" old1"));
        clickButton(&login, "RzBitBtn2");
        QVERIFY(login.loggedIn());
    }
    const QString stored = env.scalar(QStringLiteral("select user_pass from users where user_bh='T01'")).toString();
    // A clear-text match rewrites user_pass as a salted hash of the trimmed password.
    QVERIFY(Password::isHash(stored));
    QVERIFY(Password::matches(stored, QStringLiteral("old1")));
    // The hash now serves the next login; a wrong password still fails.
    TFlogin again(env.dm.get());
    child<QComboBox>(&again, "RzComboBox1")->setEditText(QStringLiteral("T01"));
    child<QLineEdit>(&again, "RzEdit1")->setText(QStringLiteral("old2"));
    clickButton(&again, "RzBitBtn2");
    QCOMPARE(env.ui.lastMessage(), QStringLiteral("用户密码错误！"));
}

void TestLogin::missingRightsRowEndsProgram()
{
    TestEnv env;
    addOperator(env, QStringLiteral("T05"), QStringLiteral("无权"), QStringLiteral("可用"), QString(), QStringLiteral("000"), false);
    TFlogin login(env.dm.get());
    child<QComboBox>(&login, "RzComboBox1")->setEditText(QStringLiteral("T05"));
    clickButton(&login, "RzBitBtn2");
    // With no rights row the password check passes but loading fails, giving one message, one
    // termination and no login row.
    QCOMPARE(env.ui.messages(), QStringList{QStringLiteral("加载参数失败,请与系统管理员联系！")});
    QCOMPARE(env.ui.terminateCalls, 1);
    QVERIFY(!login.loggedIn());
    QCOMPARE(loginRows(env), 0);
}

void TestLogin::enterKeys()
{
    TestEnv env;
    TFlogin login(env.dm.get());
    login.show();
    auto *combo = child<QComboBox>(&login, "RzComboBox1");
    auto *pass = child<QLineEdit>(&login, "RzEdit1");
    combo->setFocus();
    // Enter in the combo moves focus to the password edit instead of submitting.
    QTest::keyClick(combo, Qt::Key_Return);
    QVERIFY(hasFocus(&login, pass));
    QCOMPARE(combo->count(), 1);   // Enter does not add the text to the list
    QVERIFY(!login.loggedIn());
    // Enter in the password edit submits. Admin with no password then logs in.
    QTest::keyClick(pass, Qt::Key_Return);
    QVERIFY(login.loggedIn());
}

void TestLogin::cancelEndsProgram()
{
    {
        TestEnv env;
        TFlogin login(env.dm.get());
        // RzBitBtn3 cancels, and cancelling ends the program exactly once.
        clickButton(&login, "RzBitBtn3");
        QCOMPARE(env.ui.terminateCalls, 1);
        QCOMPARE(login.result(), int(QDialog::Rejected));
    }
    {
        TestEnv env;
        TFlogin login(env.dm.get());
        login.show();
        // Escape in the password edit has the same effect as the cancel button.
        QTest::keyClick(child<QLineEdit>(&login, "RzEdit1"), Qt::Key_Escape);
        QCOMPARE(env.ui.terminateCalls, 1);
        QVERIFY(!login.loggedIn());
    }
}

void TestLogin::startupHookRunsLogin()
{
    TestEnv env;
    QVERIFY(bool(startupHooks().runLogin));
    // The callback checks that the modal is a TFlogin and presses the login button. Admin with no
    // password succeeds, so runLogin returns true.
    env.ui.onModal([](QDialog *d) {
        QCOMPARE(QString::fromLatin1(d->metaObject()->className()), QStringLiteral("TFlogin"));
        clickButton(d, "RzBitBtn2");
    });
    QVERIFY(startupHooks().runLogin(env.dm.get(), nullptr));
    // Pressing cancel makes runLogin return false and end the program.
    env.ui.onModal([](QDialog *d) { clickButton(d, "RzBitBtn3"); });
    QVERIFY(!startupHooks().runLogin(env.dm.get(), nullptr));
    QVERIFY(env.ui.terminated());
    // No database: the login cannot list operators and start-up ends with the reason.
    env.dm->CloseConnection();
    env.ui.clear();
    QVERIFY(!startupHooks().runLogin(env.dm.get(), nullptr));
    // Only the connection failure message is shown.
    QCOMPARE(env.ui.messages(), QStringList{QStringLiteral("连接失败")});
}

void TestLogin::changePasswordButton()
{
    TestEnv env;
    TFlogin login(env.dm.get());
    login.show();
    auto *combo = child<QComboBox>(&login, "RzComboBox1");
    combo->setEditText(QString());
    // RzBitBtn1 opens the password dialog, but refuses while no code is typed.
    clickButton(&login, "RzBitBtn1");
    QCOMPARE(env.ui.lastMessage(), QStringLiteral("请输入用户工号！"));
    QVERIFY(hasFocus(&login, combo));
    QVERIFY(env.ui.modalsShown.isEmpty());

    QString shownCode;
    env.ui.onModal([&](QDialog *d) {
        shownCode = child<QLineEdit>(d, "RzEdit1")->text();
        // The code edit is read-only, so the dialog changes only the code passed in from the
        // login.
        QVERIFY(child<QLineEdit>(d, "RzEdit1")->isReadOnly());
    });
    // The padded code is trimmed to T07. T07 does not exist, yet the dialog still opens, so the
    // button does not look the code up.
    combo->setEditText(QStringLiteral(" T07 "));
    clickButton(&login, "RzBitBtn1");
    QCOMPARE(env.ui.modalsShown, QStringList{QStringLiteral("TFmmxg")});
    QCOMPARE(shownCode, QStringLiteral("T07"));
}

void TestLogin::passwordDialog_data()
{
    QTest::addColumn<QString>("oldPass");
    QTest::addColumn<QString>("newPass");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    // oldCleared says whether the old-password edit should end up empty. An empty focus value
    // means focus is not checked.
    QTest::addColumn<bool>("oldCleared");
    // A blank new password is trimmed to empty and refused.
    QTest::newRow("new empty") << "abc" << "  " << "  " << "为了安全,密码不能为空！" << "" << false;
    QTest::newRow("differ") << "abc" << "n1" << "n2" << "两次输入密码不一致，请重新输入！" << "RzEdit3" << false;
    // " n1" and "n1" agree after trimming, so the new and confirmation entries pass and the wrong
    // old password abd is what fails.
    QTest::newRow("old wrong") << "abd" << "n1" << " n1" << "你输入的旧密码不正确，请重新输入！" << "RzEdit2" << true;
    // An empty old password fails against a stored hash.
    QTest::newRow("old missing") << "" << "n1" << "n1" << "你输入的旧密码不正确，请重新输入！" << "RzEdit2" << true;
}

void TestLogin::passwordDialog()
{
    QFETCH(QString, oldPass);
    QFETCH(QString, newPass);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(bool, oldCleared);
    TestEnv env;
    addOperator(env, QStringLiteral("T01"), QStringLiteral("张三"), QStringLiteral("可用"), Password::hash(QStringLiteral("abc")));
    const QString before = env.scalar(QStringLiteral("select user_pass from users where user_bh='T01'")).toString();
    TFmmxg dialog(env.dm.get());
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("修改当前操作员登陆密码"));
    // setCode supplies the operator whose password is checked and changed.
    dialog.setCode(QStringLiteral("T01"));
    child<QLineEdit>(&dialog, "RzEdit2")->setText(oldPass);
    child<QLineEdit>(&dialog, "RzEdit3")->setText(newPass);
    child<QLineEdit>(&dialog, "RzEdit4")->setText(confirm);
    clickButton(&dialog, "RzBitBtn1");
    QCOMPARE(env.ui.messages(), QStringList{message});
    // Every refusal clears the new and confirmation edits. The old edit is cleared only when it
    // was wrong, or was empty to begin with.
    QVERIFY(child<QLineEdit>(&dialog, "RzEdit3")->text().isEmpty());
    QVERIFY(child<QLineEdit>(&dialog, "RzEdit4")->text().isEmpty());
    QCOMPARE(child<QLineEdit>(&dialog, "RzEdit2")->text().isEmpty(), oldCleared || oldPass.isEmpty());
    if (!focus.isEmpty())
        QCOMPARE(dialog.focusWidget(), child<QWidget>(&dialog, focus));
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The stored hash is unchanged by any refusal.
    QCOMPARE(env.scalar(QStringLiteral("select user_pass from users where user_bh='T01'")).toString(), before);
}

void TestLogin::passwordChangeSucceeds()
{
    TestEnv env;
    // T01 has no password, so an empty old entry is accepted.
    addOperator(env, QStringLiteral("T01"), QStringLiteral("张三"), QStringLiteral("可用"), QString());
    TFmmxg dialog(env.dm.get());
    dialog.show();
    dialog.setCode(QStringLiteral("T01"));
    // Enter walks old -> new -> confirmation -> 确认.
    auto *oldEdit = child<QLineEdit>(&dialog, "RzEdit2");
    oldEdit->setFocus();
    QTest::keyClick(oldEdit, Qt::Key_Return);
    QCOMPARE(dialog.focusWidget(), child<QWidget>(&dialog, "RzEdit3"));
    // The padded new entry and the plain confirmation agree after trimming, and the stored hash
    // matches the trimmed form.
    child<QLineEdit>(&dialog, "RzEdit3")->setText(QStringLiteral(" 新密码1 "));
    QTest::keyClick(child<QLineEdit>(&dialog, "RzEdit3"), Qt::Key_Return);
    QCOMPARE(dialog.focusWidget(), child<QWidget>(&dialog, "RzEdit4"));
    child<QLineEdit>(&dialog, "RzEdit4")->setText(QStringLiteral("新密码1"));
    // Enter in the confirmation edit triggers the save.
    QTest::keyClick(child<QLineEdit>(&dialog, "RzEdit4"), Qt::Key_Return);
    QCOMPARE(env.ui.messages(), QStringList{QStringLiteral("密码修改成功，请牢记你的新密码！")});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QString stored = env.scalar(QStringLiteral("select user_pass from users where user_bh='T01'")).toString();
    QVERIFY(Password::isHash(stored));
    QVERIFY(Password::matches(stored, QStringLiteral("新密码1")));

    // The new password logs in.
    TFlogin login(env.dm.get());
    child<QComboBox>(&login, "RzComboBox1")->setEditText(QStringLiteral("T01"));
    child<QLineEdit>(&login, "RzEdit1")->setText(QStringLiteral("新密码1"));
    clickButton(&login, "RzBitBtn2");
    QVERIFY(login.loggedIn());
}

void TestLogin::passwordChangeOfUnknownCode()
{
    TestEnv env;
    const int before = env.count(QStringLiteral("users"));
    TFmmxg dialog(env.dm.get());
    dialog.setCode(QStringLiteral("NOSUCH"));
    child<QLineEdit>(&dialog, "RzEdit3")->setText(QStringLiteral("n1"));
    child<QLineEdit>(&dialog, "RzEdit4")->setText(QStringLiteral("n1"));
    clickButton(&dialog, "RzBitBtn1");
    // The empty old password passes (an unknown code reads as no password), but nothing
    // was changed, so no success is reported.
    QCOMPARE(env.ui.messages(), QStringList{QStringLiteral("当前用户不存在！")});
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // No users row is added and no row gains a password, so the dialog inserts nothing for an
    // unknown code.
    QCOMPARE(env.count(QStringLiteral("users")), before);
    QCOMPARE(env.count(QStringLiteral("users where user_pass<>''")), 0);
}

QTEST_MAIN(TestLogin)
#include "tst_plogin.moc"
