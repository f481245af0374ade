// Member list and card change.
#include "TestEnv.h"
#include "admin/Password.h"
#include "members/MemberList.h"
#include "members/Phykgh.h"
#include "members/Pkhjbxx.h"
#include "members/Pkhjbxxgl.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/Hooks.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

// Members: registered on the 1st, 3rd and 5th of May, visits on the 1st, 3rd and never.
void fill(TestEnv &env)
{
    env.exec("insert into zkfs(zkfsbm,zkfsmc,djLb,Visible) values('0000','普通卡','VIP',1)");
    env.exec("insert into zkfs(zkfsbm,zkfsmc,djLb,Visible) values('0001','金卡','VIP',1)");
    // A nullptr for doctor, exam or visit is inserted as NULL, which the filters below treat
    // differently from an empty string.
    struct M {
        const char *id, *name, *sex, *phone, *addr, *source, *doctor, *exam, *level, *created, *visit;
    };
    // M2 registers at the first second of its day and M3 at the last second of its day, to probe
    // both ends of a range. M3 has no visit.
    const M members[] = {
        {"M1", "张三", "男", "13800000001", "上海浦东", "朋友介绍", "D01", nullptr, "0000", "2025-05-01 09:00:00",
         "2025-05-01"},
        {"M2", "李四", "女", "13900000002", "北京海淀", "广告", "D02", "高血压", "0001", "2025-05-03 00:00:00",
         "2025-05-03"},
        {"M3", "王五", "男", "021-5550123", "广州", "路过", nullptr, nullptr, "0001", "2025-05-05 23:59:59",
         nullptr},
    };
    // Every member gets card 'C' & id and self-number 'K' & id, e.g. CM1 and KM1, plus Empje 10.5
    // and Empjf 3. The footer sums and card-change lookups rely on these values.
    for (const M &m : members)
        env.exec("insert into Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpSex,EmpPhone,Empdz,Emply,Empdoc,Empxzb,Empdj,"
                 "Empcjsj,Empxfsj,Emppym,Empje,Empjf,Empmm) values(:a,'C' & :a,'K' & :a,:b,:c,:d,:e,:f,:g,:h,:i,:j,:k,"
                 "'py',10.5,3,'')",
                 {{"a", m.id},
                  {"b", m.name},
                  {"c", m.sex},
                  {"d", m.phone},
                  {"e", m.addr},
                  {"f", m.source},
                  {"g", m.doctor ? QVariant(m.doctor) : QVariant()},
                  {"h", m.exam ? QVariant(m.exam) : QVariant()},
                  {"i", m.level},
                  {"j", m.created},
                  {"k", m.visit ? QVariant(m.visit) : QVariant()}});
}

// Runs a built statement with its bound params, appending an Empid sort so expectations are
// stable. It then collects the Empid column, found by field name.
QStringList ids(TestEnv &env, const MemberList::Statement &s)
{
    QVector<QVector<QVariant>> rows;
    QStringList fields;
    env.dm->execute(s.sql + " order by Empid", s.params, &fields, &rows);
    QStringList out;
    const int i = fields.indexOf("Empid");
    for (const auto &r : rows)
        out << r.value(i).toString();
    return out;
}

} // namespace

