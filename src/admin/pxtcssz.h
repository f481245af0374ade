#pragma once
// The parameter dialog "参数设置": shop parameters (xtcs) and the settings of this
// workstation (System.ini) on the tabs "参数设置", "数据维护" and "其它设置".
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabWidget;
class QWidget;
class TFdm;

class TFxtcssz : public QDialog {
    Q_OBJECT
public:
    explicit TFxtcssz(TFdm *dm, QWidget *parent = nullptr);

    // Section and key names of the short-message account in System.ini: this
    // workstation's tag followed by "name" or "Pass".
    static QString accountNameKey(const QString &programFolder);
    static QString accountPassKey(const QString &programFolder);

    QTabWidget *RzPageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3;

    // "参数设置"
    QComboBox *RzComboBox1, *RzComboBox2, *RzComboBox15, *RzComboBox5;
    QLineEdit *RzEdit5, *RzEdit6, *RzEdit7, *RzEdit8, *RzEdit18, *RzEdit33;
    QLineEdit *RzEdit1, *RzEdit2, *RzEdit3, *RzEdit4, *RzEdit24;
    QCheckBox *RzCheckBox11, *RzCheckBox13, *RzCheckBox18, *RzCheckBox9;
    QCheckBox *RzCheckBox27, *RzCheckBox28, *RzCheckBox29, *RzCheckBox1, *RzCheckBox2;
    QSpinBox *RzSpinEdit1, *RzSpinEdit2, *RzSpinEdit3, *RzSpinEdit7, *RzSpinEdit5, *RzSpinEdit4, *RzSpinEdit6;
    QPushButton *RzURLLabel1, *RzBitBtn37, *RzBitBtn1, *RzBitBtn2;

    // "数据维护"
    QList<QLineEdit *> customerFieldEdits;   // "自定义1显示名称：" ..
    QList<QLineEdit *> itemFieldEdits;       // "屈光度" ..
    QList<QCheckBox *> initBoxes;            // the boxes of "数据初始化", in the order of its table
    QLineEdit *RzEdit19, *RzEdit14, *RzEdit15;
    QComboBox *RzComboBox3;
    QCheckBox *RzCheckBox31, *RzCheckBox24, *RzCheckBox25, *RzCheckBox26, *RzCheckBox30;
    QPushButton *RzBitBtn21, *RzBitBtn10, *RzBitBtn6, *RzBitBtn5;
    QPushButton *RzBitBtn30, *RzBitBtn33, *RzBitBtn34, *RzBitBtn31, *RzBitBtn32, *RzBitBtn3, *RzBitBtn4, *RzBitBtn35;

    // "其它设置"
    QLineEdit *Edit1, *RzEdit31, *RzEdit32;
    QRadioButton *RzRadioButton10, *RzRadioButton9;
    QStackedWidget *smsPages;
    QWidget *modemPage, *platformPage;
    QSpinBox *RzSpinEdit14;
    QCheckBox *RzCheckBox104;
    QPushButton *RzBitBtn7, *RzBitBtn8;

    // The Base codes in the order of RzComboBox3's items.
    QStringList baseCodes;

    void FormCreate();
    void FormShow();
    void RzBitBtn1Click();
    void RzBitBtn37Click();
    void RzBitBtn21Click();
    void RzBitBtn10Click();
    void RzBitBtn6Click();
    void RzBitBtn5Click();
    void RzBitBtn7Click();
    void RzRadioButtonClick();

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildParameterTab();
    QWidget *buildMaintenanceTab();
    QWidget *buildOtherTab();
    void loadParameters();
    void saveFieldCaptions(const QString &code, const QList<QLineEdit *> &edits);

    TFdm *m_dm;
    bool m_shown = false;
};
