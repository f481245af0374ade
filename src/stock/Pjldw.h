#pragma once
// Unit list "计量单位设置": the units (jldw) in the data module's ADOQjldw, with
// "新增" (the entry dialog TFjldwxx) and "删除".
#include <QDialog>

class TFdm;
class QPushButton;
class DBGrid;

class TFjldw : public QDialog {
    Q_OBJECT
public:
    explicit TFjldw(TFdm *dm, QWidget *parent = nullptr);

    // Reopens the list; with a name, positions on that unit.
    void OpenList(const QString &locateName = QString());

    DBGrid *DBGridEh1;
    QPushButton *RzBitBtn1;  // 新增
    QPushButton *RzBitBtn2;  // 删除
    QPushButton *RzBitBtn3;  // 关闭

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RzBitBtn1Click();
    void RzBitBtn2Click();

    TFdm *m_dm;
};
