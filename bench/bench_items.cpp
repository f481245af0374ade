// Item search as you type over 200,000 items in 300 categories: every keystroke of a
// typed replay (code, mnemonic, Chinese name, rare one- and two-character terms, a miss)
// through the item search service against the plain LIKE scans it replaces, each to its
// first screen (40 rows); and the item list of one type opened to its first screen.
#include "BenchEnv.h"
#include "TestEnv.h"
#include "data/ItemSearch.h"
#include "data/QueryModel.h"
#include "stock/CatalogueOps.h"
#include "stock/Pxfxmsz.h"
#include "widgets/DBGrid.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Fills a SQLite catalogue once per process with 300 categories and 200,000 items. It then replays
// 35 typed keystrokes, timing each from building the search condition to reading its first 40
// rows. itemDatabase derives each item's code, name, mnemonic and type from its index, so the
// replay's terms are known to hit or miss. ListGrid chains a Query into a QueryModel into a DBGrid
// that stays open across keystrokes, and figures turns the per-keystroke times into worst, median
// and total counters. The form benchmarks drive TFxfxmsz the same way.
constexpr int kItems = 200000;
// Item i has type (i / 7) % 6, in runs of seven, so 镜片 gets about a sixth of the items, some
// 33,000.
const char *const kTypes[] = {"镜片", "镜架", "太阳镜", "老花镜", "护理", "隐形"};
const char *const kBrands[] = {"依视路", "蔡司", "明月", "豪雅", "万新", "凯米", "康视顿", "博士伦", "强生", "海昌"};
// Follows the order of kBrands: the mnemonic of brand b is kBrandJp[b], so 依视路 goes with ysl.
const char *const kBrandJp[] = {"ysl", "cs", "my", "hy", "wx", "km", "ksd", "bsl", "qs", "hc"};
const char *const kWords[] = {"钻晶", "膜岩", "防蓝光", "变色", "超薄", "非球面", "渐进", "多焦点", "板材", "钛架",
                              "偏光", "护理液", "日抛", "月抛", "抗疲劳", "单光"};
// Follows kWords index by index; item i takes word (i * 7) % 16.
const char *const kWordJp[] = {"zj", "my", "flg", "bs", "cb", "fqm", "jj", "djd", "bc", "tj",
                               "pg", "hly", "rp", "yp", "apl", "dg"};

