#pragma once
// Whole-bill discount "全单打折": the rate of the checkout's discount, 0 < rate ≤ 1.
#include <QDialog>

class TFdm;
class QLineEdit;
class QPushButton;

class TFqddz : public QDialog {
    Q_OBJECT
public:
    explicit TFqddz(TFdm *dm, QWidget *parent = nullptr);

    QLineEdit *RzEdit1;        // the rate as typed ("0.85")
    QPushButton *RzBitBtn1;    // 确认
    QPushButton *RzBitBtn2;    // 放弃

    // The rate accepted by "确认", as typed and in millionths.
    QString rateText() const { return m_rateText; }
    qint64 rateMillionths() const { return m_rate; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void confirm();

    TFdm *m_dm;
    QString m_rateText;
    qint64 m_rate = 1000000;
};
