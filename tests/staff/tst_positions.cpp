// Position codes: unique, drawn inside the insert, old duplicates renumbered; a damaged
// position tree still opens; new staff codes pass the codes of operator accounts.
#include "TestEnv.h"
#include "staff/Pygzl.h"
#include "staff/StaffOps.h"
#include "staff/pygzlxx.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QSqlQuery>
#include <QTreeWidget>
#include <QtTest>

namespace {

const char *const kWorkerFolder = "LENSORA_POSITION_WORKER";
const int kPerWorker = 300;

void addPosition(TestEnv &env, const QString &code, const QString &name, const QString &parent)
{
    env.exec("insert into Zwjb(kinid,kindname,Parent,sign,leve) values(:a,:b,:c,'1',0)",
             {{"a", code}, {"b", name}, {"c", parent}});
}

void rawSql(TestEnv &env, const QString &sql)
{
    QSqlQuery q(env.dm->database());
    QVERIFY2(q.exec(sql), qPrintable(sql));
}

QStringList names(QTreeWidgetItem *item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

} // namespace

class TestPositions : public QObject {
    Q_OBJECT

private slots:
    // Two copies of the program add positions under the same parent at the same time.
    void twoProcessesDrawNoSharedCode()
    {
        TestEnv env;
        const QString folder = env.folder();
        env.dm.reset();   // the workers own the file now
        QList<QProcess *> workers;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            e.insert(QLatin1String(kWorkerFolder), folder);
            p->setProcessEnvironment(e);
            p->setProcessChannelMode(QProcess::ForwardedChannels);
            workers << p;
        }
        for (QProcess *p : workers)
            p->start(QCoreApplication::applicationFilePath(), {});
        for (QProcess *p : workers) {
            QVERIFY(p->waitForFinished(300000));
            QCOMPARE(p->exitCode(), 0);
        }
        TFdm dm(folder);
        QVERIFY(dm.Connected());
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        dm.execute("select count(*), count(distinct lower(kinid)) from Zwjb where Parent='ZWJB' and sign='1'", {}, &fields,
                   &rows);
        QCOMPARE(rows.first().at(0).toInt(), 2 * kPerWorker);
        QCOMPARE(rows.first().at(1).toInt(), 2 * kPerWorker);   // no code on two rows
    }

    // The index refuses a second row with a code in another case.
    void codesAreUniqueWithoutCase()
    {
        TestEnv env;
        addPosition(env, "0001ZWJB", "店长", "ZWJB");
        try {
            addPosition(env, "0001zwjb", "店长", "ZWJB");
            QFAIL("a second row took the code");
        } catch (const DbError &e) {
            QVERIFY(e.isUniqueViolation());
        }
    }

    // A code that is taken already (whatever made it) is passed by the next number.
    void takenCodeIsPassed()
    {
        TestEnv env;
        rawSql(env, "insert into Zwjb(id,kinid,kindname,Parent,sign,leve) values(7,'0007ZWJB','x','ZWJB','1',0)");
        // max(id) is 7, so 0007ZWJB would be drawn; it is taken, the next number is used.
        QCOMPARE(StaffOps::addPosition(env.dm.get(), "ZWJB", 0, "职务类别"), QStringLiteral("0008ZWJB"));
        QCOMPARE(env.count("Zwjb where kinid='0008ZWJB' and Parent='ZWJB'"), 1);
    }

    // An older file with shared codes: on opening, the later rows get new codes and the
    // unique index is added; staff and sub-positions of a spelling of its own go along.
    void oldDuplicatesAreRenumbered()
    {
        if (TestEnv::onPostgres()) // a server database starts with the unique codes; older files are SQLite's
            QSKIP("the upgrade of an older SQLite file");
        TestEnv env;
        rawSql(env, "drop index ux_Zwjb_kinid");
        addPosition(env, "0001ZWJB", "店长", "ZWJB");              // id 2, kept
        addPosition(env, "0001ZWJB", "副店长", "ZWJB");            // id 3, exactly alike
        addPosition(env, "0001zwjb", "收银", "ZWJB");              // id 4, its own spelling
        addPosition(env, "00040001zwjb", "收银组长", "0001zwjb");  // id 5, below id 4
        env.exec("insert into ygzl(yggh,ygxm,ygzw,yg_syd) values('001','甲','0001ZWJB','000')");
        env.exec("insert into ygzl(yggh,ygxm,ygzw,yg_syd) values('002','乙','00040001zwjb','000')");
        rawSql(env, "PRAGMA user_version = 4");   // before the unique codes
        const QString folder = env.folder();
        env.dm.reset(new TFdm(folder));
        QVERIFY(env.dm->Connected());
        QCOMPARE(env.rows("select id,kinid,Parent from Zwjb where id>1 order by id"),
                 QList<QStringList>({{"2", "0001ZWJB", "ZWJB"},
                                     {"3", "0005ZWJB", "ZWJB"},
                                     {"4", "0006ZWJB", "ZWJB"},
                                     {"5", "00040006ZWJB", "0006ZWJB"}}));
        QCOMPARE(env.rows("select yggh,ygzw from ygzl order by yggh"),
                 QList<QStringList>({{"001", "0001ZWJB"}, {"002", "00040006ZWJB"}}));
        QVERIFY(env.scalar("select count(*) from sqlite_master where name='ux_Zwjb_kinid'").toInt() == 1);
    }