TestEnv *itemDatabase()
{
    static TestEnv *env = [] {
        ensureBenchApplication();
        auto *e = newBenchEnv();
        e->dm->Session.itemType = QStringLiteral("镜片");
        QSqlQuery q(e->dm->database());
        e->dm->beginTransaction();
        // 6 delivered level-0 categories are there; 49 more per type below them: 300 in all.
        QStringList leaves[6];
        QSqlQuery roots(e->dm->database());
        // Maps each existing category's lbfl to its kinid, the root that each type's new
        // categories hang under; a type with no such row gets an empty root.
        roots.exec("select kinid,lbfl from xmlb");
        QHash<QString, QString> rootOf;
        while (roots.next())
            rootOf.insert(roots.value(1).toString(), roots.value(0).toString());
        q.prepare("insert into xmlb(kinid,kindname,Parent,sign,Remark,leve,SRemark,lbfl) values(?,?,?,'1',?,?,?,?)");
        // Ids count up from 6 across all six types, so no two new codes share an id.
        int id = 6;
        for (int t = 0; t < 6; ++t) {
            const QString type = QString::fromUtf8(kTypes[t]);
            const QString root = rootOf.value(type);
            QString level1;
            // Of the 49 per type, c = 0, 7, ..., 42 become 7 level-1 groups under the root. The
            // other 42 become level-2 leaves under the latest group, and only leaves receive
            // items.
            for (int c = 0; c < 49; ++c) {
                const bool group = c % 7 == 0;
                const QString parent = group ? root : level1;
                // A code is the 4-digit id followed by the parent's code, so it carries its whole
                // path. With root R, group id 6 becomes 0006R and the leaf after it 00070006R.
                const QString code = QString("%1").arg(id++, 4, 10, QChar('0')) + parent;
                q.addBindValue(code);
                q.addBindValue(QString("%1类%2").arg(type).arg(c));
                q.addBindValue(parent);
                // Remark holds the group a category sits in, which for a group is its own code;
                // SRemark holds the root.
                q.addBindValue(group ? code : level1);
                q.addBindValue(group ? 1 : 2);
                q.addBindValue(root);
                q.addBindValue(type);
                q.exec();
                if (group)
                    level1 = code;
                else
                    leaves[t] << code;
            }
        }
        q.prepare("insert into xfxm(Xmbm,xmmc,Xmdw,xmxsj,xmjhj,xmcbj,xmlb,Xmjp,xmStop,xmzs,xmfl,xmBar,xmtjsj) "
                  "values(?,?,'副',?,?,?,?,?,?,1,?,?,'2024-01-05 10:00:00')");
        for (int i = 0; i < kItems; ++i) {
            const int t = (i / 7) % 6;
            const int b = i % 10, w = (i * 7) % 16;
            const QDate day = QDate(2021, 1, 1).addDays(i / 300);
            // The code is yyMMdd of 2021-01-01 plus i / 300 days, then i % 300 in four digits,
            // unique per item. For example, i = 58623 is day 195 (2021-07-15) with 0123, giving
            // the replay's 2107150123.
            q.addBindValue(day.toString("yyMMdd") + QString("%1").arg(i % 300, 4, 10, QChar('0')));
            // The name is brand, word and three numbers; for example, i = 0 gives 依视路钻晶 1.50 0.
            q.addBindValue(QString::fromUtf8(kBrands[b]) + QString::fromUtf8(kWords[w])
                           + QString(" %1.%2 %3").arg(1 + i % 2).arg(50 + i % 17).arg(i % 997));
            q.addBindValue(double(100 + i % 900));
            q.addBindValue(double(50 + i % 400));
            q.addBindValue(double(50 + i % 400));
            // Items of type t cycle through that type's 42 leaves.
            q.addBindValue(leaves[t].at(i % leaves[t].size()));
            q.addBindValue(QString::fromUtf8(kBrandJp[b]) + QString::fromUtf8(kWordJp[w]) + QString::number(i % 997));
            // Every 50th item is marked with xmStop 1.
            q.addBindValue(i % 50 == 0 ? 1 : 0);
            q.addBindValue(QString::fromUtf8(kTypes[t]));
            // A 13-character barcode: 69, then i * 7919 mod 10^11 padded to 11 digits, computed in
            // qint64 because the modulus exceeds int.
            q.addBindValue(QString("69%1").arg(qint64(i) * 7919 % 100000000000LL, 11, 10, QChar('0')));
            q.exec();
        }
        // A few items with rare characters, for the rare short terms.
        q.prepare("update xfxm set xmmc = xmmc || ? where Xmbm = ?");
        // Appends ' 鑫' to three items, found by the same code formula as the insert, so the
        // one-character term 鑫 has known hits.
        for (int i : {12345, 99999, 150001}) {
            const QDate day = QDate(2021, 1, 1).addDays(i / 300);
            q.addBindValue(QStringLiteral(" 鑫"));
            q.addBindValue(day.toString("yyMMdd") + QString("%1").arg(i % 300, 4, 10, QChar('0')));
            q.exec();
        }
        e->dm->commit();
        QSqlQuery(e->dm->database()).exec("ANALYZE");
        return e;
    }();
    return env;
}

// The typed replay: every prefix of each term is one keystroke.
QStringList replay()
{
    // Gives 10 + 5 + 5 + 1 + 2 + 5 + 7 = 35 keys; 防蓝光 1.6 counts its space, so one prefix is 防蓝光
    // with a trailing space.
    QStringList out;
    const QStringList terms = {QStringLiteral("2107150123"), QStringLiteral("yslzj"), QStringLiteral("依视路钻晶"),
                               QStringLiteral("鑫"), QStringLiteral("qz"), QStringLiteral("xyzzy"),
                               QStringLiteral("防蓝光 1.6")};
    for (const QString &t : terms)
        for (int n = 1; n <= t.size(); ++n)
            out << t.left(n);
    return out;
}

// A list grid that stays open while the operator types, as the forms keep theirs.
struct ListGrid {
    // Members are declared q, model, grid, the order these initializers need, since model takes &q
    // and grid takes &model.
    explicit ListGrid(TestEnv *env) : q(env->dm.get(), "items"), model(&q), grid(&model)
    {
        grid.setColumns({DBGridColumn("Xmbm", "编码"), DBGridColumn("xmmc", "名称"),
                         DBGridColumn("xmxsj", "价格").format("0.00"), DBGridColumn("kindname", "类别")});
        grid.resize(1000, 700);
    }
    // Reopens the grid's statement (fetched as it scrolls) and reads its first screen.
    int firstScreen(const QString &sql)
    {
        // Closing first lets the same Query take a new statement on each keystroke while the model
        // and grid stay attached.
        q.Close();
        q.setFetchOnDemand(true, 64);
        q.setSQL(sql);
        q.Open();
        // Reads at most 40 rows, fewer when the result is shorter; a miss reads none.
        const int rows = std::min(40, grid.rowCount());
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < grid.columnCount(); ++c)
                benchmark::DoNotOptimize(grid.cellText(r, c));
        return rows;
    }
    Query q;
    QueryModel model;
    DBGrid grid;
};

