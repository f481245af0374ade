#pragma once
// Member editor "基本信息". New mode registers members one after another (the dialog stays
// open with the identity boxes cleared); edit mode (the card box disabled, see
// setEditMember) saves one member by its id and closes.
#include <QDialog>
#include <QStringList>

class TFdm;
class DateEdit;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFkhjbxx : public QDialog {
    Q_OBJECT
public:
    explicit TFkhjbxx(TFdm *dm, QWidget *parent = nullptr);

    // Edit mode for the member with this id: disables the card box; the member is loaded
    // when the form is shown.
    void setEditMember(const QString &empid);
    bool editMode() const;

    QLineEdit *RzEdit1;            // 客户卡号
    QLineEdit *RzEdit2;            // 卡自编号
    QLineEdit *RzEdit3;            // 客户姓名
    QComboBox *RzComboBox2;        // 客户等级
    QComboBox *RzComboBox1;        // 客户性别
    DateEdit *RzDateTimeEdit1;     // 出生日期
    QPushButton *RzBitBtn5;        // 今天
    QPushButton *RzBitBtn6;        // 清除
    QCheckBox *RzCheckBox2;        // 阳历
    QLineEdit *RzEdit5;            // 移动电话
    QLineEdit *RzEdit6;            // 固定电话
    QComboBox *RzComboBox3;        // 客户来源
    QPushButton *RzBitBtn3;        // 更多
    QLineEdit *RzEdit7;            // 联系地址
    QComboBox *RzComboBox5;        // 介绍人
    QLabel *zdylab[6];             // zdylab1 .. zdylab6
    QLineEdit *zdyEdit[6];         // RzEdit4, RzEdit8, RzEdit13, RzEdit11, RzEdit12, RzEdit14
    QCheckBox *RzCheckBox1;        // 支持积分
    QGroupBox *GroupBox1;          // 初诊情况登记 (not shown)
    QDateTimeEdit *wwDBDateTimePicker2;
    QComboBox *RzComboBox4;        // 初诊医师
    QLineEdit *RzEdit9;            // 过敏史
    QLineEdit *RzEdit10;           // 初诊备注
    QPushButton *RzBitBtn2;        // 保存
    QPushButton *RzBitBtn4;        // 取消

    // The referrer chosen (id and name).
    QString referrerId() const { return m_referrerId; }
    // The id of the member saved last (empty when nothing was saved).
    QString savedId() const { return m_savedId; }
    QStringList levelCodes() const { return m_levelCodes; }

    void RzBitBtn2Click();
    // Entering the referrer box: clears the referrer and opens the picker.
    void RzComboBox5Enter();
    void RzBitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void LoadSources();
    void LoadMember();
    void RzEdit1Change(const QString &text);
    QList<QWidget *> enterOrder() const;

    TFdm *m_dm;
    QString m_editId;
    QStringList m_levelCodes;
    QString m_referrerId, m_referrerName;
    QString m_drawnCard;
    QString m_savedId;
    bool m_shown = false;
};
