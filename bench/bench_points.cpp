// Receipts and the points statistics: a 20-line stored bill to PDF beside printing the same
// ready HTML; the 58 mm ESC/POS raster; the ledger statistics of one month with a keyword
// over 5,000,000 ledger rows and 1,000,000 members beside the same translated statement
// through QSqlQuery.
#include "BenchEnv.h"
#include "BenchSales.h"
#include "TestEnv.h"
#include "data/JetSql.h"
#include "members/Pjfmxtj.h"
#include "print/EscPos.h"
#include "print/PdmRep.h"
#include "widgets/DateEdit.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPageSize>
#include <QPrinter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimeEdit>

namespace {


// A program folder with the shipped receipt templates and one 20-line member bill.
TestEnv *receiptDatabase()
{
    // Built on the first call and then kept for the rest of the process. Every receipt benchmark
    // below shares this database and its program folder.
    static TestEnv *env = [] {
        ensureBenchApplication();
        auto *e = newBenchEnv();
        QDir().mkpath(e->folder() + "Report");
        const QDir shipped(QCoreApplication::applicationDirPath() + "/Report");
        // Only the shipped templates whose names start with 收费单 are copied, into the Report folder
        // of the environment's own program folder.
        for (const QString &f : shipped.entryList({"收费单*.html"}, QDir::Files))
            QFile::copy(shipped.filePath(f), e->folder() + "Report/" + f);
        // Member M1 carries 88 points and a balance of 12.5, so the receipt has member values to
        // show.
        e->exec("insert into Emp_jbzl(Empid,Empcode,Empname,Empjf,Empje) values('M1','C01','张三',88,12.5)");
        e->exec("insert into Jzzd(Zdh,zdkhbh,xfje,ysje,Users,jzsj) values('B1','M1',2000,2000,'001','2024-01-05 09:30:00')");
        // Twenty lines of 100 each add up to the bill's 2000. That is the same total as the header
        // and the single cash payment row.
        for (int i = 0; i < 20; ++i)
            e->exec("insert into lbxf(JZdh,xmmc,xmsx,xssl,dqdj,xfje) values('B1',:n,'镜片',1,100,100)",
                    {{"n", QStringLiteral("树脂镜片%1号").arg(i)}});
        e->exec("insert into Fkmx(fkZdh,fkmc,fkje) values('B1','现金',2000)");
        return e;
    }();
    return env;
}

ReceiptArgs bill()
{
    return {"B1", "M1", "2000.00", "0.00", "2000.00", "2000.00", "0.00", "", "001", "2024-01-05", "200", ""};
}

// Prints at high resolution to a PDF. The page is exactly the laid-out size in millimetres and has
// no margins, so the page length follows the receipt's length.
void printPdf(QTextDocument *doc, const QSizeF &pageMm, const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(pageMm, QPageSize::Millimeter));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    doc->print(&printer);
}

// Each iteration builds the receipt from the database again. The time therefore covers the queries
// and template filling as well as printing.
void BM_ReceiptStoredBillToPdf(benchmark::State &state)
{
    TestEnv *env = receiptDatabase();
    TFDMRep *rep = TFDMRep::of(env->dm.get());
    const auto paper = TFDMRep::paperFor(0);
    QTemporaryDir out;
    for (auto _ : state) {
        QTextDocument doc;
        rep->buildReceipt(bill(), paper, &doc);
        // The same r.pdf is overwritten every round. The temporary folder is removed when out goes
        // out of scope.
        printPdf(&doc, TFDMRep::layout(&doc, paper), out.filePath("r.pdf"));
    }
}
BENCHMARK(BM_ReceiptStoredBillToPdf)->Unit(benchmark::kMillisecond);

// The receipt is built once, before the loop. Only HTML parsing, layout and printing are timed, so
// the gap to the stored-bill benchmark is the cost of building.
void BM_ReceiptReadyHtmlToPdf(benchmark::State &state)
{
    TestEnv *env = receiptDatabase();
    TFDMRep *rep = TFDMRep::of(env->dm.get());
    const auto paper = TFDMRep::paperFor(0);
    QTextDocument ready;
    rep->buildReceipt(bill(), paper, &ready);
    const QString html = ready.toHtml();
    QTemporaryDir out;
    for (auto _ : state) {
        QTextDocument doc;
        doc.setHtml(html);
        printPdf(&doc, TFDMRep::layout(&doc, paper), out.filePath("r.pdf"));
    }
}
BENCHMARK(BM_ReceiptReadyHtmlToPdf)->Unit(benchmark::kMillisecond);

void BM_Raster58(benchmark::State &state)
{
    TestEnv *env = receiptDatabase();
    TFDMRep *rep = TFDMRep::of(env->dm.get());
    auto paper = TFDMRep::paperFor(0);
    QTextDocument doc;
    rep->buildReceipt(bill(), paper, &doc);
    // The document is laid out to the printable width rather than the paper width before
    // rendering.
    paper.widthMm = paper.printMm;
    TFDMRep::layout(&doc, paper);
    // Layout runs once, outside the loop. The loop times rendering at 384 pixels wide and turning
    // that image into a raster job.
    for (auto _ : state)
        benchmark::DoNotOptimize(EscPos::rasterJob(EscPos::renderDocument(&doc, 384)));
}
BENCHMARK(BM_Raster58)->Unit(benchmark::kMillisecond);

