/*
 * Declares QtUi, the Ui subclass whose overrides use Qt dialogs, Qt printing, CUPS and desktop
 * services; its only state is the flag terminate sets and terminated reads.
 */
#pragma once
// The desktop side of the Ui seam: real message boxes, dialogs, printing and processes.
#include "core/Ui.h"

// The desktop implementation.
class QtUi : public Ui {
public:
    void message(const QString &caption, const QString &text, Icon icon) override;
    bool ask(const QString &text, const QString &caption) override;
    int execModal(QDialog *dialog) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                         const QString &filter) override;
    QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) override;
    void printPreview(QTextDocument *document, const QString &title) override;
    // Same preview with a chosen orientation; the two-argument form above is portrait.
    void printPreview(QTextDocument *document, const QString &title, Orientation orientation) override;
    QStringList printerNames() override;
    // An empty printerName opens the print dialog; a pageMm with a zero side keeps the printer's
    // paper.
    bool printDocument(QTextDocument *document, const QString &printerName, const QString &title,
                       const QSizeF &pageMm) override;
    void previewDocument(QTextDocument *document, const QString &title, const QSizeF &pageMm) override;
    // Sends data unchanged to the named CUPS queue; true only when writing and finishing both
    // succeeded.
    bool rawPrintJob(const QString &printerName, const QString &jobName, const QByteArray &data) override;
    void beginWait() override;
    void endWait() override;
    void beep() override;
    bool openWithDesktop(const QString &path) override;
    bool startProgram(const QString &program, const QStringList &arguments,
                      const QString &workingDir) override;
    void terminate() override;
    bool terminated() const override { return m_terminated; }

private:
    // Starts false; only terminate sets it, and nothing shown clears it.
    bool m_terminated = false;
};
