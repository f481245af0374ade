#pragma once
// The customer pole display on a serial port: "ESC Q A" + amount + CR, then "ESC s 2".
#include <QByteArray>
#include <QString>

class QSerialPort;
class QWidget;
class TFdm;

namespace PoleDisplay {
// The serial device: the setting [CUS_COM] Device when given, else /dev/ttyS(n-1) for the
// port number n of "CUS_COM" (COM1 is /dev/ttyS0).
QString portName(TFdm *dm);
int baudRate(TFdm *dm);   // "CUS_PORT", 2400 when unreadable
// The two rounds of bytes sent for an amount.
QByteArray amountBytes(const QString &amount);
QByteArray modeBytes();
// Opens the port write-only with the display's line settings ("CUS_PORT",n,8,1); false
// with the reason when it cannot be opened.
bool openPort(TFdm *dm, QSerialPort &port, QString *error = nullptr);
// Opens the port and closes it again; false with the reason when it cannot be opened.
bool probe(TFdm *dm, QString *error = nullptr);
// Sends the amount in two open-write-close rounds, each write waiting at most timeoutMs;
// false with the reason on any failure (nothing shown).
bool send(TFdm *dm, const QString &amount, QString *error = nullptr, int timeoutMs = 1000);
// Shows an amount; a failure shows the display error dialog, then the caller goes on.
void showAmount(TFdm *dm, QWidget *parent, const QString &amount);
} // namespace PoleDisplay
