// The dialogs as a new operator meets them: they fit a 1366×768 screen with a panel,
// their captions are their own, password boxes show "*", the login names only the
// operator typed, and the initialisation boxes follow their buttons.
#include "TestEnv.h"
#include "admin/Pczysz.h"
#include "admin/Pczyxx.h"
#include "admin/Plogin.h"
#include "admin/Pmmxg.h"
#include "admin/Pxtyzm.h"
#include "admin/pxtcssz.h"
#include "app/pmain.h"
#include "app/pxttc.h"
#include "staff/PJkzdxx.h"
#include "staff/Pjkzdxxsz.h"
#include "staff/Pxxsz.h"
#include "staff/Pygzl.h"
#include "staff/pygzlxx.h"
#include "widgets/Hooks.h"
#include "widgets/PNetError.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <functional>

using Maker = std::function<QDialog *(TFdm *)>;
// Maker must be a registered metatype to serve as a QTest data column.
Q_DECLARE_METATYPE(Maker)

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    // One row per dialog, each named by its caption, building the dialog on the fixture's data
    // module.
    void dialogsFitTheScreen_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::newRow("用户登录") << Maker([](TFdm *dm) { return new TFlogin(dm); });
        QTest::newRow("修改密码") << Maker([](TFdm *dm) { return new TFmmxg(dm); });
        QTest::newRow("操作员设置") << Maker([](TFdm *dm) { return new TFczysz(dm); });
        QTest::newRow("操作员信息") << Maker([](TFdm *dm) { return new TFczyxx(dm); });
        QTest::newRow("参数设置") << Maker([](TFdm *dm) { return new TFxtcssz(dm); });
        QTest::newRow("安全验证码") << Maker([](TFdm *dm) { return new TFxtyzm(dm); });
        QTest::newRow("系统退出") << Maker([](TFdm *dm) { return new TFxttc(dm); });
        QTest::newRow("重新连接") << Maker([](TFdm *dm) { return new TFNetError(dm); });
        QTest::newRow("员工资料设置") << Maker([](TFdm *dm) { return new TFygzl(dm); });
        QTest::newRow("员工资料信息") << Maker([](TFdm *dm) { return new TFygzlxx(dm, true); });
        QTest::newRow("字典信息") << Maker([](TFdm *dm) { return new TFJkzdxx(dm); });
        QTest::newRow("字典信息设置") << Maker([](TFdm *dm) { return new TFjkzdxxsz(dm); });
        QTest::newRow("信息设置") << Maker([](TFdm *dm) { return new TFxxsz(dm); });
    }
    // 1366×768 less a 40 px panel, with room for a 30 px title bar.
    void dialogsFitTheScreen()
    {
        // The size checked is the larger of the shown size and the minimum size hint; height plus
        // 30 must stay within 728 (768 - 40), so 698 passes and 699 fails.
        QFETCH(Maker, make);
        TestEnv env;
        std::unique_ptr<QDialog> d(make(env.dm.get()));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        const QSize needed = d->size().expandedTo(d->minimumSizeHint());
        QVERIFY2(needed.width() <= 1366, qPrintable(QString::number(needed.width())));
        QVERIFY2(needed.height() + 30 <= 728, qPrintable(QString::number(needed.height())));
        QVERIFY2(d->minimumSizeHint().height() + 30 <= 728, qPrintable(QString::number(d->minimumSizeHint().height())));
    }

    // Start-up names the program; the main window takes that name off the captions the
    // desktop shows, so a small dialog shows its whole caption ("修改当前操作员登陆密码").
    void captionsAreTheFormsOwn()
    {
        TestEnv env;
        // Both names are set before the main window is created, so the check below shows that
        // creating it clears them.
        QGuiApplication::setApplicationName(QStringLiteral("Lensora"));
        QGuiApplication::setApplicationDisplayName(QStringLiteral("Lensora"));
        QVERIFY(startupHooks().createMainWindow);
        std::unique_ptr<QWidget> main(startupHooks().createMainWindow(env.dm.get()));
        // The display name is now empty, so the desktop adds nothing to dialog captions.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QString());
        TFmmxg d(env.dm.get());
        // The caption comes from the dialog alone, with no program name added.
        QCOMPARE(d.windowTitle(), QStringLiteral("修改当前操作员登陆密码"));
    }

    void passwordBoxesShowStars_data()
    {
        QTest::addColumn<Maker>("make");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("login") << Maker([](TFdm *dm) { return new TFlogin(dm); }) << QStringList{"RzEdit1"};
        QTest::newRow("password change") << Maker([](TFdm *dm) { return new TFmmxg(dm); })
                                         << QStringList{"RzEdit2", "RzEdit3", "RzEdit4"};
        QTest::newRow("security code") << Maker([](TFdm *dm) { return new TFxtyzm(dm); }) << QStringList{"RzEdit1"};
        QTest::newRow("message account") << Maker([](TFdm *dm) { return new TFxtcssz(dm); }) << QStringList{"RzEdit32"};
    }
    // Each listed box is password mode, so "ab1" shows as three stars.
    void passwordBoxesShowStars()
    {
        QFETCH(Maker, make);
        QFETCH(QStringList, boxes);
        TestEnv env;
        std::unique_ptr<QDialog> d(make(env.dm.get()));
        d->show();
        for (const QString &name : boxes) {
            auto *box = child<QLineEdit>(d.get(), name);
            box->setText(QStringLiteral("ab1"));
            QCOMPARE(box->echoMode(), QLineEdit::Password);
            QCOMPARE(box->displayText(), QStringLiteral("***"));
        }
    }

    // The name beside the code is the name of the operator the code names, or none.
    void loginNameFollowsTypedCode_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown code") << "999" << "";
        QTest::newRow("listed code") << "001" << "张三";
        QTest::newRow("listed code, other case") << "admin" << "超级用户";
        QTest::newRow("blanks around") << " 001 " << "张三";
        QTest::newRow("empty") << "" << "";
    }
    void loginNameFollowsTypedCode()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        TestEnv env;
        // Adds operator 001 next to the fixture's Admin, which is listed first.
        env.exec("insert into users(user_bh,user_mc,user_ztmc,user_syd) values('001','张三','可用','000')");
        TFlogin login(env.dm.get());
        auto *code = child<QComboBox>(&login, "RzComboBox1");
        auto *shown = child<QLineEdit>(&login, "RzEdit2");
        // Before anything is typed, the box shows the first listed operator's name.
        QCOMPARE(shown->text(), QStringLiteral("超级用户"));   // Admin comes first
        // Editing the combo text triggers the lookup; the rows show that case and surrounding
        // blanks do not matter, and that an unknown or empty code clears the name.
        code->setEditText(typed);
        QCOMPARE(shown->text(), name);
    }

    // "数据初始化": the boxes can be ticked only while "确认初始化" can be pressed.
    void initialisationBoxesFollowTheirButton()
    {
        // The 17 boxes are enabled exactly when "确认初始化" is enabled.
        TestEnv env;
        TFxtcssz form(env.dm.get());
        form.show();
        auto *confirm = child<QPushButton>(&form, "RzBitBtn30");
        QVERIFY(!confirm->isEnabled());
        QCOMPARE(form.initBoxes.size(), 17);
        for (QCheckBox *box : form.initBoxes) {
            QVERIFY(!box->isEnabled());
            // A click on a disabled box does not tick it.
            QTest::mouseClick(box, Qt::LeftButton);
            QVERIFY(!box->isChecked());
        }
        // Enabling the button directly is enough to enable the boxes, so they follow the button's
        // own enabled changes.
        confirm->setEnabled(true);
        for (QCheckBox *box : form.initBoxes)
            QVERIFY(box->isEnabled());
        confirm->setEnabled(false);
        QVERIFY(!form.initBoxes.first()->isEnabled());
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
