// Item search: the indexed condition selects exactly the rows of the plain LIKE one.
#include "SearchExpect.h"
#include "TestEnv.h"
#include "data/ItemSearch.h"

#include <QSqlQuery>
#include <QtTest>

namespace {

// One test item: code, name, mnemonic and barcode; a null barcode pointer is stored as SQL NULL.
struct Item {
    const char *code, *name, *jp, *bar;
};
// The items include quotes, a backslash, % and _, non-ASCII letters in both cases and a character
// outside the BMP, so the indexed condition meets text that needs escaping or careful case rules.
const Item kItems[] = {
    {"2401050000", "依视路钻晶A4 1.60", "yslzja4", "6901234567890"},
    {"2401050001", "蔡司莲花膜 1.67", "cslhm", "6901234567891"},
    {"2401050002", "明月PMC 1.56", "mypmc", nullptr},
    {"2401050003", "豪雅唯炫", "hywx", "4901234000017"},
    {"A-77", "Sport_Frame 50%", "sportframe", ""},
    {"b'q", "带\"引号\"的名称", "dyhdmc", "x"},
    {"2401050004", "镜", "j", "7"},
    {"2401050005", "ÄBC", "äbc", "ÄB"},
    {"2401050006", "𠀋字", "z", nullptr},
    {"2401050007", "C:\\b", "cb", nullptr},
};

// Codes of the items holding term in one of the chosen columns (code, name, mnemonic,
// barcode), worked out here: what LIKE answers for a term without wildcards on either engine.
QStringList holders(const QString &term, int columns)
{
    QStringList out;
    for (const Item &it : kItems) {
        const char *values[] = {it.code, it.name, it.jp, it.bar};
        const int flags[] = {ItemSearch::Code, ItemSearch::Name, ItemSearch::Mnemonic, ItemSearch::Barcode};
        // An item is listed once even when several chosen columns hold the term; the same
        // asciiLower fold is applied to value and term before the substring test.
        for (int i = 0; i < 4; ++i)
            if ((columns & flags[i]) && values[i] &&
                asciiLower(QString::fromUtf8(values[i])).contains(asciiLower(term))) {
                out << QString::fromUtf8(it.code);
                break;
            }
    }
    // Sorted so the list can be compared directly with the Xmbm-ordered rows that codes() returns.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return asciiLower(a) < asciiLower(b); });
    return out;
}

// Every item gets category 镜片, the filter codes() applies, so only these rows take part in a
// search.
void fill(TestEnv &env)
{
    for (const Item &it : kItems)
        env.exec("insert into xfxm(Xmbm,xmmc,Xmjp,xmBar,xmfl) values(:a,:b,:c,:d,'镜片')",
                 {{"a", QString::fromUtf8(it.code)},
                  {"b", QString::fromUtf8(it.name)},
                  {"c", QString::fromUtf8(it.jp)},
                  {"d", it.bar ? QVariant(QString::fromUtf8(it.bar)) : QVariant()}});
}

// The condition is pasted into the statement as SQL text, so it must carry its own quoting.
QStringList codes(TestEnv &env, const QString &condition)
{
    QStringList out;
    for (const QStringList &r : env.rows("select Xmbm from Xfxm where xmfl='镜片' and " + condition + " order by Xmbm"))
        out << r.first();
    return out;
}

} // namespace

