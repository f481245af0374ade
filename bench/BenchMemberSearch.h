#pragma once
// What the member search benchmarks on SQLite (bench_membersearch.cpp) and on PostgreSQL
// (bench_membersearch_pg.cpp) share: the members' names, the keystrokes typed and how a
// keystroke is timed.
#include "widgets/DBGrid.h"

#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QStringList>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <functional>

// 1,000,000 members; LENSORA_BENCH_MEMBERS scales them down for a quick run.
inline int searchMembers()
{
    return qEnvironmentVariableIsSet("LENSORA_BENCH_MEMBERS") ? qEnvironmentVariableIntValue("LENSORA_BENCH_MEMBERS")
                                                              : 1000000;
}

// Common surnames and given-name characters (their initials are worked out by PinyinCode).
inline const QString kSurnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
inline const QString kGiven = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华玉萍红娥玲芬燕彬辉鹏飞斌宇浩凯健俊帆帅旭宁龙林欢阳佳晨雪琳晶婷倩颖子涵梓轩博文一诺思雨欣怡嘉乐天");

// Each term typed one key at a time: a name, a phone number, initials, a card fragment,
// rare one- and two-character terms, and a miss.
inline QStringList memberKeystrokes()
{
    QStringList keys;
    for (const QString &term : {QStringLiteral("张伟"), QStringLiteral("13912345"), QStringLiteral("zwy"),
                                QStringLiteral("2500123"), QStringLiteral("鑫"), QStringLiteral("犇鑫"),
                                QStringLiteral("鑫犇"), QStringLiteral("没有此人"), QStringLiteral("qxz")})
        for (int n = 1; n <= term.size(); ++n)
            keys << term.left(n);
    return keys;
}

struct KeystrokeFigures {
    double worst = 0, median = 0, total = 0;
    int rows = 0;
};

// Times each keystroke: type(key) runs the search and hands back the grid showing it, whose
// first screen (20 rows) is read within the time. path(key) names how the search answered,
// for MEMBER_BENCH_VERBOSE=1, which prints each keystroke: term, path, rows, milliseconds.
inline KeystrokeFigures timeKeystrokes(const QStringList &keys, const std::function<DBGrid *(const QString &)> &type,
                                       const std::function<int(const QString &)> &path)
{
    KeystrokeFigures f;
    QVector<double> ms;
    for (const QString &k : keys) {
        QElapsedTimer t;
        t.start();
        DBGrid *grid = type(k);
        for (int r = 0; r < std::min(20, grid->rowCount()); ++r)
            benchmark::DoNotOptimize(grid->cellText(r, 0));
        f.rows += grid->rowCount();
        ms << t.nsecsElapsed() / 1e6;
        if (qEnvironmentVariableIsSet("MEMBER_BENCH_VERBOSE"))
            fprintf(stderr, "%s\t%d\t%d\t%.2f\n", qPrintable(k), path(k), grid->rowCount(), ms.last());
    }
    std::sort(ms.begin(), ms.end());
    f.worst = ms.isEmpty() ? 0 : ms.last();
    f.median = ms.isEmpty() ? 0 : ms.at(ms.size() / 2);
    for (double m : ms)
        f.total += m;
    return f;
}

inline void reportKeystrokes(benchmark::State &state, const KeystrokeFigures &f, int keys)
{
    state.counters["worst_ms"] = f.worst;
    state.counters["median_ms"] = f.median;
    state.counters["replay_ms"] = f.total;
    state.SetLabel(QStringLiteral("%1 keystrokes, %2 rows").arg(keys).arg(f.rows).toStdString());
}
