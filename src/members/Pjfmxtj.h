#pragma once
// "积分明细统计": the points ledger over a time range, by category and keyword.
#include <QDialog>

class DateEdit;
class DBGrid;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTimeEdit;
class TFdm;

class TFjfmxtj : public QDialog {
    Q_OBJECT
public:
    explicit TFjfmxtj(TFdm *dm, QWidget *parent = nullptr);
    ~TFjfmxtj() override;

    DateEdit *RzDateTimePicker1;    // 起始时间 (date)
    QTimeEdit *RzDateTimePicker2;   //          (time)
    DateEdit *RzDateTimePicker3;    // 截至时间 (date)
    QTimeEdit *RzDateTimePicker4;   //          (time)
    QComboBox *RzComboBox1;         // 统计时间类型
    QComboBox *RzComboBox2;         // 积分类别
    QLineEdit *RzEdit1;             // 卡号/姓名/拼音码
    QPushButton *RzBitBtn1;         // 查找
    QPushButton *RzBitBtn2;         // 导出
    QPushButton *RzBitBtn3;         // 关闭
    DBGrid *DBGridEh1;

    void RzBitBtn1Click();
    void RzBitBtn2Click();

    // The statement and parameters of a search with the current filters.
    QString searchSql(QHash<QString, QVariant> *params) const;

protected:
    void done(int result) override;

private:
    TFdm *m_dm;
};