    // A position that names itself or a position below it as parent: the list opens and
    // shows the rest of the tree.
    void loopingTreeStillOpens_data()
    {
        QTest::addColumn<QStringList>("rows");     // code|name|parent
        QTest::addColumn<QStringList>("shown");    // names under the root
        QTest::addColumn<QStringList>("below");    // names under 店长
        QTest::newRow("parent of itself (the root's code in another case)")
            << QStringList{"0001ZWJB|店长|ZWJB", "zwjb|环|ZWJB"} << QStringList{"技师", "店长"} << QStringList{};
        QTest::newRow("parent of itself below a position")
            << QStringList{"0001ZWJB|店长|ZWJB", "0002ZWJB|甲|0001ZWJB", "0001zwjb|环|0001ZWJB"}
            << QStringList{"技师", "店长"} << QStringList{"甲"};
        QTest::newRow("cycle through a shared code")
            << QStringList{"0001ZWJB|店长|ZWJB", "00020001ZWJB|甲|0001ZWJB", "0001ZWJB|丙|00020001ZWJB"}
            << QStringList{"技师", "店长"} << QStringList{"甲"};
    }
    void loopingTreeStillOpens()
    {
        QFETCH(QStringList, rows);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, below);
        TestEnv env;
        rawSql(env, "drop index ux_Zwjb_kinid");   // a file from before the unique codes
        for (const QString &r : rows) {
            const QStringList p = r.split('|');
            addPosition(env, p[0], p[1], p[2]);
        }
        TFygzl form(env.dm.get());
        QTreeWidgetItem *root = form.RzTreeView1->topLevelItem(0);
        QCOMPARE(names(root), shown);
        QCOMPARE(names(form.findNode("0001ZWJB")), below);
    }

    // Deleting staff keeps its operator account; the next staff code passes that login.
    void nextStaffCodePassesLogins_data()
    {
        QTest::addColumn<QStringList>("staff");
        QTest::addColumn<QStringList>("logins");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no staff, no logins") << QStringList{} << QStringList{} << "000";
        QTest::newRow("login of a deleted staff member") << QStringList{"000", "001", "002", "003"}
                                                         << QStringList{"004"} << "005";
        QTest::newRow("staff ahead of logins") << QStringList{"000", "001", "002"} << QStringList{"001"} << "003";
        QTest::newRow("logins that are no staff codes") << QStringList{"000"} << QStringList{"boss", "A01"} << "001";
    }
    void nextStaffCodePassesLogins()
    {
        QFETCH(QStringList, staff);
        QFETCH(QStringList, logins);
        QFETCH(QString, expected);
        TestEnv env;
        for (const QString &code : staff)
            env.exec("insert into ygzl(yggh,ygxm,ygzw,yg_syd) values(:a,'员工','JSZWJB','000')", {{"a", code}});
        for (const QString &code : logins)
            env.exec("insert into users(user_bh,user_mc,user_ztmc,user_syd) values(:a,'旧','可用','000')", {{"a", code}});
        QCOMPARE(StaffOps::nextStaffCode(env.dm.get()), expected);
        TFygzlxx editor(env.dm.get(), true);
        QCOMPARE(editor.RzEdit1->text(), expected);
    }
};

// Run with LENSORA_POSITION_WORKER set, the binary is one of the racing workstations.
int main(int argc, char **argv)
{
    const QByteArray worker = qgetenv(kWorkerFolder);
    if (!worker.isEmpty()) {
        QCoreApplication app(argc, argv);
        TFdm dm(QString::fromLocal8Bit(worker));
        if (!dm.Connected())
            return 2;
        for (int i = 0; i < kPerWorker; ++i)
            if (StaffOps::addPosition(&dm, QStringLiteral("ZWJB"), 0, QStringLiteral("职务类别")).isEmpty())
                return 3;
        return 0;
    }
    QApplication app(argc, argv);
    TestPositions t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_positions.moc"
