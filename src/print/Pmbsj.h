#pragma once
// The template designer: the source of a report template beside a live preview filled
// with the newest stored bill; "保存" writes the file atomically.
#include "print/ReportTemplate.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextBrowser;
class QTimer;
class TFdm;

class TFmbsj : public QDialog {
    Q_OBJECT
public:
    TFmbsj(TFdm *dm, const QString &templateName, QWidget *parent = nullptr);

    QString templatePath() const { return m_path; }

    QPlainTextEdit *Memo1;      // template source
    QTextBrowser *Preview;      // live preview
    QLabel *labError;           // the fault of a broken template, else empty
    QPushButton *RzBitBtn1;     // 保存
    QPushButton *RzBitBtn2;     // 关闭[Esc]

    // Renders the source with the preview data now (editing does it after a short pause).
    void refreshPreview();
    void RzBitBtn1Click();

private:
    TFdm *m_dm;
    QString m_path;
    ReportData m_data;
    QTimer *m_timer;
};
