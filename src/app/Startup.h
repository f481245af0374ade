#pragma once
// Program entry: the support command, the single-instance check, creation of the
// data module, main window, login and report module, and the message loop.
#include <QString>
#include <QStringList>
#include <functional>

#include "widgets/Hooks.h"

class QLockFile;
class QWidget;
class TFdm;

class QCoreApplication;

// Loads Qt's Chinese translation (standard dialogs, buttons, calendars, context menus)
// and makes Chinese the default locale; false when the translation files are missing.
bool installChineseTranslations(QCoreApplication &app);

// The program folder: --folder DIR, else the executable's folder when it is writable,
// else "Lensora" in the user's home folder.
QString resolveProgramFolder(const QString &folderArgument, const QString &executableFolder);

// The support command: runs one Jet statement and writes tab-separated rows with a
// header line (or the number of rows changed) to out, errors to err. Returns the exit code.
int runSqlCommand(const QString &programFolder, const QString &statement, QString &out, QString &err);
// "--copy-database-to INI": copies the program folder's SQLite database into the empty
// PostgreSQL database named by the INI file's [Database] section, verified table by table.
int runCopyDatabase(const QString &programFolder, const QString &targetIni, QString &out, QString &err);

// The single-instance check "Optiq": takes the lock, or shows "程序已经运行,请稍后！"
// and returns false when another copy holds it. lockPath empty: the user's runtime folder.
bool acquireSingleInstance(QLockFile &lock);
QString instanceLockPath();

// The whole program; returns the exit code.
int lensoraMain(int argc, char **argv);
