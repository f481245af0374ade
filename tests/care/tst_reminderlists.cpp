// The birthday, follow-up and lapsed-customer lists, and the start-up reminders that open them.
#include "TestEnv.h"
#include "care/PEMPREASH.h"
#include "care/PYGCAll.h"
#include "care/Psrtx.h"
#include "members/Birthdays.h"
#include "widgets/DBGrid.h"
#include "widgets/Hooks.h"
#include "widgets/Navigation.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

namespace {

// The fixed moment every test runs at; day counts below are measured from 2025-05-10.
const QDateTime kNow(QDate(2025, 5, 10), QTime(10, 0, 0));

// Inserts a member. Emp_Sun is 1 for a solar and 0 for a lunar birth date, "*" as EmpYXQ means no
// birth date, and Empxfsj, the last visit, is null unless given. rollForward then runs for this
// member, as a login would.
void addMember(TestEnv &env, const QString &id, const QString &name, const QString &yxq, bool solar,
               const QString &pos = "000", const QVariant &lastVisit = QVariant())
{
    env.exec("insert into Emp_jbzl(Empid,Empcode,Empname,EmpSex,EmpPhone,Emp_Sun,EmpYXQ,Emp_syd,Empxfsj) "
             "values(:i,:c,:n,'女','13900000000',:s,:y,:p,:x)",
             {{"i", id}, {"c", "C" + id}, {"n", name}, {"s", solar ? 1 : 0}, {"y", yxq}, {"p", pos}, {"x", lastVisit}});
    Birthdays::rollForward(env.dm.get(), id);
}

void addCall(TestEnv &env, const QString &member, const QString &date, const QString &what)
{
    // Inserts a call with CAbz 是, CAstatus 1 and point of sale "000", the values that keep it in
    // the follow-up list once its date has come.
    env.exec("insert into YGCAll(CAEmpid,CAnr,CAdate,CAdh,CAbz,CAstatus,CA_syd) values(:e,:w,:d,'B1','是',1,'000')",
             {{"e", member}, {"d", date}, {"w", what}});
}

QStringList column(DBGrid *grid, int c)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->cellText(r, c);
    return out;
}

// Saves a picture of the form when LENSORA_SCREENSHOTS names a folder.
void screenshot(QWidget *form, const QString &name)
{
    const QString dir = qEnvironmentVariable("LENSORA_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    form->grab().save(dir + "/" + name + ".png");
}

} // namespace

class TestReminderLists : public QObject {
    Q_OBJECT

private slots:
    void birthdayList()
    {
        TestEnv env(kNow);
        // Today's lunar date is set to 04-13, so the lunar member born 04-15 is two days ahead,
        // the same as the solar member born 05-12.
        env.dm->Session.lunarToday = QDate(2025, 4, 13);
        env.dm->Config->writeInteger("Brithday", "Brithday", 0);
        env.dm->Config->writeInteger("EMPBIRTH", "EMPBIRTH", 3);
        addMember(env, "1", "阳历今天", "1990-05-10", true);
        addMember(env, "2", "阳历后天", "1990-05-12", true);
        addMember(env, "3", "阴历", "1990-04-15", false);
        addMember(env, "4", "太远", "1990-05-20", true);
        addMember(env, "5", "别店", "1990-05-11", true, "002");
        addMember(env, "6", "无生日", "*", true);

        // At construction the day count comes from "Brithday" (0); at show it comes from
        // "EMPBIRTH" (3).
        TFsrtx form(env.dm.get());
        // Created with "Brithday" (0 days): only today's.
        QCOMPARE(form.RzSpinEdit1->value(), 0);
        QCOMPARE(column(form.DBGridEh1, 1), QStringList{"阳历今天"});
        // Without the DXQF setting, RzBitBtn3 is both hidden and disabled.
        QVERIFY(!form.RzBitBtn3->isVisible() && !form.RzBitBtn3->isEnabled());

        // Shown: "EMPBIRTH" days.
        form.show();
        QCOMPARE(form.RzSpinEdit1->value(), 3);
        // Sorting by code makes the row order, and the row colours checked below, independent of
        // the query's order.
        form.DBGridEh1->sortRows(0, Qt::AscendingOrder);
        QCOMPARE(column(form.DBGridEh1, 0), (QStringList{"C1", "C2", "C3"}));
        // Three of six are listed: 太远 is 10 days away, 别店 belongs to "002" and 无生日 has no birth
        // date.
        QCOMPARE(column(form.DBGridEh1, 4), (QStringList{"1990-05-10", "1990-05-12", "1990-04-15"}));
        QCOMPARE(form.DBGridEh1->footerText(1), QString("3"));
        // Row 0 is C1, a solar member, and row 2 is C3, the lunar one; they get different colours,
        // and Label4 shows the lunar row's colour.
        QCOMPARE(form.rowColor(0), QColor(255, 128, 128));
        QCOMPARE(form.rowColor(2), QColor(128, 255, 128));
        QCOMPARE(form.Label3->text(), QString("阳历"));
        QCOMPARE(form.Label4->palette().color(QPalette::Window), QColor(128, 255, 128));
        screenshot(&form, "birthday-list");

        // "统计" with another day count.
        form.RzSpinEdit1->setValue(10);
        clickButton(&form, "RzBitBtn1");
        // With 10 days, 太远 (2025-05-20) falls on the last day of the window and is added; 别店 and
        // 无生日 still stay out.
        QCOMPARE(form.DBGridEh1->rowCount(), 4);
        form.close();
        // Closing the form leaves ADOQcxfx inactive.
        QVERIFY(!env.dm->ADOQcxfx->Active());
    }

