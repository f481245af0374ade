#pragma once
// Forms register the main-window button that opens them; the main window enables a
// navigation button only when an opener is registered for it (and the right allows it).
//
//   static FormRegistrar reg("RzBmpButton21", [](TFdm *dm, QWidget *mainWindow) { ... });
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;
class TFdm;

// The opener gets the data module (and through it the session) from the main window.
using FormOpener = std::function<void(TFdm *dm, QWidget *mainWindow)>;

namespace Navigation {
void registerOpener(const QString &buttonName, FormOpener opener);
// An empty function when nothing is registered for the button.
FormOpener opener(const QString &buttonName);
bool hasOpener(const QString &buttonName);
QStringList registeredButtons();
} // namespace Navigation

struct FormRegistrar {
    FormRegistrar(const QString &buttonName, FormOpener opener)
    {
        Navigation::registerOpener(buttonName, std::move(opener));
    }
};
