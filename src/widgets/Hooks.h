#pragma once
// Call points of the login and the main window that other parts of the program fill in
// (member birthdays and reminders, the sale screen, the cash drawer). An empty function
// means that part is not there; the caller then does nothing.
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>

class QWidget;
class TFdm;

struct MainHooks {
    // Login: rolls every member's birthday into the current year.
    std::function<void(TFdm *)> refreshBirthdays;

    // Reminder timer, in this order (each opens its list window when it finds a row).
    std::function<void(TFdm *, QWidget *)> birthdayCheck;
    std::function<void(TFdm *, QWidget *)> followUpCheck;
    std::function<void(TFdm *, QWidget *)> lapsedCheck;

    // Creation with CUS_SHOW on: opens the customer pole display.
    std::function<void(TFdm *, QWidget *)> openCustomerDisplay;

    // F12: pulses the cash drawer.
    std::function<void(TFdm *, QWidget *)> openCashDrawer;

    // The sale screen: the widget placed in TabSheet1 (it keeps the control names the
    // main window uses: RzBitBtn7, RzEdit8, RzDateTimePicker3, zdylab1..6, DBGridEh5,
    // RzListView1, Xmkcpan, RzPageControl2 …); without it TabSheet1 holds a plain stand-in.
    std::function<QWidget *(TFdm *, QWidget *)> createSaleScreen;
    // Showing the main window: prepares the sale list's in-place editor.
    std::function<void(TFdm *, QWidget *)> prepareSaleList;
    // Showing in normal mode: staff lists, sale parameters and optometry value lists.
    std::function<void(TFdm *, QWidget *)> loadSaleScreen;
    // The sale screen came back into view after the staff were edited: reload the four
    // staff drop-downs.
    std::function<void(TFdm *, QWidget *)> reloadStaffLists;
};
MainHooks &mainHooks();

// What the later parts of start-up plug in: the main window, the login dialog and
// the report module are created through these, in this order.
struct StartupHooks {
    std::function<QWidget *(TFdm *)> createMainWindow;          // becomes the main window
    std::function<bool(TFdm *, QWidget *mainWindow)> runLogin;  // false: the program ends
    std::function<void(TFdm *)> createReportModule;
    // The login loads the operator's rights through the main window, which also applies
    // them to its buttons; false when loading failed (the program then ends).
    std::function<bool(TFdm *, QWidget *mainWindow, const QString &operatorCode)> loadRights;
};
StartupHooks &startupHooks();

// Call points of the catalogue forms that later parts fill in.
struct StockHooks {
    // "导入资料" of the item list: the item import dialog for the session's current item
    // type (the list refreshes itself afterwards). Empty: the button stays disabled.
    std::function<void(TFdm *, QWidget *parent)> importItems;
};
StockHooks &stockHooks();

// Call points between the member forms, the sale screen, the history windows and the
// report module. Each is filled by the part that owns the window; an empty one leaves the
// caller's button disabled.
struct MemberHooks {
    // The member editor in new mode with the name filled in (the sale screen's "增加客户").
    // Returns the Empid of the member saved, empty when the editor was closed without saving.
    std::function<QString(TFdm *, QWidget *parent, const QString &name)> newMember;
    // The optometry and fitting history of a member. Mode 0: viewing (the member list);
    // mode 1: choosing (the sale screen) - returns the chosen bill's examination keyed by
    // YGDGL / Emp_Tv column (text as stored, bool for a check-box field), empty when none
    // was chosen.
    std::function<QHash<QString, QVariant>(TFdm *, QWidget *parent, const QString &memberNo,
                                           int mode)> openHistory;
    // The pick-up list "佩戴记录".
    std::function<void(TFdm *, QWidget *parent)> openPickupRecords;
    // The points adjustment "积分冲减" for one member (the member list's "积分换购").
    std::function<void(TFdm *, QWidget *parent, const QString &memberNo)> adjustPoints;
};
MemberHooks &memberHooks();

// The twelve texts the receipt routine prints one stored bill with.
struct ReceiptArgs {
    QString billNo, customerNo;
    QString total, discount, receivable, tendered, change;  // amounts as texts ("0.00")
    QString remark, operatorCode, billDate;                 // billDate "yyyy-MM-dd"
    QString pointsEarned, titleSuffix;                      // e.g. "(补打)" on a reprint
};

// The report module: receipts and the customer display.
struct ReportHooks {
    // Prints (or previews) the receipt of a stored bill; false after the failure was shown.
    std::function<bool(TFdm *, QWidget *parent, const ReceiptArgs &)> printReceipt;
    // Shows an amount text on the customer pole display (a failure shows its own dialog).
    std::function<void(TFdm *, QWidget *parent, const QString &amount)> showAmount;
    // Opens the template designer on a report template of the folder "Report" (base name,
    // e.g. "收费单58"). Empty: the settings dialog's designer link stays disabled.
    std::function<void(TFdm *, QWidget *parent, const QString &templateName)> designTemplate;
};
ReportHooks &reportHooks();

// Everything the sale screen hands to the checkout when "确认收费[End]" passes its checks.
struct SaleHandoff {
    // The member the screen shows (Emp_jbzl.Empid), or the walk-in number "0000000000"
    // with the name "散客".
    QString customerNo;
    QString customerName;
    QString memberCode;                     // Empcode shown, empty for a walk-in
    QString balanceText, pointsText;        // as the member panel shows them ("0.00", "0")
    QString totalText;                      // the sale's total, two decimals
    struct Line {
        QString itemCode, itemName, itemType;
        QString quantity, unitPrice, amount;  // texts as the list shows them (numbers)
        QString attributes[6];                // KcZD1 … KcZD6 of the stock row
        QString expiry, batch;
        QString stockId;                      // kcmx.Kcmxid, empty without a stock row
    };
    QList<Line> lines;
    // Optometrist, sales guide, lens fitter, quality inspector: ygzl.yggh by the position
    // of the entry chosen, and the names shown.
    QString staffCodes[4];
    QString staffNames[4];
    QString remark;
    bool followUp = false;
    QDate followUpDate;
    int wearingDays = -1;                   // -1: not set
    QDate saleDate;
    bool saleDateEnabled = false;
    QHash<QString, QString> refraction;     // YGDGL column -> text as typed
    QHash<QString, QVariant> binocular;     // Emp_Tv column -> text, or bool for a check box
};

// Call points of the sale screen's windows that later parts fill in; an empty one keeps
// the screen's button disabled.
struct SaleHooks {
    // The checkout "收费结账" for one sale; true when the sale was posted (the screen is
    // then reset), false when the checkout was closed without posting.
    std::function<bool(TFdm *, QWidget *parent, const SaleHandoff &)> openCheckout;
    // The problem-bill dialog "问题单处理" for the newest problem bill of a customer.
    std::function<void(TFdm *, QWidget *parent, const QString &billNo, const QString &customerName)>
        openProblemBill;
    // Empties the sale screen after a sale was posted elsewhere (filled by the sale screen;
    // the widget given is the screen or a window that holds it).
    std::function<void(QWidget *)> resetSaleScreen;
    // The mobile scan payment, opened from the checkout (which it reads by control name);
    // true when it posted the sale (the checkout then closes as settled).
    std::function<bool(TFdm *, QWidget *checkout)> openScanPayment;
};
SaleHooks &saleHooks();