    void shortMessageButtonShownWhenConfigured()
    {
        TestEnv env(kNow);
        env.dm->Config->writeBool("DXQF", "DXQF", true);
        TFsrtx form(env.dm.get());
        form.show();
        QVERIFY(form.RzBitBtn3->isVisible());
        // DXQF only makes the button visible; it stays disabled.
        QVERIFY(!form.RzBitBtn3->isEnabled());
    }

    void followUpList()
    {
        TestEnv env(kNow);
        addMember(env, "m1", "张三", "*", true);
        addMember(env, "m2", "李四", "*", true);
        // One call is overdue, one is due today and one is due tomorrow; only the first two are
        // listed.
        addCall(env, "m1", "2025-05-01", "复查");
        addCall(env, "m2", "2025-05-10", "取镜");
        addCall(env, "m2", "2025-05-11", "明天");

        TFYGCAll form(env.dm.get());
        form.show();
        QCOMPARE(column(form.DBGridEh1, 1), (QStringList{"张三", "李四"}));
        QCOMPARE(column(form.DBGridEh1, 4), (QStringList{"复查", "取镜"}));
        QCOMPARE(column(form.DBGridEh1, 5), (QStringList{"2025-05-01", "2025-05-10"}));
        QCOMPARE(form.Label1->text(), QString("鼠标右键可以进行延期或停止回访！"));
        QStringList menu;
        for (QAction *a : form.PopupMenu1->actions())
            menu << a->text();
        // The stop entry comes first and the postpone entries follow, so postponeActions.at(1) is
        // the 2-day one.
        QCOMPARE(menu, (QStringList{"不再提醒", "1天后提醒", "2天后提醒", "5天后提醒", "7天后提醒", "10天后提醒", "15天后提醒"}));
        screenshot(&form, "follow-up-list");

        // The overdue call, postponed by 2 days, is due two days from today.
        env.dm->ADOQcxfx1->setRecNo(0);
        form.postponeActions.at(1)->trigger();
        // The new date is today plus 2, 2025-05-12, not the old 2025-05-01 plus 2; being in the
        // future, the call leaves the list.
        QCOMPARE(env.scalar("select CAdate from YGCAll where CAnr='复查'").toString(), QString("2025-05-12"));
        QCOMPARE(column(form.DBGridEh1, 1), QStringList{"李四"});

        // "停止" stops the selected one.
        env.dm->ADOQcxfx1->setRecNo(0);
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(env.scalar("select CAbz from YGCAll where CAnr='取镜'").toString(), QString("否"));
        QCOMPARE(form.DBGridEh1->rowCount(), 0);

        // On an empty list the menu does nothing.
        form.N1->trigger();
        // With no row left, neither stopping nor postponing touches any call or shows anything.
        form.postponeActions.first()->trigger();
        QCOMPARE(env.count("YGCAll where CAbz='否'"), 1);
        QCOMPARE(env.scalar("select CAdate from YGCAll where CAnr='明天'").toString(), QString("2025-05-11"));
        QVERIFY(env.ui.shown.isEmpty());
    }

    void lapsedList()
    {
        TestEnv env(kNow);
        env.dm->Config->writeInteger("EMPREASH", "EMPREASH", 15);
        // 本店 is 39 days and 别店 20 days past their last visit, both over 15. 常来 came yesterday and
        // 没来过 has no visit, so neither of those is listed. The list is not limited to this point
        // of sale.
        addMember(env, "m1", "本店", "*", true, "000", "2025-04-01");
        addMember(env, "m2", "别店", "*", true, "002", "2025-04-20");
        addMember(env, "m3", "常来", "*", true, "000", "2025-05-09");
        addMember(env, "m4", "没来过", "*", true, "000");

        TFEMPREASH form(env.dm.get());
        form.setWindowTitle("15天未到店消费客户提醒");
        form.show();
        QCOMPARE(column(form.DBGridEh1, 1), (QStringList{"本店", "别店"}));
        QCOMPARE(column(form.DBGridEh1, 4), (QStringList{"2025-04-01", "2025-04-20"}));
        QCOMPARE(form.DBGridEh1->footerText(1), QString("2"));
        screenshot(&form, "lapsed-list");

        env.dm->ADOQcxfx1->setRecNo(1);
        // Postponing 别店 by 7 days stores today + 7 − 15 = 2025-05-02 as its last visit. It is now
        // only 8 days past, so it leaves the list and lapses again in 7 days.
        form.postponeActions.at(3)->trigger();   // 7天后提醒
        QCOMPARE(env.scalar("select Empxfsj from Emp_jbzl where Empid='m2'").toString(), QString("2025-05-02"));
        env.dm->ADOQcxfx1->setRecNo(0);
        clickButton(&form, "RzBitBtn1");
        // Stopping stores the far-off date 2052-09-25 as the last visit, which keeps the member
        // out of the list.
        QCOMPARE(env.scalar("select Empxfsj from Emp_jbzl where Empid='m1'").toString(), QString("2052-09-25"));
        QCOMPARE(form.DBGridEh1->rowCount(), 0);
        form.N1->trigger();   // nothing selected: nothing happens
        QCOMPARE(env.count("Emp_jbzl where Empxfsj='2052-09-25'"), 1);
    }

