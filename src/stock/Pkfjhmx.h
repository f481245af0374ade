#pragma once
// Purchase history "库房进货明细": documents or document lines of this workstation's
// warehouse between two days, by supplier and by text.
#include <QDialog>
#include <QStringList>

class TFdm;
class DateEdit;
class DBGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TFkfjhmx : public QDialog {
    Q_OBJECT
public:
    explicit TFkfjhmx(TFdm *dm, QWidget *parent = nullptr);

    // "统计": lists documents or lines for the chosen days, supplier and text.
    void RunClick();
    // Loads the lines of the current document into the right grid and its header labels.
    void ShowDocument();

    DateEdit *RzDateTimePicker1;    // from
    DateEdit *RzDateTimePicker2;    // to
    QComboBox *RzComboBox1;         // supplier ("所有供货商" first)
    QComboBox *RzComboBox2;         // 货单号 / 货单明细
    QLineEdit *RzEdit1;             // text
    QPushButton *RzBitBtn1;         // 统计
    QPushButton *RzBitBtn2;         // 退出
    DBGrid *DBGridEh1;              // documents (ADOQcxfx)
    DBGrid *DBGridEh2;              // lines (ADOQcxfx1)
    QLabel *labdh, *labje, *labghs, *labbz, *labczy;

    void done(int result) override;

private:
    TFdm *m_dm;
    QStringList m_supplierCodes;    // parallel to RzComboBox1 after its first entry
};
