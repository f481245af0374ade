/*
 * Tests the routine that copies the live database into a time-stamped BAK folder under the
 * Dbpth/Dbpath1 setting, and the helper that prunes old BAK folders. Backup's return value tells
 * the outcome: 1 for a copy, 0 when the target folder cannot be made, and 3 when the database
 * folder is missing or empty. Copies are opened by rowsInCopy on a separate read-only SQLite
 * connection, so they are checked apart from the program's own connection. pruneBackups takes a
 * function that gives each folder's creation time, so the tests fix the age order rather than
 * relying on the file system.
 */
#include "TestEnv.h"
#include "app/Backup.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <numeric>
#include <random>

namespace {
// Backups go under the fixture's temporary folder, so each test starts with no BAK folders.
QString backupRoot(TestEnv &env) { return env.dir.path() + QStringLiteral("/备份"); }

// Opens a copy on its own connection and counts rows of xtrz with the given content.
int rowsInCopy(const QString &file, const QString &content, QString *integrity = nullptr)
{
    // -1 stays when the copy cannot be opened or the count fails, which keeps that case apart from
    // a real count of 0.
    int n = -1;
    {
        // The handle lives in an inner block so it is destroyed before removeDatabase below; Qt
        // warns about removing a connection that is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("copy"));
        db.setDatabaseName(file);
        // Read-only, so checking the copy cannot change the file under test.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select count(*) from xtrz where xtrz_nr=?"));
            q.addBindValue(content);
            if (q.exec() && q.next())
                n = q.value(0).toInt();
            // SQLite's integrity_check gives the single row "ok" for a sound file, and describes
            // the problems otherwise.
            if (integrity && q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next())
                *integrity = q.value(0).toString();
        }
    }
    // Each call reuses the connection name "copy", so it is removed every time for the next call
    // to add it again.
    QSqlDatabase::removeDatabase(QStringLiteral("copy"));
    return n;
}

// Subfolder names containing "BAK", sorted by name; plain files and other folders are left out.
QStringList bakFolders(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    names.erase(std::remove_if(names.begin(), names.end(), [](const QString &n) { return !n.contains(QLatin1String("BAK")); }),
                names.end());
    return names;
}
} // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void copiesLiveDatabaseConsistently();
    void trailingSeparatorGivesSameFolder_data();
    void trailingSeparatorGivesSameFolder();
    void folderCannotBeCreated();
    void databaseFolderMissing();
    void pruneKeepsNewest19ByCreationTime();
    void pruneLeavesFewFoldersAlone_data();
    void pruneLeavesFewFoldersAlone();
    void backupPrunesAutobak();
};

// The copy must hold committed rows only, come without a -wal file, pass the integrity check, and
// leave the program's connection working.
void TestBackup::copiesLiveDatabaseConsistently()
{
    TestEnv env;
    env.dm->Config->writeString(QStringLiteral("Dbpth"), QStringLiteral("Dbpath1"), backupRoot(env));
    env.exec(QStringLiteral("insert into xtrz(xtrz_nr) values('committed')"));
    // A change still open on the program's connection is not part of the copy.
    env.dm->beginTransaction();
    env.exec(QStringLiteral("insert into xtrz(xtrz_nr) values('uncommitted')"));
    // Backup runs while the program's own transaction is still open.
    QCOMPARE(Backup(env.dm.get()), 1);
    env.dm->rollback();
    QVERIFY(env.dm->Connected());

    const QString file = backupRoot(env) + QStringLiteral("/BAK2024_01_05 10_00_00/LNSDB.dat");
    QVERIFY(QFile::exists(file));
    // No -wal file beside the copy, so the copy holds all its data by itself.
    QVERIFY(!QFile::exists(file + QStringLiteral("-wal")));
    QString integrity;
    QCOMPARE(rowsInCopy(file, QStringLiteral("committed"), &integrity), 1);
    QCOMPARE(integrity, QStringLiteral("ok"));
    QCOMPARE(rowsInCopy(file, QStringLiteral("uncommitted")), 0);
    // The program keeps working on its connection.
    env.exec(QStringLiteral("insert into xtrz(xtrz_nr) values('after')"));
    // Two rows: "committed" and "after"; "uncommitted" went with the rollback.
    QCOMPARE(env.count(QStringLiteral("xtrz")), 2);
}

void TestBackup::trailingSeparatorGivesSameFolder_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("none") << QString();
    QTest::newRow("backslash") << QStringLiteral("\\");
    QTest::newRow("slash") << QStringLiteral("/");
}

// A trailing backslash or slash adds no folder level: the single BAK folder lands directly in a/b
// for all three rows.
void TestBackup::trailingSeparatorGivesSameFolder()
{
    QFETCH(QString, suffix);
    TestEnv env;
    env.dm->Config->writeString(QStringLiteral("Dbpth"), QStringLiteral("Dbpath1"), backupRoot(env) + QStringLiteral("/a/b") + suffix);
    QCOMPARE(Backup(env.dm.get()), 1);
    QCOMPARE(QDir(backupRoot(env) + QStringLiteral("/a/b")).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("BAK2024_01_05 10_00_00")});
}

