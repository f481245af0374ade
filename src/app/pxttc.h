#pragma once
// The exit dialog: leave with a backup, leave without, or stay.
#include <QDialog>

class QLineEdit;
class TFdm;

class TFxttc : public QDialog {
    Q_OBJECT
public:
    explicit TFxttc(TFdm *dm, QWidget *parent = nullptr);

    void FormShow();
    void RzBitBtn1Click();   // 备份退出[F3]
    void RzBitBtn3Click();   // 直接退出[F4]

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TFdm *m_dm;
    QLineEdit *Edit1;
};
