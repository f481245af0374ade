// Plugs the birthday roll-forward and the three reminders into the login and the main
// window's start-up timer.
#include "care/PEMPREASH.h"
#include "care/PYGCAll.h"
#include "care/Psrtx.h"
#include "care/Reminders.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "members/Birthdays.h"
#include "widgets/Hooks.h"

namespace {

// A check that fails on the database is treated as "nothing found": the reminders
// report no errors.
template <typename Check>
bool found(Check check)
{
    try {
        return check();
    } catch (const DbError &) {
        return false;
    }
}

const bool registered = [] {
    MainHooks &hooks = mainHooks();
    hooks.refreshBirthdays = [](TFdm *dm) { Birthdays::rollForwardAll(dm); };
    hooks.birthdayCheck = [](TFdm *dm, QWidget *mainWindow) {
        const int days = dm->Config->EMPBIRTH();
        if (days < 0 || !found([&] { return Reminders::birthdaysDue(dm, days); }))
            return;
        TFsrtx form(dm, mainWindow);
        Ui::instance().execModal(&form);
    };
    hooks.followUpCheck = [](TFdm *dm, QWidget *mainWindow) {
        if (!found([&] { return Reminders::followUpsDue(dm); }))
            return;
        TFYGCAll form(dm, mainWindow);
        Ui::instance().execModal(&form);
    };
    hooks.lapsedCheck = [](TFdm *dm, QWidget *mainWindow) {
        const int days = dm->Config->EMPREASH();
        if (days < 0 || !found([&] { return Reminders::lapsedDue(dm, days); }))
            return;
        TFEMPREASH form(dm, mainWindow);
        form.setWindowTitle(Reminders::lapsedCaption(days));
        Ui::instance().execModal(&form);
    };
    return true;
}();

} // namespace