class TestMemberList : public QObject {
    Q_OBJECT

private slots:
    void statement_data()
    {
        // As the rows show, dateMode 0 filters on registration time, 1 on visit time and 2 on
        // neither. keywordMode picks the columns searched: 0 name, sex or self-number; 1 phone or
        // address; 2 source; 3 doctor; 4 examination.
        QTest::addColumn<int>("dateMode");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("keywordMode");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("expected");
        const QString d1 = "2025-05-01", d3 = "2025-05-03", d5 = "2025-05-05";
        QTest::newRow("registered, both days in full") << 0 << d1 << d5 << 0 << "" << "" << QStringList({"M1", "M2", "M3"});
        // A from day includes a registration at its midnight.
        QTest::newRow("registered, start day") << 0 << d3 << d3 << 0 << "" << "" << QStringList({"M2"});
        // A to day includes a registration up to the last second of that day.
        QTest::newRow("registered, end day to midnight") << 0 << d5 << d5 << 0 << "" << "" << QStringList({"M3"});
        QTest::newRow("visited, start day") << 1 << d1 << d1 << 0 << "" << "" << QStringList({"M1"});
        QTest::newRow("visited, both ends") << 1 << d1 << d3 << 0 << "" << "" << QStringList({"M1", "M2"});
        // M3 has no visit, so it never appears under date mode 1, however wide the range.
        QTest::newRow("visited, end day") << 1 << "2025-04-01" << d3 << 0 << "" << "" << QStringList({"M1", "M2"});
        // In mode 2 the dates are ignored and serve only as filler.
        QTest::newRow("everyone") << 2 << d1 << d1 << 0 << "" << "" << QStringList({"M1", "M2", "M3"});
        QTest::newRow("name") << 2 << d1 << d1 << 0 << "李" << "" << QStringList({"M2"});
        QTest::newRow("sex") << 2 << d1 << d1 << 0 << "男" << "" << QStringList({"M1", "M3"});
        // KM3 is M3's self-number, built in fill.
        QTest::newRow("self-number") << 2 << d1 << d1 << 0 << "KM3" << "" << QStringList({"M3"});
        QTest::newRow("phone") << 2 << d1 << d1 << 1 << "1390" << "" << QStringList({"M2"});
        // The keyword sits inside both addresses rather than at their start, so matching is by
        // substring.
        QTest::newRow("address") << 2 << d1 << d1 << 1 << "海" << "" << QStringList({"M1", "M2"});
        QTest::newRow("source") << 2 << d1 << d1 << 2 << "广告" << "" << QStringList({"M2"});
        QTest::newRow("doctor") << 2 << d1 << d1 << 3 << "D0" << "" << QStringList({"M1", "M2"});
        // With an empty keyword, mode 4 still drops M1 and M3, whose examination is NULL.
        QTest::newRow("examination, empty keyword: NULL not listed") << 2 << d1 << d1 << 4 << "" << ""
                                                                     << QStringList({"M2"});
        QTest::newRow("level") << 2 << d1 << d1 << 0 << "" << "0001" << QStringList({"M2", "M3"});
        // Level and keyword filters combine, so only M3 satisfies both.
        QTest::newRow("level and keyword") << 0 << d1 << d5 << 0 << "王" << "0001" << QStringList({"M3"});
    }
    void statement()
    {
        QFETCH(int, dateMode);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, keywordMode);
        QFETCH(QString, keyword);
        QFETCH(QString, level);
        QFETCH(QStringList, expected);
        TestEnv env;
        fill(env);
        const MemberList::Statement s =
            MemberList::build(env.dm.get(), dateMode, QDate::fromString(from, Qt::ISODate),
                              QDate::fromString(to, Qt::ISODate), keywordMode, keyword, level);
        QCOMPARE(ids(env, s), expected);
    }

    // The form: "显示所有" by default, footers, rights, the keyword mode and the stored date mode.
    void form()
    {
        TestEnv env;
        fill(env);
        // The KH_XG right is set false for the button checks below.
        env.dm->Session.rights.insert("KH_XG", false);
        TFkhjbxxgl list(env.dm.get());
        QCOMPARE(list.RzComboBox2->itemText(0), QString("所有类别"));
        // The count is the all-levels entry plus the two levels from fill.
        QCOMPARE(list.RzComboBox2->count(), 3);
        list.show();
        QCOMPARE(list.RzComboBox3->currentText(), QString("显示所有"));
        // The grid's query is expected to fetch rows on demand once the list is shown.
        QVERIFY(env.dm->ADOQcxfx->fetchOnDemand());
        // Footer 0 counts members. The Empje footer sums 3 × 10.5 = 31.50 with two decimals, and
        // the Empjf footer sums 3 × 3 = 9.
        QCOMPARE(list.DBGridEh1->footerText(0), QString("共3人"));
        QCOMPARE(list.DBGridEh1->footerText(list.DBGridEh1->columnIndex("Empje")), QString("31.50"));
        QCOMPARE(list.DBGridEh1->footerText(list.DBGridEh1->columnIndex("Empjf")), QString("9"));
        // With KH_XG false, RzBitBtn3 to RzBitBtn5 are disabled while RzBitBtn2 stays enabled.
        QVERIFY(list.RzBitBtn2->isEnabled());
        QVERIFY(!list.RzBitBtn3->isEnabled());
        QVERIFY(!list.RzBitBtn4->isEnabled());
        QVERIFY(!list.RzBitBtn5->isEnabled());
        // RzBitBtn6 is enabled only when the adjustPoints hook is set.
        QCOMPARE(list.RzBitBtn6->isEnabled(), bool(memberHooks().adjustPoints));
        list.RzEdit1->setText("张");
        // RzBitBtn1 reruns the query with the keyword, and the footer and current row follow the
        // new result.
        clickButton(&list, "RzBitBtn1");
        QCOMPARE(list.DBGridEh1->footerText(0), QString("共1人"));
        QCOMPARE(list.currentId(), QString("M1"));
        // Closing the list stores the chosen date mode under CZsj/CZsj. The readInteger default of
        // 2 would show if nothing had been written.
        list.RzComboBox3->setCurrentIndex(0);
        list.close();
        QCOMPARE(env.dm->Config->readInteger("CZsj", "CZsj", 2), 0);
    }

    // A double click opens the member's history through its call point.
    void doubleClickOpensHistory()
    {
        TestEnv env;
        fill(env);
        QString opened;
        int openedMode = -1;
        auto saved = memberHooks().openHistory;
        // The lambda captures locals by reference. The saved hook is therefore restored before any
        // QCOMPARE can return early and leave the hook pointing at dead stack values.
        memberHooks().openHistory = [&](TFdm *, QWidget *, const QString &id, int mode) {
            opened = id;
            openedMode = mode;
            return QHash<QString, QVariant>();
        };
        TFkhjbxxgl list(env.dm.get());
        list.show();
        // The double click acts on the current row, which after show is M1.
        list.GridDoubleClick();
        memberHooks().openHistory = saved;
        QCOMPARE(opened, QString("M1"));
        QCOMPARE(openedMode, 0);
    }

    // "修改客户信息" edits the current row by id.
    void editFromList()
    {
        TestEnv env;
        fill(env);
        TFkhjbxxgl list(env.dm.get());
        list.show();
        env.ui.onModal([](QDialog *d) {
            auto *form = qobject_cast<TFkhjbxx *>(d);
            QVERIFY(form->editMode());
            QCOMPARE(form->RzEdit3->text(), QString("张三"));
            form->RzEdit3->setText("张三改");
            clickButton(form, "RzBitBtn2");
        });
        // RzBitBtn3 opens the editor modally in edit mode for the current row M1; the handler's
        // save is what renames it.
        clickButton(&list, "RzBitBtn3");
        QCOMPARE(env.scalar("select Empname from Emp_jbzl where Empid='M1'").toString(), QString("张三改"));
    }

    // ---- card change -------------------------------------------------------------------

    void cardChange_data()
    {
        // A stored value of "#hash" is a marker: the test writes Password::hash("1234") in its
        // place.
        QTest::addColumn<QString>("stored");    // Empmm before
        QTest::addColumn<QString>("oldPassword");
        QTest::addColumn<QString>("newPassword");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("newCard");
        QTest::addColumn<QString>("newSelfNo");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // With no password stored, a blank old entry is accepted.
        QTest::newRow("changed, no password") << "" << " " << "8888" << "8888" << "N1" << "NK1" << "更换成功！" << "";
        // A clear-text stored password is matched against the trimmed entry. An empty new password
        // leaves Empmm empty.
        QTest::newRow("changed, old clear password") << "1234" << " 1234 " << "" << "" << "N1" << "N1" << "更换成功！"
                                                     << "";
        // Empty new card and self-number are accepted in this row and stored as empty.
        QTest::newRow("changed, old hashed password") << "#hash" << "1234" << "9" << "9" << "" << "" << "更换成功！"
                                                      << "";
        // Even M1's own current card is refused as the new card.
        QTest::newRow("own card") << "" << "" << "" << "" << "CM1" << "X" << "该卡号已存在！" << "RzEdit1";
        QTest::newRow("another's card") << "" << "" << "" << "" << "CM2" << "X" << "该卡号已存在！" << "RzEdit1";
        QTest::newRow("another's self-number") << "" << "" << "" << "" << "N1" << "KM2" << "卡自编号已经存在！"
                                               << "RzEdit2";
        QTest::newRow("passwords differ") << "" << "" << "1" << "2" << "N1" << "N1" << "两次密码不一致！" << "xmm_ed";
        QTest::newRow("wrong old password") << "1234" << "4321" << "1" << "1" << "N1" << "N1" << "旧卡密码错误！"
                                            << "jmm_ed";
    }
    void cardChange()
    {
        QFETCH(QString, stored);
        QFETCH(QString, oldPassword);
        QFETCH(QString, newPassword);
        QFETCH(QString, confirm);
        QFETCH(QString, newCard);
        QFETCH(QString, newSelfNo);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TestEnv env;
        fill(env);
        env.dm->Session.operatorCode = "Admin";
        // Sets M1's stored password before the dialog looks the member up.
        env.exec("update Emp_jbzl set Empmm=:a where Empid='M1'",
                 {{"a", stored == "#hash" ? Password::hash("1234") : stored}});
        // Kept to prove that a refused change leaves Empmm exactly as it was.
        const QString before = env.scalar("select Empmm from Emp_jbzl where Empid='M1'").toString();
        TFhykgh dialog(env.dm.get());
        dialog.show();
        dialog.kh_ed->setText("KM1");
        // kh_edEnter finds the member by the self-number typed into kh_ed, fills the labels and
        // clears kh_ed.
        dialog.kh_edEnter();
        QCOMPARE(dialog.xmlab->text(), QString("张三"));
        QCOMPARE(dialog.klablab->text(), QString("普通卡"));
        QCOMPARE(dialog.kh_ed->text(), QString());
        dialog.jmm_ed->setText(oldPassword);
        dialog.xmm_ed->setText(newPassword);
        dialog.qr_mm->setText(confirm);
        dialog.RzEdit1->setText(newCard);
        // Typing a new card copies it into the self-number box, which the test then overrides.
        QCOMPARE(dialog.RzEdit2->text(), newCard);
        dialog.RzEdit2->setText(newSelfNo);
        clickButton(&dialog, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), message);
        const QStringList row = env.rows("select EmpCard,Empcode,Empmm from Emp_jbzl where Empid='M1'").value(0);
        if (message == "更换成功！") {
            QCOMPARE(row.mid(0, 2), QStringList({newCard, newSelfNo}));
            // A non-empty new password is stored hashed and an empty one as empty; in both cases
            // matches accepts the new entry.
            QVERIFY(newPassword.isEmpty() ? row[2].isEmpty() : Password::isHash(row[2]));
            QVERIFY(Password::matches(row[2], newPassword));
            // The log text is built from the operator, the test clock, point 000, and the old and
            // new self-number with the name.
            QCOMPARE(env.scalar("select xtrz_nr from xtrz where xtrz_lb='XG'").toString(),
                     "Admin于2024-01-05 10:00:00收银点:000[卡自编号:KM1;姓名:张三]更改会员卡为[卡自编号:" + newSelfNo +
                         ";姓名:张三]");
            // The stored value never reaches a control.
            for (QLineEdit *e : dialog.findChildren<QLineEdit *>())
                QVERIFY(row[2].isEmpty() || !e->text().contains(row[2]));
        } else {
            // A refused change keeps card, self-number and password unchanged and writes no XG log
            // entry.
            QCOMPARE(row, QStringList({"CM1", "KM1", before}));
            QCOMPARE(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(), focus);
            QCOMPARE(env.count("xtrz where xtrz_lb='XG'"), 0);
        }
        // A password mismatch empties both new-password boxes, and a wrong old password empties
        // the old and new boxes.
        if (message == "两次密码不一致！")
            QVERIFY(dialog.xmm_ed->text().isEmpty() && dialog.qr_mm->text().isEmpty());
        if (message == "旧卡密码错误！")
            QVERIFY(dialog.jmm_ed->text().isEmpty() && dialog.xmm_ed->text().isEmpty());
    }

    void cardChangeLookup()
    {
        TestEnv env;
        fill(env);
        TFhykgh dialog(env.dm.get());
        // Confirming before any lookup only prompts for a card number.
        clickButton(&dialog, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), QString("请输入要更换的卡号！"));
        dialog.kh_ed->setText("NOPE");
        // An unknown number shows the not-found message and clears the box.
        dialog.kh_edEnter();
        QCOMPARE(env.ui.lastMessage(), QString("该卡已停用或不存在，请与系统管理员联系！"));
        QCOMPARE(dialog.kh_ed->text(), QString());
        // The lookup also accepts a card number: CM2 finds M2 and shows its self-number and id.
        dialog.kh_ed->setText("CM2");
        dialog.kh_edEnter();
        QCOMPARE(dialog.kzbhlab->text(), QString("KM2"));
        QCOMPARE(dialog.Idlab->text(), QString("M2"));
    }
};

QTEST_MAIN(TestMemberList)
#include "tst_memberlist.moc"
