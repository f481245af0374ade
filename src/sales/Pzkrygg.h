#pragma once
// "折扣人员更改": the operator who grants the discount. Its "确定" changes nothing; the
// password typed is neither kept nor logged.
#include <QDialog>

class TFdm;
class QComboBox;
class QLineEdit;
class QPushButton;

class TFzkrygg : public QDialog {
    Q_OBJECT
public:
    explicit TFzkrygg(TFdm *dm, QWidget *parent = nullptr);

    QComboBox *RzComboBox1;    // 用户工号：
    QLineEdit *RzEdit1;        // 用户密码：
    QPushButton *RzBitBtn1;    // 确定
    QPushButton *RzBitBtn2;    // 取消
};
