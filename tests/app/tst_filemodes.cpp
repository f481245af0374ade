// Files with the shop's data and settings are readable by the program's user only when
// the program creates them, and keep their mode when they exist; the error log keeps
// statements without the values in them.
#include "TestEnv.h"
#include "app/Backup.h"
#include "app/ErrorHandler.h"
#include "core/OwnerOnly.h"
#include "widgets/DBGrid.h"
#include "widgets/GridLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QtTest>
#include <functional>
#include <sys/stat.h>

// A bare widget holding one DBGrid named DBGridEh1 with one column, enough for SaveGridLayout to
// write GRID.ini.
class TFModeHost : public QWidget {
    Q_OBJECT
public:
    explicit TFModeHost(QueryModel *source)
    {
        grid = new DBGrid(source, this);
        grid->setObjectName(QStringLiteral("DBGridEh1"));
        grid->setColumns({DBGridColumn("code", "编号")});
        (new QVBoxLayout(this))->addWidget(grid);
    }
    DBGrid *grid;
};

namespace {

// Gives only the permission bits (mask 0777), or -1 when stat fails.
int modeOf(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

// chmod sets the mode after writing, so the umask has no effect on the result.
void writeFile(const QString &path, int mode)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("[x]\r\n");
    f.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0);
}

// Writes the file under test; returns its path.
using Writer = std::function<QString(TestEnv &)>;

// Each writer returns the path it wrote, which the tests compare with the program folder plus the
// row's file name.
QString writeSystemIni(TestEnv &env)
{
    env.dm->Config->writeString("Title1", "Title1", "明视眼镜");
    return env.folder() + "System.ini";
}

// The parameter dialog's way: the file is prepared beside the database transaction and
// put in place when it commits.
QString writeSystemIniPrepared(TestEnv &env)
{
    // The batch is prepared and then committed; an empty path on failure makes the later path
    // comparison fail.
    IniBatch batch(*env.dm->Config);
    env.dm->Config->writeString("Title1", "Title1", "明视眼镜");
    if (!batch.prepare() || !batch.commit())
        return QString();
    return env.folder() + "System.ini";
}

QString writeGridIni(TestEnv &env)
{
    TFModeHost host(env.dm->DScxfx);
    SaveGridLayout(host.grid, env.folder());
    return env.folder() + "GRID.ini";
}

QString writeErrorLog(TestEnv &env)
{
    // The error is handled as an uncaught one, and the returned path is where its log went.
    handleUncaughtError(env.dm.get(), "no such column: xyz");
    return diagnosticLogPath(env.dm.get());
}

QString writeBackup(TestEnv &env)
{
    const QString folder = env.folder() + "bak";
    env.dm->Config->writeString("Dbpth", "Dbpath1", folder);
    if (Backup(env.dm.get()) != 1)
        return QString();
    // The first BAK folder holds the copy; an empty result makes the path comparison fail.
    const QStringList dirs = QDir(folder).entryList({"BAK*"}, QDir::Dirs);
    return dirs.isEmpty() ? QString() : folder + "/" + dirs.first() + "/LNSDB.dat";
}

} // namespace

Q_DECLARE_METATYPE(Writer)

class TestFileModes : public QObject {
    Q_OBJECT

private slots:
    // umask 022 would give new files 0644 (0666 & ~022), so 0600 below shows the program sets the
    // mode itself.
    void initTestCase() { ::umask(022); }

    void files_data()
    {
        QTest::addColumn<Writer>("write");
        QTest::addColumn<QString>("file");   // under the program folder
        QTest::newRow("System.ini") << Writer(writeSystemIni) << "System.ini";
        QTest::newRow("System.ini, prepared") << Writer(writeSystemIniPrepared) << "System.ini";
        QTest::newRow("GRID.ini") << Writer(writeGridIni) << "GRID.ini";
        QTest::newRow("error log") << Writer(writeErrorLog) << "lensora-error.log";
        QTest::newRow("backup") << Writer(writeBackup) << "bak/BAK2024_01_05 10_00_00/LNSDB.dat";
    }
    // A new file: 0600.
    void files()
    {
        QFETCH(Writer, write);
        QFETCH(QString, file);
        TestEnv env;
        // System.ini is removed so rows that write it create it anew.
        QFile::remove(env.folder() + "System.ini");
        QCOMPARE(write(env), env.folder() + file);
        QVERIFY(QFile::exists(env.folder() + file));
        // Mode printed in octal: "600" means read and write for the owner only.
        QCOMPARE(QString::number(modeOf(env.folder() + file), 8), QStringLiteral("600"));
    }

