#pragma once
// Discount dialog "项目折扣维护": a rate or a member price of one level for an item or for
// a category (every item of it and of its descendants).
#include <QDialog>
#include <functional>

class TFdm;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

class TFzkxx : public QDialog {
    Q_OBJECT
public:
    // kind 0: an item, 1: a category.
    TFzkxx(TFdm *dm, const QString &levelName, const QString &levelCode, const QString &targetName,
           const QString &targetCode, int kind, QWidget *parent = nullptr);

    std::function<void()> onSaved;

    QLineEdit *RzEdit1;            // level name (read-only)
    QLabel *Label2;                // "项目名称：" / "项目类型："
    QLineEdit *RzEdit2;            // item or category name (read-only)
    QRadioButton *RzRadioButton1;  // 打折比率：
    QLineEdit *RzEdit3;            // rate
    QRadioButton *RzRadioButton2;  // 会 员 价：
    QLineEdit *RzEdit4;            // member price
    QPushButton *RzBitBtn1;        // 确认[F2]
    QPushButton *RzBitBtn2;        // 取消

    void RzBitBtn1Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFdm *m_dm;
    QString m_levelCode, m_targetCode;
    int m_kind;
};
