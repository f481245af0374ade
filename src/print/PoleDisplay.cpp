/*
 * Drives the customer pole display over a serial port set up from the CUS_COM and CUS_PORT
 * settings. Each send opens the port, writes the amount command, waits until it drains and closes.
 * It then does the same for the mode command. A failed show opens TFkxywbz modally. A static
 * initializer installs the hooks through which receipts show an amount and the main window
 * prepares the display.
 */
#include "print/PoleDisplay.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "print/Pkxywbz.h"
#include "widgets/Hooks.h"

#include <QSerialPort>

namespace PoleDisplay {

QString portName(TFdm *dm)
{
    const QString device = dm->Config->readString(QStringLiteral("CUS_COM"), QStringLiteral("Device"), QString()).trimmed();
    if (!device.isEmpty())
        return device;
    // CUS_COM 3 gives /dev/ttyS2; 0 or a negative number is raised to 1 and gives /dev/ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(qMax(1, dm->Config->CUS_COM()) - 1);
}

int baudRate(TFdm *dm)
{
    bool ok = false;
    const int baud = dm->Config->CUS_PORT().trimmed().toInt(&ok);
    // "9600" gives 9600; text that is no number, or a number of 0 or less, gives 2400.
    return ok && baud > 0 ? baud : 2400;
}

QByteArray amountBytes(const QString &amount)
{
    return QByteArray("\x1B\x51\x41", 3) + amount.toLatin1() + QByteArray("\r", 1);
}

QByteArray modeBytes() { return QByteArray("\x1B\x73\x32", 3); }

bool openPort(TFdm *dm, QSerialPort &port, QString *error)
{
    port.setPortName(portName(dm));
    port.setBaudRate(baudRate(dm));
    port.setParity(QSerialPort::NoParity);
    port.setDataBits(QSerialPort::Data8);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::WriteOnly)) {
        if (error)
            *error = port.errorString();
        return false;
    }
    return true;
}

namespace {
bool round(TFdm *dm, const QByteArray &bytes, QString *error, int timeoutMs)
{
    QSerialPort port;
    if (!openPort(dm, port, error))
        return false;
    port.clear(QSerialPort::Output);
    bool ok = port.write(bytes) == bytes.size();
    // Waits until the output buffer is empty; each wait allows timeoutMs, and one that times out
    // ends the loop with false.
    while (ok && port.bytesToWrite() > 0)
        ok = port.waitForBytesWritten(timeoutMs);
    if (!ok && error)
        *error = port.errorString();
    port.close();
    return ok;
}
} // namespace

bool probe(TFdm *dm, QString *error)
{
    QSerialPort port;
    if (!openPort(dm, port, error))
        return false;
    port.close();
    return true;
}

bool send(TFdm *dm, const QString &amount, QString *error, int timeoutMs)
{
    // The mode round runs only when the amount round succeeded, so error carries the first
    // failure.
    return round(dm, amountBytes(amount), error, timeoutMs) && round(dm, modeBytes(), error, timeoutMs);
}

void showAmount(TFdm *dm, QWidget *parent, const QString &amount)
{
    // No error text is asked for; any failure just opens the dialog.
    if (!send(dm, amount)) {
        TFkxywbz dialog(dm, parent);
        Ui::instance().execModal(&dialog);
    }
}

} // namespace PoleDisplay

namespace {
// Runs during static initialization to fill the hook slots; the flag itself is never read.
[[maybe_unused]] const bool g_registered = [] {
    reportHooks().showAmount = [](TFdm *dm, QWidget *parent, const QString &amount) {
        PoleDisplay::showAmount(dm, parent, amount);
    };
    // The main window prepares the display when "CUS_SHOW" is set: the port must open.
    mainHooks().openCustomerDisplay = [](TFdm *dm, QWidget *parent) {
        // Nothing happens when CUS_SHOW is off or the port opens.
        if (!dm->Config->CUS_SHOW() || PoleDisplay::probe(dm))
            return;
        TFkxywbz dialog(dm, parent);
        Ui::instance().execModal(&dialog);
    };
    return true;
}();
} // namespace
