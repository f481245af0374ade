/*
 * Phrase editor dialog that either adds a YGRemark phrase or edits the current row of ADOQcxfx2,
 * depending on the hidden id label the opener fills. In edit mode, each show the program requests
 * loads the row's YGnr into the memo. 保存 builds an update or insert statement, runs it on ADOQpub,
 * and closes the dialog with accept only when it succeeds.
 */
#include "staff/Pxxsz.h"

#include "data/Pdm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFxxsz::TFxxsz(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("信息设置"));
    resize(380, 220);

    labid = new QLabel(this);
    labid->setObjectName(QStringLiteral("labid"));
    // The label is never shown; it only carries the mode, which phraseId reads back trimmed.
    labid->setVisible(false);

    RzMemo1 = new QPlainTextEdit(this);
    RzMemo1->setObjectName(QStringLiteral("RzMemo1"));

    RzBitBtn1 = new QPushButton(QStringLiteral("保存"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn1->setAutoDefault(false);
    RzBitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn2->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RzMemo1);
    layout->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFxxsz::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFxxsz::setPhraseId(const QString &id) { labid->setText(id); }

QString TFxxsz::phraseId() const { return labid->text().trimmed(); }

void TFxxsz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

void TFxxsz::FormShow()
{
    // Edit mode reads from ADOQcxfx2's current row, so the opener must leave the cursor on the
    // phrase being edited.
    if (!phraseId().isEmpty())
        RzMemo1->setPlainText(m_dm->ADOQcxfx2->FieldByName(QStringLiteral("YGnr")).asString());
}

// 保存: the phrase is stored as typed, surrounding blanks included.
void TFxxsz::RzBitBtn1Click()
{
    const QString text = RzMemo1->toPlainText();
    // Text that is only blanks counts as empty.
    if (text.trimmed().isEmpty()) {
        m_dm->Inform(QStringLiteral("请填写备注信息！"));
        RzMemo1->setFocus();
        return;
    }
    QString sql;
    if (!phraseId().isEmpty()) {
        // The key comes from ADOQcxfx2's current row, not from the label; the label only has to be
        // non-empty.
        const QString id = m_dm->ADOQcxfx2->FieldByName(QStringLiteral("YGid")).asString().trimmed();
        bool numeric = false;
        // An id that parses as an integer goes into the statement bare, anything else goes in
        // quoted. For example, "17" gives where YGid=17, and "A7" gives YGid compared with the
        // quoted text A7.
        id.toLongLong(&numeric);
        sql = QStringLiteral("update YGRemark set YGnr=") + TFdm::Quoted(text) + QStringLiteral(" where YGid=")
              + (numeric ? id : TFdm::Quoted(id));
    } else {
        // New phrases get the type YGLx "YG".
        sql = QStringLiteral("Insert into YGRemark(YGnr,YGLx) values(") + TFdm::Quoted(text) + QLatin1Char(',')
              + TFdm::Quoted(QStringLiteral("YG")) + QLatin1Char(')');
    }
    // On failure the dialog stays open with the text in place for another try.
    if (m_dm->ExecSql(m_dm->ADOQpub, sql))
        accept();
    else
        m_dm->Inform(QStringLiteral("保存失败！"));
}