class TestItemSearch : public QObject {
    Q_OBJECT

private slots:
    // path is the expected route, compared through enginePath with what pathFor reports: 1 for
    // terms holding % or _, 3 for terms of one or two characters ('𠀋' counting as one), 2 for
    // longer ones.
    void sameRowsAsLike_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("path");
        const int list = ItemSearch::ListColumns, all = ItemSearch::AllColumns;
        QTest::newRow("code fragment") << "0500" << list << 2;
        QTest::newRow("whole code") << "2401050003" << list << 2;
        QTest::newRow("name, Chinese") << "钻晶" << list << 3;
        QTest::newRow("name, three characters") << "莲花膜" << list << 2;
        QTest::newRow("mnemonic") << "ysl" << list << 2;
        QTest::newRow("ASCII case") << "PMC" << list << 2;
        QTest::newRow("ASCII case, lower") << "pmc" << list << 2;
        QTest::newRow("ASCII case, short") << "a4" << list << 3;
        QTest::newRow("one character") << "镜" << list << 3;
        QTest::newRow("one letter") << "j" << list << 3;
        QTest::newRow("one digit") << "7" << list << 3;
        QTest::newRow("space inside") << "A4 1" << list << 2;
        QTest::newRow("barcode") << "123400" << all << 2;
        // ListColumns leaves out the barcode, so the digits that match under AllColumns must find
        // no item here.
        QTest::newRow("barcode not in the list columns") << "123400" << list << 2;
        QTest::newRow("non-ASCII letters keep their case") << "äb" << all << 3;
        QTest::newRow("non-ASCII letters keep their case, 3") << "ÄBC" << all << 2;
        QTest::newRow("outside the BMP") << "𠀋" << list << 3;
        QTest::newRow("quote") << "b'q" << list << 2;
        QTest::newRow("backslash stands for itself") << ":\\b" << list << 2;
        QTest::newRow("backslash stands for itself, short") << "\\b" << list << 3;
        QTest::newRow("double quote") << "\"引号\"" << list << 2;
        // With a wildcard the expected rows are the plain LIKE's own answer, not a substring
        // match.
        QTest::newRow("percent is a wildcard") << "50%" << list << 1;
        QTest::newRow("underscore is a wildcard") << "t_F" << list << 1;
        QTest::newRow("miss") << "没有这个" << list << 2;
        QTest::newRow("short miss") << "qz" << list << 3;
    }
    void sameRowsAsLike()
    {
        QFETCH(QString, term);
        QFETCH(int, columns);
        QFETCH(int, path);
        TestEnv env;
        fill(env);
        QVERIFY(ItemSearch::indexPresent(env.dm.get()));
        // The index must exist from setup before the route and rows are checked.
        QCOMPARE(ItemSearch::pathFor(env.dm.get(), term, columns), enginePath(path, term));
        const QString indexed = ItemSearch::condition(env.dm.get(), term, columns, "Xfxm");
        // A term with wildcards is held to the plain test; any other to the items that hold it.
        QCOMPARE(codes(env, indexed),
                 path == 1 ? codes(env, ItemSearch::plainCondition(term, columns, "Xfxm")) : holders(term, columns));
    }

    // The triggers keep the index with every insert, change and delete.
    void indexFollowsChanges()
    {
        TestEnv env;
        fill(env);
        // Searches every column, so changes to the code show up as well as changes to the name.
        auto search = [&](const QString &term) {
            return codes(env, ItemSearch::condition(env.dm.get(), term, ItemSearch::AllColumns, "Xfxm"));
        };
        QCOMPARE(search("唯炫"), QStringList({"2401050003"}));
        env.exec("update xfxm set xmmc='豪雅新名' where Xmbm='2401050003'");
        // The old name's pieces leave the index when the name changes.
        QCOMPARE(search("唯炫"), QStringList());
        QCOMPARE(search("雅新名"), QStringList({"2401050003"}));
        // A single character takes the short route and must follow the change as well.
        QCOMPARE(search("新"), QStringList({"2401050003"}));
        // A change of other columns leaves the index as it is.
        env.exec("update xfxm set xmxsj=10 where Xmbm='2401050003'");
        QCOMPARE(search("雅新名"), QStringList({"2401050003"}));
        // Changing only the code must re-key the entry, so the new code is found.
        env.exec("update xfxm set Xmbm='Z9' where Xmbm='2401050003'");
        QCOMPARE(search("Z9"), QStringList({"Z9"}));
        env.exec("delete from xfxm where Xmbm='Z9'");
        // Deleting the item removes it from both the long and the one-character searches.
        QCOMPARE(search("雅新名"), QStringList());
        QCOMPARE(search("新"), QStringList());
    }

    // Built on a file that already holds items, and again without harm.
    void indexBuiltFromExistingItems()
    {
        TestEnv env;
        QSqlDatabase db = env.dm->database();
        // Drops the index (PostgreSQL) or the insert trigger (SQLite) so the items below go in
        // unindexed.
        QVERIFY(QSqlQuery(db).exec(TestEnv::onPostgres() ? "drop index xfxm_trgm_xmmc" : "drop trigger xfxm_search_ai"));
        fill(env);
        QVERIFY(!ItemSearch::indexPresent(env.dm.get()));
        // Without the index the plain condition answers.
        QCOMPARE(ItemSearch::pathFor(env.dm.get(), "钻晶", ItemSearch::ListColumns), 1);
        ItemSearch::createIndex(db);
        // Called twice: building over an existing index must not fail, and the searches below
        // still return one code each.
        ItemSearch::createIndex(db);
        QVERIFY(ItemSearch::indexPresent(env.dm.get()));
        QCOMPARE(codes(env, ItemSearch::condition(env.dm.get(), "钻晶", ItemSearch::ListColumns, "Xfxm")),
                 QStringList({"2401050000"}));
        QCOMPARE(codes(env, ItemSearch::condition(env.dm.get(), "莲花膜", ItemSearch::ListColumns, "Xfxm")),
                 QStringList({"2401050001"}));
    }

    // A term that most items contain is answered by walking the items; a value longer than
    // the short index covers sends short terms to the plain condition.
    void commonTermsAndLongValues()
    {
        if (TestEnv::onPostgres())
            QSKIP("the server's planner weighs index and walk itself; no short-piece index there");
        TestEnv env;
        // Adds one item named 常见镜片n for each xfxm_seq number n up to CommonTermHits + 10; 镜片 and
        // 常见镜 then count as common and go to the plain walk, path 1.
        QVERIFY(QSqlQuery(env.dm->database())
                    .exec("insert into xfxm(Xmbm,xmmc,xmfl) select 'C' || n, '常见镜片' || n, '镜片' from xfxm_seq "
                          "where n <= " + QString::number(ItemSearch::CommonTermHits + 10)));
        QCOMPARE(ItemSearch::pathFor(env.dm.get(), "镜片", ItemSearch::ListColumns), 1);
        QCOMPARE(ItemSearch::pathFor(env.dm.get(), "常见镜", ItemSearch::ListColumns), 1);
        // A rare five-character code still uses the index.
        QCOMPARE(ItemSearch::pathFor(env.dm.get(), "C3001", ItemSearch::ListColumns), 2);
        QCOMPARE(ItemSearch::pathFor(env.dm.get(), "罕", ItemSearch::ListColumns), 3);
        // The name is one character longer than ShortIndexLength and ends in 罕, so the short index
        // does not cover it; even the one-character term falls back to the plain condition, which
        // still finds L1.
        env.exec("insert into xfxm(Xmbm,xmmc,xmfl) values('L1',:n,'镜片')",
                 {{"n", QString(ItemSearch::ShortIndexLength, QChar('x')) + QStringLiteral("罕")}});
        QCOMPARE(ItemSearch::pathFor(env.dm.get(), "罕", ItemSearch::ListColumns), 1);
        QCOMPARE(codes(env, ItemSearch::condition(env.dm.get(), "罕", ItemSearch::ListColumns, "Xfxm")),
                 QStringList({"L1"}));
        env.exec("delete from xfxm where Xmbm='L1'");
        // With the long value gone, the short index serves 罕 again.
        QCOMPARE(ItemSearch::pathFor(env.dm.get(), "罕", ItemSearch::ListColumns), 3);
    }

    void emptyTerm()
    {
        TestEnv env;
        // An empty term yields no condition at all, so the caller applies no filter.
        QVERIFY(ItemSearch::condition(env.dm.get(), QString(), ItemSearch::ListColumns).isEmpty());
        // The plain form ORs a LIKE with the term between % signs over code, name and mnemonic,
        // each column qualified by the table name given; ListColumns has no barcode.
        QCOMPARE(ItemSearch::plainCondition("k", ItemSearch::ListColumns, "Xfxm"),
                 QStringLiteral("((Xfxm.Xmbm like '%k%')or(Xfxm.xmmc like '%k%')or(Xfxm.Xmjp like '%k%'))"));
    }
};

QTEST_MAIN(TestItemSearch)
#include "tst_itemsearch.moc"
