/*
 * Wraps database work so errors end in a log line and a message instead of an escaping exception.
 * guarded runs the body and routes a DbError to reportDbError, which logs the message plus any
 * SQL. It then either rebuilds the connection through reconnectAfterLostConnection or informs the
 * operator. Other std::exception types are logged and reported with a fixed text. The logger is a
 * single process-wide function set by setErrorLogger.
 */
#include "widgets/DbGuard.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "widgets/PNetError.h"

#include <QApplication>
#include <exception>

namespace {
// A function-local static, created on first use and shared by setErrorLogger and logError.
ErrorLogger &logger()
{
    static ErrorLogger l;
    return l;
}
} // namespace

void setErrorLogger(ErrorLogger l) { logger() = std::move(l); }

void logError(TFdm *dm, const QString &text)
{
    if (logger())
        logger()(dm, text);
}

void reconnectAfterLostConnection(TFdm *dm)
{
    if (!dm)
        return;
    // Shared queries are closed before the connection they run on.
    for (Query *q : dm->sharedQueries())
        q->Close();
    dm->CloseConnection();
    TFNetError dialog(dm, QApplication::activeWindow());
    Ui::instance().execModal(&dialog);
}

void reportDbError(TFdm *dm, const DbError &e)
{
    logError(dm, e.message() + (e.sql().isEmpty() ? QString() : QStringLiteral(" [") + e.sql() + QLatin1Char(']')));
    if (e.isConnectionLost()) {
        reconnectAfterLostConnection(dm);
        return;
    }
    Ui::instance().inform(e.userText());
}

bool guarded(TFdm *dm, const std::function<void()> &body)
{
    try {
        body();
        return true;
    } catch (const DbError &e) {
        reportDbError(dm, e);
    } catch (const std::exception &e) {
        logError(dm, QString::fromLocal8Bit(e.what()));
        Ui::instance().inform(QStringLiteral("操作失败！"));
    }
    return false;
}
