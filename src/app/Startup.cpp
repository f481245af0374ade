/*
 * Holds the program entry and its helpers. lensoraMain scans the arguments itself:
 * --copy-database-to and --sql each run without a display on a plain QCoreApplication through
 * runCopyDatabase or runSqlCommand, printing their text to stdout and stderr. Otherwise it builds
 * the widget application, takes the single-instance lock, installs the Chinese translation and
 * opens the data module on the folder from resolveProgramFolder. The start-up hooks then create
 * the main window, the report module and the login, in that order, before the event loop runs. A
 * terminate request through Ui is checked before the loop starts.
 */
#include "app/Startup.h"
#include "app/ErrorHandler.h"
#include "core/Ui.h"
#include "data/DatabaseCopy.h"
#include "data/Pdm.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QLockFile>
#include <QTranslator>
#include <QMainWindow>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <cstdio>
#include <memory>

bool installChineseTranslations(QCoreApplication &app)
{
    // Qt's own dialogs, buttons, calendars and context menus speak Chinese.
    auto *translator = new QTranslator(&app);
    // The translator is parented to app so it lives as long as the application; on a failed load
    // it is deleted and the locale stays as it was.
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    app.installTranslator(translator);
    // The default locale changes only after the translation loaded, so dates and numbers then
    // follow Chinese conventions.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    return true;
}

QString resolveProgramFolder(const QString &folderArgument, const QString &executableFolder)
{
    // An explicit folder wins; it is made absolute and given a trailing '/', so file names can be
    // appended directly.
    if (!folderArgument.trimmed().isEmpty())
        return QDir(folderArgument.trimmed()).absolutePath() + QLatin1Char('/');
    QFileInfo exe(executableFolder);
    if (exe.isDir()) {
        // An installed read-only copy keeps its data in the user's home instead.
        QTemporaryFile probe(QDir(executableFolder).filePath(QStringLiteral(".writable-XXXXXX")));
        if (probe.open())
            return QDir(executableFolder).absolutePath() + QLatin1Char('/');
    }
    // Reached when executableFolder is not a directory or a file cannot be created in it.
    return QDir::homePath() + QStringLiteral("/Lensora/");
}

namespace {
QString cell(const QVariant &v)
{
    QString s = Field(QString(), v).asString();
    // Tabs and line breaks inside a value become spaces, so each row stays one line with one tab
    // between columns.
    s.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    return s;
}

} // namespace

// The single-instance lock "Optiq" in the user's runtime folder.
QString instanceLockPath()
{
    // The runtime location is empty where the system defines none; the temp folder is used then,
    // and mkpath creates whichever folder is chosen.
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    return dir + QStringLiteral("/Optiq.lock");
}

bool acquireSingleInstance(QLockFile &lock)
{
    // A stale time of 0 sets no age limit on the lock, and tryLock(0) returns at once instead of
    // waiting.
    lock.setStaleLockTime(0);
    if (lock.tryLock(0))
        return true;
    Ui::instance().message(QStringLiteral("提示信息"), QStringLiteral("程序已经运行,请稍后！"), Ui::Icon::Information);
    return false;
}

int runSqlCommand(const QString &programFolder, const QString &statement, QString &out, QString &err)
{
    // Each call opens its own data module on programFolder; 2 is the exit code when it cannot
    // connect.
    TFdm dm(programFolder);
    if (!dm.Connected()) {
        err = QStringLiteral("无法打开数据库 %1：%2\n").arg(dm.databasePath(), dm.openError());
        return 2;
    }
    try {
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        // No field names means the statement returned no result set; changed is then the number of
        // rows affected, e.g. "已更改 3 行".
        const int changed = dm.execute(statement, {}, &fields, &rows);
        if (fields.isEmpty()) {
            out = QStringLiteral("已更改 %1 行\n").arg(changed);
            return 0;
        }
        out = fields.join(QLatin1Char('\t')) + QLatin1Char('\n');
        for (const auto &row : rows) {
            QStringList line;
            for (const QVariant &v : row)
                line << cell(v);
            out += line.join(QLatin1Char('\t')) + QLatin1Char('\n');
        }
        return 0;
    } catch (const DbError &e) {
        err = QStringLiteral("SQL 错误：%1\n").arg(e.message());
        return 1;
    }
}

int runCopyDatabase(const QString &programFolder, const QString &targetIni, QString &out, QString &err)
{
    TFdm dm(programFolder);
    if (!dm.Connected()) {
        err = QStringLiteral("无法打开数据库 %1：%2\n").arg(dm.databasePath(), dm.openError());
        return 2;
    }
    // The source is this folder's connected database; on failure the detail, when there is one,
    // follows the error in brackets.
    const DatabaseCopy::Result r = DatabaseCopy::copyTo(&dm, targetIni);
    if (!r.ok) {
        err = r.error + (r.detail.isEmpty() ? QString() : QStringLiteral(" [") + r.detail + QLatin1Char(']')) + QLatin1Char('\n');
        return 1;
    }
    // One line per table with name, rows and checksum; total sums the rows, so tables of 10 and 5
    // rows report 2 个表，15 行.
    qint64 total = 0;
    for (const DatabaseCopy::TableResult &t : r.tables) {
        out += QStringLiteral("%1\t%2\t%3\n").arg(t.table).arg(t.rows).arg(t.checksum);
        total += t.rows;
    }
    out += QStringLiteral("复制完成：%1 个表，%2 行，行数和校验和都已核对。\n").arg(r.tables.size()).arg(total);
    return 0;
}

