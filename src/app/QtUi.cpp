/*
 * Implements the desktop Ui with Qt widgets, Qt printing and CUPS. A static initialiser creates
 * one QtUi and passes it to Ui::setDefault when this code is loaded. Message and question boxes
 * are modal and parented to the active window. Printing builds a high-resolution QPrinter, chosen
 * through the print dialog or by name, and paints the QTextDocument onto it, while rawPrintJob
 * sends bytes to a CUPS queue unchanged. terminate records a flag that terminated reports and asks
 * the event loop to end.
 */
#include "app/QtUi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QTextDocument>
#include <QUrl>

#include <cups/cups.h>

namespace {
// Warning, Critical and Question map to their Qt icons; any other kind shows as Information.
QMessageBox::Icon toQt(Ui::Icon icon)
{
    switch (icon) {
    case Ui::Icon::Warning: return QMessageBox::Warning;
    case Ui::Icon::Critical: return QMessageBox::Critical;
    case Ui::Icon::Question: return QMessageBox::Question;
    default: return QMessageBox::Information;
    }
}
} // namespace

// The desktop's Ui is the default wherever the application library is loaded.
[[maybe_unused]] static const bool g_registered = [] {
    // A function-local static lives for the rest of the program, so the pointer handed to
    // setDefault stays valid.
    static QtUi desktop;
    Ui::setDefault(&desktop);
    return true;
}();

void QtUi::message(const QString &caption, const QString &text, Icon icon)
{
    QMessageBox box(toQt(icon), caption, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool QtUi::ask(const QString &text, const QString &caption)
{
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // The buttons are relabelled 是 and 否 here, whether or not a Qt translation is loaded.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否"));
    // Anything but Yes, closing the box included, returns false.
    return box.exec() == QMessageBox::Yes;
}

int QtUi::execModal(QDialog *dialog) { return dialog->exec(); }

QString QtUi::openFileName(QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter)
{
    // An empty string means the user cancelled; the same holds for the two dialogs below.
    return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

QString QtUi::saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString QtUi::existingDirectory(QWidget *parent, const QString &caption, const QString &dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

void QtUi::printPreview(QTextDocument *document, const QString &title)
{
    // The two-argument form always previews in portrait.
    printPreview(document, title, Orientation::Portrait);
}

void QtUi::printPreview(QTextDocument *document, const QString &title, Orientation orientation)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    printer.setPageOrientation(orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QPrintPreviewDialog preview(&printer, QApplication::activeWindow());
    preview.setWindowTitle(title);
    // The preview repaints by printing document onto the printer it passes each time, so document
    // must outlive exec; the connection ends with preview.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [document](QPrinter *p) { document->print(p); });
    preview.exec();
}

QStringList QtUi::printerNames() { return QPrinterInfo::availablePrinterNames(); }

namespace {
// Paper of the given size in millimetres (0: the printer's own), no margins of our own.
void applyPage(QPrinter &printer, const QSizeF &pageMm)
{
    // A size counts only when both sides are positive, so QSizeF() keeps the printer's paper;
    // ExactMatch keeps e.g. 80 x 200 mm as given instead of snapping to a standard size.
    if (pageMm.width() > 0 && pageMm.height() > 0)
        printer.setPageSize(QPageSize(pageMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    // Margins are set to zero in every case, so the document's own layout decides the white space.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}
} // namespace

bool QtUi::printDocument(QTextDocument *document, const QString &printerName, const QString &title,
                         const QSizeF &pageMm)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    // An empty name lets the user choose in the print dialog; cancelling returns false without
    // printing.
    if (printerName.isEmpty()) {
        QPrintDialog dialog(&printer, QApplication::activeWindow());
        if (dialog.exec() != QDialog::Accepted)
            return false;
    } else {
        printer.setPrinterName(printerName);
        // A name no printer has leaves the printer invalid, and nothing is printed.
        if (!printer.isValid())
            return false;
    }
    // One copy is set after the dialog, whatever count was chosen there.
    printer.setCopyCount(1);
    // Applied after the dialog, so a positive pageMm replaces the paper picked there.
    applyPage(printer, pageMm);
    document->print(&printer);
    // Success means only that the printer was not in its error state after painting.
    return printer.printerState() != QPrinter::Error;
}

void QtUi::previewDocument(QTextDocument *document, const QString &title, const QSizeF &pageMm)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(title);
    applyPage(printer, pageMm);
    QPrintPreviewDialog preview(&printer, QApplication::activeWindow());
    preview.setWindowTitle(title);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
                     [document](QPrinter *p) { document->print(p); });
    preview.exec();
}

bool QtUi::rawPrintJob(const QString &printerName, const QString &jobName, const QByteArray &data)
{
    // The UTF-8 byte arrays keep the C strings alive for every CUPS call below.
    const QByteArray queue = printerName.toUtf8();
    const QByteArray name = jobName.toUtf8();
    // CUPS_HTTP_DEFAULT uses the default server connection; a job id of 0 or less means no job was
    // created.
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), name.constData(), 0, nullptr);
    if (job <= 0)
        return false;
    // The data goes as CUPS_FORMAT_RAW with last-document 1, so the queue passes the bytes to the
    // device without filtering; a failed start cancels the job already created.
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, name.constData(), CUPS_FORMAT_RAW, 1)
        != HTTP_STATUS_CONTINUE) {
        cupsCancelJob(queue.constData(), job);
        return false;
    }
    const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size()))
                         == HTTP_STATUS_CONTINUE;
    // The document is finished even after a failed write, so the request is closed; both steps
    // must succeed for true.
    const bool finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData()) == IPP_STATUS_OK;
    return written && finished;
}

// Override cursors stack, so each beginWait needs its own endWait.
void QtUi::beginWait() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void QtUi::endWait() { QApplication::restoreOverrideCursor(); }

void QtUi::beep() { QApplication::beep(); }

bool QtUi::openWithDesktop(const QString &path)
{
    // fromUserInput turns a plain local path into a file URL, so the desktop opens it with its
    // associated program.
    const QUrl url = QUrl::fromUserInput(path);
    return QDesktopServices::openUrl(url);
}

bool QtUi::startProgram(const QString &program, const QStringList &arguments,
                        const QString &workingDir)
{
    // The program runs detached and keeps running after this one exits; false when it cannot be
    // started.
    return QProcess::startDetached(program, arguments, workingDir);
}

void QtUi::terminate()
{
    // QCoreApplication::exit has no effect while no event loop runs, so the flag lets start-up
    // skip the loop when terminate came before exec.
    m_terminated = true;
    QCoreApplication::exit(0);
}
