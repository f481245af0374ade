/*
 * Tests the Password helpers with Qt Test. A data table feeds check() with a stored value, a typed
 * value and the expected Check result, covering empty, blank, hashed and clear-text stored values.
 * A separate slot checks that hash() returns nothing for blank input, salts each call and trims
 * before hashing and matching.
 */
#include "admin/Password.h"

#include <QTest>

class TestPassword : public QObject {
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void hashIsSaltedAndTrimmed();
};

void TestPassword::check_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    // The hash is made once, so every hash row compares its typed text against the same salted
    // value.
    const QString h = Password::hash(QStringLiteral("abc123"));
    // Check values go into the table as int because the column is int; check() converts its result
    // the same way before comparing.
    const int mismatch = int(Password::Check::Mismatch), match = int(Password::Check::Match),
              clear = int(Password::Check::MatchClearText);
    // An empty or whitespace-only stored value accepts an empty or whitespace-only entry once both
    // are trimmed, but rejects x.
    QTest::newRow("empty stored, empty typed") << QString() << QString() << match;
    QTest::newRow("empty stored, blanks typed") << QString() << QStringLiteral("  ") << match;
    QTest::newRow("blank stored, empty typed") << QStringLiteral(" ") << QString() << match;
    QTest::newRow("empty stored, typed something") << QString() << QStringLiteral("x") << mismatch;
    QTest::newRow("hash, right") << h << QStringLiteral("abc123") << match;
    QTest::newRow("hash, blanks around") << h << QStringLiteral("  abc123 ") << match;
    QTest::newRow("hash, wrong") << h << QStringLiteral("abc124") << mismatch;
    QTest::newRow("hash, empty typed") << h << QString() << mismatch;
    QTest::newRow("hash, case differs") << h << QStringLiteral("ABC123") << mismatch;
    // A stored value that is not a hash is compared as trimmed clear text and reports
    // MatchClearText, not Match, while case still counts (secreT fails).
    QTest::newRow("clear text, right") << QStringLiteral("secret") << QStringLiteral(" secret ") << clear;
    QTest::newRow("clear text with blanks stored") << QStringLiteral(" secret ") << QStringLiteral("secret") << clear;
    QTest::newRow("clear text, wrong") << QStringLiteral("secret") << QStringLiteral("secreT") << mismatch;
    QTest::newRow("clear text, empty typed") << QStringLiteral("secret") << QString() << mismatch;
}

void TestPassword::check()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    QCOMPARE(int(Password::check(stored, typed)), expected);
}

void TestPassword::hashIsSaltedAndTrimmed()
{
    QVERIFY(Password::hash(QString()).isEmpty());
    QVERIFY(Password::hash(QStringLiteral("   ")).isEmpty());
    const QString a = Password::hash(QStringLiteral(" 中文密码 "));
    const QString b = Password::hash(QStringLiteral("中文密码"));
    QVERIFY(Password::isHash(a));
    // The hash must not carry the password text itself.
    QVERIFY(!a.contains(QStringLiteral("中文密码")));
    QVERIFY(a != b);   // a fresh salt each time
    // Trimming applies both when hashing and when matching, so padded and unpadded forms each
    // verify against the other's hash.
    QVERIFY(Password::matches(a, QStringLiteral("中文密码")));
    QVERIFY(Password::matches(b, QStringLiteral(" 中文密码")));
    QVERIFY(!Password::isHash(QStringLiteral("secret")));
}

QTEST_GUILESS_MAIN(TestPassword)
#include "tst_password.moc"
