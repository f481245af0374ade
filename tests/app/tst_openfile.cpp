// Opening the shop's database file at start-up: every way the file can be wrong gives a
// Chinese message naming the file, never replaces or changes it, and a file that belongs
// to nobody yet (empty) or to another program is used only after the operator says so.
#include "TestEnv.h"
#include "admin/Plogin.h"
#include "data/Pdm.h"
#include "widgets/DbGuard.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

// Each data row of cases prepares one bad database file in a fresh temporary folder and opens it
// with TFdm; newFileIsOwnerOnly and loginAfterTheConnectionIsLost each build their own setup.
class TestOpenFile : public QObject {
    Q_OBJECT
private slots:
    void cases_data();
    void cases();
    void newFileIsOwnerOnly();
    void loginAfterTheConnectionIsLost();
};

namespace {
// Each value is one way the database file or its folder is prepared before TFdm opens it; it
// travels through the data table as an int and is cast back in cases.
enum class Setup { Damaged, Empty, Foreign, ReadOnlyFile, ReadOnlyFolder, Locked, Folder };

// Yields an empty array whenever the path cannot be opened for reading, so a file that does not
// exist and a directory both read as empty.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A second program holding the database with an exclusive lock.
struct Holder {
    // Connection name under which the lock is held; the destructor finds the same connection by
    // it.
    QString name = QStringLiteral("holder");
    explicit Holder(const QString &path)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.open();
        QSqlQuery q(db);
        // The exclusive locking mode together with BEGIN EXCLUSIVE keeps the lock until the
        // destructor's rollback, so TFdm meets a busy file for the whole time it tries to open it.
        q.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
        q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS other(x)"));
    }
    // The inner scope ends the QSqlDatabase handle before removeDatabase, as Qt requires that no
    // handle to a connection is alive when it is removed.
    ~Holder()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name);
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
};
} // namespace

// Rows pair a setup with the operator's answer, whether the file opens, the message fragment
// expected when it does not, and whether any question was shown.
void TestOpenFile::cases_data()
{
    QTest::addColumn<int>("setup");
    QTest::addColumn<bool>("answer");      // to a question, when one is asked
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");  // a fragment of openError
    QTest::addColumn<bool>("asked");
    // A damaged file is refused outright, so no question is asked and the answer column is unused.
    QTest::newRow("damaged") << int(Setup::Damaged) << true << false << "已损坏" << false;
    QTest::newRow("empty, refused") << int(Setup::Empty) << false << false << "空文件" << true;
    QTest::newRow("empty, accepted") << int(Setup::Empty) << true << true << "" << true;
    QTest::newRow("another program's, refused") << int(Setup::Foreign) << false << false << "不是本程序的数据库" << true;
    QTest::newRow("another program's, accepted") << int(Setup::Foreign) << true << true << "" << true;
    QTest::newRow("read-only file") << int(Setup::ReadOnlyFile) << true << false << "只读" << false;
    QTest::newRow("read-only folder") << int(Setup::ReadOnlyFolder) << true << false << "只读" << false;
    QTest::newRow("locked by another program") << int(Setup::Locked) << true << false << "正被其他程序占用" << false;
    QTest::newRow("a folder") << int(Setup::Folder) << true << false << "是一个文件夹" << false;
}

