#pragma once
// Checkout "收费结账": settles the sale handed over by the sale screen. The cashier may give
// a whole-bill discount, split the amount over the stored-value card, three custom
// methods, points and cash, and enter what the guest hands over; "结账[+]" checks the
// payments and posts the whole sale in one transaction (CheckoutOps::PostSale), then
// prints the receipt when asked.
//
// Amounts live as text in the boxes and are read as exact fen whenever they are used.
#include "sales/CheckoutOps.h"
#include "widgets/Hooks.h"

#include <QDialog>

class TFdm;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFsfjz : public QDialog {
    Q_OBJECT
public:
    TFsfjz(TFdm *dm, const SaleHandoff &sale, QWidget *parent = nullptr);

    QLabel *labxm, *labye, *labjf;
    QLineEdit *RzEdit2;       // 消费总计 (read-only)
    QLineEdit *RzEdit3;       // 优惠方案 (read-only)
    QLineEdit *RzEdit4;       // 优惠总计 (read-only)
    QLineEdit *RzEdit5;       // 当前应收 (read-only)
    QLabel *labml;            // 抹零金额
    QLabel *labfk1;           // 储值卡付款
    QLineEdit *RzEdit6;       // card
    QLabel *labfk2, *labfk3, *labfk4;   // custom method names
    QLineEdit *RzEdit7, *RzEdit8, *RzEdit9;
    QLineEdit *RzEdit1;       // 积分兑换付 (yuan)
    QLineEdit *RzEdit12;      // points to deduct
    QLabel *Label1;           // "N积分兑1元"
    QLineEdit *RzEdit10;      // 现金付款
    QLineEdit *RzEdit11;      // 宾客支付
    QLabel *labzl;            // 找零
    QPushButton *RzBitBtn1;   // 折扣
    QPushButton *RzBitBtn2;   // 结账[+]
    QPushButton *RzBitBtn3;   // 取消
    QCheckBox *RzCheckBox1;   // 打印收费单
    QLabel *labys;            // hidden "客户姓名："

    // The sale posted by "结账[+]" (empty number before).
    const CheckoutOps::PostedSale &posted() const { return m_posted; }

    // "折扣" with the discount dialog's outcome: applies rate (millionths) as typed, or with
    // an empty rateText puts the discount back (as "放弃" does).
    void applyDiscount(const QString &rateText, qint64 rateMillionths);
    // Chooses the method of custom label 1..3 (as the chooser returns it).
    void chooseMethod(int custom, const QString &name);
    // "结账[+]".
    void settle();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool walkIn() const;
    QList<SalesRecords::SaleLine> saleLines() const;   // the handed-over lines as the writer takes them
    CheckoutOps::Fen fenOf(const QLineEdit *box) const;   // 0 when empty or no number
    CheckoutOps::Fen fenOf(const QLabel *label) const;
    void setText(QLineEdit *box, const QString &text);    // without running the box's rule
    void paymentEdited(QLineEdit *box);
    void tenderedEdited();
    void receivableChanged();
    void discountChanged();
    void openDiscountDialog();
    void openChooser(int custom);
    QLineEdit *firstEnabledPayment() const;
    void enterFrom(QLineEdit *box);

    TFdm *m_dm;
    SaleHandoff m_sale;
    int m_pointsPerYuan = 0;
    qint64 m_rate = 1000000;     // whole-bill discount rate in millionths
    bool m_updating = false;
    CheckoutOps::PostedSale m_posted;
};
