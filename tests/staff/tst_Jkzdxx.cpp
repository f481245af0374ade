// Dictionary editor and its entry dialog, for each kind that other forms open it with.
#include "TestEnv.h"
#include "staff/PJkzdxx.h"
#include "staff/Pjkzdxxsz.h"
#include "staff/pygzlxx.h"

#include <QComboBox>

#include <QLineEdit>
#include "widgets/DBGrid.h"
#include <QtTest>

class TestJkzdxx : public QObject {
    Q_OBJECT

private:
    // Opens the editor for kind and adds each name through the entry dialog.
    static void addNames(TestEnv &env, const QString &kind, const QStringList &names)
    {
        // Each onModal registers a handler for a modal dialog. The editor's handler registers the
        // entry dialog's handler before clicking RzBitBtn1, which opens that dialog. In the entry
        // dialog, each name is typed and then added with the same button.
        env.ui.onModal([&](QDialog *d) {
            env.ui.onModal([&](QDialog *entry) {
                for (const QString &name : names) {
                    child<QLineEdit>(entry, "RzEdit1")->setText(name);
                    clickButton(entry, "RzBitBtn1");
                }
            });
            clickButton(d, "RzBitBtn1");
        });
        // Returns only after the editor and every nested dialog have closed, so callers can assert
        // straight after.
        TFJkzdxx::Open(env.dm.get(), kind);
    }

    static int countOf(TestEnv &env, const QString &kind, const QString &name)
    {
        // Counts are exact per kind and name, with both bound as parameters.
        return env.scalar("select count(*) from Info_ZD where ZD_Kind=:k and ZD_name=:n", {{"k", kind}, {"n", name}})
            .toInt();
    }

private slots:
    // Entries are listed in the order they were entered, not by name, in the editor and
    // in the staff editor's education box.
    void entriesInEntryOrder()
    {
        TestEnv env;
        const QStringList entered = {"硕士", "本科", "大专", "博士"};
        // The names are entered in non-alphabetical order, so sorting by name would show up as a
        // failure.
        addNames(env, "YGZLXL", entered);
        env.ui.onModal([&](QDialog *d) {
            auto *grid = child<DBGrid>(d, "DBGridEh1");
            QStringList shown;
            for (int r = 0; r < grid->rowCount(); ++r)
                shown << grid->cellText(r, 0);
            QCOMPARE(shown, entered);
        });
        TFJkzdxx::Open(env.dm.get(), "YGZLXL");
        // Every queued handler has run, so the grid check above actually executed.
        QCOMPARE(env.ui.pendingHandlers(), 0);
        // The staff editor's education box lists the YGZLXL entries in the same entry order.
        TFygzlxx editor(env.dm.get(), true);
        QStringList offered;
        for (int i = 0; i < editor.RzComboBox3->count(); ++i)
            offered << editor.RzComboBox3->itemText(i);
        QCOMPARE(offered, entered);
    }

    void kinds_data()
    {
        // Each kind is paired with a different one, rotating through all three, so every kind is
        // also checked as the "other".
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("other");
        QTest::newRow("customer sources") << "KHLY" << "SCCJ";
        QTest::newRow("manufacturers") << "SCCJ" << "YGZLXL";
        QTest::newRow("education") << "YGZLXL" << "KHLY";
    }

