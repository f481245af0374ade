#include "data/DbError.h"
#include "data/Schema.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// A connection to a file in a temporary folder, removed again at the end of the test.
class TempDb {
public:
    // The UUID name keeps connections apart, because m_fresh stays open while each test opens a
    // TempDb of its own.
    TempDb()
        : m_name(QUuid::createUuid().toString())
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        // The file lies inside m_dir, so it is deleted together with the temporary folder.
        db.setDatabaseName(m_dir.filePath(QStringLiteral("LNSDB.dat")));
        if (!db.open())
            qFatal("cannot open test database");
    }
    // The inner block releases its QSqlDatabase handle before removeDatabase, which otherwise
    // warns that the connection is still in use.
    ~TempDb()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

    // Records a test failure when the statement fails; tryExec below only reports success, for
    // statements that are expected to fail.
    void exec(const QString &sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql))
            fail(sql + QStringLiteral(": ") + q.lastError().text());
    }
    bool tryExec(const QString &sql)
    {
        QSqlQuery q(db());
        return q.exec(sql);
    }
    // Returns an invalid QVariant when the statement fails or yields no row, and toInt then reads
    // 0.
    QVariant scalar(const QString &sql)
    {
        QSqlQuery q(db());
        if (!q.exec(sql) || !q.next())
            return QVariant();
        return q.value(0);
    }
    // Every value is returned as text, with NULL as <null> so that it differs from empty text. A
    // failing statement gives an empty list.
    QList<QStringList> rows(const QString &sql)
    {
        QList<QStringList> out;
        QSqlQuery q(db());
        if (!q.exec(sql))
            return out;
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
            out << r;
        }
        return out;
    }
    QStringList columns(const QString &table)
    {
        QStringList out;
        for (const QStringList &r : rows(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
            out << r.at(1).toLower();
        return out;
    }
    // user_version is 0 on a new file and is where the upgrade records its step version.
    int version() { return scalar(QStringLiteral("PRAGMA user_version")).toInt(); }
    void upgrade()
    {
        QSqlDatabase d = db();
        Schema::upgrade(d);
    }

private:
    // qFail records the failure but does not leave the calling test function; the code after exec
    // still runs.
    static void fail(const QString &msg) { QTest::qFail(qPrintable(msg), __FILE__, __LINE__); }
    QTemporaryDir m_dir;
    QString m_name;
};

// Everything in the file that an upgrade could change: the schema text and every row.
QStringList snapshot(TempDb &t)
{
    QStringList out;
    // sqlite_master holds the SQL text of every table and index, sorted by name so the order is
    // stable.
    for (const QStringList &r : t.rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")))
        out << r.join(QLatin1Char('|'));
    // Rows are ordered by rowid, so two snapshots of unchanged tables list them in the same order.
    for (const QString &table : Schema::tableNames())
        for (const QStringList &r : t.rows(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(table)))
            out << table + QLatin1Char(':') + r.join(QLatin1Char('|'));
    out << QString::number(t.version());
    return out;
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT
    // A new database shared by the read-only checks.
    std::unique_ptr<TempDb> m_fresh;

private slots:
    // The shared database is built and upgraded once, before any test runs.
    void initTestCase()
    {
        m_fresh = std::make_unique<TempDb>();
        m_fresh->upgrade();
    }
    void cleanupTestCase() { m_fresh.reset(); }

    void freshDatabaseHasEveryTable()
    {
        TempDb t;
        t.upgrade();
        // At least one migration step exists, so the version of an upgraded file is never 0.
        QVERIFY(Schema::currentVersion() >= 1);
        QCOMPARE(t.version(), Schema::currentVersion());
        const QStringList tables = Schema::tableNames();
        // 32 is a lower bound on the number of tables, not an exact count.
        QVERIFY(tables.size() >= 32);
        for (const QString &table : tables)
            QVERIFY2(!t.columns(table).isEmpty(), qPrintable(table));
        // The clock row of the data module.
        QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM ver")).toInt(), 1);
    }

    void upgradeIsIdempotent()
    {
        TempDb t;
        // A second upgrade of a current file must change neither the schema text, nor any row, nor
        // the version.
        t.upgrade();
        const QStringList first = snapshot(t);
        t.upgrade();
        QCOMPARE(snapshot(t), first);
    }

    void adminHasEveryRight()
    {
        TempDb t;
        t.upgrade();
        // Exactly one operator, Admin, with an empty user_pass.
        QCOMPARE(t.rows(QStringLiteral("SELECT user_bh, user_mc, user_pass, user_ztmc, user_syd FROM users")),
                 (QList<QStringList>{{"Admin", "超级用户", "", "可用", "000"}}));
        QSqlQuery q(t.db());
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM Userqx WHERE Usercode='Admin'")) && q.next());
        const QSqlRecord rec = q.record();
        QCOMPARE(rec.count(), 47); // Usercode and 46 rights
        for (int i = 0; i < rec.count(); ++i) {
            if (rec.fieldName(i) == QLatin1String("Usercode"))
                continue;
            // Each right column holds 1, not NULL.
            QVERIFY2(!q.isNull(i) && q.value(i).toInt() == 1, qPrintable(rec.fieldName(i)));
        }
        // Two rights are checked by name as well as by the count.
        QVERIFY(rec.indexOf(QStringLiteral("KF_CK")) >= 0 && rec.indexOf(QStringLiteral("KF_GHS")) >= 0);
        // Admin has a single Userqx row.
        QVERIFY(!q.next());
        // Operator codes compare without case, as the login statement expects.
        QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM users WHERE user_bh='admin'")).toInt(), 1);
    }

    void builtInPaymentMethodsAndRoots()
    {
        TempDb t;
        t.upgrade();
        QCOMPARE(t.rows(QStringLiteral("SELECT FKbm, Fkfsmc, fkfspl, Status, xtmr, Fkfsqy, iscash, yhk, yhq, yhfs "
                                       "FROM Fkfs ORDER BY fkfspl")),
                 (QList<QStringList>{{"01", "现金", "1", "1", "1", "启用", "1", "0", "0", "0"},
                                     {"02", "储值卡", "2", "1", "1", "启用", "0", "1", "0", "0"},
                                     {"03", "积分付款", "3", "1", "1", "启用", "0", "0", "0", "1"},
                                     {"04", "抹零", "4", "1", "1", "启用", "0", "0", "0", "1"}}));
        // The data initialisation keeps exactly these ("Status<>true" deletes the rest).
        QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM Fkfs WHERE Status<>1")).toInt(), 0);

        // One delivered level-0 leaf category per item type under the root XFXMFL.
        QCOMPARE(t.rows(QStringLiteral("SELECT lbfl, kinid, Parent, sign, leve, SRemark FROM xmlb ORDER BY id")),
                 (QList<QStringList>{{"镜片", "0000XFXMFL", "XFXMFL", "0", "0", "0000XFXMFL"},
                                     {"镜架", "0001XFXMFL", "XFXMFL", "0", "0", "0001XFXMFL"},
                                     {"太阳镜", "0002XFXMFL", "XFXMFL", "0", "0", "0002XFXMFL"},
                                     {"老花镜", "0003XFXMFL", "XFXMFL", "0", "0", "0003XFXMFL"},
                                     {"护理", "0004XFXMFL", "XFXMFL", "0", "0", "0004XFXMFL"},
                                     {"隐形", "0005XFXMFL", "XFXMFL", "0", "0", "0005XFXMFL"}}));
        // A category created next gets a code that no delivered category holds.
        QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM xmlb WHERE kinid = "
                                         "substr('0000' || (SELECT max(id) FROM xmlb), -4) || 'XFXMFL'"))
                     .toInt(),
                 0);
        // The roots themselves are not rows.
        QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM xmlb WHERE kinid='XFXMFL'")).toInt(), 0);
        // The root ZWJB likewise has no row of its own.
        QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM Zwjb WHERE kinid='ZWJB'")).toInt(), 0);
        // A delivered position under ZWJB that the first-visit doctor lookup ("%JS%") finds.
        QCOMPARE(t.rows(QStringLiteral("SELECT Parent, sign, leve FROM Zwjb WHERE kinid LIKE '%JS%'")),
                 (QList<QStringList>{{"ZWJB", "0", "0"}}));
    }

    void columnsOfTheShop_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        const char *const pairs[][2] = {
            {"xtrz", "xtrz_lb"},        {"users", "user_ztmc"},     {"Userqx", "KF_KCPHB"},
            {"Userqx", "Cx_khph"},      {"xtcs", "Bitvalue1"},      {"xtcs", "Flvalue1"},
            {"Emp_jbzl", "EmpKJF"},     {"Emp_jbzl", "Emp_Birth"},  {"Emp_jbzl", "EmpZD6"},
            {"Emp_jbzl", "Empqt"},      {"zkfs", "zkend"},          {"zkmx", "xmdzzt"},
            {"EMP_Cz", "Czjbbc"},       {"EMP_Cz", "CzSign"},       {"jfmx", "JFIns"},
            {"Jzzd", "zdtrade"},        {"Jzzd", "zdwt"},           {"lbxf", "LbSyd"},
            {"lbxf", "Kcid"},           {"Fkmx", "fkrj"},           {"Fkfs", "iscash"},
            {"YGDGL", "YG_YY_LT"},      {"YGDGL", "YG_JY_LJH"},     {"Emp_Tv", "Tv_fz_ywyz"},
            {"Fk_sb", "access_token"},  {"xfxm", "xmBotom"},        {"xfxm", "xmwh"},
            {"xmlb", "SRemark"},        {"jldw", "dwmc"},           {"XMZDList", "ZDid"},
            {"Base", "mc"},             {"ghs", "Gh_syd"},          {"ghs", "yyzzCode"},
            {"kcmx", "Kcbszt"},         {"kcmx", "KcZD6"},          {"hd", "HdcK"},
            {"hdmx", "hdmxbzqk"},       {"hdmx", "hdmxscrq"},       {"hdmx", "HdZD6"},
            {"YGCAll", "CA_syd"},       {"Emp_Pd", "pd_syd"},       {"ygzl", "ygks"},
            {"Zwjb", "leve"},           {"Info_ZD", "ZD_Code"},     {"YGRemark", "YGLx"},
            {"ver", "ver1"},
        };
        // Each pair becomes a row named table.column, which is checked against the shared
        // database.
        for (const auto &p : pairs)
            QTest::addRow("%s.%s", p[0], p[1]) << QString::fromLatin1(p[0]) << QString::fromLatin1(p[1]);
    }
    void columnsOfTheShop()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        TempDb &t = *m_fresh;
        QVERIFY(Schema::tableNames().contains(table));
        // The column is lower-cased to match columns(); a failure prints the table's actual
        // columns.
        QVERIFY2(t.columns(table).contains(column.toLower()), qPrintable(t.columns(table).join(',')));
    }

    // Keys refuse a second row with the same value (also in another case); other
    // columns that share a name pattern do not.
    void uniqueKeys_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("unique");
        QTest::newRow("bill number") << "Jzzd" << "Zdh" << true;
        QTest::newRow("member id") << "Emp_jbzl" << "Empid" << true;
        QTest::newRow("member card") << "Emp_jbzl" << "EmpCard" << true;
        QTest::newRow("item code") << "xfxm" << "Xmbm" << true;
        QTest::newRow("staff code") << "ygzl" << "yggh" << true;
        QTest::newRow("operator code") << "users" << "user_bh" << true;
        QTest::newRow("recharge number") << "EMP_Cz" << "Czdh" << true;
        QTest::newRow("document number") << "hd" << "hddjh" << true;
        QTest::newRow("points document (shared by a bill's rows)") << "jfmx" << "jfzdh" << false;
        QTest::newRow("card self-number") << "Emp_jbzl" << "Empcode" << false;
        QTest::newRow("bill line") << "lbxf" << "JZdh" << false;
    }
    void uniqueKeys()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(bool, unique);
        TempDb &t = *m_fresh;
        // The inserts run inside a transaction that is rolled back, so the shared m_fresh is left
        // unchanged for later tests.
        t.exec(QStringLiteral("BEGIN"));
        t.exec(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES ('AB2406150000')").arg(table, column));
        const bool second =
            t.tryExec(QStringLiteral("INSERT INTO \"%1\" (\"%2\") VALUES ('ab2406150000')").arg(table, column));
        t.exec(QStringLiteral("ROLLBACK"));
        // A unique key refuses the second insert; the other columns accept it.
        QCOMPARE(second, !unique);
    }

    void columnDefaults()
    {
        TempDb t;
        t.upgrade();
        // A new bill is open unless written otherwise; a new stock line is not reported lost.
        t.exec(QStringLiteral("INSERT INTO Jzzd (Zdh) VALUES ('X1')"));
        // zdwt takes the default 1 when the insert leaves it out.
        QCOMPARE(t.scalar(QStringLiteral("SELECT zdwt FROM Jzzd")).toInt(), 1);
        t.exec(QStringLiteral("INSERT INTO kcmx (bh, kc, yxq, CkNum) VALUES ('A', 1, '', '000')"));
        // Kcmxid is numbered from 1, Kcbszt defaults to 0, and kc is stored as real although the
        // integer 1 was inserted.
        QCOMPARE(t.rows(QStringLiteral("SELECT Kcmxid, Kcbszt, typeof(kc) FROM kcmx")),
                 (QList<QStringList>{{"1", "0", "real"}}));
    }

    // A file written by an older build: some tables lack columns (one lacks its
    // autonumber), others are missing; its rows survive the upgrade.
    void olderFileIsBroughtUpToDate_data()
    {
        QTest::addColumn<int>("version");
        QTest::newRow("never migrated") << 0;
        QTest::newRow("current version, column missing") << Schema::currentVersion();
    }
    void olderFileIsBroughtUpToDate()
    {
        QFETCH(int, version);
        TempDb t;
        t.exec(QStringLiteral("CREATE TABLE Emp_jbzl (Empid TEXT, Empname TEXT, Empje REAL)"));
        t.exec(QStringLiteral("INSERT INTO Emp_jbzl VALUES ('0000250314', '张三', 12.5), ('0000250315', '李四', 0)"));
        t.exec(QStringLiteral("CREATE TABLE xmlb (kinid TEXT, kindname TEXT, Parent TEXT, lbfl TEXT, oldnote TEXT)"));
        t.exec(QStringLiteral("INSERT INTO xmlb VALUES ('0000XFXMFL', '树脂片', 'XFXMFL', '镜片', 'kept')"));
        t.exec(QStringLiteral("CREATE TABLE Fkfs (FKbm TEXT, Fkfsmc TEXT, fkfspl INTEGER)"));
        t.exec(QStringLiteral("INSERT INTO Fkfs VALUES ('01', '支付宝', 1)"));
        // Version 0 runs every step. The current version runs no step again, yet the missing
        // column is still added.
        t.exec(QStringLiteral("PRAGMA user_version = %1").arg(version));

        t.upgrade();

        QCOMPARE(t.version(), Schema::currentVersion());
        for (const QString &table : Schema::tableNames())
            QVERIFY2(!t.columns(table).isEmpty(), qPrintable(table));
        QVERIFY(t.columns(QStringLiteral("Emp_jbzl")).contains(QStringLiteral("empcard")));
        // The old rows keep their values, and the added EmpCard column is NULL in both.
        QCOMPARE(t.rows(QStringLiteral("SELECT Empid, Empname, Empje, EmpCard FROM Emp_jbzl ORDER BY Empid")),
                 (QList<QStringList>{{"0000250314", "张三", "12.5", "<null>"}, {"0000250315", "李四", "0", "<null>"}}));
        // The category kept its row, and a column of its own, and received an autonumber;
        // its item type already has a category, so no delivered one is added for it.
        QCOMPARE(t.rows(QStringLiteral("SELECT id, kinid, kindname, oldnote FROM xmlb WHERE lbfl='镜片'")),
                 (QList<QStringList>{{"1", "0000XFXMFL", "树脂片", "kept"}}));
        // Lookup indexes exist on the completed tables.
        QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type='index' "
                                         "AND name='ux_Emp_jbzl_EmpCard'"))
                     .toInt(),
                 1);
        if (version == 0) {
            // Seeds of a new shop are added beside the shop's own rows without clashing.
            QCOMPARE(t.rows(QStringLiteral("SELECT FKbm, Fkfsmc FROM Fkfs ORDER BY fkfspl")),
                     (QList<QStringList>{{"01", "支付宝"}, {"02", "现金"}, {"03", "储值卡"}, {"04", "积分付款"},
                                         {"05", "抹零"}}));
            // The seeded Admin operator is present beside the shop's data.
            QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM users WHERE user_bh='Admin'")).toInt(), 1);
            // The kept category and the five delivered ones give six codes, one per item type.
            QCOMPARE(t.scalar(QStringLiteral("SELECT count(DISTINCT kinid) FROM xmlb")).toInt(), 6);
        } else {
            // Steps already recorded in the file are not run again.
            QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM Fkfs")).toInt(), 1);
        }
    }

    // A step that fails leaves nothing behind: no table of it, no seed row, no version.
    void failedMigrationLeavesNothing()
    {
        TempDb t;
        // Two operators with one code: the unique key on users cannot be built.
        t.exec(QStringLiteral("CREATE TABLE users (user_bh TEXT, user_mc TEXT)"));
        t.exec(QStringLiteral("INSERT INTO users VALUES ('001', 'a'), ('001', 'b')"));
        bool thrown = false;
        try {
            // The upgrade stops at the failing step and throws DbError.
            t.upgrade();
        } catch (const DbError &e) {
            thrown = true;
            QVERIFY(!e.message().isEmpty());
        }
        QVERIFY(thrown);
        // The version stays 0 and ver was not created: everything done before the failing step was
        // undone.
        QCOMPARE(t.version(), 0);
        QVERIFY(t.columns(QStringLiteral("ver")).isEmpty());
        // users keeps its original two columns and both of its rows.
        QCOMPARE(t.columns(QStringLiteral("users")), (QStringList{"user_bh", "user_mc"}));
        QCOMPARE(t.scalar(QStringLiteral("SELECT count(*) FROM users")).toInt(), 2);
        // The connection is usable afterwards (no transaction left open).
        QVERIFY(t.tryExec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(t.tryExec(QStringLiteral("ROLLBACK")));
    }
};

// GUI-less main: these tests need QtSql but no widgets.
QTEST_GUILESS_MAIN(TestSchema)
#include "tst_schema.moc"