int lensoraMain(int argc, char **argv)
{
    // The support command needs no display and no single-instance check.
    QString folderArg;
    QString sqlArg;
    QString copyArg;
    bool sqlMode = false;
    // Both "--x value" and "--x=value" are accepted, and a flag at the end without a value is
    // ignored; 9, 6 and 19 are the lengths of "--folder=", "--sql=" and "--copy-database-to=".
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--folder") && i + 1 < argc)
            folderArg = QString::fromLocal8Bit(argv[++i]);
        else if (a.startsWith(QLatin1String("--folder=")))
            folderArg = a.mid(9);
        else if (a == QLatin1String("--sql") && i + 1 < argc) {
            sqlArg = QString::fromLocal8Bit(argv[++i]);
            // sqlMode is kept apart from sqlArg so that an empty statement, as in --sql=, still
            // selects the SQL command.
            sqlMode = true;
        } else if (a.startsWith(QLatin1String("--sql="))) {
            sqlArg = a.mid(6);
            sqlMode = true;
        } else if (a == QLatin1String("--copy-database-to") && i + 1 < argc) {
            copyArg = QString::fromLocal8Bit(argv[++i]);
        } else if (a.startsWith(QLatin1String("--copy-database-to="))) {
            copyArg = a.mid(19);
        }
    }

    // The copy command is checked first, so with both --copy-database-to and --sql only the copy
    // runs.
    if (!copyArg.isEmpty()) {
        // A core application object is still needed for applicationDirPath and the data module.
        QCoreApplication app(argc, argv);
        QString out, err;
        const int rc = runCopyDatabase(resolveProgramFolder(folderArg, QCoreApplication::applicationDirPath()),
                                       copyArg, out, err);
        std::fputs(out.toUtf8().constData(), stdout);
        std::fputs(err.toUtf8().constData(), stderr);
        return rc;
    }

    if (sqlMode) {
        QCoreApplication app(argc, argv);
        QString out, err;
        const int rc = runSqlCommand(resolveProgramFolder(folderArg, QCoreApplication::applicationDirPath()),
                                     sqlArg, out, err);
        std::fputs(out.toUtf8().constData(), stdout);
        std::fputs(err.toUtf8().constData(), stderr);
        return rc;
    }

    LensoraApplication app(argc, argv);
    // The lock is held as long as instanceLock lives, until lensoraMain returns; a second copy
    // shows the message and exits with 0.
    QLockFile instanceLock(instanceLockPath());
    if (!acquireSingleInstance(instanceLock))
        return 0;
    // A missing translation is not an error; Qt's built-in texts are used then.
    installChineseTranslations(app);
    QApplication::setApplicationName(QStringLiteral("Lensora"));

    auto dm = std::make_unique<TFdm>(resolveProgramFolder(folderArg, QCoreApplication::applicationDirPath()));
    if (!dm->Connected()) {
        // The program cannot work without its database: say which file and why, keep the
        // driver's own text for support, and end.
        const QString detail = dm->openErrorDetail();
        // The log gets the full text with the driver's detail in brackets; the operator sees only
        // openError.
        handleUncaughtError(dm.get(), dm->openError() + (detail.isEmpty() ? QString() : QStringLiteral(" [") + detail + QLatin1Char(']')));
        Ui::instance().message(QStringLiteral("系统提示"), dm->openError(), Ui::Icon::Critical);
        return 1;
    }

    StartupHooks &hooks = startupHooks();
    std::unique_ptr<QWidget> mainWindow;
    // Without a createMainWindow hook a bare window with the program name is used, so the rest of
    // start-up still has a window to show.
    if (hooks.createMainWindow) {
        mainWindow.reset(hooks.createMainWindow(dm.get()));
    } else {
        auto *w = new QMainWindow;
        w->setWindowTitle(QStringLiteral("Lensora"));
        w->setCentralWidget(new QLabel(QStringLiteral("Lensora"), w));
        mainWindow.reset(w);
    }
    if (hooks.createReportModule)
        hooks.createReportModule(dm.get());
    // A login hook returning false ends the program with 0 before the window is shown; without the
    // hook there is no login step.
    if (hooks.runLogin && !hooks.runLogin(dm.get(), mainWindow.get()))
        return 0;
    // terminate during report creation or login must be caught here, because exit before the loop
    // runs would be lost; it is checked again after the window is shown.
    if (Ui::instance().terminated())
        return 0;

    mainWindow->showMaximized();
    const int rc = Ui::instance().terminated() ? 0 : app.exec();
    // Pops one override cursor that may still be set when the loop ends.
    QApplication::restoreOverrideCursor();
    // The window is destroyed first, while dm and the application it may use still exist.
    mainWindow.reset();
    return rc;
}
