#pragma once
// A fresh program folder with a new database, the recording Ui installed and the
// clock fixed; everything is undone when the object goes away.
#include "TestUi.h"
#include "data/Pdm.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>

class QAbstractButton;
class QObject;

class TestEnv {
public:
    // The clock reads 2024-01-05 10:00:00 unless another instant is given.
    explicit TestEnv(const QDateTime &now = QDateTime(QDate(2024, 1, 5), QTime(10, 0, 0)));
    ~TestEnv();

    QString folder() const { return dm->ProgramFolder; }

    // The engine under test: PostgreSQL when LENSORA_TEST_ENGINE=QPSQL (a throwaway server
    // named by LENSORA_TEST_PGHOST, LENSORA_TEST_PGPORT, LENSORA_TEST_PGUSER), else SQLite.
    static bool onPostgres();
    // Points the System.ini of a program folder at a fresh, empty database of the engine
    // under test (PostgreSQL: a new database on the test server, dropped when the test
    // program ends); nothing to do on SQLite, whose file lives in the folder. For tests
    // that build their own TFdm on a folder. Returns the database name ("" on SQLite).
    // empty: a database without any table (else it holds a new shop's schema and rows).
    static QString prepareFolder(const QString &programFolder, bool empty = false);
    // Drops a database made by prepareFolder now (its connections must be closed).
    static void dropDatabase(const QString &name);
    // Makes changes of a table fail, as a broken disk or another workstation would, through
    // a trigger named `name` written for the engine under test. event: "INSERT", "UPDATE",
    // "UPDATE OF column" or "DELETE"; when: a condition on NEW/OLD (empty: every row); unique: the error
    // is a unique collision. Returns false when the trigger could not be made.
    static bool failChanges(TFdm *dm, const QString &name, const QString &event, const QString &table,
                            const QString &when = QString(), bool unique = false);
    static bool dropFailure(TFdm *dm, const QString &name, const QString &table);

    // Runs a Jet statement through the data module (throws DbError).
    int exec(const QString &jetSql, const QHash<QString, QVariant> &params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString &jetSql, const QHash<QString, QVariant> &params = {});
    int count(const QString &tableAndWhere);   // select count(*) from <tableAndWhere>
    // All rows of a query as lists of text values (nulls as "<null>").
    QList<QStringList> rows(const QString &jetSql);

    QTemporaryDir dir;
    TestUi ui;
    std::unique_ptr<TFdm> dm;

private:
    QString m_database;
};

// Finds a child by objectName and fails the current test when it is missing (the rest
// of the test then works on a stand-in, so the other tests still run).
template <typename T>
T *child(QObject *root, const QString &name);
// Clicks the named button (found under root); fails the test when it is missing or disabled.
void clickButton(QObject *root, const QString &name);

#include <QPushButton>
#include <QTest>
#include <type_traits>

// What child() hands back for a control that is missing: the test has already failed,
// and the calls that follow act on this stand-in instead of crashing the test program.
template <typename T>
T *standIn()
{
    static T *object = [] {
        if constexpr (std::is_base_of_v<QAbstractButton, T> && std::is_abstract_v<T>)
            return static_cast<T *>(new QPushButton);
        else
            return new T;
    }();
    return object;
}

template <typename T>
T *child(QObject *root, const QString &name)
{
    T *w = root ? root->findChild<T *>(name) : nullptr;
    if (!w) {
        QTest::qFail(qPrintable(QStringLiteral("no child named %1").arg(name)), __FILE__, __LINE__);
        return standIn<T>();
    }
    return w;
}
