#pragma once
// What happens to an error that no handler caught: "连接失败" closes every query and
// the connection and opens the reconnect dialog; anything else is kept out of the
// operator's way but written to the diagnostic log "lensora-error.log" in the program folder.
#include <QApplication>
#include <QString>

class TFdm;

void handleUncaughtError(TFdm *dm, const QString &message);
QString diagnosticLogPath(TFdm *dm);

// Routes exceptions that escape event handlers to handleUncaughtError.
class LensoraApplication : public QApplication {
public:
    LensoraApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};
