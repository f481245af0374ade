#pragma once
// What happens to an error that no handler caught: "连接失败" closes every query and
// the connection and opens the reconnect dialog; anything else is kept out of the
// operator's way but written to the diagnostic log "lensora-error.log" in the program folder.
#include <QApplication>
#include <QString>

class TFdm;

class DbError;

void handleUncaughtError(TFdm *dm, const QString &message);
// The log line of a database error: the driver's text and the statement, both without
// the values they carry (quoted values and date literals become '?').
QString diagnosticText(const DbError &error);
QString diagnosticLogPath(TFdm *dm);

// Routes exceptions that escape event handlers to handleUncaughtError.
class LensoraApplication : public QApplication {
public:
    LensoraApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};
