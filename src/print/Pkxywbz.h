#pragma once
// The display error dialog: tells the operator that the customer display failed and
// offers to check its serial port.
#include <QDialog>

class QLabel;
class QPushButton;
class TFdm;

class TFkxywbz : public QDialog {
    Q_OBJECT
public:
    explicit TFkxywbz(TFdm *dm, QWidget *parent = nullptr);

    QLabel *Label1;
    QPushButton *RzBitBtn1;   // 软件自动检测问题
    QPushButton *RzBitBtn2;   // 我自己手动解决问题

    // Checks that the display's port exists and opens: success closes the dialog.
    void RzBitBtn1Click();

private:
    TFdm *m_dm;
};
