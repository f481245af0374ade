// Start-up pieces: program folder, support command, reconnect dialog, uncaught errors.
#include "TestEnv.h"
#include "app/ErrorHandler.h"
#include "widgets/PNetError.h"
#include "app/Startup.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLockFile>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void programFolder();
    void secondCopyRefused();
    void sqlCommand();
    void sqlCommandBadSql();
    void reconnectCountdownAndRetry();
    void reconnectFailsThenManualRetry();
    void uncaughtErrors();
};

// resolveProgramFolder takes a requested folder and a fallback folder, and always returns a path
// that ends in a slash.
void TestStartup::programFolder()
{
    QTemporaryDir dir;
    // A non-empty first argument wins even when the fallback does not exist.
    QCOMPARE(resolveProgramFolder(dir.path() + "/x", "/nonexistent"), dir.path() + "/x/");
    // With an empty first argument the fallback folder is used.
    QCOMPARE(resolveProgramFolder("", dir.path()), dir.path() + "/");
    // A folder nobody may write falls back to the home folder.
    QCOMPARE(resolveProgramFolder("", "/proc"), QDir::homePath() + "/Lensora/");
}

void TestStartup::secondCopyRefused()
{
    QTemporaryDir dir;
    TestUi ui;
    // TestUi records each message box instead of showing it. Uninstalling it at the end keeps
    // later code from writing into this local object after it is gone.
    Ui::install(&ui);
    QLockFile first(dir.filePath("Optiq.lock"));
    QVERIFY(acquireSingleInstance(first));
    QVERIFY(ui.shown.isEmpty());
    // A second lock object on the same file stands for a second running copy. Refusal must show
    // exactly one message and leave the first lock held.
    QLockFile second(dir.filePath("Optiq.lock"));
    QVERIFY(!acquireSingleInstance(second));
    QCOMPARE(ui.shown.size(), 1);
    QCOMPARE(ui.shown.first().caption, QString("提示信息"));
    QCOMPARE(ui.shown.first().text, QString("程序已经运行,请稍后！"));
    QVERIFY(first.isLocked());   // the first copy is undisturbed
    first.unlock();
    // After the first lock is released, the same refused object can take it, so a refusal leaves
    // nothing behind that blocks a later start.
    QVERIFY(acquireSingleInstance(second));
    Ui::install(nullptr);
}

void TestStartup::sqlCommand()
{
    QTemporaryDir dir;
    QString out, err;
    // The folder is empty, so the command creates the database file itself; the existence check
    // below proves it. Exit code 0 means success.
    QCOMPARE(runSqlCommand(dir.path(), "select top 1 * from ver", out, err), 0);
    QVERIFY2(err.isEmpty(), qPrintable(err));
    // SkipEmptyParts drops the piece after the final newline, so two lines means one header and
    // exactly one row.
    const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);   // header and the ver row
    QVERIFY(QFile::exists(dir.path() + "/database/LNSDB.dat"));
    // Statements that return no rows print a changed-row count instead of a table.
    QCOMPARE(runSqlCommand(dir.path(), "insert into base(code,mc) values('001','总库')", out, err), 0);
    QCOMPARE(out, QString("已更改 1 行\n"));
    // Rows come out tab-separated, after a header line, each ending in a newline.
    QCOMPARE(runSqlCommand(dir.path(), "select code, mc from base", out, err), 0);
    // A new file holds the warehouse "000".
    QCOMPARE(out, QString("code\tmc\n000\t主库房\n001\t总库\n"));
}

void TestStartup::sqlCommandBadSql()
{
    QTemporaryDir dir;
    QString out, err;
    // A failing statement returns 1, prints nothing on standard output and puts a prefixed message
    // in err.
    QCOMPARE(runSqlCommand(dir.path(), "select * from nosuchtable", out, err), 1);
    QVERIFY(out.isEmpty());
    QVERIFY(err.startsWith("SQL 错误："));
}

