#pragma once
// Birthday list "生日提醒": the members of this point of sale whose birthday lies within
// the chosen number of days (ADOQcxfx); the first column is light red for a solar and
// light green for a lunar birthday.
#include <QColor>
#include <QDialog>

class TFdm;
class DBGrid;
class QLabel;
class QPushButton;
class QSpinBox;

class TFsrtx : public QDialog {
    Q_OBJECT
public:
    explicit TFsrtx(TFdm *dm, QWidget *parent = nullptr);

    static QColor solarColor() { return QColor(255, 128, 128); }
    static QColor lunarColor() { return QColor(128, 255, 128); }
    // The colour of a grid row's first column.
    QColor rowColor(int row) const;

    QSpinBox *RzSpinEdit1;     // 还有 … 天生日的客户统计
    QPushButton *RzBitBtn1;    // 统计
    QPushButton *RzBitBtn2;    // 导出
    QPushButton *RzBitBtn3;    // 短信提醒
    QLabel *Label3;            // 阳历
    QLabel *Label4;            // 阴历
    DBGrid *DBGridEh1;

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RzBitBtn1Click();

    TFdm *m_dm;
};
