// Member search: every answer selects exactly the rows, in the order, of the plain LIKE
// test, on a generated set of members and after edits.
#include "SearchExpect.h"
#include "TestEnv.h"
#include "data/JetSql.h"
#include "data/TextIndex.h"
#include "members/MemberSearch.h"

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Values with the cases LIKE decides on: ASCII case, non-ASCII letters, quotes, wildcard
// characters in the data, NULL and empty columns, characters outside the BMP.
const char *const kNames[] = {"张三", "张三丰", "李四", "王小明", "Anna Li", "anna", "ÄBC", "äbc",
                              "o'Neil", "50%折", "a_b", "𠀋字", "", nullptr, "欧阳修", "明明"};
const char *const kPhones[] = {"13800138000", "13912345678", "021-5550123", nullptr, "", "1880000"};
const char *const kAddresses[] = {"上海市浦东新区", "北京市海淀区", "Main St. 5", nullptr, "广州", "C:\\b区"};
const char *const kSexes[] = {"男", "女", nullptr};

QVariant pick(QRandomGenerator &r, const char *const *values, int n)
{
    const char *v = values[r.bounded(n)];
    return v ? QVariant(QString::fromUtf8(v)) : QVariant();
}

// count members with a few registration instants shared (ties order by Empid).
void fill(TestEnv &env, int count, quint32 seed = 7)
{
    QRandomGenerator r(seed);
    DbTransaction tx(env.dm.get());
    for (int i = 0; i < count; ++i) {
        const QVariant name = pick(r, kNames, std::size(kNames));
        env.exec("insert into Emp_jbzl(Empid,EmpCard,Empcode,Empname,EmpSex,EmpPhone,Emptel,Empdz,Emppym,Empcjsj) "
                 "values(:id,:card,:code,:name,:sex,:phone,:tel,:dz,:py,:t)",
                 {{"id", QStringLiteral("M%1").arg(r.bounded(100000), 6, 10, QChar('0')) + QString::number(i)},
                  {"card", QStringLiteral("C%1").arg(i, 5, 10, QChar('0')) + (seed == 7 ? QString() : QString::number(seed))},
                  {"code", i % 7 == 0 ? QVariant() : QVariant(QStringLiteral("K%1x").arg(i))},
                  {"name", name},
                  {"sex", pick(r, kSexes, std::size(kSexes))},
                  {"phone", pick(r, kPhones, std::size(kPhones))},
                  {"tel", i % 3 ? QVariant() : QVariant(QStringLiteral("0571-%1").arg(i))},
                  {"dz", pick(r, kAddresses, std::size(kAddresses))},
                  {"py", name.isNull() ? QVariant() : QVariant(i % 2 ? "zs" : "WXM")},
                  {"t", QStringLiteral("2024-01-%1 09:00:00").arg(1 + r.bounded(4), 2, 10, QChar('0'))}});
    }
    tx.commit();
}

QStringList plainIds(TestEnv &env, const QString &term, int columns, int limit)
{
    QStringList out;
    const QString top = limit > 0 ? QStringLiteral("top %1 ").arg(limit) : QString();
    for (const QStringList &row :
         env.rows("select " + top + "Empid from Emp_jbzl where " + MemberSearch::plainCondition(term, columns) +
                  " order by Empcjsj,Empid"))
        out << row.first();
    return out;
}

QStringList conditionIds(TestEnv &env, const QString &term, int columns)
{
    const MemberSearch::Condition c = MemberSearch::condition(env.dm.get(), term, columns);
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    env.dm->execute("select Empid from Emp_jbzl where 1=1 and " + c.sql + " order by Empcjsj,Empid", c.params,
                    &fields, &rows);
    QStringList out;
    for (const auto &r : rows)
        out << r.value(0).toString();
    return out;
}

// The members holding term in one of the chosen columns, worked out here from the rows
// (registration order, ties by id): what LIKE answers for a term without wildcards on
// either engine.
QStringList holders(TestEnv &env, const QString &term, int columns)
{
    const int flags[] = {MemberSearch::Card,  MemberSearch::SelfNo,   MemberSearch::Name,    MemberSearch::Sex,
                         MemberSearch::Phone, MemberSearch::Landline, MemberSearch::Address, MemberSearch::Pinyin};
    QStringList out;
    for (const QStringList &r : env.rows("select Empid,EmpCard,Empcode,Empname,EmpSex,EmpPhone,Emptel,Empdz,Emppym "
                                         "from Emp_jbzl order by Empcjsj,Empid"))
        for (int i = 0; i < 8; ++i)
            if ((columns & flags[i]) && asciiLower(r.at(i + 1)).contains(asciiLower(term))) {
                out << r.first();
                break;
            }
    return out;
}

