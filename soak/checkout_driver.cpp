// Reliability driver of the checkout posting: sets up a shop database, posts member sales
// as fast as it can (each reported on stdout after its commit), and checks a database that
// such drivers were killed on or raced on.
//
//   checkout_driver init   FOLDER
//   checkout_driver post   FOLDER COUNT SEED      prints "OK <bill> <member>" per commit
//   checkout_driver verify FOLDER LOG... [--max-unreported N]
#include "core/Session.h"
#include "data/DbError.h"
#include "data/Pdm.h"
#include "sales/CheckoutOps.h"
#include "sales/SaleScreenOps.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>
#include <cstdio>

namespace {

// Item codes run P000–P007 with stock ids 1–8. verify subtracts sales from kStock and card
// payments from kBalance, so init and verify must use the same constants.
constexpr int kItems = 8;
constexpr int kMembers = 12;
constexpr double kStock = 1000000;
constexpr double kBalance = 1000000;

// All three commands set the same session, so post runs under warehouse "000", which matches the
// CkNum of the stock rows created by init.
void session(TFdm &dm)
{
    dm.Session.operatorCode = QStringLiteral("Admin");
    dm.Session.posCode = QStringLiteral("001");
    dm.Session.warehouseCode = QStringLiteral("000");
    dm.Session.shopCode = QString();
    dm.Session.saleParams[SaleScreenOps::PointsBasis] = 10;
}

// Every row is inserted in one transaction, and commit is reached only after all inserts have
// succeeded. The stock row id is i + 1, which matches stockId = item + 1 in post.
int init(TFdm &dm)
{
    DbTransaction tx(&dm);
    dm.execute(QStringLiteral("insert into xmlb(kinid,kindname,Parent,sign,leve,lbfl) values('K1','镜片','XFXMFL','1',1,'镜片')"));
    for (int i = 0; i < kItems; ++i) {
        // The number is zero-padded to three digits; for example, i=5 gives "P005".
        const QString code = QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'));
        dm.execute(QStringLiteral("insert into xfxm(Xmbm,xmmc,Xmdw,xmcbj,xmlb,xmfl,xmzk) values(:c,:n,'片',10,'K1','镜片',1)"),
                   {{QStringLiteral("c"), code}, {QStringLiteral("n"), QStringLiteral("镜片") + code}});
        dm.execute(QStringLiteral("insert into kcmx(Kcmxid,bh,kc,CkNum) values(:id,:c,:kc,'000')"),
                   {{QStringLiteral("id"), i + 1}, {QStringLiteral("c"), code}, {QStringLiteral("kc"), kStock}});
    }
    for (int i = 0; i < kMembers; ++i)
        dm.execute(QStringLiteral("insert into Emp_jbzl(Empid,Empname,Empje,Empjf,EmpKJF) values(:id,:n,:je,0,1)"),
                   {{QStringLiteral("id"), QStringLiteral("M%1").arg(i, 2, 10, QLatin1Char('0'))},
                    {QStringLiteral("n"), QStringLiteral("会员%1").arg(i)}, {QStringLiteral("je"), kBalance}});
    tx.commit();
    return 0;
}

int post(TFdm &dm, int count, quint32 seed)
{
    QRandomGenerator rng(seed);
    for (int n = 0; n < count; ++n) {
        CheckoutOps::Sale sale;
        SalesRecords::Bill &b = sale.bill;
        // The member is picked at random from M00 to M11, the same codes init created.
        b.customerNo = QStringLiteral("M%1").arg(rng.bounded(kMembers), 2, 10, QLatin1Char('0'));
        b.customerName = QStringLiteral("会员");
        CheckoutOps::Fen total = 0;
        const int lines = 1 + rng.bounded(3);
        for (int i = 0; i < lines; ++i) {
            SalesRecords::SaleLine l;
            const int item = rng.bounded(kItems);
            l.itemCode = QStringLiteral("P%1").arg(item, 3, 10, QLatin1Char('0'));
            l.itemName = QStringLiteral("镜片");
            l.quantity = 1 + rng.bounded(3);
            // bounded(99900) yields 0–99899; adding 100 gives 100–99999 fen, and dividing by 100
            // gives 1.00–999.99.
            l.unitPrice = double(100 + rng.bounded(99900)) / 100;   // 1.00 … 999.99
            l.stockId = item + 1;
            // The total is summed in whole fen rather than in doubles; for example, quantity 2 at
            // 12.34 adds 2468.
            total += CheckoutOps::Fen(l.quantity) * CheckoutOps::ToFen(l.unitPrice);
            b.lines.append(l);
        }
        // The card part is 0 to total inclusive and the cash part is the rest, so card plus cash
        // always equals the total exactly. The largest total is 3 lines × 3 × 99999 = 899991 fen,
        // which fits in an int.
        const CheckoutOps::Fen card = rng.bounded(int(total + 1));
        // Total, receivable and tendered are equal, so no change is due.
        b.total = b.receivable = b.tendered = CheckoutOps::FenValue(total);
        b.card = CheckoutOps::FenValue(card);
        b.cash = CheckoutOps::FenValue(total - card);
        sale.pickupDays = 7;
        try {
            // The line is printed only after PostSale returns. A kill between the commit and the
            // printf leaves a committed bill that was never reported, which is what
            // --max-unreported allows for. The flush puts each line in the log right away.
            const CheckoutOps::PostedSale p = CheckoutOps::PostSale(&dm, sale);
            std::printf("OK %s %s\n", qPrintable(p.billNo), qPrintable(b.customerNo));
            std::fflush(stdout);
        } catch (const DbError &e) {
            std::printf("FAIL %s\n", qPrintable(e.message()));
            std::fflush(stdout);
            // The first DbError stops the run with exit code 1, and verify counts the FAIL line it
            // leaves.
            return 1;
        }
    }
    return 0;
}

// A statement that fails counts as a problem (a check must not pass by not running).
QStringList g_queryErrors;

// Returns the first column of the first row. It returns a null QVariant both on error and when
// there is no row, and toInt turns that into 0, which would look like a passing count, so errors
// are recorded separately.
QVariant one(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql)) {
        g_queryErrors << sql + QStringLiteral(": ") + q.lastError().text();
        return QVariant();
    }
    return q.next() ? q.value(0) : QVariant();
}

