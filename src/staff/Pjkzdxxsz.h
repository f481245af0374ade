#pragma once
// Entry dialog "字典信息设置": adds names to the current dictionary kind, one after
// another, until it is closed. Its owner's list (ADOQjldw) follows each addition.
#include <QDialog>

class TFdm;
class QLineEdit;
class QPushButton;

class TFjkzdxxsz : public QDialog {
    Q_OBJECT
public:
    explicit TFjkzdxxsz(TFdm *dm, QWidget *parent = nullptr);

    QLineEdit *RzEdit1;      // 名称
    QPushButton *RzBitBtn1;  // 确定
    QPushButton *RzBitBtn2;  // 关闭

private:
    void RzBitBtn1Click();

    TFdm *m_dm;
};
