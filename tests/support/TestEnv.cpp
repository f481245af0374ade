/*
 * Gives each test a database of the engine under test and helpers to query it. On SQLite nothing
 * is prepared. On PostgreSQL a connection to the server's maintenance database creates one
 * template database per test program, built once by a TFdm pointed at it through System.ini. Each
 * TestEnv or prepareFolder call then copies that template, or template1 for an empty database,
 * under a name made from the process id and a counter. Every name created goes into
 * createdDatabases, so dropDatabase removes one early and a post routine drops the rest when the
 * application ends. The constructor fixes the clock and installs the recording Ui before the data
 * module opens, and the destructor undoes these in reverse order.
 */
#include "TestEnv.h"
#include "core/Clock.h"

#include "core/SystemIni.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {

// An unset variable and one set to an empty string both give def.
QString envOr(const char *name, const QString &def)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? def : v;
}

// The connection to the test server's maintenance database, for creating and dropping
// the databases of the tests.
QSqlDatabase adminConnection()
{
    // The connection is kept in Qt's registry under this name. A registered but closed connection
    // is reopened, and only when reopening fails is a new one added.
    const QString name = QStringLiteral("lensora-test-admin");
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen() || db.open())
            return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(envOr("LENSORA_TEST_PGHOST", QString()));
    db.setPort(envOr("LENSORA_TEST_PGPORT", QStringLiteral("5432")).toInt());
    db.setUserName(envOr("LENSORA_TEST_PGUSER", QStringLiteral("lensora")));
    db.setDatabaseName(QStringLiteral("postgres"));
    // An unreachable server ends the whole test program rather than one test, since no test can
    // run without it.
    if (!db.open())
        qFatal("PostgreSQL test server not reachable (LENSORA_TEST_PGHOST=%s): %s",
               qPrintable(db.hostName()), qPrintable(db.lastError().text()));
    // Suppresses the notices PostgreSQL prints for statements such as DROP DATABASE IF EXISTS on a
    // database that does not exist.
    QSqlQuery(db).exec(QStringLiteral("SET client_min_messages = warning"));
    return db;
}

QStringList &createdDatabases()
{
    // Names of every database this process created and has not yet dropped, in creation order;
    // dropLeftovers drops them at exit.
    static QStringList names;
    return names;
}

void adminExec(const QString &sql)
{
    QSqlQuery q(adminConnection());
    if (!q.exec(sql))
        qFatal("PostgreSQL test server: %s: %s", qPrintable(sql), qPrintable(q.lastError().text()));
}

// Whatever a test program leaves on the server goes when it ends.
void dropLeftovers()
{
    // Errors are ignored because the program is already ending; FORCE ends any session still open
    // on the database.
    for (const QString &name : createdDatabases()) {
        QSqlQuery q(adminConnection());
        q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    }
    createdDatabases().clear();
}

} // namespace

bool TestEnv::onPostgres()
{
    // The match ignores case, so qpsql also selects PostgreSQL; an unset variable selects SQLite.
    return qEnvironmentVariable("LENSORA_TEST_ENGINE").compare(QLatin1String("QPSQL"), Qt::CaseInsensitive) == 0;
}

