// NextCode on a table of 1,000,000 codes: the largest code of a prefix is read along the index.
#include "BenchEnv.h"
#include "TestEnv.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>

namespace {
TestEnv *bigDatabase()
{
    static TestEnv *env = [] {
        ensureBenchApplication();
        auto *e = newBenchEnv();
        // 1,000 days of 1,000 bills each: prefix "AB" + yymmdd + four digits.
        e->dm->beginTransaction();
        QDate day(2021, 1, 1);
        for (int d = 0; d < 1000; ++d, day = day.addDays(1)) {
            const QString prefix = "AB" + day.toString("yyMMdd");
            for (int i = 0; i < 1000; ++i)
                e->dm->execute("insert into Jzzd(zdh) values(:z)", {{"z", prefix + QString("%1").arg(i, 4, 10, QChar('0'))}});
        }
        e->dm->commit();
        return e;
    }();
    return env;
}
} // namespace

static void BM_NextCodeMillionRows(benchmark::State &state)
{
    TestEnv *env = bigDatabase();
    const QString prefix = "AB" + QDate(2022, 6, 15).toString("yyMMdd");
    for (auto _ : state)
        benchmark::DoNotOptimize(env->dm->NextCode("zdh", "Jzzd", "0000", prefix));
    state.SetLabel(QString::number(env->count("Jzzd")).toStdString() + " rows");
}
BENCHMARK(BM_NextCodeMillionRows)->Unit(benchmark::kMicrosecond);
