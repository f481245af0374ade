// The points ledger: referral award, manual adjustment (TFcjjf) and the statistics (TFjfmxtj).
#include "TestEnv.h"
#include "members/Pcjjf.h"
#include "members/Pjfmxtj.h"
#include "members/Points.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/Hooks.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTimeEdit>
#include <QtTest>

namespace {

// Members as "id:referrer:kjf" (kjf 1 or 0).
void addMembers(TestEnv &env, const QStringList &members)
{
    // Each entry splits on ':' into id, referrer and earning flag; "R4::1" gives an empty
    // referrer, which the chains below use to end a referral line, and every member starts at 0
    // points so balances show only what the award adds.
    for (const QString &m : members) {
        const QStringList p = m.split(':');
        env.exec("insert into Emp_jbzl(Empid,EmpIns,EmpKJF,Empjf,Empname) values(:i,:r,:k,0,:i)",
                 {{"i", p[0]}, {"r", p[1]}, {"k", p[2].toInt()}});
    }
}

// Ledger rows come back in rowid order, so expected lists follow the order the award wrote them;
// QString::number drops a trailing ".0", so 10.0 reads "10".
QStringList ledger(TestEnv &env)
{
    QStringList out;
    for (const QStringList &r : env.rows("select Hyid,zdjf from jfmx order by rowid"))
        out << r[0] + " " + QString::number(r[1].toDouble());
    return out;
}

// Sorted by Empid so each expected balance list can be written in plain id order, including
// members the award never touched.
QStringList balances(TestEnv &env)
{
    QStringList out;
    for (const QStringList &r : env.rows("select Empid,Empjf from Emp_jbzl order by Empid"))
        out << r[0] + " " + QString::number(r[1].toDouble());
    return out;
}

// The code goes into both Empcode and EmpCard, so one value finds the member by self-number or by
// card; every member here earns points (EmpKJF 1) and has pinyin ZS.
void addMember(TestEnv &env, const QString &id, const QString &code, const QString &name, const QString &phone,
               double points, const QString &created)
{
    env.exec("insert into Emp_jbzl(Empid,Empcode,EmpCard,Empname,EmpPhone,Empjf,EmpKJF,Empcjsj,Emppym) "
             "values(:i,:c,:c,:n,:p,:j,1,:t,'ZS')",
             {{"i", id}, {"c", code}, {"n", name}, {"p", phone}, {"j", points}, {"t", created}});
}

} // namespace

