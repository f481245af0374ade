#pragma once
// Unit entry: "确认" adds the typed unit under the next code and stays open for the next.
#include <QDialog>

class TFdm;
class TFjldw;
class QLineEdit;
class QPushButton;

class TFjldwxx : public QDialog {
    Q_OBJECT
public:
    // list: the unit list to reload after each unit (may be null).
    TFjldwxx(TFdm *dm, TFjldw *list, QWidget *parent = nullptr);

    QLineEdit *RzEdit1;      // 名称
    QPushButton *RzBitBtn1;  // 确认
    QPushButton *RzBitBtn2;  // 退出

    bool Save();

private:
    TFdm *m_dm;
    TFjldw *m_list;
};