void TestStartup::reconnectCountdownAndRetry()
{
    TestEnv env;
    TFNetError dlg(env.dm.get());
    // The countdown starts on construction, not on show.
    QVERIFY(dlg.timer()->isActive());
    dlg.show();
    auto *label = child<QLabel>(&dlg, "labtip");
    QCOMPARE(label->text(), QString("与服务器连接中断,在60秒后重新尝试建立连接"));
    // The first tick leaves the label at 60. After 1 + 59 = 60 ticks it reads 1, and the 61st tick
    // makes the attempt.
    dlg.tick();
    QCOMPARE(label->text(), QString("与服务器连接中断,在60秒后重新尝试建立连接"));
    // No attempt is made before the countdown ends.
    QVERIFY(!env.dm->Connected());
    for (int i = 0; i < 59; ++i)
        dlg.tick();
    QCOMPARE(label->text(), QString("与服务器连接中断,在1秒后重新尝试建立连接"));
    dlg.tick();   // countdown reaches 60: label shows 0, then the attempt succeeds
    // On success the timer stops and the dialog is accepted.
    QVERIFY(!dlg.timer()->isActive());
    QVERIFY(env.dm->Connected());
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
}

void TestStartup::reconnectFailsThenManualRetry()
{
    TestEnv env;
    TFNetError dlg(env.dm.get());
    dlg.show();
    // Make the database unreachable: its folder becomes a file.
    const QString dbDir = env.folder() + "database";
    // The connection is closed first, so the dialog's attempt must open the database again and
    // meets the blocking file.
    env.dm->CloseConnection();
    QVERIFY(QDir(dbDir).rename(dbDir, dbDir + ".moved"));
    QFile blocker(dbDir);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Ticks 0..60 are 61 ticks, the same count that triggers the attempt in the countdown case.
    for (int i = 0; i <= 60; ++i)
        dlg.tick();
    auto *label = child<QLabel>(&dlg, "labtip");
    QCOMPARE(label->text(), QString("网络不给力,尝试与服务器连接失败"));
    QVERIFY(child<QPushButton>(&dlg, "RzBitBtn1")->isVisible());
    QVERIFY(child<QPushButton>(&dlg, "RzBitBtn2")->isVisible());
    // A failed manual retry keeps the dialog open with the failure text.
    clickButton(&dlg, "RzBitBtn2");
    QVERIFY(dlg.isVisible());
    QCOMPARE(label->text(), QString("网络不给力,尝试与服务器连接失败"));
    // The server is back: a manual retry closes the dialog.
    QVERIFY(QFile::remove(dbDir));
    QVERIFY(QDir(dbDir + ".moved").rename(dbDir + ".moved", dbDir));
    clickButton(&dlg, "RzBitBtn2");
    QVERIFY(!dlg.isVisible());
    QVERIFY(env.dm->Connected());
    QCOMPARE(env.ui.terminateCalls, 0);
    // RzBitBtn1 ends the program through the installed Ui, which only counts the call.
    clickButton(&dlg, "RzBitBtn1");
    QCOMPARE(env.ui.terminateCalls, 1);
}

void TestStartup::uncaughtErrors()
{
    TestEnv env;
    // An open query gives the handler something to close.
    env.dm->OpenQuery(env.dm->ADOQcxfx, "select * from ver");
    // "连接失败" closes every query and the connection and opens the reconnect dialog.
    bool shown = false;
    // The callback runs while the dialog is modal, so its checks prove the query and the
    // connection were closed before the dialog appeared.
    env.ui.onModal([&](QDialog *d) {
        shown = qobject_cast<TFNetError *>(d) != nullptr;
        QVERIFY(!env.dm->Connected());
        QVERIFY(!env.dm->ADOQcxfx->Active());
        d->accept();
    });
    handleUncaughtError(env.dm.get(), "连接失败");
    QVERIFY(shown);
    // This error opens only the reconnect dialog, with no message box.
    QVERIFY(env.ui.shown.isEmpty());
    // Anything else is not shown, but written to the diagnostic log.
    handleUncaughtError(env.dm.get(), "no such column: xyz");
    QVERIFY(env.ui.shown.isEmpty());
    // The log path comes from the data module, so each TestEnv has its own log.
    QFile log(diagnosticLogPath(env.dm.get()));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY(log.readAll().contains("no such column: xyz"));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
