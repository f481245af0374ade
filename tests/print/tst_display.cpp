// The customer pole display on a pseudo-terminal and its error dialog.
#include "TestEnv.h"
#include "print/Pkxywbz.h"
#include "print/PoleDisplay.h"
#include "widgets/Hooks.h"

#include <QFile>
#include <QPushButton>
#include <QSerialPort>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// A pseudo-terminal pair: the program opens the slave as its serial port, the test reads
// the master.
struct Pty {
    int master = -1, slave = -1;
    QString slaveName;
    Pty()
    {
        // Zero-filled buffer that openpty fills with the slave's device path; if openpty fails the
        // buffer stays empty, so slaveName stays empty and the tests check for that.
        char name[256] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
            slaveName = QString::fromLocal8Bit(name);
        // Raw mode on the slave stops the terminal from changing bytes on their way through, so
        // the master reads exactly what the program wrote, carriage return included.
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
    }
    // Closes only the descriptors that were opened; both stay -1 when openpty fails.
    ~Pty()
    {
        if (master >= 0)
            ::close(master);
        if (slave >= 0)
            ::close(slave);
    }
    // Collects everything readable on the master until 200 ms pass with no new data, so output
    // written in several chunks comes back as one array; returns an empty array if nothing was
    // written.
    QByteArray readAll()
    {
        QByteArray out;
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 200) > 0) {
            char buffer[256];
            const ssize_t n = ::read(master, buffer, sizeof buffer);
            // A zero or negative read ends the drain instead of retrying.
            if (n <= 0)
                break;
            out.append(buffer, int(n));
        }
        return out;
    }
};

} // namespace

class TestDisplay : public QObject {
    Q_OBJECT

private slots:
    // A COM number n maps to /dev/ttyS(n-1), so COM1 gives ttyS0 and COM4 gives ttyS3; a Device
    // string overrides the number whatever it is.
    void portName_data()
    {
        QTest::addColumn<int>("com");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("expected");
        QTest::newRow("COM1") << 1 << "" << "/dev/ttyS0";
        QTest::newRow("COM4") << 4 << "" << "/dev/ttyS3";
        QTest::newRow("named device") << 2 << "/dev/ttyUSB0" << "/dev/ttyUSB0";
    }
    void portName()
    {
        QFETCH(int, com);
        QFETCH(QString, device);
        QFETCH(QString, expected);
        TestEnv env;
        env.dm->Config->setCUS_COM(com);
        // Device is written only when given, so the COM rows test the number mapping on its own.
        if (!device.isEmpty())
            env.dm->Config->writeString("CUS_COM", "Device", device);
        QCOMPARE(PoleDisplay::portName(env.dm.get()), expected);
    }

    void amountReachesThePort()
    {
        TestEnv env;
        Pty pty;
        // An empty name means openpty failed and the rest would test nothing.
        QVERIFY(!pty.slaveName.isEmpty());
        env.dm->Config->writeString("CUS_COM", "Device", pty.slaveName);
        env.dm->Config->setCUS_PORT("2400");
        // showAmount is a hook that may be unset, and calling an unset one would crash.
        QVERIFY(reportHooks().showAmount);
        reportHooks().showAmount(env.dm.get(), nullptr, "123.45");
        // The whole byte stream must match: a prefix, the amount text, a carriage return and a
        // suffix, with nothing before or after.
        QCOMPARE(pty.readAll(), QByteArray("\x1B\x51\x41" "123.45\r\x1B\x73\x32"));
        QVERIFY(env.ui.modalsShown.isEmpty());
    }

    void lineSettings()
    {
        TestEnv env;
        Pty pty;
        env.dm->Config->writeString("CUS_COM", "Device", pty.slaveName);
        env.dm->Config->setCUS_PORT("2400");
        // The QSerialPort lives to the end of the function, so the line settings are read while
        // the port is still open.
        QSerialPort port;
        QVERIFY(PoleDisplay::openPort(env.dm.get(), port));
        // The line is set to 2400 baud, 8 data bits, no parity, 1 stop bit while open.
        termios t{};
        // The slave's attributes show what opening the port set on the line.
        QCOMPARE(tcgetattr(pty.slave, &t), 0);
        QCOMPARE(cfgetospeed(&t), speed_t(B2400));
        QCOMPARE(t.c_cflag & CSIZE, tcflag_t(CS8));
        // Parity enable and two stop bits must both be clear.
        QCOMPARE(t.c_cflag & (PARENB | CSTOPB), tcflag_t(0));
    }

    void missingPortShowsTheErrorDialogAndGoesOn()
    {
        TestEnv env;
        // This path is never created, so opening it fails.
        env.dm->Config->writeString("CUS_COM", "Device", env.folder() + "ttyMissing");
        reportHooks().showAmount(env.dm.get(), nullptr, "10.00");
        QCOMPARE(env.ui.unhandledModals, QStringList({"TFkxywbz"}));
        // Preparing the display at start finds the same.
        env.dm->Config->setCUS_SHOW(true);
        mainHooks().openCustomerDisplay(env.dm.get(), nullptr);
        QCOMPARE(env.ui.unhandledModals.size(), 2);
    }

    void errorDialogRepair_data()
    {
        // With a terminal the retry succeeds and the dialog closes Accepted with no message; a
        // missing path and a file that is not a terminal each give their own message and caption,
        // and the dialog stays open.
        QTest::addColumn<QString>("port");      // "<pty>", "<file>" or "<missing>"
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("closed");
        QTest::newRow("port opens: closes") << "<pty>" << "" << true;
        QTest::newRow("port missing") << "<missing>" << "MSCOMM32.OCX文件丢失,请与系统管理员联系！" << false;
        QTest::newRow("port does not open") << "<file>" << "注册MSCOMM32.OCX失败,请与系统管理员联系！" << false;
    }
    void errorDialogRepair()
    {
        QFETCH(QString, port);
        QFETCH(QString, message);
        QFETCH(bool, closed);
        TestEnv env;
        Pty pty;
        // The missing path is the default; the other two cases replace it.
        QString path = env.folder() + "ttyMissing";
        if (port == "<pty>")
            path = pty.slaveName;
        if (port == "<file>") {
            path = env.folder() + "notATerminal";
            // An empty regular file makes the path exist while still not being a serial line.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        env.dm->Config->writeString("CUS_COM", "Device", path);
        TFkxywbz dialog(env.dm.get());
        QCOMPARE(dialog.windowTitle(), QString("顾客显示屏错误"));
        // RzBitBtn1 retries opening the configured port.
        clickButton(&dialog, "RzBitBtn1");
        QCOMPARE(env.ui.lastMessage(), message);
        if (!message.isEmpty())
            QCOMPARE(env.ui.shown.last().caption, QString(port == "<file>" ? "提示信息" : "系统提示"));
        QCOMPARE(dialog.result() == QDialog::Accepted, closed);
        // After a failed retry the button stays enabled so the user can try again.
        QVERIFY(dialog.RzBitBtn1->isEnabled() || closed);
        if (!closed) {
            // RzBitBtn2 gives up and closes the dialog as Rejected.
            clickButton(&dialog, "RzBitBtn2");
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
        }
    }
};

QTEST_MAIN(TestDisplay)
#include "tst_display.moc"
