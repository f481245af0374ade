#pragma once
// The one guard around every handler that touches the database: no exception crosses a
// Qt slot. A database error is told to the operator in Chinese (a lost connection opens
// the reconnect dialog instead) and its driver text goes to the error log; any other
// exception is logged and reported as a failed operation.
#include <QString>
#include <functional>

class DbError;
class TFdm;

// Runs body; true when it finished, false when it threw (after telling the operator).
bool guarded(TFdm *dm, const std::function<void()> &body);

// Tells the operator about a database error as the guard does (also for callers that
// catch DbError themselves).
void reportDbError(TFdm *dm, const DbError &error);

// Closes every shared query and the connection and shows the reconnect dialog.
void reconnectAfterLostConnection(TFdm *dm);

// Where the guard writes what it caught: set by the application (the error log in the
// program folder); without it nothing is written.
using ErrorLogger = std::function<void(TFdm *dm, const QString &text)>;
void setErrorLogger(ErrorLogger logger);
void logError(TFdm *dm, const QString &text);