void TestOpenFile::cases()
{
    QFETCH(int, setup);
    QFETCH(bool, answer);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    QFETCH(bool, asked);

    // TFdm is given dir.path() with a trailing slash as its program folder and looks for
    // database/LNSDB.dat below it, which is the path built here.
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/database");
    const QString path = folder + QStringLiteral("/LNSDB.dat");
    QDir().mkpath(folder);
    // A quick wait for the lock, so the locked case does not take 15 seconds.
    QFile ini(dir.path() + QStringLiteral("/System.ini"));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[Database]\r\nBusyTimeout=200\r\n");
    ini.close();

    // Declared outside the switch so the lock outlives the case block and is still held while TFdm
    // opens the file.
    std::unique_ptr<Holder> holder;
    switch (Setup(setup)) {
    case Setup::Damaged: {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Roughly 2.7 KB of plain text: not empty, yet not a database either.
        f.write(QByteArray("this is no database at all, but a letter to the shop ").repeated(50));
        break;
    }
    case Setup::Empty: {
        QFile f(path);
        // Opening for writing creates the file with zero bytes.
        QVERIFY(f.open(QIODevice::WriteOnly));
        break;
    }
    case Setup::Foreign: {
        {
            // A valid SQLite file whose only table is one this program does not use.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maker"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE recipes(name TEXT)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("maker"));
        break;
    }
    case Setup::ReadOnlyFile: {
        { TFdm make(dir.path() + QStringLiteral("/")); }
        QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ReadGroup));
        break;
    }
    case Setup::ReadOnlyFolder:
        // Read and search rights only, so no file can be created in the folder.
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        break;
    case Setup::Locked:
        { TFdm make(dir.path() + QStringLiteral("/")); }
        holder = std::make_unique<Holder>(path);
        break;
    case Setup::Folder:
        // mkpath makes the database path itself a directory.
        QVERIFY(QDir().mkpath(path));
        break;
    }
    // Snapshot taken after setup, so the check at the end proves that opening wrote nothing.
    const QByteArray before = fileBytes(path);

    TestUi ui;
    Ui::install(&ui);
    // The queued answer replies to the first question, and defaultAnswer replies to any further
    // ones.
    ui.answers = {answer};
    ui.defaultAnswer = answer;
    {
        TFdm dm(dir.path() + QStringLiteral("/"));
        QCOMPARE(dm.Connected(), opens);
        QCOMPARE(ui.shown.size() > 0, asked);
        if (!opens) {
            QVERIFY2(dm.openError().contains(message), qPrintable(dm.openError()));
            // The read-only folder case has no file yet, so naming the folder is accepted instead
            // of the path.
            QVERIFY2(dm.openError().contains(path) || dm.openError().contains(folder), qPrintable(dm.openError()));
            // Nothing of the driver's English reaches the operator.
            QString words = dm.openError();
            words.remove(path).remove(folder);
            for (const char *english : {"database", "unable", "locked", "readonly", "Error"})
                QVERIFY2(!words.contains(QLatin1String(english)), qPrintable(dm.openError()));
        }
    }
    // The lock is dropped and write access to the folder is restored before reading the file
    // again, and so that QTemporaryDir can delete its contents.
    Ui::install(nullptr);
    holder.reset();
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!opens && Setup(setup) != Setup::Folder) {
        // The file was left exactly as it was.
        QCOMPARE(fileBytes(path), before);
    }
}

// In an empty folder TFdm creates a fresh database without asking anything, and the new file must
// be readable and writable by its owner alone.
void TestOpenFile::newFileIsOwnerOnly()
{
    QTemporaryDir dir;
    TestUi ui;
    Ui::install(&ui);
    {
        TFdm dm(dir.path() + QStringLiteral("/"));
        QVERIFY(dm.Connected());
        QVERIFY(ui.shown.isEmpty());
        // Masking with 0777 drops the file-type bits, leaving only the nine permission bits to
        // compare with 0600.
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(dm.databasePath()).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0600);
    }
    Ui::install(nullptr);
}

// The connection is lost after start-up: pressing "登录" opens the reconnect dialog
// instead of leaving the login silently open or crossing the slot with an exception.
void TestOpenFile::loginAfterTheConnectionIsLost()
{
    TestEnv env;
    TFlogin login(env.dm.get());
    child<QComboBox>(&login, "RzComboBox1")->setCurrentText(QStringLiteral("Admin"));
    // The login form is built while the connection still works; only the button press runs into
    // the closed connection.
    env.dm->CloseConnection();
    QString shown;
    // Records the class of whatever modal dialog opens, so the comparison below shows which dialog
    // the press brought up.
    env.ui.onModal([&](QDialog *d) { shown = QString::fromLatin1(d->metaObject()->className()); });
    clickButton(&login, "RzBitBtn2");
    QCOMPARE(shown, QStringLiteral("TFNetError"));
    QVERIFY(!login.loggedIn());
}

QTEST_MAIN(TestOpenFile)
#include "tst_openfile.moc"
