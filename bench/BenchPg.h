#pragma once
// The PostgreSQL benchmarks' server: one throwaway server (scripts/pg-test-server.sh) for
// the whole run, started by the first benchmark that needs it and stopped when the run
// ends, so a run of the SQLite benchmarks alone starts none.
#include <QByteArray>
#include <QDateTime>
#include <QString>

class TestEnv;
class QSqlDatabase;

// A new environment whose shop database lives on the run's server (made like a test's:
// the data module creates the schema); the database goes when the run ends.
TestEnv *newPgBenchEnv(const QDateTime &now = QDateTime(QDate(2024, 1, 5), QTime(10, 0, 0)));
// libpq connection settings for a database of the run's server.
QByteArray pgConnInfo(const QString &database);
// Runs one statement of a fixture and reports how long it took on stderr.
void runPgFixture(QSqlDatabase db, const QString &what, const QString &sql);
