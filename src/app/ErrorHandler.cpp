#include "app/ErrorHandler.h"
#include "core/Clock.h"
#include "widgets/PNetError.h"
#include "core/Ui.h"
#include "data/Pdm.h"

#include <QFile>
#include <QTextStream>

QString diagnosticLogPath(TFdm *dm)
{
    return (dm ? dm->ProgramFolder : QString()) + QStringLiteral("lensora-error.log");
}

void handleUncaughtError(TFdm *dm, const QString &message)
{
    if (dm && message == DbError::connectionLost()) {
        for (Query *q : dm->sharedQueries())
            q->Close();
        dm->CloseConnection();
        TFNetError dialog(dm, QApplication::activeWindow());
        Ui::instance().execModal(&dialog);
        return;
    }
    QFile f(diagnosticLogPath(dm));
    if (f.open(QIODevice::Append | QIODevice::Text)) {
        QTextStream s(&f);
        s << Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t' << message << '\n';
    }
}

bool LensoraApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const DbError &e) {
        handleUncaughtError(TFdm::instance(), e.message() + (e.sql().isEmpty() ? QString() : QStringLiteral(" [") + e.sql() + QLatin1Char(']')));
    } catch (const std::exception &e) {
        handleUncaughtError(TFdm::instance(), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        handleUncaughtError(TFdm::instance(), QStringLiteral("unknown exception"));
    }
    return false;
}