// Exercises the referral award in Points, the manual adjustment form TFcjjf with its member
// lookup, refusals and rollback, and the statistics form TFjfmxtj with its category, keyword and
// time filters, each test on a fresh TestEnv.
class TestPoints : public QObject {
    Q_OBJECT

private slots:
    // The expected rows show each level receives the previous award divided by the divisor, halves
    // rounded away from zero: 95/10 = 9.5 gives R1 10, 10/10 gives R2 1, 1/10 = 0.1 gives R3 a 0
    // row, and the line stops there without reaching R4.
    void referralAward_data()
    {
        QTest::addColumn<int>("divisor");
        QTest::addColumn<bool>("multi");
        QTest::addColumn<double>("points");
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<QStringList>("ledger");     // "Hyid zdjf" in order
        QTest::addColumn<QStringList>("balances");   // "Empid Empjf" by id
        // B is referred by R1, R1 by R2 and so on; R4 has no referrer.
        const QStringList chain{"B:R1:1", "R1:R2:1", "R2:R3:1", "R3:R4:1", "R4::1"};
        QTest::newRow("multi-level: 95 -> 10, 1, a 0 row, end")
            << 10 << true << 95.0 << chain << QStringList{"R1 10", "R2 1", "R3 0"}
            << QStringList{"B 0", "R1 10", "R2 1", "R3 0", "R4 0"};
        QTest::newRow("one level") << 10 << false << 95.0 << chain << QStringList{"R1 10"}
                                   << QStringList{"B 0", "R1 10", "R2 0", "R3 0", "R4 0"};
        QTest::newRow("divisor 0: no bonus") << 0 << true << 95.0 << chain << QStringList{}
                                             << QStringList{"B 0", "R1 0", "R2 0", "R3 0", "R4 0"};
        QTest::newRow("no referrer") << 10 << true << 95.0 << QStringList{"B::1", "R1::1"} << QStringList{}
                                     << QStringList{"B 0", "R1 0"};
        QTest::newRow("unknown buyer") << 10 << true << 95.0 << QStringList{"R1::1"} << QStringList{}
                                       << QStringList{"R1 0"};
        QTest::newRow("no points") << 10 << true << 0.0 << chain << QStringList{}
                                   << QStringList{"B 0", "R1 0", "R2 0", "R3 0", "R4 0"};
        QTest::newRow("negative points") << 10 << true << -50.0 << chain << QStringList{}
                                         << QStringList{"B 0", "R1 0", "R2 0", "R3 0", "R4 0"};
        // R1 does not earn (flag 0): it still gets its ledger row of 10 but its balance stays 0,
        // and the next level still works from 10, so R2 gets 1.
        QTest::newRow("referrer not earning: row, no balance")
            << 10 << true << 95.0 << QStringList{"B:R1:1", "R1:R2:0", "R2::1"} << QStringList{"R1 10", "R2 1"}
            << QStringList{"B 0", "R1 0", "R2 1"};
        // 25 / 10 = 2.5 rounds up to 3 for R1.
        QTest::newRow("halves away from zero: 25 / 10 -> 3") << 10 << false << 25.0 << chain << QStringList{"R1 3"}
                                                             << QStringList{"B 0", "R1 3", "R2 0", "R3 0", "R4 0"};
        // With divisor 1 the award of 5 never shrinks, so only the walk's stop keeps it finite: B
        // gets 5, and its referrer A is the buyer, who gets nothing.
        QTest::newRow("cycle A <-> B, divisor 1, ends")
            << 1 << true << 5.0 << QStringList{"A:B:1", "B:A:1"} << QStringList{"B 5"} << QStringList{"A 0", "B 5"};
        // C names its referrer "b"; the expected rows show B, already awarded, is not paid again,
        // so a referrer equal to an earlier one apart from case ends the walk.
        QTest::newRow("cycle back into the chain (case apart)")
            << 1 << true << 5.0 << QStringList{"A:B:1", "B:C:1", "C:b:1"} << QStringList{"B 5", "C 5"}
            << QStringList{"A 0", "B 5", "C 5"};
    }
    void referralAward()
    {
        QFETCH(int, divisor);
        QFETCH(bool, multi);
        QFETCH(double, points);
        QFETCH(QStringList, members);
        QFETCH(QStringList, ledger);
        QFETCH(QStringList, balances);
        TestEnv env;
        addMembers(env, members);
        // For the "unknown buyer" row, whose only member is R1, the buyer is B, who is absent from
        // the table; every other row buys as its first member, e.g. "B:R1:1" gives B and "A:B:1"
        // gives A.
        const QString buyer = members.first().section(':', 0, 0) == "R1" ? "B" : members.first().section(':', 0, 0);
        {
            DbTransaction tx(env.dm.get());
            Points::awardReferral(env.dm.get(), buyer, "AH2401050001", points, {divisor, multi});
            tx.commit();
        }
        // The global-scope prefix is needed because the fetched locals ledger and balances hide
        // the helper functions of the same names.
        QCOMPARE(::ledger(env), ledger);
        QCOMPARE(::balances(env), balances);
    }

    // Without an explicit rule the award reads xtcs HYJFINS (divisor 10, multi-level on); the
    // session's operator and POS codes land in Users and jfsyd, and the remark records buyer,
    // points and referrer as in "B积95介绍人R1积10".
    void referralRowFields()
    {
        TestEnv env;
        env.dm->Session.operatorCode = "007";
        env.dm->Session.posCode = "002";
        addMembers(env, {"B:R1:1", "R1::1"});
        env.exec("insert into xtcs(code,Intvalue,Bitvalue1) values('HYJFINS',10,1)");
        Points::awardReferral(env.dm.get(), "B", "AH2401050001", 95);
        QCOMPARE(env.rows("select Jfzdh,Hyid,zdjf,Users,jfsj,jfsyd,jfbm,jfrj,jfjb,Jfjbbc,jfbz,JFIns from jfmx"),
                 (QList<QStringList>{{"AH2401050001", "R1", "10", "007", "2024-01-05 10:00:00", "002", "介绍", "<null>",
                                      "<null>", "*", "B积95介绍人R1积10", "B"}}));
    }

