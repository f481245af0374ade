#pragma once
// Staff editor "员工资料信息". Add mode (code box enabled) stays open for further
// entries and keeps position, sex, education, state and birth date; edit mode (code
// box disabled) loads the current row of the staff list (ADOQcxfx) and closes after
// saving. An empty birth date box is no birth date.
#include <QDialog>
#include <QStringList>

class TFdm;
class QComboBox;
class DateEdit;
class QLineEdit;
class QPushButton;

class TFygzlxx : public QDialog {
    Q_OBJECT
public:
    TFygzlxx(TFdm *dm, bool adding, QWidget *parent = nullptr);

    bool adding() const { return m_adding; }

    // The birth date box: an invalid date empties it.
    QDate birthDate() const;
    void setBirthDate(const QDate &date);

    QLineEdit *RzEdit1;           // 工号
    QLineEdit *RzEdit2;           // 姓名
    QComboBox *RzComboBox1;       // 职务
    DateEdit *RzDateTimeEdit1;    // 出生日期
    QComboBox *RzComboBox2;       // 性别
    QLineEdit *RzEdit3;           // 联系地址
    QLineEdit *RzEdit4;           // 手机
    QLineEdit *RzEdit5;           // 固定电话
    QComboBox *RzComboBox3;       // 学历
    QPushButton *RzBitBtn3;       // 更多
    QLineEdit *RzEdit6;           // 助记码
    QComboBox *RzComboBox4;       // 当前状态
    QLineEdit *RzEdit7;           // 备注
    QPushButton *RzBitBtn1;       // 保存
    QPushButton *RzBitBtn2;       // 关闭

    // Codes of the position box's entries, in order.
    QStringList PositionCodes;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void FormCreate();
    void FillEducation();
    void LoadRow();
    void RzEdit2Change();
    void RzBitBtn1Click();
    void RzBitBtn3Click();

    TFdm *m_dm;
    bool m_adding;
};
