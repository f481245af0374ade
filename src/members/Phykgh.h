#pragma once
// Card change "更换卡号": finds a member by card or self-number, checks the old card
// password and moves the member to a new card number, self-number and password.
#include <QDialog>
#include <functional>

class TFdm;
class QLabel;
class QLineEdit;
class QPushButton;

class TFhykgh : public QDialog {
    Q_OBJECT
public:
    explicit TFhykgh(TFdm *dm, QWidget *parent = nullptr);

    // Shows the member with this id (as the lookup would); false when there is none.
    bool setMember(const QString &empid);
    // Runs after a successful change (the member list searches again).
    std::function<void()> onChanged;

    QLineEdit *kh_ed;        // 卡号/自编号/姓名
    QLabel *kzbhlab, *xmlab, *xblab, *klablab, *khlab, *Idlab;
    QLineEdit *jmm_ed;       // 旧卡密码
    QLineEdit *xmm_ed;       // 新卡密码
    QLineEdit *qr_mm;        // 确认密码
    QLineEdit *RzEdit1;      // 新卡卡号
    QLineEdit *RzEdit2;      // 卡自编号
    QPushButton *RzBitBtn1;  // 确认
    QPushButton *RzBitBtn2;  // 放弃

    void kh_edEnter();
    void RzBitBtn1Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool showMember(const QString &where, const QHash<QString, QVariant> &params);
    TFdm *m_dm;
    QString m_storedPassword;  // never shown in a control
};
