// Member numbers (ids, cards), custom-field labels and card passwords.
#include "TestEnv.h"
#include "admin/Password.h"
#include "members/MemberOps.h"

#include <QtTest>

namespace {

// With no members present, this day's numbers are 0000250314 and 2503140000.
const QDate kMar14(2025, 3, 14);

// Calls insertNewMember with a callback that writes the row using the drawn id and card, the card
// doubling as Empcode. That insert is what can fail and make insertNewMember draw again.
MemberOps::NewNumbers addNew(TestEnv &env, const QDate &day, const QString &typedCard = QString())
{
    return MemberOps::insertNewMember(env.dm.get(), day, typedCard, [&](const QString &id, const QString &card) {
        env.exec("insert into Emp_jbzl(Empid,EmpCard,Empcode,Empname) values(:i,:c,:c,'客户')",
                 {{"i", id}, {"c", card}});
    });
}

// Inserts a pre-existing row without Empcode to seed the number sequences.
void addRow(TestEnv &env, const QString &id, const QString &card)
{
    env.exec("insert into Emp_jbzl(Empid,EmpCard,Empname) values(:i,:c,'已有')", {{"i", id}, {"c", card}});
}

} // namespace

class TestMemberOps : public QObject {
    Q_OBJECT

private slots:
    void numbersOfSuccessiveMembers_data()
    {
        QTest::addColumn<QString>("shopCode");
        QTest::addColumn<QStringList>("existing");   // "id/card" rows already there
        QTest::addColumn<QStringList>("expected");   // "day id/card" for each new member in turn

        // In these rows the card is the day's six digits plus a four-digit sequence that restarts
        // each day. Each id matches the larger of the day's digits and the highest matching id
        // plus one; e.g. the third member gets 0000250316 on the 15th.
        QTest::newRow("empty prefix: three members over two days")
            << "" << QStringList{}
            << QStringList{"0314 0000250314/2503140000", "0314 0000250315/2503140001", "0315 0000250316/2503150000"};
        // The unprefixed existing row does not count for prefix AH, so AH numbers start again from
        // the day's digits.
        QTest::newRow("shop code as prefix")
            << "AH" << QStringList{"0000250314/2503140000"}
            << QStringList{"0314 AH0000250314/AH2503140000", "0315 AH0000250315/AH2503150000"};
        QTest::newRow("a new shop code starts a new sequence")
            << "B" << QStringList{"A0000250314/A2503140000", "A0000250315/A2503140001"}
            << QStringList{"0315 B0000250315/B2503150000"};
        // None of these four card shapes advances the day's card sequence.
        QTest::newRow("typed cards of another form do not count")
            << "" << QStringList{"X1/250314AB", "X2/25031400001", "X3/250314", "X4/2503140000Z"}
            << QStringList{"0314 0000250314/2503140000", "0314 0000250315/2503140001"};
        QTest::newRow("ids of another form do not count")
            << "" << QStringList{"0000ABC/C1", "000025031/C2", "0000250399x/C3"}
            << QStringList{"0314 0000250314/2503140000"};
        // After 9999 the card sequence widens to five digits, 10000 then 10001. The ids continue
        // past the seeded 0000250315.
        QTest::newRow("the 10,001st card of a day")
            << "" << QStringList{"0000250314/2503149998", "0000250315/2503149999"}
            << QStringList{"0314 0000250316/25031410000", "0314 0000250317/25031410001"};
        // The id grows to seven digits after 999999 instead of wrapping.
        QTest::newRow("ids past 999999")
            << "" << QStringList{"0000999999/C1"}
            << QStringList{"0314 00001000000/2503140000", "0315 00001000001/2503150000"};
    }
    void numbersOfSuccessiveMembers()
    {
        QFETCH(QString, shopCode);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, expected);
        TestEnv env;
        env.dm->Session.shopCode = shopCode;
        for (const QString &row : existing)
            addRow(env, row.section('/', 0, 0), row.section('/', 1));
        for (const QString &step : expected) {
            // Takes the day from the step's first four digits, e.g. "0314" → "14" → 14.
            const QDate day(2025, 3, step.left(4).mid(2).toInt());
            const QString want = step.mid(5);
            // The preview functions must give exactly the numbers that the insert then draws.
            QCOMPARE(MemberOps::newMemberId(env.dm.get(), day) + "/" + MemberOps::newCardNumber(env.dm.get(), day), want);
            const MemberOps::NewNumbers got = addNew(env, day);
            QCOMPARE(got.id + "/" + got.card, want);
        }
        QCOMPARE(env.count("Emp_jbzl"), existing.size() + expected.size());
    }

    void typedCardIsStoredTrimmed()
    {
        TestEnv env;
        const MemberOps::NewNumbers got = addNew(env, kMar14, "  VIP-7 ");
        QCOMPARE(got.card, QString("VIP-7"));
        // The typed card is stored trimmed while the id is still drawn.
        QCOMPARE(env.rows("select Empid,EmpCard from Emp_jbzl"), (QList<QStringList>{{"0000250314", "VIP-7"}}));
        // The next generated card is not affected by it.
        QCOMPARE(addNew(env, kMar14).card, QString("2503140000"));
    }

    void collisionDrawsAgain_data()
    {
        QTest::addColumn<QString>("refused");   // column = value another workstation holds unseen
        QTest::addColumn<QString>("expected");
        QTest::newRow("member id") << "Empid = '0000250314'" << "0000250315/2503140000";
        QTest::newRow("card number") << "EmpCard = '2503140000'" << "0000250314/2503140001";
    }
    void collisionDrawsAgain()
    {
        QFETCH(QString, refused);
        QFETCH(QString, expected);
        TestEnv env;
        // Makes an insert whose new row meets the condition fail, so the first drawn value of that
        // column is refused. The expected result shows that column advanced by one and the other
        // unchanged.
        QVERIFY(TestEnv::failChanges(env.dm.get(), "taken", "INSERT", "Emp_jbzl", "NEW." + refused, true));
        const MemberOps::NewNumbers got = addNew(env, kMar14);
        QCOMPARE(got.id + "/" + got.card, expected);
        QCOMPARE(env.rows("select Empid,EmpCard from Emp_jbzl"),
                 (QList<QStringList>{{expected.section('/', 0, 0), expected.section('/', 1)}}));
    }

    void typedCardHeldByAnotherMemberFails()
    {
        TestEnv env;
        addRow(env, "0000250314", "VIP-7");
        bool unique = false;
        try {
            // Typed in lowercase, the card still collides with VIP-7. The test expects a
            // unique-violation DbError out of insertNewMember rather than a redraw, and no row
            // added.
            addNew(env, kMar14, "vip-7");
        } catch (const DbError &e) {
            unique = e.isUniqueViolation();
        }
        QVERIFY(unique);
        QCOMPARE(env.count("Emp_jbzl"), 1);
    }

    void customFieldLabels_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("label");
        QTest::newRow("caption trimmed") << 1 << "  职业 " << "职业：";
        QTest::newRow("empty keeps the default") << 2 << "" << "自定义二：";
        QTest::newRow("blank keeps the default") << 3 << "   " << "自定义三：";
        QTest::newRow("sixth") << 6 << "车牌" << "车牌：";
        QTest::newRow("sixth default") << 6 << "" << "自定义六：";
    }
    void customFieldLabels()
    {
        QFETCH(int, n);
        QFETCH(QString, caption);
        QFETCH(QString, label);
        TestEnv env;
        // Writes the caption under section and key ZDYn, e.g. ZDY6 for n 6.
        env.dm->Config->writeString(QStringLiteral("ZDY%1").arg(n), QStringLiteral("ZDY%1").arg(n), caption);
        QCOMPARE(MemberOps::customFieldLabel(*env.dm->Config, n), label);
    }

    void defaultLabels()
    {
        QCOMPARE(MemberOps::defaultCustomFieldLabel(1), QString("自定义一："));
        QCOMPARE(MemberOps::defaultCustomFieldLabel(4), QString("自定义四："));
        QCOMPARE(MemberOps::defaultCustomFieldLabel(5), QString("自定义五："));
    }

    void cardPasswordIsStoredHashed()
    {
        // A blank password stores an empty value. A non-empty one is trimmed and hashed, so the
        // digits never appear in the stored text.
        QCOMPARE(MemberOps::cardPasswordValue("  "), QString());
        const QString stored = MemberOps::cardPasswordValue(" 273849 ");
        QVERIFY(Password::isHash(stored));
        QVERIFY(!stored.contains("273849"));
        QVERIFY(MemberOps::cardPasswordMatches(stored, "273849"));
        QVERIFY(!MemberOps::cardPasswordMatches(stored, "273840"));
        // An empty stored value matches an empty entry.
        QVERIFY(MemberOps::cardPasswordMatches(QString(), ""));
    }

    void newMemberDefaults()
    {
        // A member saved without the roll-forward columns is reached by the next login's
        // roll-forward and has no birthday until then.
        TestEnv env;
        addNew(env, kMar14);
        // rows prints a NULL as "<null>"; Emp_Sun is 0 because the callback does not set it.
        QCOMPARE(env.rows("select Emp_gxsj,Emp_Birth,Emp_Sun from Emp_jbzl"),
                 (QList<QStringList>{{"1900-01-01", "<null>", "0"}}));
    }
};

QTEST_MAIN(TestMemberOps)
#include "tst_memberops.moc"
