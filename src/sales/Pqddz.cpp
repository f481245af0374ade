/*
 * Asks for a whole-bill discount rate and keeps it both as typed and in millionths. "确认" or Enter
 * in the box runs confirm, which refuses any rate outside 0 < rate ≤ 1000000 and otherwise accepts
 * the dialog. "放弃" and Esc reject it, and the caller reads rateText() and rateMillionths() only
 * after an accept.
 */
#include "sales/Pqddz.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "sales/CheckoutOps.h"
#include "sales/Pzkrygg.h"
#include "widgets/FormKit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFqddz::TFqddz(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFqddz"));
    setWindowTitle(QStringLiteral("全单打折"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("请在下面输入全单折扣："), this));
    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    // Digits and the point only.
    RzEdit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), RzEdit1));
    v->addWidget(RzEdit1);
    v->addWidget(new QLabel(QStringLiteral("如 0.85就是八五折"), this));
    v->addWidget(new QLabel(QStringLiteral("提示：F2可以更改有打折权限的管理员；"), this));
    v->addLayout(buttonRow(this, {{"RzBitBtn1", QStringLiteral("确认")}, {"RzBitBtn2", QStringLiteral("放弃")}}, true));
    RzBitBtn1 = findChild<QPushButton *>(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = findChild<QPushButton *>(QStringLiteral("RzBitBtn2"));
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFqddz::confirm);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the box confirms, just as the button does.
    connect(RzEdit1, &QLineEdit::returnPressed, this, &TFqddz::confirm);
}

void TFqddz::confirm()
{
    const auto rate = CheckoutOps::ParseMillionths(RzEdit1->text());
    // A missing result (text that does not parse) or any value outside 1 to 1000000 millionths
    // keeps the dialog open and puts focus back in the box.
    if (!rate || *rate > 1000000 || *rate <= 0) {
        Ui::instance().inform(QStringLiteral("请输入一个不大于1或小于零的数！"));
        RzEdit1->setFocus();
        return;
    }
    m_rate = *rate;
    // Trimmed text becomes the caption that the checkout appends to "全单折".
    m_rateText = RzEdit1->text().trimmed();
    accept();
}

void TFqddz::keyPressEvent(QKeyEvent *event)
{
    // F2 opens the operator dialog modally. Its result is not read, and this dialog stays open
    // afterwards.
    if (event->key() == Qt::Key_F2) {
        TFzkrygg dialog(m_dm, this);
        Ui::instance().execModal(&dialog);
        return;
    }
    QDialog::keyPressEvent(event);   // Esc rejects
}
