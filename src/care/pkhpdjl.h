#pragma once
// "佩戴记录": the pick-up records of this point of sale due in a range of days
// (ADOQcxfx1), by status and keyword; confirms that a customer picked up the glasses.
#include <QDialog>

class TFdm;
class DBGrid;
class QAction;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QMenu;
class QPushButton;

class TFkhpdjl : public QDialog {
    Q_OBJECT
public:
    explicit TFkhpdjl(TFdm *dm, QWidget *parent = nullptr);

    QDateEdit *RzDateTimePicker1;   // 起始日期
    QDateEdit *RzDateTimePicker2;   // 结束日期
    QComboBox *RzComboBox1;         // 记录状态: 待取, 已取
    QLineEdit *RzEdit1;             // 查关键字
    QPushButton *RzBitBtn1;         // 查找
    QPushButton *RzBitBtn2;         // 确认佩戴
    DBGrid *DBGridEh1;
    QMenu *PopupMenu1;
    QAction *N1;                    // 更改卡号 (no action)

    // 查找
    void RzBitBtn1Click();
    // 确认佩戴
    void RzBitBtn2Click();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    TFdm *m_dm;
};
