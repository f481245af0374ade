#include "BenchPg.h"
#include "BenchEnv.h"
#include "TestEnv.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>
#include <cstdlib>

namespace {

QString &serverFolder()
{
    static QString folder;
    return folder;
}

QString script() { return QStringLiteral(LENSORA_SOURCE_DIR "/scripts/pg-test-server.sh"); }

void stopServer()
{
    if (!serverFolder().isEmpty())
        QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), serverFolder()});
}

// Starts the server once: its folder is named after the benchmark program, so a server
// left by an interrupted run of the same program is stopped by the next start.
void ensureServer()
{
    if (!serverFolder().isEmpty())
        return;
    const QByteArray key = QCryptographicHash::hash(QCoreApplication::applicationFilePath().toUtf8(),
                                                    QCryptographicHash::Md5).toHex().left(10);
    const QString folder = QStringLiteral("/tmp/lensora-bench-pg-") + QString::fromLatin1(key);
    QElapsedTimer t;
    t.start();
    // A server for a shop of a million members keeps its member table and indexes in its
    // own page cache (a quarter of a 4 GB server's memory); the test suite's default of
    // 128MB would time reads from the operating system's cache instead.
    if (!qEnvironmentVariableIsSet("PG_TEST_SHARED_BUFFERS"))
        qputenv("PG_TEST_SHARED_BUFFERS", "1GB");
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), folder});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("the PostgreSQL benchmark server did not start");
    serverFolder() = folder;
    // LENSORA_BENCH_PG_KEEP=1 leaves the server and its databases running after the run,
    // for looking at plans by hand (stop it with scripts/pg-test-server.sh stop FOLDER).
    if (!qEnvironmentVariableIsSet("LENSORA_BENCH_PG_KEEP"))
        std::atexit(stopServer);
    qputenv("LENSORA_TEST_PGHOST", folder.toUtf8());
    qputenv("LENSORA_TEST_PGPORT", "5432");
    qputenv("LENSORA_TEST_PGUSER", "lensora");
    fprintf(stderr, "PostgreSQL server started in %.1f s (%s)\n", t.elapsed() / 1000.0, qPrintable(folder));
}

} // namespace

TestEnv *newPgBenchEnv(const QDateTime &now)
{
    ensureBenchApplication();
    ensureServer();
    // The engine is chosen when the environment is made; the SQLite benchmarks' environments
    // made later stay on SQLite.
    const QByteArray before = qgetenv("LENSORA_TEST_ENGINE");
    qputenv("LENSORA_TEST_ENGINE", "QPSQL");
    auto *env = new TestEnv(now);
    if (before.isNull())
        qunsetenv("LENSORA_TEST_ENGINE");
    else
        qputenv("LENSORA_TEST_ENGINE", before);
    if (!env->dm->Connected() || !env->dm->isPostgres())
        qFatal("no shop database on the PostgreSQL benchmark server");
    removeAtExit(env->dir.path());
    return env;
}

QByteArray pgConnInfo(const QString &database)
{
    return QStringLiteral("host=%1 port=5432 user=lensora dbname=%2").arg(serverFolder(), database).toUtf8();
}

void runPgFixture(QSqlDatabase db, const QString &what, const QString &sql)
{
    QElapsedTimer t;
    t.start();
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
    fprintf(stderr, "  %s: %.1f s\n", qPrintable(what), t.elapsed() / 1000.0);
}