    // The xtcs HYJFINS row gives divisor and multi-level flag; once the session's sale parameters
    // hold referralPoints and referralEnabled, those values are used instead.
    void referralRuleFromTheSaleParameters()
    {
        TestEnv env;
        env.exec("insert into xtcs(code,Intvalue,Bitvalue1) values('HYJFINS',10,1)");
        Points::ReferralRule r = Points::referralRule(env.dm.get());
        QCOMPARE(r.divisor, 10);
        QVERIFY(r.multiLevel);
        env.dm->Session.saleParams["referralPoints"] = 4;
        env.dm->Session.saleParams["referralEnabled"] = false;
        r = Points::referralRule(env.dm.get());
        QCOMPARE(r.divisor, 4);
        QVERIFY(!r.multiLevel);
    }

    // A balance of 120.4 is shown as 120 and the proposed deduction is -120; the balance is then
    // set to exactly 120 before confirming so the expected result is 0, and the new row takes the
    // next bill number after AH2401050007.
    void adjustmentProposesTheFullDeduction()
    {
        TestEnv env;
        env.dm->Session.shopCode = "AH";
        env.dm->Session.operatorCode = "001";
        addMember(env, "M1", "C001", "张三", "13900000000", 120.4, "2023-01-01");
        // The bill's earned row holds a number of the same shape.
        env.exec("insert into jfmx(jfzdh,Hyid,zdjf,jfbm,jfsj) values('AH2401050007','M1',5,'结账积分','2024-01-05 09:00:00')");
        TFcjjf form(env.dm.get());
        form.RzEdit1->setText("C001");
        form.RzEdit1Exit();
        QCOMPARE(form.RzEdit2->text(), QString("张三"));
        QCOMPARE(form.RzEdit3->text(), QString("120"));
        QCOMPARE(form.RzEdit4->text(), QString("-120"));
        env.exec("update Emp_jbzl set Empjf=120 where Empid='M1'");
        form.Memo1->setText("兑换礼品");
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(env.ui.messages(), QStringList({"确认要进行此次操作吗？", "操作成功！"}));
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(env.rows("select Empjf,Empxfsj from Emp_jbzl"), (QList<QStringList>{{"0", "2024-01-05"}}));
        QCOMPARE(env.rows("select jfzdh,Hyid,zdjf,Users,jfsj,jfbm,jfrj,jfjb,Jfjbbc,jfbz from jfmx where jfbm='冲减积分'"),
                 (QList<QStringList>{{"AH2401050008", "M1", "-120", "001", "2024-01-05 10:00:00", "冲减积分",
                                      "2024-01-05 10:00:00", "2024-01-05 10:00:00", "*", "兑换礼品"}}));
        // The statistics list it under "扣减积分", not under "增加积分".
        TFjfmxtj stats(env.dm.get());
        // Category index 2 lists deductions and index 3 additions; the negative adjustment appears
        // only under the first.
        stats.RzComboBox2->setCurrentIndex(2);
        clickButton(&stats, "RzBitBtn1");
        QCOMPARE(env.dm->ADOQcxfx->RecordCount(), 1);
        stats.RzComboBox2->setCurrentIndex(3);
        clickButton(&stats, "RzBitBtn1");
        QCOMPARE(env.dm->ADOQcxfx->RecordCount(), 0);
    }

