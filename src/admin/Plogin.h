#pragma once
// The login dialog: operator code (drop-down of this point of sale's operators, also
// typable), name, password; logging in loads the rights into the main window.
#include <QDialog>
#include <QPointer>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class TFdm;

class TFlogin : public QDialog {
    Q_OBJECT
public:
    explicit TFlogin(TFdm *dm, QWidget *parent = nullptr);

    // The window whose rights loader runs at login (without one the flags are loaded
    // into the session only).
    void setMainWindow(QWidget *mainWindow);
    bool loggedIn() const { return m_loggedIn; }

    void RzComboBox1Change(int index);
    void RzBitBtn2Click();   // 登录
    void login();
    void RzBitBtn1Click();   // 更改密码

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void focusPassword();

    TFdm *m_dm;
    QPointer<QWidget> m_main;
    QComboBox *RzComboBox1;
    QLineEdit *RzEdit1;
    QLineEdit *RzEdit2;
    QStringList m_names;
    bool m_loggedIn = false;
};
