// Pinyin codes of short names and the lunar date of every day of the table.
#include "util/Lunar.h"
#include "util/Pinyin.h"

#include <QDate>
#include <QStringList>
#include <benchmark/benchmark.h>

namespace {

// 1000 distinct short names (two or three characters, some with letters).
QStringList shortNames()
{
    // The family and given strings are only sampled by index below; their characters never matter
    // to the timing beyond their count.
    const QString family = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈");
    const QString given = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉兰红梅建国小晓文");
    QStringList names;
    // The counter i keeps climbing until exactly 1000 names exist, and each i adds one name, so i
    // runs from 0 to 999.
    for (int i = 0; names.size() < 1000; ++i) {
        QString name = family.at(i % family.size());
        name += given.at((i * 7) % given.size());
        // Two of every three names get a third character; for example, i=20 gives a remainder of
        // 2, so its name has three characters.
        if (i % 3)
            name += given.at((i * 13 + 5) % given.size());
        // Inside this branch i % 10 is always 0, so every tenth name ends in "A0".
        if (i % 10 == 0)
            name += QStringLiteral("A%1").arg(i % 10);
        names << name;
    }
    return names;
}

void BM_PinyinInitials(benchmark::State &state)
{
    const QStringList names = shortNames();
    for (auto _ : state) {
        for (int round = 0; round < 1000; ++round) {
            for (const QString &name : names)
                benchmark::DoNotOptimize(PinyinCode(name, 2, 255));
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
// A single iteration is pinned, because each one already makes a million calls.
BENCHMARK(BM_PinyinInitials)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PinyinWholeSyllables(benchmark::State &state)
{
    const QStringList names = shortNames();
    for (auto _ : state) {
        for (int round = 0; round < 1000; ++round) {
            for (const QString &name : names)
                benchmark::DoNotOptimize(PinyinCode(name, 1, 255));
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(BM_PinyinWholeSyllables)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_LunarDateAllDays(benchmark::State &state)
{
    const QDate first(1901, 1, 1);
    const QDate last(2050, 12, 31);
    // Both ends of the range are inclusive, so one is added to daysTo; the loop below visits
    // exactly this many days.
    const qint64 days = first.daysTo(last) + 1;
    for (auto _ : state) {
        // The results are summed and the sum is passed to DoNotOptimize, so the compiler cannot
        // drop the LunarDate calls.
        long sum = 0;
        for (QDate d = first; d <= last; d = d.addDays(1))
            sum += LunarDate(d);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * days);
}
// No iteration count is fixed here, so the library chooses one.
BENCHMARK(BM_LunarDateAllDays)->Unit(benchmark::kMillisecond);

} // namespace