    void startUpReminders_data()
    {
        QTest::addColumn<int>("birthdayDays");
        QTest::addColumn<int>("lapseDays");
        QTest::addColumn<QStringList>("shown");   // "class|caption"
        // The member's birthday (05-12) is 2 days ahead, within 3; the call is due today; and the
        // last visit (04-01) is 39 days ago, past 15 and past 30.
        QTest::newRow("all three") << 3 << 15
                                   << QStringList{"TFsrtx|生日提醒", "TFYGCAll|回访提醒", "TFEMPREASH|15天未到店消费客户提醒"};
        QTest::newRow("lapsed after 30 days") << 3 << 30 << QStringList{"TFsrtx|生日提醒", "TFYGCAll|回访提醒",
                                                                        "TFEMPREASH|30天未到店消费客户提醒"};
        // -1 switches the birthday and lapsed checks off; the follow-up check still opens its
        // list.
        QTest::newRow("birthday and lapsed off") << -1 << -1 << QStringList{"TFYGCAll|回访提醒"};
        // A 0-day window misses the birthday two days away, and 60 days misses the visit 39 days
        // ago.
        QTest::newRow("nothing due that far") << 0 << 60 << QStringList{"TFYGCAll|回访提醒"};
    }
    void startUpReminders()
    {
        QFETCH(int, birthdayDays);
        QFETCH(int, lapseDays);
        QFETCH(QStringList, shown);
        TestEnv env(kNow);
        env.dm->Config->writeInteger("EMPBIRTH", "EMPBIRTH", birthdayDays);
        env.dm->Config->writeInteger("EMPREASH", "EMPREASH", lapseDays);
        addMember(env, "m1", "张三", "1990-05-12", true, "000", "2025-04-01");
        addCall(env, "m1", "2025-05-10", "取镜");

        QStringList seen;
        // One handler for each of the three checks that may open a dialog. Each records class and
        // caption, and requires a non-empty grid.
        for (int i = 0; i < 3; ++i)
            env.ui.onModal([&](QDialog *d) {
                seen << QString::fromLatin1(d->metaObject()->className()) + "|" + d->windowTitle();
                QVERIFY(d->findChild<DBGrid *>("DBGridEh1")->rowCount() > 0);
            });
        MainHooks &hooks = mainHooks();
        QVERIFY(hooks.refreshBirthdays && hooks.birthdayCheck && hooks.followUpCheck && hooks.lapsedCheck);
        // The checks run in this order, so seen lists the dialogs in that order.
        hooks.birthdayCheck(env.dm.get(), nullptr);
        hooks.followUpCheck(env.dm.get(), nullptr);
        hooks.lapsedCheck(env.dm.get(), nullptr);
        QCOMPARE(seen, shown);
    }

    void loginRollsBirthdays()
    {
        TestEnv env(kNow);
        // Inserted without rollForward, so Emp_Birth can only be set by the login hook.
        env.exec("insert into Emp_jbzl(Empid,Empname,Emp_Sun,EmpYXQ) values('1','客户',1,'1990-05-12')");
        mainHooks().refreshBirthdays(env.dm.get());
        // The birth month and day are moved into the clock's year, 2025.
        QCOMPARE(env.scalar("select Emp_Birth from Emp_jbzl").toString(), QString("2025-05-12"));
    }

    void memberTabButtonOpensBirthdayList()
    {
        TestEnv env(kNow);
        QVERIFY(Navigation::hasOpener("RzBmpButton8"));
        QString title;
        env.ui.onModal([&](QDialog *d) { title = d->windowTitle(); });
        // RzBmpButton8's opener shows the birthday list as a modal dialog.
        Navigation::opener("RzBmpButton8")(env.dm.get(), nullptr);
        QCOMPARE(title, QString("生日提醒"));
        QCOMPARE(env.ui.modalsShown, QStringList{"TFsrtx"});
    }
};

QTEST_MAIN(TestReminderLists)
#include "tst_reminderlists.moc"
