// Purchase posting: numbering, stock-line identity, moving-average cost, expiries,
// all-or-nothing, and the stock lines other documents reuse.
#include "TestEnv.h"
#include "stock/StockPosting.h"

#include <QtTest>

namespace {

// Exercises Purchase::post, Purchase::check and Purchase::amountText, plus the StockLines helper,
// against a fresh TestEnv database in each test. That database is seeded with a warehouse, and its
// clock reads 2024-01-05 10:00 in every expectation. The three helpers build an xfxm item row, a
// PurchaseLine and a PurchaseDocument with fixed supplier, warehouse 000 and operator Admin. Each
// test posts documents through them and then reads hd, hdmx, kcmx, xfxm and xtrz back as text.
// Each data-driven slot pairs its _data table with a body that fetches the columns in the same
// order.
void addItem(TestEnv &env, const QString &code, double cost = 0, double price = 0)
{
    env.exec("insert into xfxm(Xmbm,xmmc,xmjhj,xmcbj,xmzs,xmfl) values(:a,:b,:c,:d,1,'护理')",
             {{"a", code}, {"b", QStringLiteral("护理液") + code}, {"c", price}, {"d", cost}});
}

// Quantity and price stay text so that tests can pass unparsable values. Quality and packaging are
// fixed here and end up in hdmxzlqk and hdmxbzqk.
PurchaseLine line(const QString &code, const QString &quantity, const QString &price, int row = 1)
{
    PurchaseLine l;
    l.row = row;
    l.code = code;
    l.name = QStringLiteral("护理液") + code;
    l.quantity = quantity;
    l.price = price;
    l.quality = QStringLiteral("合格");
    l.packaging = QStringLiteral("完好");
    return l;
}

// The date is left unset, which pickedDateLogged shows is posted as the server time. Warehouse 000
// becomes HdrK and every line's hdmxck.
PurchaseDocument document(const QVector<PurchaseLine> &lines)
{
    PurchaseDocument d;
    d.supplierCode = "001";
    d.supplierName = QStringLiteral("明月光学");
    d.warehouse = "000";
    d.remark = QStringLiteral("到货");
    d.operatorCode = "Admin";
    d.lines = lines;
    return d;
}

} // namespace

class TestPurchase : public QObject {
    Q_OBJECT

private slots:
    void numbering()
    {
        TestEnv env;
        addItem(env, "A1");
        // Two posts on the same day: the sequence at the end of the number goes from 0000 to 0001.
        const PurchaseResult first = Purchase::post(env.dm.get(), document({line("A1", "2", "3.50")}));
        const PurchaseResult second = Purchase::post(env.dm.get(), document({line("A1", "1", "3.50")}));
        QCOMPARE(first.number, QStringLiteral("JH2401050000"));
        QCOMPARE(second.number, QStringLiteral("JH2401050001"));
        // The header and its lines carry the number used.
        QCOMPARE(env.rows("select hddjh,hdghsgm,hdghsmc,hdys,hdss,hdczy,hdbz,hdlx,HdrK,HdcK,hdsj from hd order by hddjh")
                     .first(),
                 (QStringList{"JH2401050000", "001", "明月光学", "7", "7", "Admin", "到货", "JH", "000", "*",
                              "2024-01-05 10:00:00"}));
        // Only the second document's number is on its single detail line.
        QCOMPARE(env.count("hdmx where Hdmxdh='JH2401050001'"), 1);
        // Price 3.50 comes back as 3.5 and the amount as 7, that is 2 × 3.50. An unset expiry is
        // stored as NULL, which rows renders as <null>.
        QCOMPARE(env.rows("select hdmxbm,hdmxsl,hdmxdj,hdmxje,hdmxghbm,hdmxzl,hdmxck,hdmxzlqk,hdmxbzqk,hdmxysr,hdmxyxq "
                          "from hdmx where Hdmxdh='JH2401050000'"),
                 (QList<QStringList>{{"A1", "2", "3.5", "7", "001", "1", "000", "合格", "完好", "Admin", "<null>"}}));
    }

