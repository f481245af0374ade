#pragma once
// The recording double of the Ui seam: records every message and question, answers
// questions and file dialogs from scripts, and hands modal forms to queued handlers.
#include "core/Ui.h"

#include <QByteArray>
#include <QList>
#include <QSizeF>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;

class TestUi : public Ui {
public:
    struct Shown {
        QString kind;      // "message" or "ask"
        QString caption;
        QString text;
        Icon icon;
    };
    using ModalHandler = std::function<void(QDialog *)>;

    // What was shown, in order.
    QList<Shown> shown;
    QStringList messages() const;          // texts of messages and questions, in order
    QString lastMessage() const;           // empty when nothing was shown
    bool wasShown(const QString &text) const { return messages().contains(text); }
    void clear() { shown.clear(); }

    // Answers of yes/no questions, used in order; defaultAnswer once they run out.
    QList<bool> answers;
    bool defaultAnswer = true;

    // Modal forms: each execModal takes the next handler; the form is shown (so its
    // show handlers run), handed to the handler, and its result returned. With no
    // handler queued the form is recorded in unhandledModals and rejected.
    void onModal(ModalHandler handler) { m_handlers.append(std::move(handler)); }
    int pendingHandlers() const { return int(m_handlers.size()); }
    QStringList modalsShown;               // class names of the forms shown modally
    QStringList unhandledModals;

    // File dialogs answer from this list in order (empty when it runs out = cancelled).
    QStringList fileAnswers;
    QStringList fileDialogFilters;         // filter of each file dialog shown

    // Documents sent to the print preview: title, then the document's plain text; and
    // the orientation each was shown in.
    QStringList printed;
    QList<Orientation> printedOrientations;

    // Installed print queues as the program sees them.
    QStringList installedPrinters;
    // Documents printed or previewed on paper: each written as a PDF (pdfPath) for the
    // test to read; printer empty for a preview.
    struct PrintedDocument {
        QString kind;      // "print" or "preview"
        QString printer;
        QString title;
        QSizeF pageMm;
        QString pdfPath;
    };
    QList<PrintedDocument> documents;
    bool printResult = true;
    // Raw jobs sent to print queues.
    struct RawJob {
        QString printer;
        QString jobName;
        QByteArray data;
    };
    QList<RawJob> rawJobs;
    bool rawJobResult = true;

    int waitDepth = 0;
    int maxWaitDepth = 0;
    int beeps = 0;
    QStringList openedWithDesktop;
    bool openResult = true;
    QList<QStringList> programsStarted;    // program followed by its arguments
    bool startResult = true;
    int terminateCalls = 0;

    void message(const QString &caption, const QString &text, Icon icon) override;
    bool ask(const QString &text, const QString &caption) override;
    int execModal(QDialog *dialog) override;
    QString openFileName(QWidget *, const QString &, const QString &, const QString &filter) override;
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &filter) override;
    QString existingDirectory(QWidget *, const QString &, const QString &) override;
    void printPreview(QTextDocument *document, const QString &title) override;
    void printPreview(QTextDocument *document, const QString &title, Orientation orientation) override;
    QStringList printerNames() override { return installedPrinters; }
    bool printDocument(QTextDocument *document, const QString &printerName, const QString &title,
                       const QSizeF &pageMm) override;
    void previewDocument(QTextDocument *document, const QString &title, const QSizeF &pageMm) override;
    bool rawPrintJob(const QString &printerName, const QString &jobName, const QByteArray &data) override;
    void beginWait() override;
    void endWait() override;
    void beep() override { ++beeps; }
    bool openWithDesktop(const QString &path) override;
    bool startProgram(const QString &program, const QStringList &arguments, const QString &) override;
    void terminate() override { ++terminateCalls; }
    bool terminated() const override { return terminateCalls > 0; }

private:
    QString nextFile();
    QString writePdf(QTextDocument *document, const QSizeF &pageMm);
    QTemporaryDir m_pdfDir;
    QList<ModalHandler> m_handlers;
};
