// Purchasing over 200,000 items and 1,000,000 stock lines: a 200-line purchase (half onto
// existing stock lines) against the same rows written by prepared statements in one bare
// SQLite transaction; a full 49 × 49 lens sheet into the entry grid and its 2,401 lines
// posted against their direct inserts; a scanned barcode and Enter on the purchase form.
#include "BenchEnv.h"
#include "TestEnv.h"
#include "stock/Pjprkxx.h"
#include "stock/Pkfjh.h"
#include "stock/StockPosting.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <sqlite3.h>

namespace {

constexpr int kItems = 200000;
constexpr int kLinesPerItem = 5;

TestEnv *stockDatabase()
{
    // Built once per process. The category ids are looked up from the seeded environment, so every
    // item points to a kinid that exists.
    static TestEnv *env = [] {
        ensureBenchApplication();
        auto *e = newBenchEnv();
        const QString care = e->scalar("select kinid from xmlb where lbfl='护理'").toString();
        const QString lens = e->scalar("select kinid from xmlb where lbfl='镜片'").toString();
        e->dm->beginTransaction();
        QSqlQuery q(e->dm->database());
        q.prepare("insert into xfxm(Xmbm,xmmc,xmjhj,xmcbj,xmlb,xmzs,xmfl,xmBar) values(?,?,5,5,?,1,?,?)");
        for (int i = 0; i < kItems; ++i) {
            // Every tenth item (i % 10 == 0) is a lens in the lens category; the rest are care
            // products.
            const bool isLens = i % 10 == 0;
            q.addBindValue(QString("I%1").arg(i, 6, 10, QChar('0')));
            q.addBindValue(QString("商品%1").arg(i));
            q.addBindValue(isLens ? lens : care);
            q.addBindValue(isLens ? QStringLiteral("镜片") : QStringLiteral("护理"));
            // The barcode is 69 followed by i in 11 digits, so item 5 scans as 6900000000005.
            q.addBindValue(QString("69%1").arg(i, 11, 10, QChar('0')));
            q.exec();
        }
        // Five stock lines per item, batches B0 to B4, each with 10 in stock in warehouse 000 and
        // empty extra fields.
        q.prepare("insert into kcmx(bh,kc,dw,yxq,scrq,ph,created,CkNum,Kcbszt,KcZD1,KcZD2,KcZD3,KcZD4,KcZD5,KcZD6) "
                  "values(?,10,'',?,'',?,'2024-01-01 09:00:00','000',0,'','','','','','')");
        for (int i = 0; i < kItems; ++i)
            for (int b = 0; b < kLinesPerItem; ++b) {
                q.addBindValue(QString("I%1").arg(i, 6, 10, QChar('0')));
                // Most lines have no expiry, as in a shop.
                q.addBindValue(b == 4 ? QStringLiteral("2027-06-30") : QString(""));
                q.addBindValue(QString("B%1").arg(b));
                q.exec();
            }
        e->dm->commit();
        // Statistics are gathered after the load so the planner can use them for the timed
        // queries.
        QSqlQuery(e->dm->database()).exec("ANALYZE");
        return e;
    }();
    return env;
}

// One counter shared by every benchmark in this file. Each iteration increments it before building
// its data, so document numbers, new batch names and chosen lens items do not repeat within the
// process.
int g_doc = 0;

// 200 lines over 100 items: one onto an existing line (batch B0), one onto a new batch.
QVector<PurchaseLine> mixedLines(int round)
{
    QVector<PurchaseLine> lines;
    for (int i = 0; i < 100; ++i) {
        // 1931 * i stays below 200,000 for i below 100, so the 100 items of a round are distinct.
        // Round 1 starts at item 997, then 2928.
        const int item = (round * 997 + i * 1931) % kItems;
        for (int k = 0; k < 2; ++k) {
            PurchaseLine l;
            // Row numbers run from 1 to 200 in the order the lines are added.
            l.row = int(lines.size()) + 1;
            l.code = QString("I%1").arg(item, 6, 10, QChar('0'));
            l.name = QString("商品%1").arg(item);
            l.quantity = "3";
            l.price = "6.50";
            // B0 with no expiry matches an existing stock line and adds to it. N plus the round
            // number is a batch not yet stored, so it makes a new stock line.
            l.batch = k == 0 ? QStringLiteral("B0") : QString("N%1").arg(round);
            l.quality = QStringLiteral("合格");
            l.packaging = QStringLiteral("完好");
            lines.append(l);
        }
    }
    return lines;
}

// Wraps the lines in a header with a fixed supplier, warehouse 000 and operator Admin.
PurchaseDocument doc(const QVector<PurchaseLine> &lines)
{
    PurchaseDocument d;
    d.supplierCode = "001";
    d.supplierName = QStringLiteral("明月光学");
    d.warehouse = "000";
    d.operatorCode = "Admin";
    d.lines = lines;
    return d;
}

sqlite3 *bareConnection(TestEnv *env)
{
    // A second connection to the same database file, opened once per process. The 15,000 ms busy
    // timeout makes it wait on a lock held by the application's connection instead of failing at
    // once.
    static sqlite3 *db = [env] {
        sqlite3 *h = nullptr;
        sqlite3_open(env->dm->databasePath().toUtf8().constData(), &h);
        sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=15000", nullptr, nullptr,
                     nullptr);
        return h;
    }();
    return db;
}

