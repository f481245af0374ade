#pragma once
// "项目信息": adds a value to the list of one custom attribute and stays open for the next.
#include <QDialog>

class TFdm;
class QComboBox;
class QLineEdit;
class QPushButton;

class TFqtxmxx : public QDialog {
    Q_OBJECT
public:
    explicit TFqtxmxx(TFdm *dm, QWidget *parent = nullptr);

    QComboBox *RzComboBox1;  // the six attributes, 1 to 6
    QLineEdit *RzEdit1;      // the value
    QPushButton *RzBitBtn1;  // 确定
    QPushButton *RzBitBtn2;  // 退出

    bool Save();

private:
    TFdm *m_dm;
};