namespace {

void pointAt(const QString &programFolder, const QString &database)
{
    // Writes the same host, port and user the maintenance connection uses, with an empty password,
    // into the folder's System.ini, creating the folder first if needed.
    QDir().mkpath(programFolder);
    SystemIni ini(QDir(programFolder).filePath(QStringLiteral("System.ini")));
    ini.setDbDriver(QStringLiteral("QPSQL"));
    ini.setDbHost(envOr("LENSORA_TEST_PGHOST", QString()));
    ini.setDbPort(envOr("LENSORA_TEST_PGPORT", QStringLiteral("5432")).toInt());
    ini.setDbName(database);
    ini.setDbUser(envOr("LENSORA_TEST_PGUSER", QStringLiteral("lensora")));
    ini.setDbPassword(QString());
}

// A database with the schema and the rows of a new shop, made once per test program by
// the data module itself; every test's database is a copy of it (a copy is much faster
// than building the schema again).
QString templateDatabase()
{
    // Set only after the schema has been built, so every later call in this process reuses the
    // same template.
    static QString name;
    if (!name.isEmpty())
        return name;
    // Registered before the template exists, so the template is dropped at exit even when no test
    // database follows.
    qAddPostRoutine(dropLeftovers);
    // The process id in the name keeps test programs running side by side on one server apart.
    const QString tpl = QStringLiteral("lensora_tpl_%1").arg(QCoreApplication::applicationPid());
    // Removes a leftover from an earlier process that had the same id.
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(tpl));
    adminExec(QStringLiteral("CREATE DATABASE %1").arg(tpl));
    createdDatabases() << tpl;
    // The folder holds only the System.ini for the data module and is removed when the function
    // returns.
    QTemporaryDir folder;
    pointAt(folder.path(), tpl);
    {
        TFdm dm(folder.path());
        if (!dm.Connected())
            qFatal("the schema could not be created on the PostgreSQL test server: %s %s",
                   qPrintable(dm.openError()), qPrintable(dm.openErrorDetail()));
    }
    name = tpl;
    return name;
}

} // namespace

QString TestEnv::prepareFolder(const QString &programFolder, bool empty)
{
    if (!onPostgres())
        return QString();
    // The counter keeps names unique within the process; for example, the third call in process
    // 4242 ends its name in t4242_3.
    static int counter = 0;
    // template1 is the server's default template, so an empty database has none of the shop
    // schema. Calling templateDatabase builds the shop template on its first use.
    const QString tpl = empty ? QStringLiteral("template1") : templateDatabase();
    const QString name = QStringLiteral("lensora_t%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    // When templateDatabase has run, the list is not empty and the routine is already registered.
    // This covers the empty-database path, where nothing has registered it yet.
    if (createdDatabases().isEmpty())
        qAddPostRoutine(dropLeftovers);
    // FILE_COPY copies the template's files directly instead of writing them through the log,
    // which is quicker for small test databases.
    adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name, tpl));
    createdDatabases() << name;
    pointAt(programFolder, name);
    return name;
}

void TestEnv::dropDatabase(const QString &name)
{
    // SQLite callers pass the empty name prepareFolder returned, so nothing happens.
    if (name.isEmpty())
        return;
    QSqlQuery q(adminConnection());
    q.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
    // Taken off the list so the exit routine does not drop it a second time.
    createdDatabases().removeAll(name);
}

bool TestEnv::failChanges(TFdm *dm, const QString &name, const QString &event, const QString &table,
                          const QString &when, bool unique)
{
    // Runs on the test's own connection, so the trigger lands in that test's database.
    QSqlQuery q(dm->database());
    if (onPostgres()) {
        // unique_violation raises the same SQLSTATE as a real key collision; otherwise the error
        // message is the trigger's name.
        const QString raise = unique ? QStringLiteral("RAISE unique_violation USING MESSAGE = 'duplicate key value'")
                                     : QStringLiteral("RAISE EXCEPTION '%1'").arg(name);
        // The function raises only when the condition holds. Otherwise it returns OLD for deletes
        // and NEW for other changes, because a BEFORE row trigger that returns NULL silently skips
        // the row.
        if (!q.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1_fn() RETURNS trigger LANGUAGE plpgsql AS $f$ BEGIN "
                                   "IF %2 THEN %3; END IF; IF TG_OP = 'DELETE' THEN RETURN OLD; END IF; RETURN NEW; END $f$")
                        .arg(name, when.isEmpty() ? QStringLiteral("true") : when, raise)))
            return false;
        // For example, name bad, event UPDATE and table t give CREATE TRIGGER bad BEFORE UPDATE ON
        // t FOR EACH ROW EXECUTE FUNCTION bad_fn().
        return q.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 FOR EACH ROW EXECUTE FUNCTION %1_fn()")
                          .arg(name, event, table));
    }
    // The unique case uses SQLite's own wording for a failed constraint, so code that matches on
    // that text treats it as a collision.
    const QString message = unique ? QStringLiteral("UNIQUE constraint failed: %1").arg(table) : name;
    // When "NEW.qty < 0" is given, the result reads ON t WHEN NEW.qty < 0 BEGIN SELECT
    // RAISE(ABORT, 'bad'); END.
    return q.exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 %4BEGIN SELECT RAISE(ABORT, '%5'); END")
                      .arg(name, event, table, when.isEmpty() ? QString() : QStringLiteral("WHEN ") + when + QLatin1Char(' '),
                           message));
}

