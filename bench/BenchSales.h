#pragma once
// The sales history the sales benchmarks share: 1,000,000 bills (LENSORA_BENCH_BILLS scales it)
// with five lines, three payment rows and both examination records each; built once per run.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <algorithm>
#include <vector>

class TestEnv;
TestEnv *salesDatabase();

// Runs one statement of a fixture; a failure ends the benchmark.
inline void runFixture(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        qFatal("%s\n%s", qPrintable(q.lastError().text()), qPrintable(sql));
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
