/*
 * Declares the password dialog over a data module; its confirm handler is public and can run
 * without the button.
 */
#pragma once
// Changing an operator's login password.
#include <QDialog>

class QLineEdit;
class TFdm;

class TFmmxg : public QDialog {
    Q_OBJECT
public:
    explicit TFmmxg(TFdm *dm, QWidget *parent = nullptr);

    void setCode(const QString &code);
    void RzBitBtn1Click();   // 确认

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFdm *m_dm;
    QLineEdit *RzEdit1, *RzEdit2, *RzEdit3, *RzEdit4;
};