struct Figures {
    double worst = 0, median = 0, total = 0;
};
// Takes the times by value, so sorting leaves the caller's vector alone. The median is the element
// at size / 2, the 18th fastest of 35, and an empty list gives zeros.
Figures figures(QVector<double> ms)
{
    Figures f;
    std::sort(ms.begin(), ms.end());
    f.worst = ms.isEmpty() ? 0 : ms.last();
    f.median = ms.isEmpty() ? 0 : ms.at(ms.size() / 2);
    for (double m : ms)
        f.total += m;
    return f;
}

} // namespace

// Every item of every type (the sale screen's and purchasing's search): the service
// against the plain LIKE scans.
static void BM_ItemSearchReplay(benchmark::State &state)
{
    TestEnv *env = itemDatabase();
    // Arg 1 builds the condition with ItemSearch::condition, which also gets the data module; Arg
    // 0 uses plainCondition, the LIKE scans. Each replay overwrites the counters, so they show the
    // last iteration.
    const bool indexed = state.range(0) != 0;
    const QStringList keys = replay();
    ListGrid list(env);
    for (auto _ : state) {
        QVector<double> ms;
        int rows = 0;
        for (const QString &k : keys) {
            QElapsedTimer t;
            t.start();
            const QString cond = indexed ? ItemSearch::condition(env->dm.get(), k, ItemSearch::AllColumns, "Xfxm")
                                         : ItemSearch::plainCondition(k, ItemSearch::AllColumns, "Xfxm");
            // rows sums the rows shown over all 35 keystrokes.
            rows += list.firstScreen("select * from Xfxm,xmlb where xmlb=kinid and " + cond);
            ms << t.nsecsElapsed() / 1e6;
            // ITEM_BENCH_VERBOSE=1 prints each keystroke: term, path, milliseconds.
            if (qEnvironmentVariableIsSet("ITEM_BENCH_VERBOSE"))
                fprintf(stderr, "%s\t%d\t%.2f\n", qPrintable(k),
                        indexed ? ItemSearch::pathFor(env->dm.get(), k, ItemSearch::AllColumns) : 1, ms.last());
        }
        const Figures f = figures(ms);
        state.counters["worst_ms"] = f.worst;
        state.counters["median_ms"] = f.median;
        state.counters["replay_ms"] = f.total;
        state.SetLabel(QString("%1 keystrokes, %2 rows shown").arg(keys.size()).arg(rows).toStdString());
    }
}
// The indexed path runs three iterations, the plain scans one.
BENCHMARK(BM_ItemSearchReplay)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItemSearchReplay)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// The item list of one type (镜片, about 33,000 items), searched as the operator types.
static void BM_ItemListReplay(benchmark::State &state)
{
    TestEnv *env = itemDatabase();
    const QStringList keys = replay();
    // One form serves all iterations, so each keystroke only changes the search text.
    TFxfxmsz form(env->dm.get());
    form.resize(1100, 640);
    form.show();
    for (auto _ : state) {
        QVector<double> ms;
        for (const QString &k : keys) {
            QElapsedTimer t;
            t.start();
            // The timed span covers setting the text, FlushSearch and reading column 1 of up to 40
            // rows.
            form.RzEdit1->setText(k);
            form.FlushSearch();
            for (int r = 0; r < std::min(40, form.DBGridEh1->rowCount()); ++r)
                benchmark::DoNotOptimize(form.DBGridEh1->cellText(r, 1));
            ms << t.nsecsElapsed() / 1e6;
        }
        const Figures f = figures(ms);
        state.counters["worst_ms"] = f.worst;
        state.counters["median_ms"] = f.median;
        state.counters["replay_ms"] = f.total;
    }
    form.RzEdit1->clear();
}
BENCHMARK(BM_ItemListReplay)->Iterations(3)->Unit(benchmark::kMillisecond);

// Opening the list of every item of a type: tree, statement and first screen.
static void BM_ItemListOpen(benchmark::State &state)
{
    TestEnv *env = itemDatabase();
    for (auto _ : state) {
        // The form is built inside the loop, so its construction, its opening and its destruction
        // at the end of the body are all timed; only the label and hide are excluded.
        TFxfxmsz form(env->dm.get());
        form.resize(1100, 640);
        form.show();
        for (int r = 0; r < std::min(40, form.DBGridEh1->rowCount()); ++r)
            benchmark::DoNotOptimize(form.DBGridEh1->cellText(r, 1));
        state.PauseTiming();
        state.SetLabel(QString("first screen of %1 lens items").arg(env->dm->ADOQcxfx->TotalCount()).toStdString());
        form.hide();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ItemListOpen)->Iterations(3)->Unit(benchmark::kMillisecond);
