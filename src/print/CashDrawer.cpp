#include "print/CashDrawer.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "print/EscPos.h"
#include "widgets/Hooks.h"

namespace CashDrawer {

bool sendToReceiptPrinter(TFdm *dm, const QByteArray &bytes)
{
    const QString printer = dm->Config->sydPrint().trimmed();
    if (printer.isEmpty())
        return true;
    bool sent = false;
    if (printer.startsWith(QLatin1Char('/')))
        sent = EscPos::writeDevice(printer, bytes);
    // A queue that is not installed gets nothing: the bytes are never sent to whatever
    // printer happens to be the default.
    else if (Ui::instance().printerNames().contains(printer))
        sent = Ui::instance().rawPrintJob(printer, QStringLiteral("pos print"), bytes);
    if (!sent)
        dm->Inform(QStringLiteral("不能启动打印机！"));
    return sent;
}

bool open(TFdm *dm) { return sendToReceiptPrinter(dm, EscPos::drawerPulse()); }

} // namespace CashDrawer

namespace {
[[maybe_unused]] const bool g_registered = [] {
    mainHooks().openCashDrawer = [](TFdm *dm, QWidget *) { CashDrawer::open(dm); };
    return true;
}();
} // namespace
