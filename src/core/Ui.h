#pragma once
// The one seam between the program and the desktop: message boxes, modal forms,
// file dialogs, the wait cursor, beeps, shell-open, outside programs and ending
// the program. Production uses QtUi; tests install a recording double.
#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

class QDialog;
class QTextDocument;
class QWidget;

class Ui {
public:
    enum class Icon { Information, Warning, Critical, Question };

    virtual ~Ui() = default;

    // The current instance: the installed one, else the default (the desktop's, which the
    // program sets at start), else one that writes messages to standard error.
    static Ui &instance();
    // Installs ui as the current instance (not owned); nullptr restores the default.
    static void install(Ui *ui);
    // The instance used when none is installed (not owned).
    static void setDefault(Ui *ui);

    // Message box with caption "系统提示", information icon and an OK button.
    void inform(const QString &text) { message(QStringLiteral("系统提示"), text, Icon::Information); }
    virtual void message(const QString &caption, const QString &text, Icon icon) = 0;
    // Yes/no box; true for yes.
    virtual bool ask(const QString &text, const QString &caption = QStringLiteral("系统提示")) = 0;

    // Shows a dialog modally and returns its result (QDialog::Accepted/Rejected).
    virtual int execModal(QDialog *dialog) = 0;

    // File dialogs; an empty result means cancelled.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &dir,
                                 const QString &filter) = 0;
    virtual QString existingDirectory(QWidget *parent, const QString &caption, const QString &dir) = 0;

    // Shows a document in the print preview, from which the operator prints it.
    virtual void printPreview(QTextDocument *document, const QString &title) = 0;
    // The same on pages turned as given (a wide table prints across landscape pages).
    // The default shows the document on upright pages.
    enum class Orientation { Portrait, Landscape };
    virtual void printPreview(QTextDocument *document, const QString &title, Orientation orientation)
    {
        (void)orientation;
        printPreview(document, title);
    }

    // Printers: the names of the installed print queues.
    virtual QStringList printerNames() { return {}; }
    // Prints a laid-out document without preview on the named queue (empty: the print
    // dialog chooses) on paper pageMm wide and tall (millimetres). False when nothing printed.
    virtual bool printDocument(QTextDocument *document, const QString &printerName, const QString &title,
                               const QSizeF &pageMm)
    {
        (void)document, (void)printerName, (void)title, (void)pageMm;
        return false;
    }
    // Shows a document in the print preview on paper pageMm (millimetres).
    virtual void previewDocument(QTextDocument *document, const QString &title, const QSizeF &pageMm)
    {
        (void)pageMm;
        printPreview(document, title);
    }
    // Sends bytes unchanged to a print queue as one raw job; false when the queue refused it.
    virtual bool rawPrintJob(const QString &printerName, const QString &jobName, const QByteArray &data)
    {
        (void)printerName, (void)jobName, (void)data;
        return false;
    }

    // Hourglass cursor; calls nest.
    virtual void beginWait() = 0;
    virtual void endWait() = 0;
    virtual void beep() = 0;

    // Opens a file or URL with the desktop's viewer; false when nothing opened it.
    virtual bool openWithDesktop(const QString &path) = 0;
    // Starts an outside program detached; false when it could not be started.
    virtual bool startProgram(const QString &program, const QStringList &arguments,
                              const QString &workingDir = QString()) = 0;

    // Ends the program (Application.Terminate): the event loop ends as soon as it runs.
    virtual void terminate() = 0;
    virtual bool terminated() const = 0;
};

// Hourglass cursor for the lifetime of the object.
class WaitCursor {
public:
    WaitCursor() { Ui::instance().beginWait(); }
    ~WaitCursor() { Ui::instance().endWait(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};