struct Term {
    const char *name;
    QString term;
    int columns;
    int path;
};

// Terms with the cases LIKE decides on, and how the index answers each.
QList<Term> termList()
{
    using namespace MemberSearch;
    return {
        {"name, 2 characters", "张三", PickerColumns, 3},
        {"name, 3 characters", "张三丰", PickerColumns, 2},
        {"one character", "明", PickerColumns, 3},
        {"phone fragment", "1234", PickerColumns, 2},
        {"phone, landline and address", "0571", ListPhoneColumns, 2},
        {"address, short", "海淀", ListPhoneColumns, 3},
        {"ASCII case", "ANNA", PickerColumns, 2},
        {"ASCII case, initials", "wxm", ListNameColumns, 2},
        {"ASCII case, short", "Zs", ListNameColumns, 3},
        {"non-ASCII letters keep their case", "äb", PickerColumns, 3},
        {"non-ASCII letters keep their case, 3", "ÄBC", PickerColumns, 2},
        {"non-ASCII letters alone keep their case", "Ä", PickerColumns, 3},
        {"sex", "女", ListNameColumns, 3},
        {"card not in the picker's columns", "C0001", PickerColumns, 2},
        {"card", "C0001", SaleColumns, 2},
        {"self-number", "K1", CardLookupColumns, 3},
        {"quote", "o'N", PickerColumns, 2},
        {"double quote", "\"a", PickerColumns, 3},
        {"outside the BMP", "𠀋", PickerColumns, 3},
        {"space inside", "a L", PickerColumns, 2},
        {"backslash stands for itself", ":\\b", ListPhoneColumns, 2},
        {"backslash stands for itself, short", "\\b", ListPhoneColumns, 3},
        {"percent is a wildcard", "50%", PickerColumns, 1},
        {"underscore is a wildcard", "a_b", PickerColumns, 1},
        {"lone percent", "%", PickerColumns, 1},
        {"miss", "没有这个人", PickerColumns, 2},
        {"short miss", "qz", PickerColumns, 3},
    };
}

void addTerms()
{
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("path");
    for (const Term &t : termList())
        QTest::newRow(t.name) << t.term << t.columns << t.path;
}

} // namespace

class TestMemberSearch : public QObject {
    Q_OBJECT

