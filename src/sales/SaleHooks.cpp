// Puts the sale screen into the main window's first tab and answers the window's calls
// on showing, on coming back to the tab and after a sale was posted elsewhere.
#include "sales/SaleScreen.h"
#include "widgets/DbGuard.h"
#include "widgets/Hooks.h"

namespace {

SaleScreen *screenOf(QWidget *w)
{
    if (!w)
        return nullptr;
    if (auto *s = qobject_cast<SaleScreen *>(w))
        return s;
    return w->findChild<SaleScreen *>();
}

const bool registered = [] {
    MainHooks &hooks = mainHooks();
    hooks.createSaleScreen = [](TFdm *dm, QWidget *parent) -> QWidget * { return new SaleScreen(dm, parent); };
    hooks.prepareSaleList = [](TFdm *, QWidget *window) {
        if (SaleScreen *s = screenOf(window))
            s->prepareSaleList();
    };
    hooks.loadSaleScreen = [](TFdm *, QWidget *window) {
        if (SaleScreen *s = screenOf(window))
            s->loadSaleScreen();
    };
    hooks.reloadStaffLists = [](TFdm *dm, QWidget *window) {
        if (SaleScreen *s = screenOf(window))
            guarded(dm, [&] { s->LoadStaffLists(); });
    };
    saleHooks().resetSaleScreen = [](QWidget *window) {
        if (SaleScreen *s = screenOf(window))
            s->ResetSaleScreen();
    };
    return true;
}();

} // namespace
