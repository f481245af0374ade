// The security code dialog: the code rule, acceptance with its log row, refusal,
// Enter, Esc and Cancel, and the verification flag of the session.
#include "TestEnv.h"
#include "admin/Pxtyzm.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

class TestPxtyzm : public QObject {
    Q_OBJECT

    // The right code of the fixture's day (2024-01-05) under the default rule.
    static QString todaysCode() { return TFxtyzm::securityCode(TFxtyzm::defaultRule(), QDate(2024, 1, 5)); }

private slots:
    // A rule reads "format;multiplier;addend;digits": the date is formatted, multiplied, the
    // addend is added, and the last digits are kept, as the worked rows show.
    void codeRule_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("code");
        // 240105 * 37 + 2468 = 8886353, last six digits.
        QTest::newRow("default") << TFxtyzm::defaultRule() << QDate(2024, 1, 5) << "886353";
        // 241231 * 37 + 2468 = 8928015.
        QTest::newRow("default, year end") << TFxtyzm::defaultRule() << QDate(2024, 12, 31) << "928015";
        // 10102 * 3 + 5 = 30311, kept to 4 digits with the leading zero: "0311".
        QTest::newRow("padded") << "yyMMdd;3;5;4" << QDate(2001, 1, 2) << "0311";
        // With only a format, there is no arithmetic: the code is the formatted date itself, all
        // eight digits.
        QTest::newRow("format only") << "ddMMyyyy" << QDate(2024, 1, 5) << "05012024";
        // One unreadable field throws away the whole rule: the result is the default's six digits,
        // not four digits built with addend 5.
        QTest::newRow("unreadable falls back") << "yyMMdd;x;5;4" << QDate(2024, 1, 5) << "886353";
        QTest::newRow("empty falls back") << "" << QDate(2024, 1, 5) << "886353";
    }
    void codeRule()
    {
        QFETCH(QString, rule);
        QFETCH(QDate, date);
        QFETCH(QString, code);
        QCOMPARE(TFxtyzm::securityCode(rule, date), code);
    }

    // Acceptance: the flag is set, the dialog is accepted, no message is shown, and exactly one
    // xtrz row records the operator without the code.
    void rightCodeSetsFlagAndLogsWithoutTheCode()
    {
        TestEnv env;
        env.dm->Session.operatorCode = QStringLiteral("Admin");
        TFxtyzm form(env.dm.get());
        form.show();
        // Two blanks before and one after are still accepted, so blanks around the typed code are
        // dropped before the comparison.
        child<QLineEdit>(&form, "RzEdit1")->setText(QStringLiteral("  ") + todaysCode() + QStringLiteral(" "));
        clickButton(&form, "RzBitBtn9");
        QVERIFY(env.dm->Session.securityVerified);
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QVERIFY(env.ui.messages().isEmpty());
        const auto log = env.rows(QStringLiteral("select xtrz_Czy,xtrz_nr,xtrz_lb from xtrz"));
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0][0], QStringLiteral("Admin"));
        QVERIFY(log[0][1].startsWith(QStringLiteral("Admin进入设计器，验证码")));
        // The log text never holds the code that was typed.
        QVERIFY(!log[0][1].contains(todaysCode()));
        // The third column holds "DK" for this entry.
        QCOMPARE(log[0][2], QStringLiteral("DK"));
    }

    // The rule is read from the Security/CodeRule setting when the code is checked; after one
    // refusal the same dialog still accepts the right code.
    void ruleComesFromSystemIni()
    {
        TestEnv env;
        env.dm->Config->writeString(QStringLiteral("Security"), QStringLiteral("CodeRule"), QStringLiteral("yyyyMMdd"));
        TFxtyzm form(env.dm.get());
        form.show();
        child<QLineEdit>(&form, "RzEdit1")->setText(todaysCode());   // the default rule's code is wrong now
        clickButton(&form, "RzBitBtn9");
        QVERIFY(!env.dm->Session.securityVerified);
        child<QLineEdit>(&form, "RzEdit1")->setText(QStringLiteral("20240105"));
        clickButton(&form, "RzBitBtn9");
        QVERIFY(env.dm->Session.securityVerified);
    }

    // Refusal shows a message, leaves the flag clear, keeps the dialog open, puts focus back in
    // the box, and writes no log row.
    void wrongCodeIsRefused()
    {
        TestEnv env;
        TFxtyzm form(env.dm.get());
        form.show();
        auto *box = child<QLineEdit>(&form, "RzEdit1");
        QCOMPARE(box->echoMode(), QLineEdit::Password);
        box->setText(QStringLiteral("123456"));
        // Focus is moved away first, so the later focus check proves the refusal puts it back.
        child<QPushButton>(&form, "RzBitBtn3")->setFocus();
        clickButton(&form, "RzBitBtn9");
        QCOMPARE(env.ui.lastMessage(), QStringLiteral("安全码错误！！"));
        QVERIFY(!env.dm->Session.securityVerified);
        QVERIFY(form.isVisible());
        QCOMPARE(form.focusWidget(), box);
        QCOMPARE(env.count(QStringLiteral("xtrz")), 0);
    }

    // Return in the box works as the confirm button.
    void enterInTheBoxConfirms()
    {
        TestEnv env;
        TFxtyzm form(env.dm.get());
        form.show();
        auto *box = child<QLineEdit>(&form, "RzEdit1");
        box->setText(todaysCode());
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(env.dm->Session.securityVerified);
        QCOMPARE(form.result(), int(QDialog::Accepted));
    }

    void escAndCancelLeaveTheFlagClear_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Esc") << true;
        QTest::newRow("取消") << false;
    }
    // Esc or Cancel ends verify with false and clears a flag set earlier, even with the right code
    // typed, because the code is only checked on confirm.
    void escAndCancelLeaveTheFlagClear()
    {
        QFETCH(bool, escape);
        TestEnv env;
        // Starting from true shows that verify clears the flag, not just leaves it alone.
        env.dm->Session.securityVerified = true;   // left over from an earlier check
        env.ui.onModal([&](QDialog *d) {
            auto *box = child<QLineEdit>(d, "RzEdit1");
            box->setText(todaysCode());
            if (escape)
                QTest::keyClick(box, Qt::Key_Escape);
            else
                clickButton(d, "RzBitBtn3");
        });
        QVERIFY(!TFxtyzm::verify(env.dm.get()));
        QVERIFY(!env.dm->Session.securityVerified);
        // Exactly one modal dialog, TFxtyzm, was shown during verify.
        QCOMPARE(env.ui.modalsShown, QStringList{QStringLiteral("TFxtyzm")});
        QCOMPARE(env.count(QStringLiteral("xtrz")), 0);
    }

    // verify gives true and sets the flag when the right code is confirmed in the modal dialog.
    void verifyTellsTheRightCode()
    {
        TestEnv env;
        env.ui.onModal([&](QDialog *d) {
            child<QLineEdit>(d, "RzEdit1")->setText(todaysCode());
            clickButton(d, "RzBitBtn9");
        });
        QVERIFY(TFxtyzm::verify(env.dm.get()));
        QCOMPARE(env.dm->Session.securityVerified, true);
    }

    // With no close button or system menu, only the dialog's own buttons and keys can close it.
    void captionsAndNoTitleBarButtons()
    {
        TestEnv env;
        TFxtyzm form(env.dm.get());
        QCOMPARE(form.windowTitle(), QStringLiteral("安全验证码"));
        QCOMPARE(child<QPushButton>(&form, "RzBitBtn9")->text(), QStringLiteral("确认"));
        QCOMPARE(child<QPushButton>(&form, "RzBitBtn3")->text(), QStringLiteral("取消"));
        const Qt::WindowFlags f = form.windowFlags();
        QVERIFY(!(f & Qt::WindowCloseButtonHint));
        QVERIFY(!(f & Qt::WindowSystemMenuHint));
    }
};

QTEST_MAIN(TestPxtyzm)
#include "tst_pxtyzm.moc"
