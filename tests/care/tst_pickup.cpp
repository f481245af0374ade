// The pick-up list: this point of sale's records by day, status and keyword, and the
// confirmation of a pick-up.
#include "TestEnv.h"
#include "care/HistoryOps.h"
#include "care/pkhpdjl.h"
#include "data/Pdm.h"
#include "widgets/DBGrid.h"
#include "widgets/Hooks.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QtTest>

namespace {

// Inserts a member with Empcode "C" plus the id; the phone and address given here are what the
// keyword rows of search_data match against.
void addMember(TestEnv &env, const QString &id, const QString &name, const QString &phone, const QString &address)
{
    env.exec("insert into Emp_jbzl(Empid,Empcode,Empname,EmpSex,EmpPhone,Emptel,Empdz,Emppym) "
             "values(:i,:c,:n,'女',:p,'',:a,'')",
             {{"i", id}, {"c", "C" + id}, {"n", name}, {"p", phone}, {"a", address}});
}

// Inserts one pick-up record. Only the day, mark, status and point of sale vary, and the defaults
// 待取 and "001" give a record the search finds when its day is in range.
void addPickup(TestEnv &env, const QString &member, const QString &day, const QString &mark,
               const QString &status = "待取", const QString &pos = "001")
{
    env.exec("insert into Emp_Pd(Pd_Emp,Pd_pdsj,Pd_ldsj,Pd_User,Pd_Mark,Pd_Statu,Pd_Dh,pd_syd) "
             "values(:e,:d,'2024-01-01','Admin',:m,:s,'B1',:p)",
             {{"e", member}, {"d", day}, {"m", mark}, {"s", status}, {"p", pos}});
}

// Records of every kind around the days 2024-01-05 .. 2024-01-07, marked by what they are.
void fill(TestEnv &env)
{
    // The session's point of sale is "001", the addPickup default, so the 别店 record stored under
    // "002" is the one that must be filtered out.
    env.dm->Session.posCode = "001";
    addMember(env, "1", "王芳", "13900000001", "中山路1号");
    // The apostrophe in this address is what the "keyword with quote" row matches.
    addMember(env, "2", "赵强", "13800000002", "人民路'8号");
    addPickup(env, "1", "2024-01-04", "前一天");
    addPickup(env, "1", "2024-01-05", "起始日");
    addPickup(env, "2", "2024-01-06", "中间");
    addPickup(env, "2", "2024-01-07", "结束日");
    addPickup(env, "1", "2024-01-08", "后一天");
    addPickup(env, "1", "2024-01-06", "别店", "待取", "002");
    // The only record with status 已取; confirmWithEmptyListDoesNothing relies on there being
    // exactly one.
    addPickup(env, "2", "2024-01-06", "已取走", "已取");
    // A record whose day was written with a time.
    addPickup(env, "1", "2024-01-07 00:00:00", "带时间");
}

// Reads Pd_Mark row by row in grid order, so a comparison against it checks both which records
// were found and their order.
QStringList marks(DBGrid *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->cellText(r, grid->columnIndex("Pd_Mark"));
    return out;
}

void screenshot(QWidget *form, const QString &name)
{
    // With LENSORA_SCREENSHOTS unset or empty nothing is written; otherwise the folder is created
    // if needed and the form saved there as name.png.
    const QString dir = qEnvironmentVariable("LENSORA_SCREENSHOTS");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    form->grab().save(dir + "/" + name + ".png");
}

} // namespace

