/*
 * Builds ESC/POS bytes for receipts and writes them to a printer device file. renderDocument
 * paints a laid-out text document onto a grey image exactly `dots` pixels wide. rasterJob turns
 * that image into 1-bit GS v 0 bands, with an initialise before and a feed and cut after.
 * writeDevice pushes any byte array through a non-blocking descriptor under a single deadline.
 */
#include "print/EscPos.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QPainter>
#include <QTextDocument>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace EscPos {

QByteArray drawerPulse() { return QByteArray("\x1B\x70\x00\x3C\xFF", 5); }

QImage renderDocument(QTextDocument *document, int dots)
{
    const QSizeF size = document->size();
    const qreal width = size.width() > 0 ? size.width() : 1;
    // For example, a document 200 units wide at 384 dots gives a scale of 1.92, and a height of
    // 300 units becomes ceil(576) = 576 rows. A zero width is treated as 1.
    const qreal scale = qreal(dots) / width;
    const int height = qMax(1, int(std::ceil(size.height() * scale)));
    QImage image(dots, height, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Shapes are drawn without antialiasing, so they stay whole dark pixels for the 128 threshold
    // in rasterJob.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.scale(scale, scale);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    document->documentLayout()->draw(&painter, context);
    painter.end();
    return image;
}

QByteArray rasterJob(const QImage &source)
{
    const QImage image = source.convertToFormat(QImage::Format_Grayscale8);
    // Rows are padded to whole bytes; 385 pixels give 49 bytes.
    const int widthBytes = (image.width() + 7) / 8;
    QByteArray out("\x1B\x40", 2);   // ESC @: initialise
    // Bands of at most 256 rows: printers with small buffers take those.
    constexpr int band = 256;
    for (int top = 0; top < image.height(); top += band) {
        // The last band takes the remaining rows: 600 rows give bands of 256, 256 and 88.
        const int rows = qMin(band, image.height() - top);
        out.append("\x1D\x76\x30\x00", 4);   // GS v 0, normal density
        // Width in bytes and row count are 16-bit, low byte first. For example, 576 dots = 72
        // bytes gives 0x48 0x00.
        out.append(char(widthBytes & 0xFF)).append(char(widthBytes >> 8));
        out.append(char(rows & 0xFF)).append(char(rows >> 8));
        QByteArray data(widthBytes * rows, '\0');
        for (int y = 0; y < rows; ++y) {
            const uchar *line = image.constScanLine(top + y);
            char *dst = data.data() + y * widthBytes;
            for (int x = 0; x < image.width(); ++x)
                if (line[x] < 128)
                    dst[x >> 3] = char(uchar(dst[x >> 3]) | (0x80 >> (x & 7)));
        }
        out.append(data);
    }
    out.append("\x1B\x64\x04", 3);       // ESC d 4: feed four lines
    out.append("\x1D\x56\x42\x00", 4);   // GS V 66 0: feed to the cutter and cut
    return out;
}

bool writeDevice(const QString &path, const QByteArray &bytes, int timeoutMs, QString *error)
{
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const QByteArray name = path.toLocal8Bit();
    // O_NONBLOCK keeps open and write from hanging on a stalled device, and O_NOCTTY keeps a tty
    // path from becoming the controlling terminal.
    const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    QElapsedTimer timer;
    timer.start();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            const QString why = QString::fromLocal8Bit(std::strerror(errno));
            ::close(fd);
            return fail(why);
        }
        // The timer starts once, so timeoutMs bounds the whole transfer. A zero write, EAGAIN or
        // EINTR waits in poll for what is left of it.
        const qint64 left = timeoutMs - timer.elapsed();
        pollfd p{fd, POLLOUT, 0};
        // poll returns 0 on timeout and a negative value on error; both close the descriptor and
        // report "timeout".
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) {
            ::close(fd);
            return fail(QStringLiteral("timeout"));
        }
    }
    ::close(fd);
    return true;
}

} // namespace EscPos
