#include "app/ErrorHandler.h"
#include "core/Clock.h"
#include "core/OwnerOnly.h"
#include "data/JetSql.h"
#include "widgets/DbGuard.h"
#include "widgets/PNetError.h"
#include "core/Ui.h"
#include "data/Pdm.h"

#include <QFile>
#include <QTextStream>

QString diagnosticLogPath(TFdm *dm)
{
    return (dm ? dm->ProgramFolder : QString()) + QStringLiteral("lensora-error.log");
}

// The handlers' guard writes what it caught to the same log.
[[maybe_unused]] static const bool g_loggerSet = [] {
    setErrorLogger([](TFdm *dm, const QString &text) { handleUncaughtError(dm, text); });
    return true;
}();

void handleUncaughtError(TFdm *dm, const QString &message)
{
    if (dm && message == DbError::connectionLost()) {
        reconnectAfterLostConnection(dm);
        return;
    }
    // A new log is readable by its owner only; an existing one keeps its mode.
    QFile f(diagnosticLogPath(dm));
    if (f.open(QIODevice::Append | QIODevice::Text, OwnerOnly::FileMode)) {
        QTextStream s(&f);
        s << Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t' << message << '\n';
    }
}

QString diagnosticText(const DbError &error)
{
    // The statement stays, the values in it do not: quoted values and dates become '?'.
    QString text = JetSql::withoutLiterals(error.message());
    if (!error.sql().isEmpty())
        text += QStringLiteral(" [") + JetSql::withoutLiterals(error.sql()) + QLatin1Char(']');
    return text;
}

bool LensoraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        if (e.isConnectionLost())
            reconnectAfterLostConnection(TFdm::instance());
        else
            handleUncaughtError(TFdm::instance(), diagnosticText(e));
    } catch (const std::exception &e) {
        handleUncaughtError(TFdm::instance(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        handleUncaughtError(TFdm::instance(), QStringLiteral("unknown exception"));
    }
    return false;
}
