#pragma once
// "客户配镜及验光记录单": the bills of one customer (ADOQcxfx1) with the examination
// (ADOQcxfx2), the lines (ADOQcxfx3) and the first payments (ADOQcxfx4) of the selected
// bill; reprints a receipt and appends complaint notes. Opened for viewing (mode 0) or
// for choosing a bill whose examination the sale screen takes over (mode 1, double click).
#include <QDialog>
#include <QHash>
#include <QVariant>

class TFdm;
class DBGrid;
class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;

class TFYgjld : public QDialog {
    Q_OBJECT
public:
    TFYgjld(TFdm *dm, const QString &memberNo, const QString &memberName, int mode, QWidget *parent = nullptr);

    QLabel *labxm;                    // the customer's name
    QRadioButton *RzRadioButton1;     // 从
    QDateEdit *RzDateTimePicker1;     // start day
    QDateEdit *RzDateTimePicker2;     // end day
    QRadioButton *RzRadioButton2;     // 显示全部记录
    QCheckBox *RzCheckBox1;           // 验光单
    QCheckBox *RzCheckBox2;           // 配镜单
    QCheckBox *RzCheckBox3;           // 查看更多项目属性
    QPushButton *RzBitBtn1;           // 查看
    QPushButton *RzBitBtn2;           // 打印
    QPushButton *RzBitBtn3;           // 添加主诉备注
    DBGrid *DBGridEh1;                // bills
    QPlainTextEdit *RzMemo1;          // complaints (YGDBZ)
    DBGrid *DBGridEh3;                // payments
    QTabWidget *RzPageControl1;       // 验光信息, 双眼视功能, 调节功能, 辐辏功能
    QTableWidget *RefractionView;     // 4 rows x 11 columns of the refraction record
    QLineEdit *YG_YGs;                // 验光师
    QLineEdit *YG_DGy;                // 导购员
    QGroupBox *RzGroupBox1;           // 配镜记录单
    DBGrid *DBGridEh2;                // lines

    int mode() const { return m_mode; }
    // Mode 1: the examination of the bill chosen by a double click (empty when none was).
    QHash<QString, QVariant> chosenTemplate() const { return m_template; }
    // The lines grid fits its columns to its width.
    bool linesFitToWidth() const;

    // 查看: lists the bills and loads the details of the newest.
    void RzBitBtn1Click();
    // The details of the selected bill (closed when no bill is listed).
    void loadDetails();
    // Mode 1: takes over the examination of the selected bill and closes the window.
    void chooseSelectedBill();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildExaminationPages();
    void showExamination();
    void applyAttributeColumns();
    void attributesToggled(bool on);
    void printClick();
    void complaintClick();
    QString selectedBill() const;

    TFdm *m_dm;
    QString m_memberNo;
    int m_mode;
    bool m_listing = false;
    QHash<QString, QVariant> m_template;
    // The binocular-vision fields, named after their Emp_Tv column.
    QHash<QString, QLineEdit *> m_texts;
    QHash<QString, QCheckBox *> m_flags;
};