// Owns one prepared statement and finalises it on destruction. The binders return the statement,
// so the bindings chain straight into step().
struct Stmt {
    sqlite3_stmt *s = nullptr;
    Stmt(sqlite3 *db, const char *sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt &text(int i, const QByteArray &v)
    {
        // SQLITE_TRANSIENT makes SQLite copy the bytes. Callers pass temporaries from toUtf8()
        // that are destroyed at the end of the expression.
        sqlite3_bind_text(s, i, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt &real(int i, double v)
    {
        sqlite3_bind_double(s, i, v);
        return *this;
    }
    int step() { return sqlite3_step(s); }
    // sqlite3_reset keeps the earlier bindings, which is why every parameter is bound again before
    // the next step.
    void reset() { sqlite3_reset(s); }
};

} // namespace

static void BM_PurchasePost200(benchmark::State &state)
{
    TestEnv *env = stockDatabase();
    for (auto _ : state) {
        // Building the document is paused, so only the posting is timed.
        state.PauseTiming();
        const PurchaseDocument d = doc(mixedLines(++g_doc));
        state.ResumeTiming();
        Purchase::post(env->dm.get(), d);
    }
}
// Each iteration adds 200 document lines and 100 stock lines, so the database grows from run to
// run.
BENCHMARK(BM_PurchasePost200)->Iterations(10)->Unit(benchmark::kMillisecond);

// The same rows by prepared statements in one transaction: header, then per line the
// stock-line lookup, its update or insert, the document line and the item's prices.
static void BM_PurchaseBare200(benchmark::State &state)
{
    TestEnv *env = stockDatabase();
    sqlite3 *db = bareConnection(env);
    for (auto _ : state) {
        state.PauseTiming();
        const QVector<PurchaseLine> lines = mixedLines(++g_doc);
        const QByteArray number = QString("BARE%1").arg(g_doc).toUtf8();
        state.ResumeTiming();
        // BEGIN IMMEDIATE takes the write lock at the start instead of at the first write.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        {
            Stmt hd(db, "insert into hd(hddjh,hdghsgm,hdghsmc,hdys,hdss,hdczy,hdbz,hdsj,hdlx,HdrK,HdcK) "
                        "values(?,'001','明月光学',1300,1300,'Admin','','2024-01-05 10:00:00','JH','000','*')");
            hd.text(1, number).step();
            Stmt sum(db, "select sum(kc) from kcmx where bh=?");
            Stmt item(db, "select xmcbj from xfxm where Xmbm=?");
            Stmt find(db, "select Kcmxid from kcmx where bh=? and CkNum='000' and KcZD1='' and KcZD2='' and ph=? and "
                          "yxq='' and KcZD3='' and KcZD4='' and KcZD5='' and KcZD6='' limit 1");
            Stmt add(db, "update kcmx set kc=kc+? where Kcmxid=?");
            Stmt ins(db, "insert into kcmx(bh,kc,dw,yxq,scrq,ph,created,CkNum,Kcbszt,KcZD1,KcZD2,KcZD3,KcZD4,KcZD5,KcZD6) "
                         "values(?,?,'','','',?,'2024-01-05 10:00:00','000',0,'','','','','','')");
            Stmt line(db, "insert into hdmx(Hdmxdh,hdmxbm,hdmxmc,hdmxjp,hdmxsl,hdmxdj,hdmxje,hdmxghbm,hdmxghmc,hdmxbz,"
                          "hdmxsj,hdmxczy,hdmxzl,hdmxyxq,hdmxph,hdmxck,hdmxgg,hdmxys,hdmxjm,hdmxcz,hdmxyssj,hdmxysr,"
                          "hdmxzlqk,hdmxbzqk,HdZD1,HdZD2) values(?,?,?,'SP',3,6.5,19.5,'001','明月光学','',"
                          "'2024-01-05 10:00:00','Admin',1,NULL,?,'000','','','','','2024-01-05 10:00:00','Admin',"
                          "'合格','完好','','')");
            Stmt price(db, "update xfxm set xmjhj=6.5,xmcbj=? where Xmbm=?");
            for (const PurchaseLine &l : lines) {
                const QByteArray code = l.code.toUtf8(), batch = l.batch.toUtf8();
                sum.text(1, code).step();
                sum.reset();
                item.text(1, code).step();
                // The cost is read while the row is current, before the reset, and is written back
                // by the price update below.
                const double cost = sqlite3_column_double(item.s, 0);
                item.reset();
                line.text(1, number).text(2, code).text(3, l.name.toUtf8()).text(4, batch).step();
                line.reset();
                find.text(1, code).text(2, batch);
                // A matching line gets 3 added to its stock; otherwise a new line is inserted with
                // 3 in stock.
                if (find.step() == SQLITE_ROW) {
                    const sqlite3_int64 id = sqlite3_column_int64(find.s, 0);
                    find.reset();
                    // Stmt has no integer binder, so the update is bound directly through the raw
                    // handle.
                    sqlite3_bind_double(add.s, 1, 3);
                    sqlite3_bind_int64(add.s, 2, id);
                    add.step();
                    add.reset();
                } else {
                    find.reset();
                    ins.text(1, code).real(2, 3).text(3, batch).step();
                    ins.reset();
                }
                price.real(1, cost).text(2, code).step();
                price.reset();
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_PurchaseBare200)->Iterations(10)->Unit(benchmark::kMillisecond);

namespace {
// round * 10 + 5000 is always a multiple of 10, so the item is one of the lens items. Round 3
// gives I005030.
QString lensItem(int round) { return QString("I%1").arg((round * 10 + 5000) % kItems, 6, 10, QChar('0')); }

// Runs when the lens sheet opens as a modal dialog. It sets both spin boxes to 12, applies them,
// puts 1 in every cell of rows and columns 1 to 49, then accepts.
void fillFullSheet(QDialog *d)
{
    auto *sheet = qobject_cast<TFjprkxx *>(d);
    sheet->RzSpinEdit1->setValue(12);
    sheet->RzSpinEdit2->setValue(12);
    sheet->ApplyMaxima();
    for (int r = 1; r < 50; ++r)
        for (int c = 1; c < 50; ++c)
            sheet->sheet()->setCell(r, c, "1");
    sheet->accept();
}
} // namespace

// A full 49 × 49 lens sheet, from Enter on the item to the lines in the grid.
static void BM_LensSheetToGrid(benchmark::State &state)
{
    TestEnv *env = stockDatabase();
    for (auto _ : state) {
        state.PauseTiming();
        // A new form each round, so no lines are left from the previous round. The modal handler
        // is registered before Enter is pressed.
        auto form = std::make_unique<TFkfjh>(env->dm.get());
        form->RzEdit3->setText(lensItem(++g_doc));
        form->FlushSearch();
        env->ui.onModal(fillFullSheet);
        state.ResumeTiming();
        // Only the Enter is timed: the search, the sheet filled by fillFullSheet, and the lines
        // put into the grid.
        QTest::keyClick(form->RzEdit3, Qt::Key_Return);
        state.PauseTiming();
        // 49 × 49 cells give 2,401 lines.
        if (form->lineCount() != 2401)
            state.SkipWithError("the sheet did not reach the grid");
        // Clearing the grid and destroying the form happen outside the timed part.
        form->AdvStringGrid1->clearContents();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LensSheetToGrid)->Iterations(5)->Unit(benchmark::kMillisecond);

namespace {
// Spheres and cylinders run from 0.00 to -12.00 in steps of 0.25 (r = 48 gives -12.00). Every line
// has the same code and coating, quantity 1 and price 25.
QVector<PurchaseLine> lensLines(const QString &code)
{
    QVector<PurchaseLine> lines;
    for (int r = 0; r < 49; ++r)
        for (int c = 0; c < 49; ++c) {
            PurchaseLine l;
            l.row = int(lines.size()) + 1;
            l.code = code;
            l.name = QStringLiteral("镜片");
            l.sphere = QString::number(-r * 0.25, 'f', 2);
            l.cylinder = QString::number(-c * 0.25, 'f', 2);
            l.coating = QStringLiteral("绿膜");
            l.quantity = "1";
            l.price = "25";
            lines.append(l);
        }
    return lines;
}
} // namespace

static void BM_LensPost2401(benchmark::State &state)
{
    TestEnv *env = stockDatabase();
    for (auto _ : state) {
        state.PauseTiming();
        // The lens item is chosen from the shared counter, the same way as in the sheet benchmark.
        const PurchaseDocument d = doc(lensLines(lensItem(++g_doc)));
        state.ResumeTiming();
        Purchase::post(env->dm.get(), d);
    }
}
BENCHMARK(BM_LensPost2401)->Iterations(5)->Unit(benchmark::kMillisecond);

// The same 2,401 document lines and new stock lines as direct inserts.
static void BM_LensDirectInserts2401(benchmark::State &state)
{
    TestEnv *env = stockDatabase();
    sqlite3 *db = bareConnection(env);
    for (auto _ : state) {
        state.PauseTiming();
        const QVector<PurchaseLine> lines = lensLines(lensItem(++g_doc));
        state.ResumeTiming();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        {
            // The sphere, cylinder and coating go into HdZD1, HdZD2 and hdmxjm.
            Stmt line(db, "insert into hdmx(Hdmxdh,hdmxbm,hdmxmc,hdmxsl,hdmxdj,hdmxje,hdmxsj,hdmxzl,hdmxck,HdZD1,HdZD2,"
                          "hdmxjm) values('DIRECT',?,?,1,25,25,'2024-01-05 10:00:00',1,'000',?,?,?)");
            // Each line becomes a new stock line with quantity 1, carrying the same three values
            // in KcZD1, KcZD2 and KcZD6, with no lookup of an existing line.
            Stmt ins(db, "insert into kcmx(bh,kc,dw,yxq,scrq,ph,created,CkNum,Kcbszt,KcZD1,KcZD2,KcZD3,KcZD4,KcZD5,KcZD6) "
                         "values(?,1,'','','','','2024-01-05 10:00:00','000',0,?,?,'','','',?)");
            for (const PurchaseLine &l : lines) {
                const QByteArray code = l.code.toUtf8(), s = l.sphere.toUtf8(), c = l.cylinder.toUtf8(),
                                 coat = l.coating.toUtf8();
                line.text(1, code).text(2, l.name.toUtf8()).text(3, s).text(4, c).text(5, coat).step();
                line.reset();
                ins.text(1, code).text(2, s).text(3, c).text(4, coat).step();
                ins.reset();
            }
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
}
BENCHMARK(BM_LensDirectInserts2401)->Iterations(5)->Unit(benchmark::kMillisecond);

// A barcode arriving as keys, then Enter: one search, the item on the grid.
static void BM_ScanBarcode(benchmark::State &state)
{
    TestEnv *env = stockDatabase();
    TFkfjh form(env->dm.get());
    int i = 0;
    for (auto _ : state) {
        // Item (i * 7919 + 1) % kItems is scanned; i = 1 gives 6900000007920.
        const QString code = QString("69%1").arg((++i * 7919 + 1) % kItems, 11, 10, QChar('0'));
        const int before = form.searchCount();
        for (QChar ch : code)
            QTest::keyClick(form.RzEdit3, ch.toLatin1());
        QTest::keyClick(form.RzEdit3, Qt::Key_Return);
        // The difference in the form's search count must be exactly one for each scan.
        if (form.searchCount() - before != 1)
            state.SkipWithError("more than one search");
    }
}
BENCHMARK(BM_ScanBarcode)->Iterations(20)->Unit(benchmark::kMillisecond);