    // One set of members for the read-only comparisons.
    std::unique_ptr<TestEnv> m_env;

private slots:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnv>();
        fill(*m_env, 400);
    }
    void cleanupTestCase() { m_env.reset(); }

    void sameRowsAsLike_data() { addTerms(); }
    void sameRowsAsLike()
    {
        QFETCH(QString, term);
        QFETCH(int, columns);
        QFETCH(int, path);
        TestEnv &env = *m_env;
        QCOMPARE(MemberSearch::pathFor(env.dm.get(), term, columns), enginePath(path, term));
        // A term with wildcards is held to the plain test; any other to the rows that hold it.
        const QStringList all = path == 1 ? plainIds(env, term, columns, 0) : holders(env, term, columns);
        QCOMPARE(conditionIds(env, term, columns), all);
        QCOMPARE(MemberSearch::ids(env.dm.get(), term, columns, 0), all);
        QCOMPARE(MemberSearch::ids(env.dm.get(), term, columns, 5), all.mid(0, 5));
        QCOMPARE(MemberSearch::ids(env.dm.get(), term, columns, 200), all.mid(0, 200));
    }

    // PostgreSQL: the condition is written in the form the indexes serve (the plan names
    // them when the server may not walk the table), and a Chinese term never reaches the
    // text's index, which holds nothing of it.
    void serverUsesTheIndexes_data()
    {
        QTest::addColumn<QString>("term");
        QTest::addColumn<QString>("index");
        QTest::addColumn<QString>("unused");
        QTest::newRow("Chinese, one character") << "明" << "emp_key_empname" << "emp_trgm_empname";
        QTest::newRow("Chinese and digits") << "张三1" << "emp_key_empphone" << "emp_trgm_empphone";
        QTest::newRow("digits") << "1234" << "emp_trgm_empphone" << "emp_key_empphone";
        QTest::newRow("two digits") << "12" << "emp_key_empphone" << "emp_trgm_empphone";
        QTest::newRow("two letters") << "An" << "emp_key_empname" << "emp_trgm_empname";
        QTest::newRow("letters") << "anna" << "emp_trgm_empname" << "emp_key_empname";
    }
    void serverUsesTheIndexes()
    {
        if (!TestEnv::onPostgres())
            QSKIP("the server's trigram indexes");
        QFETCH(QString, term);
        QFETCH(QString, index);
        QFETCH(QString, unused);
        const MemberSearch::Condition c = MemberSearch::condition(m_env->dm.get(), term, MemberSearch::PickerColumns);
        const JetSql::Translation tr =
            JetSql::translate("select Empid from Emp_jbzl where " + c.sql, JetSql::Dialect::PostgreSQL);
        QList<QVariant> values;
        for (const QString &p : tr.params)
            values << c.params.value(p.toLower());
        QSqlQuery q(m_env->dm->database());
        QVERIFY(q.exec("set enable_seqscan = off"));
        QVERIFY2(q.exec("explain " + JetSql::withValues(tr.sql, values)), qPrintable(q.lastError().text()));
        QString plan;
        while (q.next())
            plan += q.value(0).toString() + '\n';
        QVERIFY(q.exec("reset enable_seqscan"));
        QVERIFY2(plan.contains(index), qPrintable(plan));
        QVERIFY2(!plan.contains(unused), qPrintable(plan));
    }

    // PostgreSQL: the search key is the hex of the lowered text's UTF-8 bytes, whatever
    // backslashes the text holds, and the planner writes the key's expression into the
    // statement instead of calling a function per row.
    void serverKeyIsTheTextsBytes()
    {
        if (!TestEnv::onPostgres())
            QSKIP("the server's search key");
        QSqlQuery q(m_env->dm->database());
        for (const QString &text : {QString("张三Ab"), QString("\\x41"), QString("\\123"), QString("a\\b\\"),
                                    QString("𠀋'\"Zz")}) {
            QVERIFY(q.prepare("select lensora_search_key(?)"));
            q.addBindValue(text);
            QVERIFY2(q.exec() && q.next(), qPrintable(q.lastError().text()));
            QCOMPARE(q.value(0).toString(), TextIndex::keyPattern(text).mid(1).chopped(1));
        }
        QVERIFY(q.exec("explain verbose select lensora_search_key(Empname::text) from Emp_jbzl"));
        QString plan;
        while (q.next())
            plan += q.value(0).toString() + '\n';
        QVERIFY2(plan.contains("encode(") && !plan.contains("lensora_search_key"), qPrintable(plan));
    }

    // An empty text: the condition is the plain '%%' test (a NULL column never matches);
    // ids() lists everyone.
    void emptyText()
    {
        TestEnv env;
        fill(env, 60);
        env.exec("insert into Emp_jbzl(Empid,Empcjsj) values('NULLS','2024-01-01 00:00:00')");
        const QStringList plain = plainIds(env, QString(), MemberSearch::ListNameColumns, 0);
        QVERIFY(!plain.contains("NULLS"));
        QCOMPARE(conditionIds(env, QString(), MemberSearch::ListNameColumns), plain);
        const QStringList everyone = MemberSearch::ids(env.dm.get(), QString(), MemberSearch::PickerColumns, 0);
        QCOMPARE(everyone.size(), 61);
        QCOMPARE(everyone.first(), QString("NULLS"));
        QCOMPARE(MemberSearch::ids(env.dm.get(), QString(), MemberSearch::PickerColumns, 3), everyone.mid(0, 3));
    }

    // The triggers follow inserts, edits of searched columns and deletes; an edit of any
    // other column leaves the index alone (every term of the table, after the edits).
    void indexFollowsEdits()
    {
        TestEnv env;
        fill(env, 300, 11);
        {
            DbTransaction tx(env.dm.get());
            env.exec("update Emp_jbzl set Empname='王明丰', Emppym='wmf' where Empid in "
                     "(select top 40 Empid from Emp_jbzl order by EmpCard)");
            env.exec("update Emp_jbzl set EmpPhone=Null, Empdz='海淀区1234' where EmpCard like '%5'");
            env.exec("update Emp_jbzl set Empname='ANNA LI' where Empname='Anna Li'");
            env.exec("update Emp_jbzl set Empjf=5, Emp_Birth='2024-05-01' where EmpCard like '%1'");
            env.exec("delete from Emp_jbzl where EmpCard like '%7'");
            tx.commit();
        }
        fill(env, 50, 12);
        for (const Term &t : termList()) {
            const QStringList all = t.path == 1 ? plainIds(env, t.term, t.columns, 0) : holders(env, t.term, t.columns);
            QVERIFY2(conditionIds(env, t.term, t.columns) == all, t.name);
            QVERIFY2(MemberSearch::ids(env.dm.get(), t.term, t.columns, 10) == all.mid(0, 10), t.name);
        }
    }

    void indexFollowsOneMember()
    {
        TestEnv env;
        fill(env, 30);
        auto find = [&](const QString &t) { return MemberSearch::ids(env.dm.get(), t, MemberSearch::AllColumns, 0); };
        env.exec("insert into Emp_jbzl(Empid,Empname,Empcjsj) values('X1','诸葛孔明','2024-02-01 00:00:00')");
        QCOMPARE(find("葛孔"), QStringList({"X1"}));
        QCOMPARE(find("诸葛孔"), QStringList({"X1"}));
        env.exec("update Emp_jbzl set Empname='司马懿' where Empid='X1'");
        QCOMPARE(find("葛孔"), QStringList());
        QCOMPARE(find("诸葛孔"), QStringList());
        QCOMPARE(find("马懿"), QStringList({"X1"}));
        env.exec("delete from Emp_jbzl where Empid='X1'");
        QCOMPARE(find("马懿"), QStringList());
        QCOMPARE(find("司马懿"), QStringList());
    }

    // Only a change of a searched column touches the index (the index's own writes count
    // among the connection's total changes).
    void triggerFiresOnSearchedColumns()
    {
        if (TestEnv::onPostgres())
            QSKIP("PostgreSQL keeps its indexes without triggers");
        TestEnv env;
        fill(env, 5);
        auto total = [&] {
            QSqlQuery q(env.dm->database());
            return q.exec("select total_changes()") && q.next() ? q.value(0).toLongLong() : -1;
        };
        auto changes = [&](const QString &sql) {
            const qlonglong before = total();
            env.exec(sql);
            return total() - before;
        };
        QCOMPARE(changes("update Emp_jbzl set Empjf=1, Empxfsj='2024-01-05', Emp_Birth='2024-03-01'"), 5);
        QCOMPARE(changes("update Emp_jbzl set Empname=Empname, Emppym=Emppym, EmpCard=EmpCard"), 5);
        QVERIFY(changes("update Emp_jbzl set Empname='新名' where Empcode='K1x'") > 1);
        QCOMPARE(MemberSearch::ids(env.dm.get(), "新名", MemberSearch::PickerColumns, 0).size(), 1);
    }

    // Frequent terms are walked in order: at once when the first rows come early, and when
    // the term is common; the answer stays the plain one.
    void frequentTermsAreWalked()
    {
        TestEnv env;
        QVERIFY(QSqlQuery(env.dm->database())
                    .exec(QStringLiteral("with recursive s(n) as (select 1 union all select n+1 from s where n<%1) "
                                         "insert into Emp_jbzl(Empid,Empname,Emppym,Empcjsj) "
                                         "select 'E'||n,'常客'||n,'ck','2024-01-01 00:00:00' from s")
                              .arg(MemberSearch::CommonTermHits + 5)));
        env.exec("insert into Emp_jbzl(Empid,Empname,Empcjsj) values('R1','罕见','2023-01-01 00:00:00')");
        // PostgreSQL's planner weighs index and walk itself: the path there is the index's.
        const bool pg = TestEnv::onPostgres();
        QCOMPARE(MemberSearch::pathFor(env.dm.get(), "常客", MemberSearch::PickerColumns), pg ? 2 : 1);
        QCOMPARE(MemberSearch::pathFor(env.dm.get(), "罕", MemberSearch::PickerColumns), enginePath(3, "罕"));
        QCOMPARE(MemberSearch::pathFor(env.dm.get(), "常客1234", MemberSearch::PickerColumns), 2);
        QCOMPARE(MemberSearch::pathFor(env.dm.get(), "常客1", MemberSearch::PickerColumns, 200), pg ? 2 : 1);
        QCOMPARE(MemberSearch::ids(env.dm.get(), "常客", MemberSearch::PickerColumns, 3),
                 QStringList({"E1", "E10", "E100"}));
        QCOMPARE(MemberSearch::ids(env.dm.get(), "罕", MemberSearch::PickerColumns, 3), QStringList({"R1"}));
        QCOMPARE(MemberSearch::ids(env.dm.get(), "常客", MemberSearch::PickerColumns, 0).size(),
                 MemberSearch::CommonTermHits + 5);
    }

    void idsCondition()
    {
        QCOMPARE(MemberSearch::idsCondition({}), QString("1=0"));
        QCOMPARE(MemberSearch::idsCondition({"A", "b'c"}, "e"), QString("e.Empid in ('A','b''c')"));
    }
};

QTEST_MAIN(TestMemberSearch)
#include "tst_membersearch.moc"