// LENSORA_BENCH_LEDGER scales the ledger (members are a fifth of it) for a quick run.
const int kLedger = qEnvironmentVariableIsSet("LENSORA_BENCH_LEDGER") ? qEnvironmentVariableIntValue("LENSORA_BENCH_LEDGER")
                                                                        : 5000000;

// Ledger rows spread over 62 months; one member in five has an "L" in the pinyin code.
TestEnv *ledgerDatabase()
{
    static TestEnv *env = [] {
        ensureBenchApplication();
        auto *e = newBenchEnv();
        QSqlDatabase db = e->dm->database();
        const int members = kLedger / 5;
        runFixture(db, "BEGIN");
        // Member j gets the id M plus seven digits (j = 42 gives M0000042). Every member whose j
        // is divisible by 5 gets the pinyin code LKH, and all others get KH.
        runFixture(db, QStringLiteral("WITH RECURSIVE s(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM s WHERE j < %1) "
                               "INSERT INTO Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpPhone,Emppym) "
                               "SELECT 'M' || substr('0000000' || j, -7), 'C' || j, 'C' || j, '客户' || j, "
                               "'139' || substr('00000000' || j, -8), CASE WHEN j % 5 = 0 THEN 'LKH' ELSE 'KH' END FROM s")
                .arg(members - 1));
        // Ledger row j goes to member (j * 7919) % members, padded the same way. Its day is j *
        // 1900 / (kLedger - 1) after 2020-01-01 in integer arithmetic, so the last row lands on
        // day 1900. Adding j % 36000 seconds spreads rows over ten hours from 08:00.
        runFixture(db, QStringLiteral("WITH RECURSIVE s(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM s WHERE j < %1) "
                               "INSERT INTO jfmx(jfzdh,Hyid,zdjf,Users,jfsj,jfbm,jfbz) "
                               "SELECT 'B' || j, 'M' || substr('0000000' || ((j * 7919) % %2), -7), 5, '001', "
                               "datetime('2020-01-01 08:00:00', '+' || (j * 1900 / %1 * 1000 / 1000) || ' days', "
                               "'+' || (j % 36000) || ' seconds'), '结账积分', '' FROM s")
                .arg(kLedger - 1)
                .arg(members));
        runFixture(db, "COMMIT");
        // Statistics are gathered after the bulk load so the planner can use them for the timed
        // queries.
        runFixture(db, "ANALYZE");
        return e;
    }();
    return env;
}

void setMonth(TFjfmxtj &form)
{
    // The range covers all of March 2023, from midnight on the 1st to 23:59:59 on the 31st, which
    // lies inside the ledger's span.
    form.RzDateTimePicker1->setDate(QDate(2023, 3, 1));
    form.RzDateTimePicker2->setTime(QTime(0, 0, 0));
    form.RzDateTimePicker3->setDate(QDate(2023, 3, 31));
    form.RzDateTimePicker4->setTime(QTime(23, 59, 59));
    // The keyword L occurs only in LKH, so it matches one member in five.
    form.RzEdit1->setText("L");
}

void BM_PointsStatisticsMonthKeyword(benchmark::State &state)
{
    TestEnv *env = ledgerDatabase();
    TFjfmxtj form(env->dm.get());
    setMonth(form);
    for (auto _ : state) {
        // Runs the form's search as its button would. The row counter is read back from the query
        // the form fills.
        form.RzBitBtn1Click();
        state.counters["rows"] = env->dm->ADOQcxfx->RecordCount();
    }
}
BENCHMARK(BM_PointsStatisticsMonthKeyword)->Unit(benchmark::kMillisecond);

// The same statement translated, every row read, and its footer's count and sum.
void BM_PointsStatisticsMonthKeywordQSqlQuery(benchmark::State &state)
{
    TestEnv *env = ledgerDatabase();
    TFjfmxtj form(env->dm.get());
    setMonth(form);
    QHash<QString, QVariant> params;
    // The form's statement and its named parameter values are taken once and translated once. Only
    // preparing, binding, executing and reading are timed.
    const QString jet = form.searchSql(&params);
    const JetSql::Translation t = JetSql::translate(jet);
    for (auto _ : state) {
        QSqlQuery q(env->dm->database());
        // With forward-only set, the query does not keep the rows it has already passed.
        q.setForwardOnly(true);
        q.prepare(t.sql);
        // t.params lists the parameter names in placeholder order, so each value is bound by
        // position.
        for (int i = 0; i < t.params.size(); ++i)
            q.bindValue(i, params.value(t.params.at(i)));
        // A failing statement aborts the whole run instead of timing an error.
        if (!q.exec())
            qFatal("%s", qPrintable(q.lastError().text()));
        int n = 0;
        while (q.next())
            ++n;
        state.counters["rows"] = n;
    }
}
BENCHMARK(BM_PointsStatisticsMonthKeywordQSqlQuery)->Unit(benchmark::kMillisecond);

} // namespace