bool TestEnv::dropFailure(TFdm *dm, const QString &name, const QString &table)
{
    QSqlQuery q(dm->database());
    // PostgreSQL triggers belong to a table and need ON; SQLite trigger names are unique across
    // the database. On PostgreSQL the function made by failChanges stays, and the next CREATE OR
    // REPLACE overwrites it.
    return q.exec(onPostgres() ? QStringLiteral("DROP TRIGGER %1 ON %2").arg(name, table)
                               : QStringLiteral("DROP TRIGGER %1").arg(name));
}

TestEnv::TestEnv(const QDateTime &now)
{
    // The clock and Ui are set before the data module opens, so whatever it does while opening
    // already sees the fixed time and the recording Ui.
    Clock::setFixed(now);
    Ui::install(&ui);
    const QString programFolder = dir.path() + QStringLiteral("/prog");
    // Empty on SQLite, where the database file lives in the program folder.
    m_database = prepareFolder(programFolder);
    dm = std::make_unique<TFdm>(programFolder);
    if (!dm->Connected())
        QTest::qFail(qPrintable(QStringLiteral("database did not open: ") + dm->openError() + QLatin1Char(' ')
                                + dm->openErrorDetail()),
                     __FILE__, __LINE__);
}

TestEnv::~TestEnv()
{
    // The data module is closed first because dropDatabase needs the database's connections
    // closed.
    dm.reset();
    dropDatabase(m_database);
    Ui::install(nullptr);
    Clock::release();
}

int TestEnv::exec(const QString &jetSql, const QHash<QString, QVariant> &params)
{
    return dm->execute(jetSql, params);
}

QVariant TestEnv::scalar(const QString &jetSql, const QHash<QString, QVariant> &params)
{
    QStringList fields;
    QVector<QVector<QVariant>> rs;
    dm->execute(jetSql, params, &fields, &rs);
    // A statement with no row or no column gives an invalid QVariant, which count turns into 0.
    if (rs.isEmpty() || rs.first().isEmpty())
        return {};
    return rs.first().first();
}

int TestEnv::count(const QString &tableAndWhere)
{
    // tableAndWhere is pasted in as written, for example "items where qty > 0".
    return scalar(QStringLiteral("select count(*) from ") + tableAndWhere).toInt();
}

QList<QStringList> TestEnv::rows(const QString &jetSql)
{
    QStringList fields;
    QVector<QVector<QVariant>> rs;
    dm->execute(jetSql, {}, &fields, &rs);
    QList<QStringList> out;
    for (const auto &r : rs) {
        QStringList line;
        for (const QVariant &v : r)
            line << (v.isNull() ? QStringLiteral("<null>") : Field(QString(), v).asString());
        out << line;
    }
    return out;
}

void clickButton(QObject *root, const QString &name)
{
    // A null root counts as a missing button.
    auto *b = root ? root->findChild<QAbstractButton *>(name) : nullptr;
    if (!b) {
        QTest::qFail(qPrintable(QStringLiteral("no button named %1").arg(name)), __FILE__, __LINE__);
        // qFail has recorded the failure; returning skips the click, and the test runs on to its
        // end.
        return;
    }
    if (!b->isEnabled()) {
        QTest::qFail(qPrintable(QStringLiteral("button %1 is disabled").arg(name)), __FILE__, __LINE__);
        return;
    }
    b->click();
}
