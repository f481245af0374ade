#pragma once
// Receipt printer bytes: the drawer pulse, a page as an ESC/POS 1-bit raster (so any text,
// Chinese included, prints whatever code page the printer has), and writing to a device
// file without ever blocking the window.
#include <QByteArray>
#include <QImage>
#include <QString>

class QTextDocument;

namespace EscPos {
// ESC p 0 60 255: pulse pin 0 for 120 ms (the cash drawer).
QByteArray drawerPulse();

// A document drawn at `dots` printer dots across, as a white-background grey image.
QImage renderDocument(QTextDocument *document, int dots);

// The receipt job: ESC @, the image as GS v 0 raster bands (dark pixels print), a feed
// of four lines and a partial cut.
QByteArray rasterJob(const QImage &image);

// Writes bytes to a device file (e.g. /dev/usb/lp0) that already exists: opened without
// blocking, every write waits at most timeoutMs. False with the reason in *error.
bool writeDevice(const QString &path, const QByteArray &bytes, int timeoutMs = 3000, QString *error = nullptr);
} // namespace EscPos