    // Each row must be refused before anything is written; the message is the last one shown, and
    // text such as "5 or 1=1" or "1-2" counts as no amount at all.
    void adjustmentRefusals_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<QString>("amount");   // "<proposed>" keeps the proposal
        QTest::addColumn<QString>("remark");
        QTest::addColumn<QString>("message");
        QTest::newRow("no card") << "" << "5" << "备注" << "请输入会员卡号后回车！";
        QTest::newRow("amount 0") << "C001" << "0" << "备注" << "请输入本次冲减积分！";
        QTest::newRow("amount empty") << "C001" << "" << "备注" << "请输入本次冲减积分！";
        QTest::newRow("pasted SQL") << "C001" << "5 or 1=1" << "备注" << "请输入本次冲减积分！";
        QTest::newRow("not a number") << "C001" << "1-2" << "备注" << "请输入本次冲减积分！";
        QTest::newRow("no remark") << "C001" << "5" << "  " << "请输入备注信息！";
        QTest::newRow("unknown member") << "X999" << "5" << "备注" << "请输入会员卡号后回车！";
        QTest::newRow("answered no") << "C001" << "5" << "备注" << "确认要进行此次操作吗？";
    }
    void adjustmentRefusals()
    {
        QFETCH(QString, card);
        QFETCH(QString, amount);
        QFETCH(QString, remark);
        QFETCH(QString, message);
        TestEnv env;
        addMember(env, "M1", "C001", "张三", "13900000000", 50, "2023-01-01");
        // Every confirmation is answered no, so only the "answered no" row, which passes all other
        // checks, ends on the question itself.
        env.ui.defaultAnswer = false;
        TFcjjf form(env.dm.get());
        form.RzEdit1->setText(card);
        form.RzEdit1Exit();
        form.RzEdit4->setText(amount);
        form.Memo1->setText(remark);
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), message);
        // A refusal leaves no ledger row, the balance at 50 and the dialog not accepted.
        QCOMPARE(env.count("jfmx"), 0);
        QCOMPARE(env.scalar("select Empjf from Emp_jbzl").toDouble(), 50.0);
        QVERIFY(form.result() != QDialog::Accepted);
    }

    void unknownCardIsClearedWithAMessage()
    {
        TestEnv env;
        addMember(env, "M1", "C001", "张三", "13900000000", 50, "2023-01-01");
        TFcjjf form(env.dm.get());
        form.RzEdit1->setText("不存在");
        form.RzEdit1Exit();
        QCOMPARE(env.ui.lastMessage(), QString("该客户信息不存在！"));
        QVERIFY(form.RzEdit1->text().isEmpty());
        QVERIFY(form.memberId().isEmpty());
    }

    // M1's phone 13912300000 contains "123" and M1 registered first, yet M2's exact self-number
    // 123 wins; "139" is contained in both M1's and M2's phones, so the earliest registered, M1,
    // is chosen.
    void lookupPrefersAnExactNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("exact self-number before an earlier phone match") << "123" << "M2";
        QTest::newRow("exact card without case") << "c9" << "M3";
        QTest::newRow("contained: the earliest registered") << "139" << "M1";
        QTest::newRow("by name") << "李" << "M2";
    }
    void lookupPrefersAnExactNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        TestEnv env;
        addMember(env, "M1", "C001", "张三", "13912300000", 1, "2020-01-01");
        addMember(env, "M2", "123", "李四", "13900000001", 2, "2021-01-01");
        addMember(env, "M3", "C9", "王五", "13800000002", 3, "2022-01-01");
        QCOMPARE(Points::findMember(env.dm.get(), typed).id, expected);
    }

    void failureLeavesNothing()
    {
        TestEnv env;
        addMember(env, "M1", "C001", "张三", "13900000000", 50, "2023-01-01");
        // Inserts into jfmx are made to fail, so the balance update done in the same operation
        // must be undone: Empjf stays 50 and Empxfsj stays NULL.
        QVERIFY(TestEnv::failChanges(env.dm.get(), "no_ledger", "INSERT", "jfmx"));
        TFcjjf form(env.dm.get());
        form.RzEdit1->setText("C001");
        form.RzEdit1Exit();
        form.RzEdit4->setText("-10");
        form.Memo1->setText("兑换");
        clickButton(&form, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), QString("操作失败！"));
        QCOMPARE(env.scalar("select Empjf from Emp_jbzl").toDouble(), 50.0);
        QVERIFY(env.scalar("select Empxfsj from Emp_jbzl").isNull());
        QVERIFY(form.result() != QDialog::Accepted);
    }

    void memberListOpensTheAdjustmentForOneMember()
    {
        TestEnv env;
        addMember(env, "M1", "C001", "张三", "13900000000", 30, "2023-01-01");
        // The member list reaches the adjustment only through this hook, so it must be registered.
        QVERIFY(memberHooks().adjustPoints);
        QString name;
        // The dialog is caught when shown modally, and its name field proves the form loaded
        // member M1 from the id alone.
        env.ui.onModal([&](QDialog *d) { name = child<QLineEdit>(d, "RzEdit2")->text(); });
        memberHooks().adjustPoints(env.dm.get(), nullptr, "M1");
        QCOMPARE(name, QString("张三"));
    }

    // Categories: 0 all, 1 结账积分, 2 扣减积分, 3 增加积分; the expected rows show 冲减积分 rows split by sign
    // (J2 at -20 is a deduction, J3 at +30 an addition).
    void statisticsFilters_data()
    {
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("today, all") << 0 << "" << "" << "" << QStringList{"J1", "J2", "J3", "J4", "J5"};
        QTest::newRow("结账积分") << 1 << "" << "" << "" << QStringList{"J1"};
        QTest::newRow("扣减积分") << 2 << "" << "" << "" << QStringList{"J2"};
        QTest::newRow("增加积分") << 3 << "" << "" << "" << QStringList{"J3"};
        QTest::newRow("keyword: name") << 0 << "李" << "" << "" << QStringList{"J4"};
        QTest::newRow("keyword: pinyin") << 0 << "ls" << "" << "" << QStringList{"J4"};
        QTest::newRow("keyword: remark") << 0 << "礼品" << "" << "" << QStringList{"J2"};
        QTest::newRow("keyword: card") << 0 << "C00" << "" << "" << QStringList{"J1", "J2", "J3", "J5"};
        QTest::newRow("keyword with a quote") << 0 << "'" << "" << "" << QStringList{};
        QTest::newRow("to the second") << 0 << "" << "2024-01-05 09:00:00" << "2024-01-05 12:00:00"
                                       << QStringList{"J2", "J3", "J4"};
        QTest::newRow("yesterday") << 0 << "" << "2024-01-04 00:00:00" << "2024-01-04 23:59:59" << QStringList{"J0"};
    }
    void statisticsFilters()
    {
        QFETCH(int, category);
        QFETCH(QString, keyword);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, numbers);
        TestEnv env;
        addMember(env, "M1", "C001", "张三", "13900000000", 0, "2023-01-01");
        env.exec("insert into Emp_jbzl(Empid,EmpCard,Empname,Emppym) values('M2','D002','李四','LS')");
        const auto row = [&](const QString &no, const QString &member, double points, const QString &kind,
                             const QString &time, const QString &remark) {
            env.exec("insert into jfmx(jfzdh,Hyid,zdjf,jfbm,jfsj,jfbz) values(:a,:b,:c,:d,:e,:f)",
                     {{"a", no}, {"b", member}, {"c", points}, {"d", kind}, {"e", time}, {"f", remark}});
        };
        // J0 lies on the day before and J6 belongs to no member; neither appears in any
        // default-range row, and J5 at 23:59:59 still counts as today.
        row("J0", "M1", 5, "结账积分", "2024-01-04 18:00:00", "");
        row("J1", "M1", 5, "结账积分", "2024-01-05 08:00:00", "");
        row("J2", "M1", -20, "冲减积分", "2024-01-05 09:00:00", "兑换礼品");
        row("J3", "M1", 30, "冲减积分", "2024-01-05 10:00:00", "补录");
        row("J4", "M2", 1, "介绍", "2024-01-05 12:00:00", "M1积5介绍人M2积1");
        row("J5", "M1", 2, "积分结账", "2024-01-05 23:59:59", "B1");
        row("J6", "M9", 2, "结账积分", "2024-01-05 11:00:00", "");   // no such member
        TFjfmxtj form(env.dm.get());
        // Date and time sit in separate pickers, set only when a range is given; both ends are
        // inclusive, so 09:00:00 and 12:00:00 keep J2 and J4.
        if (!from.isEmpty()) {
            const QDateTime f = QDateTime::fromString(from, "yyyy-MM-dd HH:mm:ss");
            const QDateTime t = QDateTime::fromString(to, "yyyy-MM-dd HH:mm:ss");
            form.RzDateTimePicker1->setDate(f.date());
            form.RzDateTimePicker2->setTime(f.time());
            form.RzDateTimePicker3->setDate(t.date());
            form.RzDateTimePicker4->setTime(t.time());
        }
        form.RzComboBox2->setCurrentIndex(category);
        form.RzEdit1->setText(keyword);
        clickButton(&form, "RzBitBtn1");
        Query *q = env.dm->ADOQcxfx;
        // Every row is fetched so the grid's row count can be compared with the full expected
        // list.
        q->setFetchOnDemand(false);   // read every row for the comparison
        QHash<QString, QVariant> params;
        QStringList got;
        for (const QStringList &r : [&] {
                 QList<QStringList> out;
                 QStringList fields;
                 QVector<QVector<QVariant>> rows;
                 // The form's own SQL is run again with its parameters and ordered by jfzdh, so
                 // the comparison does not depend on the grid's sort order.
                 env.dm->execute(form.searchSql(&params) + " order by jfzdh", params, &fields, &rows);
                 for (const auto &x : rows)
                     out << QStringList{x.value(0).toString()};
                 return out;
             }())
            got << r.first();
        QCOMPARE(got, numbers);
        QCOMPARE(form.DBGridEh1->model()->rowCount(), numbers.size());
    }
};

QTEST_MAIN(TestPoints)
#include "tst_points.moc"