// A plain file in the middle of the path makes folder creation fail; Backup returns 0 and leaves
// nothing behind.
void TestBackup::folderCannotBeCreated()
{
    TestEnv env;
    QFile blocker(env.dir.path() + QStringLiteral("/plain-file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    env.dm->Config->writeString(QStringLiteral("Dbpth"), QStringLiteral("Dbpath1"), blocker.fileName() + QStringLiteral("/sub"));
    QCOMPARE(Backup(env.dm.get()), 0);
    QVERIFY(!QFileInfo::exists(blocker.fileName() + QStringLiteral("/sub")));
}

// Returns 3 when the database folder is gone, and again when it exists but is empty.
void TestBackup::databaseFolderMissing()
{
    TestEnv env;
    env.dm->Config->writeString(QStringLiteral("Dbpth"), QStringLiteral("Dbpath1"), backupRoot(env));
    // The connection is closed before its folder is removed, so the database files are not held
    // open.
    env.dm->CloseConnection();
    QVERIFY(QDir(env.folder() + QStringLiteral("database")).removeRecursively());
    QCOMPARE(Backup(env.dm.get()), 3);
    // The backup folder itself was made, but nothing in it.
    QVERIFY(QDir(backupRoot(env)).exists());
    QVERIFY(bakFolders(backupRoot(env)).isEmpty());
    // An empty database folder counts as missing too.
    QVERIFY(QDir().mkpath(env.folder() + QStringLiteral("database")));
    QCOMPARE(Backup(env.dm.get()), 3);
}

// 25 folders get creation hours from a shuffled 0..24; keeping 19 deletes the 6 whose hour is 0 to
// 5, whatever their names.
void TestBackup::pruneKeepsNewest19ByCreationTime()
{
    QTemporaryDir dir;
    // 25 backups whose creation order differs from their name order.
    QVector<int> order(25);
    std::iota(order.begin(), order.end(), 0);
    // A fixed seed makes the shuffle the same on every run.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    QHash<QString, QDateTime> created;
    const QDateTime base(QDate(2023, 6, 1), QTime(8, 0));
    for (int i = 0; i < 25; ++i) {
        const QString name = QStringLiteral("BAK%1").arg(i, 2, 10, QLatin1Char('0'));
        QVERIFY(QDir(dir.path()).mkdir(name));
        QFile f(dir.path() + QLatin1Char('/') + name + QStringLiteral("/LNSDB.dat"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Folder BAKi is created order[i] hours after base; if order[3] is 2, BAK03 is among the
        // six deleted.
        created.insert(name, base.addSecs(3600 * order[i]));
    }
    // Neither other folders nor files are touched.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("keep")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("old")));
    // These folders are older than all the BAK ones yet survive, because only names containing
    // "BAK" are pruned.
    created.insert(QStringLiteral("keep"), base.addYears(-5));
    created.insert(QStringLiteral("old"), base.addYears(-5));
    // Its name contains "BAK", but it is a file, so pruning must skip it.
    QFile file(dir.path() + QStringLiteral("/BAK-file.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();

    // The lambda stands in for real creation times by looking names up in the table above.
    const int deleted = pruneBackups(dir.path(), 19, [&](const QFileInfo &fi) { return created.value(fi.fileName()); });
    QCOMPARE(deleted, 6);
    QStringList expected;
    for (int i = 0; i < 25; ++i)
        if (order[i] >= 6)
            expected << QStringLiteral("BAK%1").arg(i, 2, 10, QLatin1Char('0'));
    // Expected names are built in name order, the same order bakFolders returns.
    QCOMPARE(bakFolders(dir.path()), expected);
    QVERIFY(QDir(dir.path() + QStringLiteral("/keep")).exists());
    QVERIFY(QDir(dir.path() + QStringLiteral("/old")).exists());
    QVERIFY(file.exists());
}

void TestBackup::pruneLeavesFewFoldersAlone_data()
{
    QTest::addColumn<int>("folders");
    QTest::addColumn<int>("remaining");
    QTest::newRow("19") << 19 << 19;
    QTest::newRow("20") << 20 << 19;
}

// Folder BAKn is dated n days after the base, so a higher number means newer; 19 folders stay as
// they are, and 20 lose exactly one.
void TestBackup::pruneLeavesFewFoldersAlone()
{
    QFETCH(int, folders);
    QFETCH(int, remaining);
    QTemporaryDir dir;
    for (int i = 0; i < folders; ++i)
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("BAK%1").arg(i, 2, 10, QLatin1Char('0'))));
    pruneBackups(dir.path(), 19, [](const QFileInfo &fi) {
        return QDateTime(QDate(2024, 1, 1), QTime(0, 0)).addDays(fi.fileName().mid(3).toInt());
    });
    const QStringList left = bakFolders(dir.path());
    QCOMPARE(left.size(), remaining);
    // The oldest went first.
    QCOMPARE(left.first(), QStringLiteral("BAK%1").arg(folders - remaining, 2, 10, QLatin1Char('0')));
}

// Backup also prunes the Autobak folder in the program folder, even though its own copy goes under
// backupRoot: the 25 folders made here drop to 19.
void TestBackup::backupPrunesAutobak()
{
    TestEnv env;
    env.dm->Config->writeString(QStringLiteral("Dbpth"), QStringLiteral("Dbpath1"), backupRoot(env));
    const QString autobak = env.folder() + QStringLiteral("Autobak");
    for (int i = 0; i < 25; ++i)
        QVERIFY(QDir().mkpath(autobak + QStringLiteral("/BAK2023_01_%1 00_00_00").arg(i + 1, 2, 10, QLatin1Char('0'))));
    QCOMPARE(Backup(env.dm.get()), 1);
    QCOMPARE(bakFolders(autobak).size(), 19);
}

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