class TestPickup : public QObject {
    Q_OBJECT

private slots:
    void search_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QStringList>("expected");
        const QDate d5(2024, 1, 5), d6(2024, 1, 6), d7(2024, 1, 7);
        // Both end days are included, and the record written with a time on 2024-01-07 still falls
        // inside the last day. The days just outside, the other point of sale and the 已取 record
        // all drop out.
        QTest::newRow("range edges") << d5 << d7 << "待取" << "" << QStringList{"起始日", "中间", "结束日", "带时间"};
        QTest::newRow("one day") << d6 << d6 << "待取" << "" << QStringList{"中间"};
        QTest::newRow("start day alone") << d5 << d5 << "待取" << "" << QStringList{"起始日"};
        QTest::newRow("picked up") << d5 << d7 << "已取" << "" << QStringList{"已取走"};
        QTest::newRow("keyword name") << d5 << d7 << "待取" << "赵" << QStringList{"中间", "结束日"};
        // "0001" appears only in member 1's phone 13900000001, so only member 1's waiting records
        // in the range appear.
        QTest::newRow("keyword phone") << d5 << d7 << "待取" << "0001" << QStringList{"起始日", "带时间"};
        QTest::newRow("keyword with quote") << d5 << d7 << "待取" << "路'8" << QStringList{"中间", "结束日"};
        // The spaces around 中山 are trimmed before matching, so member 1's address 中山路1号 still
        // matches.
        QTest::newRow("keyword trimmed") << d5 << d7 << "待取" << " 中山 " << QStringList{"起始日", "带时间"};
        // The quotes in this keyword are matched as plain text, so no record contains it and the
        // grid stays empty.
        QTest::newRow("no match") << d5 << d7 << "待取" << "x' or '1'='1" << QStringList{};
    }

    void search()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QString, status);
        QFETCH(QString, keyword);
        QFETCH(QStringList, expected);
        TestEnv env;
        fill(env);
        TFkhpdjl form(env.dm.get());
        form.show();
        form.RzDateTimePicker1->setDate(from);
        form.RzDateTimePicker2->setDate(to);
        form.RzComboBox1->setCurrentText(status);
        form.RzEdit1->setText(keyword);
        // RzBitBtn1 runs the search with the dates, status and keyword set just above.
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(marks(form.DBGridEh1), expected);
        QVERIFY(env.ui.messages().isEmpty());
    }

    void shownWithTodaysWaitingRecords()
    {
        // The clock is fixed at 2024-01-06 09:00, so the form's default range of today selects
        // only the 中间 record.
        TestEnv env(QDateTime(QDate(2024, 1, 6), QTime(9, 0)));
        fill(env);
        QVERIFY(memberHooks().openPickupRecords);
        // The handler is registered before the hook opens the form, because the modal dialog is
        // checked and closed from inside it.
        env.ui.onModal([&](QDialog *d) {
            auto *form = qobject_cast<TFkhpdjl *>(d);
            QVERIFY(form);
            QCOMPARE(form->windowTitle(), QString("佩戴记录"));
            QCOMPARE(form->RzDateTimePicker1->date(), QDate(2024, 1, 6));
            QCOMPARE(form->RzDateTimePicker2->date(), QDate(2024, 1, 6));
            QCOMPARE(form->RzComboBox1->currentText(), QString("待取"));
            QCOMPARE(marks(form->DBGridEh1), QStringList{"中间"});
            // Column 0 holds the member's name from Emp_jbzl, here member 2's for the 中间 record.
            QCOMPARE(form->DBGridEh1->cellText(0, 0), QString("赵强"));
            form->RzDateTimePicker1->setDate(QDate(2024, 1, 4));
            form->RzDateTimePicker2->setDate(QDate(2024, 1, 8));
            clickButton(form, "RzBitBtn1");
            form->resize(900, 420);
            screenshot(form, "issue18-pickup-list");
            form->reject();
        });
        memberHooks().openPickupRecords(env.dm.get(), nullptr);
        QCOMPARE(env.ui.modalsShown, QStringList{"TFkhpdjl"});
        // Once the dialog is rejected, its query ADOQcxfx1 is no longer active.
        QVERIFY(!env.dm->ADOQcxfx1->Active());
    }

    void confirm_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }

    void confirm()
    {
        QFETCH(bool, answer);
        TestEnv env;
        fill(env);
        TFkhpdjl form(env.dm.get());
        form.show();
        form.RzDateTimePicker1->setDate(QDate(2024, 1, 5));
        form.RzDateTimePicker2->setDate(QDate(2024, 1, 7));
        clickButton(&form, "RzBitBtn1");
        // A search from the 5th to the 7th lists 起始日, 中间, 结束日, 带时间 in that order, so row 1 is 中间.
        form.DBGridEh1->setCurrentIndex(form.DBGridEh1->model()->index(1, 0));   // 中间
        // Snapshot of every other record, to prove the confirmation changes only the selected one.
        const auto before = env.rows("select Pd_id,Pd_Statu from Emp_Pd where Pd_Mark<>'中间' order by Pd_id");
        // Queues the answer to the confirmation question that RzBitBtn2 asks.
        env.ui.answers = {answer};
        clickButton(&form, "RzBitBtn2");
        QCOMPARE(env.ui.lastMessage(), QString("确认要佩戴吗？"));
        QCOMPARE(env.scalar("select Pd_Statu from Emp_Pd where Pd_Mark='中间'").toString(),
                 answer ? QString("已取") : QString("待取"));
        QCOMPARE(env.rows("select Pd_id,Pd_Statu from Emp_Pd where Pd_Mark<>'中间' order by Pd_id"), before);
        // Searched again: a confirmed record leaves the waiting list.
        QCOMPARE(marks(form.DBGridEh1).contains("中间"), !answer);
    }

    void confirmWithEmptyListDoesNothing()
    {
        TestEnv env;
        fill(env);
        TFkhpdjl form(env.dm.get());
        form.show();
        // A day with no records leaves the grid empty before confirm is clicked.
        form.RzDateTimePicker1->setDate(QDate(2020, 1, 1));
        form.RzDateTimePicker2->setDate(QDate(2020, 1, 1));
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(form.DBGridEh1->rowCount(), 0);
        clickButton(&form, "RzBitBtn2");
        QVERIFY(env.ui.messages().isEmpty());
        // The single 已取 record from fill is still the only one, so nothing was confirmed.
        QCOMPARE(env.count("Emp_Pd where Pd_Statu='已取'"), 1);
    }
};

QTEST_MAIN(TestPickup)
#include "tst_pickup.moc"