// Reads every log, compares the reported bills with the Jzzd rows, checks that each bill is whole
// and that no row is orphaned, then checks stock, balances and points.
int verify(TFdm &dm, const QStringList &logs, int maxUnreported)
{
    QSqlDatabase db = dm.database();
    QStringList problems;
    const auto check = [&](bool ok, const QString &what) {
        if (!ok)
            problems << what;
    };
    QSet<QString> reported;
    int failures = 0;
    for (const QString &path : logs) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        // A log line reads "OK <bill> <member>", so field 1 is the bill number; value() gives an
        // empty string when that field is missing.
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("OK "))
                reported.insert(QString::fromUtf8(line.split(' ').value(1)));
            else if (line.startsWith("FAIL"))
                ++failures;
        }
    }
    check(failures == 0, QStringLiteral("%1 postings failed").arg(failures));
    QSet<QString> present;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select Zdh from Jzzd"));
    while (q.next())
        present.insert(q.value(0).toString());
    // Any difference between count and count distinct means that some bill number appears twice.
    check(one(db, QStringLiteral("select count(*) - count(distinct Zdh) from Jzzd")).toInt() == 0,
          QStringLiteral("duplicate bill numbers"));
    for (const QString &r : reported)
        check(present.contains(r), QStringLiteral("reported bill %1 missing").arg(r));
    // These are bills present in the database but absent from every log, such as a commit made
    // just before a kill. The limit defaults to 0.
    const int unreported = int((present - reported).size());
    check(unreported <= maxUnreported, QStringLiteral("%1 bills committed but never reported").arg(unreported));
    // Every bill whole, no row without its bill.
    const char *whole[] = {
        "select count(*) from Jzzd where not exists (select 1 from lbxf where JZdh=Zdh)",
        "select count(*) from Jzzd where not exists (select 1 from Fkmx where fkZdh=Zdh)",
        "select count(*) from Jzzd where (select count(*) from YGDGL where YG_zdh=Zdh) <> 1",
        "select count(*) from Jzzd where (select count(*) from Emp_Tv where Tv_Dh=Zdh) <> 1",
        "select count(*) from Jzzd where (select count(*) from Emp_Pd where Pd_Dh=Zdh) <> 1",
        "select count(*) from Jzzd where abs((select sum(fkje) from Fkmx where fkZdh=Zdh) - ysje) > 0.001",
        "select count(*) from Jzzd where abs((select sum(xfje) from lbxf where JZdh=Zdh) - xfje) > 0.001",
        "select count(*) from lbxf where not exists (select 1 from Jzzd where Zdh=JZdh)",
        "select count(*) from Fkmx where not exists (select 1 from Jzzd where Zdh=fkZdh)",
        "select count(*) from YGDGL where not exists (select 1 from Jzzd where Zdh=YG_zdh)",
        "select count(*) from Emp_Tv where not exists (select 1 from Jzzd where Zdh=Tv_Dh)",
        "select count(*) from Emp_Pd where not exists (select 1 from Jzzd where Zdh=Pd_Dh)",
        "select count(*) from jfmx where not exists (select 1 from Jzzd where Zdh=jfzdh)",
    };
    // Each query counts the rows that break one rule, such as a bill with two YGDGL rows, so any
    // nonzero count is a problem.
    for (const char *sql : whole) {
        const int bad = one(db, QString::fromLatin1(sql)).toInt();
        check(bad == 0, QStringLiteral("%1: %2").arg(QString::fromLatin1(sql)).arg(bad));
    }
    // Stock, balances and points changed by exactly the committed bills (to the fen).
    check(one(db, QStringLiteral("select count(*) from kcmx k where abs(%1 - k.kc - coalesce((select sum(xssl) from lbxf "
                                 "where Kcid=k.Kcmxid), 0)) > 1e-9").arg(kStock)).toInt() == 0,
          QStringLiteral("stock differs from the committed lines"));
    // The remaining balance must equal kBalance minus the member's stored-value card ("储值卡")
    // payments, both sides rounded to two decimals.
    check(one(db, QStringLiteral("select count(*) from Emp_jbzl m where round(cast(%1 - m.Empje as numeric), 2) <> "
                                 "round(cast(coalesce((select sum(fkje) from Fkmx where fkmc='储值卡' and Fkkhbh=m.Empid), 0) "
                                 "as numeric), 2)").arg(kBalance)).toInt() == 0,
          QStringLiteral("balances differ from the committed card payments"));
    // Points must equal the ledger sum exactly; a member with no jfmx rows must have 0.
    check(one(db, QStringLiteral("select count(*) from Emp_jbzl m where m.Empjf <> coalesce((select sum(zdjf) from jfmx "
                                 "where Hyid=m.Empid), 0)")).toInt() == 0,
          QStringLiteral("points differ from the ledger"));
    // Points numbers: one earned row per member bill, never two bills under one number.
    check(one(db, QStringLiteral("select count(*) from (select jfzdh from jfmx group by jfzdh, Hyid, jfbm "
                                 "having count(*) > 1) d")).toInt() == 0,
          QStringLiteral("duplicate points numbers"));
    // A check whose statement failed is itself a problem, so the exit code cannot be 0.
    for (const QString &e : g_queryErrors)
        problems << QStringLiteral("check did not run: ") + e;
    QTextStream err(stderr);
    err << "bills " << present.size() << ", reported " << reported.size() << ", unreported " << unreported << Qt::endl;
    for (const QString &p : problems)
        err << "PROBLEM: " << p << Qt::endl;
    // Exit code 0 means every check passed and 1 means at least one problem; main uses 2 for usage
    // or open errors.
    return problems.isEmpty() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // A command and a FOLDER are the minimum arguments.
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: checkout_driver init|post|verify FOLDER ...\n");
        return 2;
    }
    // All three commands open the database found in FOLDER.
    TFdm dm(args[2]);
    if (!dm.Connected()) {
        std::fprintf(stderr, "database did not open: %s\n", qPrintable(dm.openError()));
        return 2;
    }
    session(dm);
    if (args[1] == QLatin1String("init"))
        return init(dm);
    // post needs COUNT and SEED. With fewer arguments it falls through to exit code 2, and a
    // non-numeric COUNT becomes 0, so nothing is posted.
    if (args[1] == QLatin1String("post") && args.size() >= 5)
        return post(dm, args[3].toInt(), args[4].toUInt());
    if (args[1] == QLatin1String("verify")) {
        QStringList logs = args.mid(3);
        int maxUnreported = 0;
        // Everything from --max-unreported on is cut from the log list, so log paths must come
        // before the option.
        const int at = logs.indexOf(QStringLiteral("--max-unreported"));
        if (at >= 0) {
            maxUnreported = logs.value(at + 1).toInt();
            logs = logs.mid(0, at);
        }
        return verify(dm, logs, maxUnreported);
    }
    return 2;
}
