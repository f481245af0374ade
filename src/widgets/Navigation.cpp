#include "widgets/Navigation.h"

#include <QHash>

namespace {
// A function-local static is built on first use, so FormRegistrar objects constructed during
// static initialization elsewhere still find the map ready.
QHash<QString, FormOpener> &registry()
{
    static QHash<QString, FormOpener> r;
    return r;
}
} // namespace

namespace Navigation {
// Registering a button name again replaces the earlier opener.
void registerOpener(const QString &buttonName, FormOpener opener) { registry().insert(buttonName, std::move(opener)); }

FormOpener opener(const QString &buttonName) { return registry().value(buttonName); }

bool hasOpener(const QString &buttonName) { return registry().contains(buttonName); }

QStringList registeredButtons() { return registry().keys(); }
} // namespace Navigation
