#pragma once
// The cash drawer wired to the receipt printer: one pulse.
#include <QByteArray>
#include <QString>

class TFdm;

namespace CashDrawer {
// Sends bytes to the receipt printer "sydPrint": a device path ("/…") is written directly,
// any other name must be an installed print queue and gets a raw job "pos print". An
// empty setting sends nothing and returns true; any failure shows "不能启动打印机！" and
// returns false.
bool sendToReceiptPrinter(TFdm *dm, const QByteArray &bytes);
// The drawer pulse through the receipt printer.
bool open(TFdm *dm);
} // namespace CashDrawer
