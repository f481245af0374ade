/*
 * Edits one discount for a level on an item or a category: either a rate or a member price, saved
 * through LevelOps::saveDiscount. The radio buttons choose which box is validated and saved; the
 * other box is ignored. F2, the confirm button and Enter in the price box all lead to
 * RzBitBtn1Click. It closes the dialog only after a successful save.
 */
#include "members/Pzkxx.h"

#include "data/Pdm.h"
#include "members/LevelOps.h"
#include "widgets/FormKit.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TFzkxx::TFzkxx(TFdm *dm, const QString &levelName, const QString &levelCode, const QString &targetName,
               const QString &targetCode, int kind, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_levelCode(levelCode), m_targetCode(targetCode), m_kind(kind)
{
    setObjectName(QStringLiteral("Fzkxx"));
    setWindowTitle(QStringLiteral("项目折扣维护"));
    RzEdit1 = named(new QLineEdit(levelName, this), QStringLiteral("RzEdit1"));
    RzEdit1->setReadOnly(true);
    // kind 1 shows the category label and is passed on as the category flag when saving; any other
    // kind means an item.
    Label2 = named(new QLabel(kind == 1 ? QStringLiteral("项目类型：") : QStringLiteral("项目名称："), this),
                   QStringLiteral("Label2"));
    RzEdit2 = named(new QLineEdit(targetName, this), QStringLiteral("RzEdit2"));
    RzEdit2->setReadOnly(true);
    RzRadioButton1 = named(new QRadioButton(QStringLiteral("打折比率："), this), QStringLiteral("RzRadioButton1"));
    RzRadioButton1->setChecked(true);
    RzRadioButton2 = named(new QRadioButton(QStringLiteral("会 员 价："), this), QStringLiteral("RzRadioButton2"));
    // The rate mode starts checked with 1, which the hint text describes as no discount.
    RzEdit3 = named(new QLineEdit(QStringLiteral("1"), this), QStringLiteral("RzEdit3"));
    RzEdit4 = named(new QLineEdit(this), QStringLiteral("RzEdit4"));
    // Digits and the decimal point only.
    for (QLineEdit *e : {RzEdit3, RzEdit4}) {
        // The validator admits only digits and points, so no minus sign can be typed. Text such as
        // "1.2.3" still passes and is left to checkRate and checkPrice.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
        e->installEventFilter(this);
    }
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确认[F2]"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("取消"));

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("客户等级："), this), 0, 0);
    grid->addWidget(RzEdit1, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(RzEdit2, 1, 1);
    grid->addWidget(RzRadioButton1, 2, 0);
    grid->addWidget(RzEdit3, 2, 1);
    grid->addWidget(RzRadioButton2, 3, 0);
    grid->addWidget(RzEdit4, 3, 1);
    auto *hint = new QLabel(QStringLiteral("折扣比率输入一个大于0,且不大于1的小数,如八五折输入0.85,1为不打折。\n"
                                           "在会员价和折扣比率同时存在的情况下,折扣比率无效。"),
                            this);
    hint->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(hint);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    layout->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFzkxx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void TFzkxx::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2) {
        RzBitBtn1Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Enter in the member-price box saves; Enter in the rate box does nothing.
bool TFzkxx::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == RzEdit4)
                RzBitBtn1Click();
            // Enter is swallowed in both boxes so it never reaches QDialog, whose own Enter
            // handling could otherwise press a button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFzkxx::RzBitBtn1Click()
{
    const bool price = RzRadioButton2->isChecked();
    double value = 0;
    // Only the box of the checked mode is read, and value receives the parsed number from
    // whichever check passes.
    if (!price) {
        switch (LevelOps::checkRate(RzEdit3->text(), &value)) {
        case LevelOps::RateCheck::NotNumber:
            m_dm->Inform(QStringLiteral("折扣比率不是一个合法的数字！"));
            RzEdit3->setFocus();
            return;
        case LevelOps::RateCheck::OutOfRange:
            m_dm->Inform(QStringLiteral("折扣比率取值范围不大于1和不应该小于0！"));
            RzEdit3->setFocus();
            return;
        case LevelOps::RateCheck::Ok: break;
        }
    } else if (!LevelOps::checkPrice(RzEdit4->text(), &value)) {
        m_dm->Inform(QStringLiteral("会员价不是一个合法的数字！"));
        RzEdit4->setFocus();
        return;
    }
    // A database error keeps the dialog open with its input, so the user can try again.
    try {
        LevelOps::saveDiscount(m_dm, {m_levelCode, m_targetCode, m_kind == 1}, price, value);
    } catch (const DbError &) {
        m_dm->Inform(QStringLiteral("保存失败！"));
        return;
    }
    // onSaved runs before accept, so the caller can refresh while the dialog still exists.
    if (onSaved)
        onSaved();
    accept();
}
