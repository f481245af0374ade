/*
 * Resolves the process-wide Ui. instance() prefers the object passed to install, then the one
 * passed to setDefault, then a console fallback built on first use and kept until exit. Neither
 * pointer is owned, so an installed object must outlive its use or be removed with
 * install(nullptr).
 */
#include "core/Ui.h"

#include <cstdio>

namespace {
Ui *g_current = nullptr;
Ui *g_default = nullptr;

// Used when no desktop is there (the support command): messages go to standard error,
// questions are answered no, nothing modal is shown.
class ConsoleUi : public Ui {
public:
    void message(const QString &caption, const QString &text, Icon) override
    {
        std::fprintf(stderr, "%s: %s\n", qUtf8Printable(caption), qUtf8Printable(text));
    }
    // Prints the question like a message, then answers no, so callers take their cancel path.
    bool ask(const QString &text, const QString &caption) override
    {
        message(caption, text, Icon::Question);
        return false;
    }
    int execModal(QDialog *) override { return 0; }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString existingDirectory(QWidget *, const QString &, const QString &) override { return {}; }
    void printPreview(QTextDocument *, const QString &) override {}
    void beginWait() override {}
    void endWait() override {}
    void beep() override {}
    bool openWithDesktop(const QString &) override { return false; }
    bool startProgram(const QString &, const QStringList &, const QString &) override { return false; }
    // Only records the request, which terminated() then reports.
    void terminate() override { m_terminated = true; }
    bool terminated() const override { return m_terminated; }

private:
    bool m_terminated = false;
};
} // namespace

Ui &Ui::instance()
{
    static ConsoleUi console;
    if (g_current)
        return *g_current;
    return g_default ? *g_default : console;
}

void Ui::install(Ui *ui) { g_current = ui; }

void Ui::setDefault(Ui *ui) { g_default = ui; }
