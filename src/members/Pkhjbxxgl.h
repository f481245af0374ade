#pragma once
// Member list "客户基本信息": members by registration date, last visit or all, narrowed by
// a keyword in one of five column groups and by level; fetched as the grid scrolls, with
// the count and the balance sums in the footer.
#include <QDialog>
#include <QStringList>

class TFdm;
class DBGrid;
class DateEdit;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

class TFkhjbxxgl : public QDialog {
    Q_OBJECT
public:
    explicit TFkhjbxxgl(TFdm *dm, QWidget *parent = nullptr);
    ~TFkhjbxxgl() override;

    QComboBox *RzComboBox1;        // keyword mode
    QLineEdit *RzEdit1;            // keyword
    QComboBox *RzComboBox2;        // level ("所有类别" …)
    QComboBox *RzComboBox3;        // date mode
    DateEdit *RzDateTimeEdit1;     // 统计起始日
    DateEdit *RzDateTimeEdit2;     // 到
    QPushButton *RzBitBtn1;        // 查找
    DBGrid *DBGridEh1;
    QPushButton *RzBitBtn2;        // 新增客户信息
    QPushButton *RzBitBtn3;        // 修改客户信息
    QPushButton *RzBitBtn4;        // 删除客户信息
    QPushButton *RzBitBtn5;        // 预付款充值
    QPushButton *RzBitBtn6;        // 积分换购
    QPushButton *RzBitBtn7;        // 退出
    QMenu *PopupMenu1;
    QAction *N1;                   // 更改卡号

    void Search();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void RzBitBtn6Click();
    void N1Click();
    void GridDoubleClick();
    // The Empid of the current row (empty without rows).
    QString currentId() const;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    TFdm *m_dm;
    QStringList m_levelCodes;
    bool m_shown = false;
};
