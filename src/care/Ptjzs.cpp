/*
 * A dialog that appends a complaint note to the examination record of one bill. The note must be
 * non-blank. HistoryOps::appendComplaint is called, and the dialog accepts only when it reports at
 * least one changed record.
 */
#include "care/Ptjzs.h"

#include "care/HistoryOps.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFtjzs::TFtjzs(TFdm *dm, const QString &billNo, QWidget *parent) : QDialog(parent), m_dm(dm), m_billNo(billNo)
{
    setWindowTitle(QStringLiteral("添加主诉"));
    resize(420, 240);

    RzMemo1 = named(new QPlainTextEdit(this), QStringLiteral("RzMemo1"));
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("取消"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("主诉："), this));
    layout->addWidget(RzMemo1, 1);
    layout->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFtjzs::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFtjzs::RzBitBtn1Click()
{
    // The note is trimmed first, so a note of only spaces or line breaks counts as empty.
    const QString note = RzMemo1->toPlainText().trimmed();
    if (note.isEmpty()) {
        Ui::instance().inform(QStringLiteral("请填写主诉！"));
        RzMemo1->setFocus();
        return;
    }
    int changed = 0;
    try {
        changed = HistoryOps::appendComplaint(m_dm, m_billNo, note);
    } catch (const DbError &e) {
        // For a lost connection, the error is reported and the dialog stays open without the
        // failure message. Other database errors are logged, leave changed at 0, and end in 操作失败.
        if (e.isConnectionLost()) {
            reportDbError(m_dm, e);
            return;
        }
        logError(m_dm, e.message());
    }
    // No record changed (a void record has no examination) is a failure too.
    if (changed <= 0) {
        Ui::instance().inform(QStringLiteral("操作失败！"));
        return;
    }
    accept();
}
