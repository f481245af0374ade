/*
 * Records every Ui call in a public list for the test to inspect afterwards. Each call's answer
 * comes either from a queue the test filled beforehand or from a result flag. Questions, file
 * dialogs and modal forms each take the front of their own queue, so answers are used in the order
 * the code under test asks. Documents sent to paper are really rendered into numbered PDF files in
 * a private temporary folder, so tests can read them.
 */
#include "TestUi.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPageSize>
#include <QPrinter>
#include <QTextDocument>

QStringList TestUi::messages() const
{
    QStringList out;
    for (const Shown &s : shown)
        out << s.text;
    return out;
}

QString TestUi::lastMessage() const { return shown.isEmpty() ? QString() : shown.last().text; }

void TestUi::message(const QString &caption, const QString &text, Icon icon)
{
    shown.append({QStringLiteral("message"), caption, text, icon});
}

bool TestUi::ask(const QString &text, const QString &caption)
{
    // Questions go into the same list as messages, so messages() and lastMessage() cover both.
    shown.append({QStringLiteral("ask"), caption, text, Icon::Question});
    if (answers.isEmpty())
        return defaultAnswer;
    return answers.takeFirst();
}

int TestUi::execModal(QDialog *dialog)
{
    modalsShown << QString::fromLatin1(dialog->metaObject()->className());
    // The form is never shown on this path, so its show handlers do not run.
    if (m_handlers.isEmpty()) {
        unhandledModals << QString::fromLatin1(dialog->metaObject()->className());
        dialog->setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    ModalHandler handler = m_handlers.takeFirst();
    // Rejected is set before the handler runs, so a handler that neither accepts nor rejects
    // yields Rejected rather than a result left over from an earlier run.
    dialog->setResult(QDialog::Rejected);
    dialog->show();
    // Lets the events queued by show() run before the handler touches the form.
    QCoreApplication::processEvents();
    handler(dialog);
    const int result = dialog->result();
    // Hides a form the handler left open, so it does not stay on screen after execModal returns.
    if (dialog->isVisible())
        dialog->hide();
    return result;
}

QString TestUi::nextFile() { return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst(); }

QString TestUi::openFileName(QWidget *, const QString &, const QString &, const QString &filter)
{
    fileDialogFilters << filter;
    return nextFile();
}

QString TestUi::saveFileName(QWidget *, const QString &, const QString &, const QString &filter)
{
    fileDialogFilters << filter;
    return nextFile();
}

QString TestUi::existingDirectory(QWidget *, const QString &, const QString &)
{
    // A directory dialog has no filter, so an empty entry keeps fileDialogFilters at one entry per
    // dialog.
    fileDialogFilters << QString();
    return nextFile();
}

void TestUi::printPreview(QTextDocument *document, const QString &title)
{
    // The two-argument form records Portrait, so printedOrientations stays one entry per entry in
    // printed.
    printPreview(document, title, Orientation::Portrait);
}

void TestUi::printPreview(QTextDocument *document, const QString &title, Orientation orientation)
{
    printed << title + QLatin1Char('\n') + document->toPlainText();
    printedOrientations << orientation;
}

void TestUi::beginWait()
{
    ++waitDepth;
    // For example, begin, begin, end, end leaves waitDepth at 0 and maxWaitDepth at 2.
    maxWaitDepth = qMax(maxWaitDepth, waitDepth);
}

void TestUi::endWait() { --waitDepth; }

bool TestUi::openWithDesktop(const QString &path)
{
    openedWithDesktop << path;
    return openResult;
}

bool TestUi::startProgram(const QString &program, const QStringList &arguments, const QString &)
{
    programsStarted << (QStringList{program} + arguments);
    return startResult;
}

QString TestUi::writePdf(QTextDocument *document, const QSizeF &pageMm)
{
    // Numbered from the count of documents before this one is appended: the first is doc1.pdf, the
    // second doc2.pdf.
    const QString path = m_pdfDir.filePath(QStringLiteral("doc%1.pdf").arg(documents.size() + 1));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    // A zero or negative size keeps the printer's default page size.
    if (pageMm.width() > 0 && pageMm.height() > 0)
        printer.setPageSize(QPageSize(pageMm, QPageSize::Millimeter));
    // Zero margins, so the document's own layout fills the page.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    document->print(&printer);
    return path;
}

bool TestUi::printDocument(QTextDocument *document, const QString &printerName, const QString &title,
                           const QSizeF &pageMm)
{
    const QString pdf = writePdf(document, pageMm);
    documents.append({QStringLiteral("print"), printerName, title, pageMm, pdf});
    return printResult;
}

void TestUi::previewDocument(QTextDocument *document, const QString &title, const QSizeF &pageMm)
{
    const QString pdf = writePdf(document, pageMm);
    documents.append({QStringLiteral("preview"), QString(), title, pageMm, pdf});
}

bool TestUi::rawPrintJob(const QString &printerName, const QString &jobName, const QByteArray &data)
{
    rawJobs.append({printerName, jobName, data});
    return rawJobResult;
}