    // An existing file keeps the mode it has.
    void existingModeKept_data() { files_data(); }
    void existingModeKept()
    {
        QFETCH(Writer, write);
        QFETCH(QString, file);
        TestEnv env;
        const QString path = env.folder() + file;
        QDir().mkpath(QFileInfo(path).path());
        // The file exists beforehand with 0640, a mode the program must not change.
        writeFile(path, 0640);
        // Settings are reloaded from the file just written, so later saves start from what is on
        // disk.
        env.dm->Config->load(env.folder() + "System.ini");
        QCOMPARE(write(env), path);
        QCOMPARE(QString::number(modeOf(path), 8), QStringLiteral("640"));
    }

    // Folders the program creates for backups: 0700; an existing folder keeps its mode.
    void backupFolders()
    {
        // Every folder Backup creates (new, new/bak and the BAK folder) is 0700; an existing 0755
        // folder keeps its mode.
        TestEnv env;
        const QString root = env.folder() + "new/bak";
        env.dm->Config->writeString("Dbpth", "Dbpath1", root);
        QCOMPARE(Backup(env.dm.get()), 1);
        QCOMPARE(QString::number(modeOf(env.folder() + "new"), 8), QStringLiteral("700"));
        QCOMPARE(QString::number(modeOf(root), 8), QStringLiteral("700"));
        const QStringList dirs = QDir(root).entryList({"BAK*"}, QDir::Dirs);
        QCOMPARE(dirs.size(), 1);
        QCOMPARE(QString::number(modeOf(root + "/" + dirs.first()), 8), QStringLiteral("700"));

        const QString shared = env.folder() + "shared";
        QVERIFY(QDir().mkdir(shared));
        QVERIFY(::chmod(QFile::encodeName(shared).constData(), 0755) == 0);
        env.dm->Config->writeString("Dbpth", "Dbpath1", shared);
        QCOMPARE(Backup(env.dm.get()), 1);
        QCOMPARE(QString::number(modeOf(shared), 8), QStringLiteral("755"));
    }

    void ownerOnlyHelper()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath("a/b/f");
        // makePath also creates the missing parent a with 0700; createFile gives false for a file
        // that already exists and leaves its mode at 0600.
        QVERIFY(OwnerOnly::makePath(dir.filePath("a/b")));
        QCOMPARE(QString::number(modeOf(dir.filePath("a")), 8), QStringLiteral("700"));
        QVERIFY(OwnerOnly::createFile(file));
        QVERIFY(!OwnerOnly::createFile(file));   // exists: left alone
        QCOMPARE(QString::number(modeOf(file), 8), QStringLiteral("600"));
    }

    // The log keeps the statement and the driver's words, not the values.
    void errorLogDropsValues_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("logged");
        // Quoted literals become '?'; a doubled quote stays inside one literal, #…# dates become
        // #?#, and bracketed names and :aa parameters are kept; a quoted value in the driver's
        // message is replaced too, and without a statement the message stands alone.
        QTest::newRow("quoted values") << "UNIQUE constraint failed: Emp_jbzl.EmpCard"
                                       << "insert into Emp_jbzl(EmpCard,Empname,EmpPhone) values('8800123','王小明','13912345678')"
                                       << "UNIQUE constraint failed: Emp_jbzl.EmpCard [insert into Emp_jbzl(EmpCard,Empname,"
                                          "EmpPhone) values('?','?','?')]";
        QTest::newRow("doubled quote and date") << "no such column: x"
                                                << "select * from Jzzd where bz='it''s' and zdsj>#2024-01-05# and [x]=:aa"
                                                << "no such column: x [select * from Jzzd where bz='?' and zdsj>#?# and [x]=:aa]";
        QTest::newRow("value quoted by the driver") << "near \"'王小明'\": syntax error" << "select 'a' 'b'"
                                                    << "near \"?\": syntax error [select '?' '?']";
        QTest::newRow("no statement") << "database is locked" << "" << "database is locked";
    }
    void errorLogDropsValues()
    {
        QFETCH(QString, message);
        QFETCH(QString, sql);
        QFETCH(QString, logged);
        // The logged form is the message, then the cleaned statement in square brackets.
        QCOMPARE(diagnosticText(DbError(message, sql)), logged);
    }
};

QTEST_MAIN(TestFileModes)
#include "tst_filemodes.moc"
