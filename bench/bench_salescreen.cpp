// The sale screen over 200,000 items with 1,000,000 stock lines and 1,000,000 members: a
// barcode scanned into the item search (13 digits, Enter: the line added and the total
// shown) against an indexed barcode lookup of that item with its stock lines, and "查找"
// of a member by card code with its level.
#include "BenchEnv.h"
#include "TestEnv.h"
#include "sales/SaleScreen.h"
#include "sales/SaleScreenOps.h"
#include "widgets/DBGrid.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

namespace {

// LENSORA_BENCH_SCALE=n divides the sizes by n (a quick run on a busy machine).
int scale()
{
    static const int n = std::max(1, qEnvironmentVariableIntValue("LENSORA_BENCH_SCALE"));
    return n;
}
const int kItems = 200000 / scale();
constexpr int kLinesPerItem = 5;
const int kMembers = 1000000 / scale();
const char *const kTypes[] = {"镜片", "镜架", "太阳镜", "老花镜", "护理", "隐形"};

QString barcodeOf(int i) { return QStringLiteral("69%1").arg(i * 7 + 13, 11, 10, QChar('0')); }
QString memberCodeOf(int i) { return QStringLiteral("C%1").arg(i, 8, 10, QChar('0')); }

TestEnv *shop()
{
    static TestEnv *env = [] {
        ensureBenchApplication();
        auto *e = newBenchEnv();
        QSqlQuery q(e->dm->database());
        e->dm->beginTransaction();
        q.prepare("insert into xfxm(Xmbm,xmmc,Xmdw,xmxsj,Xmjp,xmStop,xmzs,xmfl,xmBar) values(?,?,'副',?,?,0,1,?,?)");
        for (int i = 0; i < kItems; ++i) {
            q.addBindValue(QStringLiteral("X%1").arg(i, 7, 10, QChar('0')));
            q.addBindValue(QStringLiteral("%1%2号").arg(QString::fromUtf8(kTypes[i % 6])).arg(i));
            q.addBindValue(10 + i % 500);
            q.addBindValue(QStringLiteral("jp%1").arg(i));
            q.addBindValue(QString::fromUtf8(kTypes[i % 6]));
            q.addBindValue(barcodeOf(i));
            q.exec();
        }
        q.prepare("insert into kcmx(bh,kc,dw,yxq,scrq,ph,CkNum,KcZD1,KcZD2,KcZD3,KcZD4,KcZD5,KcZD6) "
                  "values(?,?,'副','','',?,'000',?,?,'','','','')");
        for (int i = 0; i < kItems; ++i)
            for (int l = 0; l < kLinesPerItem; ++l) {
                q.addBindValue(QStringLiteral("X%1").arg(i, 7, 10, QChar('0')));
                q.addBindValue(1 + (i + l) % 9);
                q.addBindValue(QStringLiteral("P%1").arg(l));
                q.addBindValue(QString::number(-6.0 + 0.25 * ((i + l) % 40), 'f', 2));
                q.addBindValue(QString::number(-2.0 + 0.25 * (l % 8), 'f', 2));
                q.exec();
            }
        q.exec("insert into zkfs(zkfsbm,zkfsmc,zkbl) values('D1','金卡',1)");
        q.prepare("insert into Emp_jbzl(Empid,EmpCard,Empcode,Empname,Empdj,EmpPhone,Empje,Empjf) values(?,?,?,?,'D1',?,0,0)");
        for (int i = 0; i < kMembers; ++i) {
            q.addBindValue(QStringLiteral("M%1").arg(i, 8, 10, QChar('0')));
            q.addBindValue(QStringLiteral("K%1").arg(i, 8, 10, QChar('0')));
            q.addBindValue(memberCodeOf(i));
            q.addBindValue(QStringLiteral("会员%1").arg(i));
            q.addBindValue(QStringLiteral("139%1").arg(i, 8, 10, QChar('0')));
            q.exec();
        }
        q.exec("insert into ygzl(yggh,ygxm,yg_syd) values('S1','张','000')");
        e->dm->commit();
        q.exec("analyze");
        return e;
    }();
    return env;
}

SaleScreen *screen()
{
    static SaleScreen *s = [] {
        auto *w = new SaleScreen(shop()->dm.get());
        w->resize(1366, 700);
        w->show();
        w->loadSaleScreen();
        return w;
    }();
    return s;
}

int randomItem() { return QRandomGenerator::global()->bounded(kItems); }

// 13 digits typed into RzEdit8 and Enter: the picker's search runs once and lists the
// item's stock lines; Enter in the picker grid adds the current one as a line and shows the total.
void BM_ScanBarcode(benchmark::State &state)
{
    SaleScreen *s = screen();
    for (auto _ : state) {
        state.PauseTiming();
        s->RzListView1->clear();
        const QString code = barcodeOf(randomItem());
        s->RzEdit8->setFocus();
        state.ResumeTiming();
        QTest::keyClicks(s->RzEdit8, code);
        QTest::keyClick(s->RzEdit8, Qt::Key_Return);
        // The item's stock lines are the picker's rows: Enter in the grid adds the current one.
        if (s->RzListView1->topLevelItemCount() == 0)
            QTest::keyClick(s->DBGridEh5, Qt::Key_Return);
        if (s->RzListView1->topLevelItemCount() != 1 || s->labzje->text() == QLatin1String("0.00"))
            state.SkipWithError("the scanned item was not added");
    }
}
BENCHMARK(BM_ScanBarcode)->Unit(benchmark::kMillisecond);

// The same item found by an indexed barcode lookup with its stock lines, in bare SQLite.
void BM_IndexedBarcodeLookup(benchmark::State &state)
{
    QSqlQuery item(shop()->dm->database()), lines(shop()->dm->database());
    item.prepare("select * from xfxm where xmBar=?");
    lines.prepare("select * from kcmx where bh=? and CkNum='000'");
    for (auto _ : state) {
        item.addBindValue(barcodeOf(randomItem()));
        item.exec();
        item.next();
        lines.addBindValue(item.value("Xmbm"));
        lines.exec();
        int n = 0;
        while (lines.next())
            ++n;
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_IndexedBarcodeLookup)->Unit(benchmark::kMicrosecond);

// "查找": a member by card code with its level.
void BM_FindMember(benchmark::State &state)
{
    TFdm *dm = shop()->dm.get();
    for (auto _ : state) {
        const auto m = SaleScreenOps::FindMember(dm, memberCodeOf(QRandomGenerator::global()->bounded(kMembers)));
        if (!m)
            state.SkipWithError("member not found");
    }
}
BENCHMARK(BM_FindMember)->Unit(benchmark::kMicrosecond);

} // namespace