    void quantityZeroSkippedWholly()
    {
        TestEnv env;
        addItem(env, "A1", 2.0, 2.0);
        addItem(env, "B1", 4.0, 4.0);
        const PurchaseResult r =
            Purchase::post(env.dm.get(), document({line("A1", "0", "9.00", 1), line("B1", "3", "5.00", 2)}));
        QCOMPARE(r.lines, 1);
        QCOMPARE(env.count("hdmx"), 1);
        QCOMPARE(env.count("kcmx where bh='A1'"), 0);
        QCOMPARE(env.rows("select xmjhj,xmcbj from xfxm where Xmbm='A1'"), (QList<QStringList>{{"2", "2"}}));
        QCOMPARE(env.scalar("select hdys from hd").toDouble(), 15.0);
    }

    void nothingToPostStoresNothing()
    {
        TestEnv env;
        addItem(env, "A1");
        const PurchaseResult r = Purchase::post(env.dm.get(), document({line("A1", "0", "1")}));
        // With every line at zero, the post returns an empty number and writes neither a header
        // nor any lines.
        QVERIFY(r.number.isEmpty());
        QCOMPARE(env.count("hd"), 0);
        QCOMPARE(env.count("hdmx"), 0);
    }

    // One receipt, then a second one that differs in one value (or not).
    void stockLineIdentity_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("lines");
        // Each row posts quantity 2 twice, and lines is the number of kcmx rows that result. A
        // value of 1 means the second value matched the first after trimming and date normalising,
        // for example 20270630 matching 2027-06-30.
        QTest::newRow("same") << "ph" << "P1" << "P1" << 1;
        QTest::newRow("batch") << "ph" << "P1" << "P2" << 2;
        QTest::newRow("batch with a blank") << "ph" << "P1" << "P1 " << 1;
        QTest::newRow("expiry") << "yxq" << "2027-06-30" << "2027-07-01" << 2;
        QTest::newRow("expiry as digits") << "yxq" << "2027-06-30" << "20270630" << 1;
        QTest::newRow("sphere") << "KcZD1" << "-1.00" << "-1.25" << 2;
        QTest::newRow("cylinder") << "KcZD2" << "-0.50" << "-0.75" << 2;
        QTest::newRow("colour") << "KcZD3" << "灰" << "茶" << 2;
        QTest::newRow("model") << "KcZD4" << "M1" << "M2" << 2;
        QTest::newRow("material") << "KcZD5" << "树脂" << "玻璃" << 2;
        QTest::newRow("coating") << "KcZD6" << "绿膜" << "蓝膜" << 2;
        QTest::newRow("coating blank") << "KcZD6" << "" << "  " << 1;
        QTest::newRow("warehouse") << "CkNum" << "000" << "001" << 2;
        QTest::newRow("item") << "bh" << "A1" << "B1" << 2;
    }
    void stockLineIdentity()
    {
        QFETCH(QString, field);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(int, lines);
        TestEnv env;
        addItem(env, "A1");
        addItem(env, "B1");
        // Builds one A1 line of 2 at 1.00 with only the named field set to value; every other key
        // field keeps its default.
        auto receive = [&](const QString &value) {
            PurchaseLine l = line("A1", "2", "1.00");
            PurchaseDocument d = document({});
            if (field == "ph") l.batch = value;
            if (field == "yxq") l.expiry = value;
            if (field == "KcZD1") l.sphere = value;
            if (field == "KcZD2") l.cylinder = value;
            if (field == "KcZD3") l.colour = value;
            if (field == "KcZD4") l.model = value;
            if (field == "KcZD5") l.material = value;
            if (field == "KcZD6") l.coating = value;
            if (field == "CkNum") d.warehouse = value;
            if (field == "bh") l.code = value;
            d.lines = {l};
            Purchase::post(env.dm.get(), d);
        };
        receive(first);
        receive(second);
        QCOMPARE(env.count("kcmx"), lines);
        // However the receipts split across rows, 2 + 2 = 4 must be in stock.
        QCOMPARE(env.scalar("select sum(kc) from kcmx").toDouble(), 4.0);
        // What is compared is what is stored: trimmed, never NULL.
        QCOMPARE(env.count(QStringLiteral("kcmx where %1 is null or %1 <> trim(%1)").arg(field)), 0);
        // The key columns that were never set must also be stored as non-NULL, and so must dw.
        QCOMPARE(env.count("kcmx where ph is null or yxq is null or KcZD1 is null or KcZD6 is null or dw is null"), 0);
    }

    // A line written by another path with NULL values is the line of empty values.
    void nullCountsAsEmpty()
    {
        TestEnv env;
        addItem(env, "A1");
        // The row's NULLs and its single-space coating must match the posted line's empty values.
        // Its stock of 5 therefore grows by 2 to 7 instead of a second row appearing.
        env.exec("insert into kcmx(bh,kc,CkNum,ph,yxq,KcZD1,KcZD2,KcZD3,KcZD4,KcZD5,KcZD6) "
                 "values('A1',5,'000',NULL,NULL,NULL,NULL,NULL,NULL,NULL,' ')");
        Purchase::post(env.dm.get(), document({line("A1", "2", "1.00")}));
        QCOMPARE(env.count("kcmx"), 1);
        QCOMPARE(env.scalar("select kc from kcmx").toDouble(), 7.0);
    }

    void stockLinesReused()
    {
        TestEnv env;
        // StockLines works inside an open DbTransaction, and env.rows reads the table only after
        // commit.
        DbTransaction tx(env.dm.get());
        StockLines lines(env.dm.get());
        StockLineKey k;
        k.code = "A1";
        k.warehouse = "000";
        k.batch = " B7 ";
        // add returns the id of the row it created or updated. The batch " B7 " is stored trimmed,
        // so find and the later add with "B7" reach the same row.
        const qint64 id = lines.add(k, 3, "2024-01-05 10:00:00");
        QCOMPARE(lines.find(k), id);
        k.batch = "B7";
        // Adding -1 reuses the same id and leaves 3 - 1 = 2, which itemStock reports as the item's
        // total.
        QCOMPARE(lines.add(k, -1, "2024-01-05 10:00:00"), id);
        QCOMPARE(lines.itemStock("A1"), 2.0);
        k.warehouse = "001";
        // Changing only the warehouse gives a different key, and find answers -1 when no row
        // matches.
        QCOMPARE(lines.find(k), qint64(-1));
        tx.commit();
        // The stored row keeps the created text passed to add and has Kcbszt 0.
        QCOMPARE(env.rows("select bh,kc,ph,CkNum,Kcbszt,created from kcmx"),
                 (QList<QStringList>{{"A1", "2", "B7", "000", "0", "2024-01-05 10:00:00"}}));
    }

    void averageCost_data()
    {
        QTest::addColumn<QString>("stock");   // "kc@cost" of the item's existing line, or empty
        QTest::addColumn<QStringList>("receipts"); // "quantity@price" lines of one document
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("price");
        // cost is the expected xmcbj and price the expected xmjhj. Cost is the stock-weighted mean
        // of the old cost and the receipt price, rounded to two places: 2 at 1.00 plus 1 at 2.00
        // gives (2 + 2) / 3 = 1.33. Price is the last receipt's price.
        QTest::newRow("no stock") << "" << QStringList{"10@5.00"} << "5" << "5";
        QTest::newRow("weighted, rounded") << "2@1.00" << QStringList{"1@2.00"} << "1.33" << "2";
        QTest::newRow("stock 10 at 5, 10 at 7") << "10@5.00" << QStringList{"10@7.00"} << "6" << "7";
        // A receipt of -5 leaves the cost at 4 but still sets the price to 9. With stock at -4
        // only the receipt has weight, so the cost is (0 + 70) / 10 = 7.
        QTest::newRow("quantity and stock not above zero") << "3@4.00" << QStringList{"-5@9.00"} << "4" << "9";
        QTest::newRow("negative stock weighs nothing") << "-4@5.00" << QStringList{"10@7.00"} << "7" << "7";
        // Lines of one document chain: 10 at 5 plus 10 at 7 gives 20 at 6, and then 20 at 6 plus
        // 10 at 9 gives (120 + 90) / 30 = 7.
        QTest::newRow("two lines of one item chain") << "10@5.00" << QStringList{"10@7.00", "10@9.00"} << "7" << "9";
    }
    void averageCost()
    {
        QFETCH(QString, stock);
        QFETCH(QStringList, receipts);
        QFETCH(QString, cost);
        QFETCH(QString, price);
        TestEnv env;
        // Without a stock row the item starts at cost 3, and the no-stock case shows that this
        // cost carries no weight: the cost becomes 5.
        double startCost = 3.0;
        if (!stock.isEmpty()) {
            const QStringList s = stock.split('@');
            startCost = s.at(1).toDouble();
            // Stock in another warehouse counts too.
            env.exec("insert into kcmx(bh,kc,CkNum) values('A1',:k,'009')", {{"k", s.at(0).toDouble()}});
        }
        // The item's price starts at 1, so every expected price comes from the receipts.
        addItem(env, "A1", startCost, 1.0);
        QVector<PurchaseLine> lines;
        for (const QString &r : receipts)
            lines.append(line("A1", r.split('@').at(0), r.split('@').at(1), int(lines.size()) + 1));
        Purchase::post(env.dm.get(), document(lines));
        QCOMPARE(env.rows("select xmcbj,xmjhj from xfxm"), (QList<QStringList>{{cost, price}}));
    }

    void expiryStoredAsDate()
    {
        TestEnv env;
        addItem(env, "A1");
        PurchaseLine l = line("A1", "1", "1");
        // An eight-digit expiry is written to both kcmx.yxq and hdmx.hdmxyxq as yyyy-MM-dd.
        l.expiry = "20270630";
        Purchase::post(env.dm.get(), document({l}));
        QCOMPARE(env.scalar("select yxq from kcmx").toString(), QStringLiteral("2027-06-30"));
        QCOMPARE(env.scalar("select hdmxyxq from hdmx").toString(), QStringLiteral("2027-06-30"));
    }

    void checksStopBeforeWriting_data()
    {
        QTest::addColumn<QStringList>("expiries");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("message");
        // check names the bad rows by number, each followed by a comma. Here 2027 and 20271340
        // fail, while an empty expiry and 20270630 pass; when every row passes, check returns an
        // empty string.
        QTest::newRow("bad expiries") << QStringList{"", "2027", "20270630", "20271340"} << QStringList{"A1", "A1", "A1", "A1"}
                                      << "第2,4,行有效期不合法！";
        // Codes X9 and X8 are not in xfxm, so rows 2 and 4 are named.
        QTest::newRow("unknown codes") << QStringList{"", "", "", ""} << QStringList{"A1", "X9", "A1", "X8"}
                                       << "第2,4,行编码不存在！";
        QTest::newRow("fine") << QStringList{"2027-06-30", "", "", ""} << QStringList{"A1", "A1", "A1", "A1"} << "";
    }
    void checksStopBeforeWriting()
    {
        QFETCH(QStringList, expiries);
        QFETCH(QStringList, codes);
        QFETCH(QString, message);
        TestEnv env;
        addItem(env, "A1");
        QVector<PurchaseLine> lines;
        for (int i = 0; i < codes.size(); ++i) {
            PurchaseLine l = line(codes.at(i), "1", "1", i + 1);
            l.expiry = expiries.at(i);
            lines.append(l);
        }
        QCOMPARE(Purchase::check(env.dm.get(), document(lines)), message);
    }

    // A bad value or a database error anywhere leaves nothing behind.
    void allOrNothing_data()
    {
        QTest::addColumn<QString>("badQuantity");
        QTest::addColumn<QString>("badPrice");
        QTest::addColumn<bool>("trigger");
        QTest::newRow("quantity on line 150") << "abc" << "" << false;
        QTest::newRow("empty price on line 150") << "" << " " << false;
        QTest::newRow("database error on line 150") << "" << "" << true;
    }
    void allOrNothing()
    {
        QFETCH(QString, badQuantity);
        QFETCH(QString, badPrice);
        QFETCH(bool, trigger);
        TestEnv env;
        addItem(env, "A1", 1.0, 1.0);
        addItem(env, "B1", 1.0, 1.0);
        env.exec("insert into kcmx(bh,kc,CkNum,ph,yxq,KcZD1,KcZD2,KcZD3,KcZD4,KcZD5,KcZD6) "
                 "values('A1',5,'000','','','','','','','','')");
        // failChanges is given a name, the operation, the table and a condition on the new row;
        // here it refuses only the B1 detail line.
        if (trigger)
            QVERIFY(TestEnv::failChanges(env.dm.get(), "refuse", "INSERT", "hdmx", "NEW.hdmxbm = 'B1'"));
        QVector<PurchaseLine> lines;
        for (int i = 1; i <= 160; ++i)
            lines.append(line(i == 150 ? "B1" : "A1", "1", "2.00", i));
        if (!badQuantity.isEmpty())
            lines[149].quantity = badQuantity;
        if (!badPrice.isEmpty())
            lines[149].price = badPrice;
        // threw becomes true only when the expected exception type arrives: PostingError for a bad
        // value, DbError for the refused insert. Any other outcome fails QVERIFY.
        bool threw = false;
        try {
            Purchase::post(env.dm.get(), document(lines));
        } catch (const PostingError &) {
            threw = !trigger;
        } catch (const DbError &) {
            threw = trigger;
        }
        QVERIFY(threw);
        // Afterwards no header or line exists, A1's stock row is still 5, its price and cost are
        // still 1, and the transaction depth is back to 0.
        QCOMPARE(env.count("hd"), 0);
        QCOMPARE(env.count("hdmx"), 0);
        QCOMPARE(env.rows("select bh,kc from kcmx"), (QList<QStringList>{{"A1", "5"}}));
        QCOMPARE(env.rows("select xmjhj,xmcbj from xfxm where Xmbm='A1'"), (QList<QStringList>{{"1", "1"}}));
        QCOMPARE(env.dm->transactionDepth(), 0);
    }

    // The total is the sum of the lines' amounts, each price × quantity in fen.
    void amounts_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("amount");
        QTest::newRow("plain") << "12.5" << "5" << "62.50";
        // Half a fen rounds up. As a double, 1.005 lies just below 1.005, so the expected 1.01
        // needs rounding by the decimal value as written.
        QTest::newRow("half fen up") << "1.005" << "1" << "1.01";
        QTest::newRow("decimal quantity") << "0.35" << "3" << "1.05";
        // The sign carries through: 2 × -1.5 = -3.00.
        QTest::newRow("negative") << "2" << "-1.5" << "-3.00";
        // Text that is not a number, or an empty quantity, gives 0.00 rather than an error.
        QTest::newRow("not a number") << "abc" << "2" << "0.00";
        QTest::newRow("empty quantity") << "2" << "" << "0.00";
    }
    void amounts()
    {
        QFETCH(QString, price);
        QFETCH(QString, quantity);
        QFETCH(QString, amount);
        QCOMPARE(Purchase::amountText(price, quantity), amount);
    }

    // A date that differs from the server time at hour level is logged.
    void pickedDateLogged_data()
    {
        QTest::addColumn<QDateTime>("date");
        QTest::addColumn<QString>("log");
        QTest::newRow("server time") << QDateTime() << "";
        QTest::newRow("same hour") << QDateTime(QDate(2024, 1, 5), QTime(10, 40)) << "";
        // The log gives both dates only to the hour, while hdsj keeps the picked time to the
        // second.
        QTest::newRow("earlier day")
            << QDateTime(QDate(2024, 1, 3), QTime(10, 0, 7)) << "采购单JH2401050000更改日期从2024-01-05 10到2024-01-03 10";
    }
    void pickedDateLogged()
    {
        QFETCH(QDateTime, date);
        QFETCH(QString, log);
        TestEnv env;
        addItem(env, "A1");
        PurchaseDocument d = document({line("A1", "1", "1")});
        d.date = date;
        Purchase::post(env.dm.get(), d);
        // An invalid date stands for the server time of 2024-01-05 10:00, and each detail line's
        // hdmxsj must equal the header's time.
        QCOMPARE(env.scalar("select hdsj from hd").toString(),
                 (date.isValid() ? date : QDateTime(QDate(2024, 1, 5), QTime(10, 0))).toString("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(env.scalar("select hdmxsj from hdmx").toString(), env.scalar("select hdsj from hd").toString());
        QCOMPARE(env.count("xtrz where xtrz_lb='YC'"), log.isEmpty() ? 0 : 1);
        if (!log.isEmpty())
            QCOMPARE(env.scalar("select xtrz_nr from xtrz where xtrz_lb='YC'").toString(), log);
    }

    void warehouseSeeded()
    {
        TestEnv env;
        // TestEnv seeds exactly one warehouse, 000, which is the warehouse the documents here use.
        QCOMPARE(env.rows("select code,mc from Base"), (QList<QStringList>{{"000", "主库房"}}));
    }
};

QTEST_MAIN(TestPurchase)
#include "tst_purchase.moc"