    // The same name twice in one kind is refused, also with surrounding blanks; under
    // another kind it is accepted.
    void kinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, other);
        TestEnv env;
        // The padded name is saved trimmed, so the plain one that follows counts as a duplicate.
        addNames(env, kind, {QStringLiteral(" 朋友介绍 "), QStringLiteral("朋友介绍")});
        QCOMPARE(env.ui.messages(), QStringList({"保存成功！", "该字典名称已存在！"}));
        QCOMPARE(countOf(env, kind, "朋友介绍"), 1);
        // Opening the editor records its kind in the session.
        QCOMPARE(env.dm->Session.dictKind, kind);

        env.ui.clear();
        addNames(env, other, {QStringLiteral("朋友介绍")});
        QCOMPARE(env.ui.messages(), QStringList({"保存成功！"}));
        QCOMPARE(countOf(env, other, "朋友介绍"), 1);
        QCOMPARE(countOf(env, kind, "朋友介绍"), 1);
    }

    void kindsListOnlyTheirOwnEntries_data() { kinds_data(); }
    void kindsListOnlyTheirOwnEntries()
    {
        QFETCH(QString, kind);
        QFETCH(QString, other);
        TestEnv env;
        // One entry per kind. The grid must list only the opened kind's entry.
        env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values(:k,'甲')", {{"k", kind}});
        env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values(:k,'乙')", {{"k", other}});
        QStringList shown;
        env.ui.onModal([&](QDialog *d) {
            auto *grid = child<DBGrid>(d, "DBGridEh1");
            for (int r = 0; r < grid->rowCount(); ++r)
                shown << grid->cellText(r, 0);
            // Column 0 shows the name. Column 1 carries ZD_Code but is hidden.
            QCOMPARE(grid->column(0).title, QStringLiteral("名称"));
            QCOMPARE(grid->column(1).field, QStringLiteral("ZD_Code"));
            QVERIFY(!grid->column(1).visible);
        });
        TFJkzdxx::Open(env.dm.get(), kind);
        QCOMPARE(shown, QStringList({"甲"}));
    }

    // After an addition the box is empty and focused, and the list shows the entry.
    void entryDialogKeepsAdding()
    {
        TestEnv env;
        env.ui.onModal([&](QDialog *d) {
            env.ui.onModal([&](QDialog *entry) {
                auto *box = child<QLineEdit>(entry, "RzEdit1");
                box->setText("本科");
                // Return adds the name just like the button does. The box is cleared and keeps
                // focus, and the dialog stays open for the next entry.
                QTest::keyClick(box, Qt::Key_Return);
                QVERIFY(box->text().isEmpty());
                QCOMPARE(entry->focusWidget(), box);
                QVERIFY(entry->isVisible());
                // A blank-only name is refused with 字典名称不能为空！ and nothing is saved.
                box->setText("   ");
                clickButton(entry, "RzBitBtn1");
                box->setText("大专");
                clickButton(entry, "RzBitBtn1");
            });
            clickButton(d, "RzBitBtn1");
            QCOMPARE(child<DBGrid>(d, "DBGridEh1")->rowCount(), 2);
        });
        TFJkzdxx::Open(env.dm.get(), "YGZLXL", nullptr, QStringLiteral("学历设置"));
        QCOMPARE(env.ui.messages(), QStringList({"保存成功！", "字典名称不能为空！", "保存成功！"}));
        // Ordering by ZD_Code returns the entries in the order they were added.
        QCOMPARE(env.rows("select ZD_name from Info_ZD where ZD_Kind='YGZLXL' order by ZD_Code"),
                 QList<QStringList>({{"本科"}, {"大专"}}));
    }

    void openerReplacesCaption()
    {
        TestEnv env;
        QString caption;
        env.ui.onModal([&](QDialog *d) { caption = d->windowTitle(); });
        TFJkzdxx::Open(env.dm.get(), "SCCJ", nullptr, QStringLiteral("生产厂家设置"));
        QCOMPARE(caption, QStringLiteral("生产厂家设置"));
        env.ui.onModal([&](QDialog *d) { caption = d->windowTitle(); });
        TFJkzdxx::Open(env.dm.get(), "KHLY");
        // With no caption given, the default title 字典信息 is shown.
        QCOMPARE(caption, QStringLiteral("字典信息"));
    }

    // Deleting asks nothing and leaves rows that chose the name as they are.
    void deleteWithoutAsking_data() { kinds_data(); }
    void deleteWithoutAsking()
    {
        QFETCH(QString, kind);
        TestEnv env;
        env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values(:k,'甲')", {{"k", kind}});
        env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values(:k,'乙')", {{"k", kind}});
        env.exec("insert into ygzl(yggh,ygxm,ygxl,yg_syd) values('001','张三','乙','000')");
        int rowsAfter = -1;
        env.ui.onModal([&](QDialog *d) {
            auto *grid = child<DBGrid>(d, "DBGridEh1");
            // The grid's row order is not fixed, so the row is found by its text.
            const int row = grid->cellText(0, 0) == QStringLiteral("乙") ? 0 : 1;
            grid->setCurrentIndex(grid->model()->index(row, 0));
            // Selecting a grid row moves dm->ADOQjldw to that record, which is what the delete
            // acts on.
            QCOMPARE(env.dm->ADOQjldw->FieldByName("ZD_name").asString(), QStringLiteral("乙"));
            clickButton(d, "RzBitBtn2");
            rowsAfter = grid->rowCount();
        });
        TFJkzdxx::Open(env.dm.get(), kind);
        QCOMPARE(rowsAfter, 1);
        // Only a message is shown, never a question, so the delete runs without confirmation.
        QCOMPARE(env.ui.messages(), QStringList({"操作成功！"}));
        for (const auto &s : env.ui.shown)
            QCOMPARE(s.kind, QStringLiteral("message"));
        QCOMPARE(env.rows("select ZD_name from Info_ZD"), QList<QStringList>({{"甲"}}));
        // The staff row that chose 乙 keeps it after the entry is deleted.
        QCOMPARE(env.scalar("select ygxl from ygzl").toString(), QStringLiteral("乙"));
    }

    void deleteOnEmptyListDoesNothing()
    {
        TestEnv env;
        // With nothing listed, pressing delete shows no message at all.
        env.ui.onModal([&](QDialog *d) { clickButton(d, "RzBitBtn2"); });
        TFJkzdxx::Open(env.dm.get(), "KHLY");
        QVERIFY(env.ui.messages().isEmpty());
    }

    void failedDeleteReportsAndRefreshes()
    {
        TestEnv env;
        env.exec("insert into Info_ZD(ZD_Kind,ZD_name) values('KHLY','甲')");
        env.ui.onModal([&](QDialog *d) {
            // Installs the failure after the dialog has loaded, so only the delete is refused. The
            // grid, refreshed, still shows the entry.
            QVERIFY(TestEnv::failChanges(env.dm.get(), "nodel", "DELETE", "Info_ZD"));
            clickButton(d, "RzBitBtn2");
            QCOMPARE(child<DBGrid>(d, "DBGridEh1")->rowCount(), 1);
        });
        TFJkzdxx::Open(env.dm.get(), "KHLY");
        QCOMPARE(env.ui.messages(), QStringList({"操作失败！"}));
        QCOMPARE(env.count("Info_ZD"), 1);
    }
};

QTEST_MAIN(TestJkzdxx)
#include "tst_Jkzdxx.moc"
