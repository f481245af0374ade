#pragma once
// Call points of the login and the main window that other parts of the program fill in
// (member birthdays and reminders, the sale screen, the cash drawer). An empty function
// means that part is not there; the caller then does nothing.
#include <functional>

class QWidget;
class TFdm;
class TFmain;

struct MainHooks {
    // Login: rolls every member's birthday into the current year.
    std::function<void(TFdm *)> refreshBirthdays;

    // Reminder timer, in this order (each opens its list window when it finds a row).
    std::function<void(TFdm *, TFmain *)> birthdayCheck;
    std::function<void(TFdm *, TFmain *)> followUpCheck;
    std::function<void(TFdm *, TFmain *)> lapsedCheck;

    // Creation with CUS_SHOW on: opens the customer pole display.
    std::function<void(TFdm *, TFmain *)> openCustomerDisplay;

    // F12: pulses the cash drawer.
    std::function<void(TFdm *, TFmain *)> openCashDrawer;

    // The sale screen: the widget placed in TabSheet1 (it keeps the control names the
    // main window uses: RzBitBtn7, RzEdit8, RzDateTimePicker3, zdylab1..6, DBGridEh5,
    // RzListView1, Xmkcpan, RzPageControl2 …); without it TabSheet1 holds a plain stand-in.
    std::function<QWidget *(TFdm *, TFmain *)> createSaleScreen;
    // Showing the main window: prepares the sale list's in-place editor.
    std::function<void(TFdm *, TFmain *)> prepareSaleList;
    // Showing in normal mode: staff lists, sale parameters and optometry value lists.
    std::function<void(TFdm *, TFmain *)> loadSaleScreen;
    // The sale screen came back into view after the staff were edited: reload the four
    // staff drop-downs.
    std::function<void(TFdm *, TFmain *)> reloadStaffLists;
};
MainHooks &mainHooks();
