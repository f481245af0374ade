#pragma once
// "积分冲减": a manual points adjustment of one member (negative deducts, positive adds).
#include <QDialog>

class QLineEdit;
class QPushButton;
class TFdm;

class TFcjjf : public QDialog {
    Q_OBJECT
public:
    // memberNo: a member to start with (the member list's "积分换购"); empty: none.
    explicit TFcjjf(TFdm *dm, QWidget *parent = nullptr, const QString &memberNo = QString());

    QLineEdit *RzEdit1;   // 会员卡号
    QLineEdit *RzEdit2;   // 客户姓名
    QLineEdit *RzEdit3;   // 可用积分
    QLineEdit *RzEdit4;   // 本次冲减
    QLineEdit *Memo1;     // 备注
    QPushButton *RzBitBtn1;   // 保存
    QPushButton *RzBitBtn2;   // 关闭[Esc]

    QString memberId() const { return m_memberId; }

    // Leaving the card box: looks the member up and proposes deducting the whole balance.
    void RzEdit1Exit();
    void RzBitBtn1Click();

private:
    TFdm *m_dm;
    QString m_memberId;
    QString m_lookedUp;   // the card text last looked up
};
