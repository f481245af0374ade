#pragma once
// Level dialog "客户类别信息设置": adds levels one after another; the opener's tree is
// refreshed after each save through onSaved.
#include <QDialog>
#include <functional>

class TFdm;
class QLineEdit;
class QPushButton;

class TFhydjxx : public QDialog {
    Q_OBJECT
public:
    explicit TFhydjxx(TFdm *dm, QWidget *parent = nullptr);

    std::function<void()> onSaved;

    QLineEdit *RzEdit1;       // 编    码
    QLineEdit *RzEdit2;       // 等级名称
    QLineEdit *RzEdit3;       // 储值比率
    QPushButton *RzBitBtn1;   // 确认
    QPushButton *RzBitBtn2;   // 退出

    void RzBitBtn1Click();

private:
    TFdm *m_dm;
};
