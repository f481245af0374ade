#pragma once
// Phrase editor "信息设置": one remark phrase of YGRemark. The hidden id label holds
// the mode: empty adds a phrase, the trimmed YGid of the sale screen's current phrase
// row (ADOQcxfx2) edits that phrase. The opener sets it (setPhraseId) before showing.
#include <QDialog>

class TFdm;
class QLabel;
class QPlainTextEdit;
class QPushButton;

class TFxxsz : public QDialog {
    Q_OBJECT
public:
    explicit TFxxsz(TFdm *dm, QWidget *parent = nullptr);

    void setPhraseId(const QString &id);
    QString phraseId() const;

    QLabel *labid;           // hidden: the mode
    QPlainTextEdit *RzMemo1; // the phrase
    QPushButton *RzBitBtn1;  // 保存
    QPushButton *RzBitBtn2;  // 关闭

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void RzBitBtn1Click();

    TFdm *m_dm;
};
