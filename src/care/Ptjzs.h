#pragma once
// "添加主诉": appends a complaint note to the examination record of one bill.
#include <QDialog>

class TFdm;
class QPlainTextEdit;
class QPushButton;

class TFtjzs : public QDialog {
    Q_OBJECT
public:
    TFtjzs(TFdm *dm, const QString &billNo, QWidget *parent = nullptr);

    QPlainTextEdit *RzMemo1;   // the note
    QPushButton *RzBitBtn1;    // 确定
    QPushButton *RzBitBtn2;    // 取消

private:
    void RzBitBtn1Click();

    TFdm *m_dm;
    QString m_billNo;
};
