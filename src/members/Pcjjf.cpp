/*
 * Dialog for a manual points adjustment of one member. Leaving the card box looks the member up
 * through Points::findMember, then fills in the name and the rounded balance and proposes
 * deducting the whole balance. Saving checks the card, the amount and the remark, asks for
 * confirmation and posts through Points::postAdjustment. m_memberId is set only by a successful
 * lookup, so every save needs a lookup first. m_lookedUp keeps repeated editingFinished signals
 * from running the same lookup twice, which would also overwrite an amount the user has already
 * typed.
 */
#include "members/Pcjjf.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "members/Points.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"
#include "widgets/Hooks.h"
#include "widgets/Navigation.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

TFcjjf::TFcjjf(TFdm *dm, QWidget *parent, const QString &memberNo) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFcjjf"));
    setWindowTitle(QStringLiteral("积分冲减"));
    RzEdit1 = named(new QLineEdit, "RzEdit1");
    RzEdit1->setPlaceholderText(QStringLiteral("卡号输入完成后回车"));
    RzEdit2 = named(new QLineEdit, "RzEdit2");
    RzEdit2->setReadOnly(true);
    RzEdit3 = named(new QLineEdit, "RzEdit3");
    RzEdit3->setReadOnly(true);
    RzEdit4 = named(new QLineEdit, "RzEdit4");
    RzEdit4->setPlaceholderText(QStringLiteral("负数扣减积分，正数充积分！"));
    // The validator only limits the characters to digits, '.' and '-'. Text such as "1-2" still
    // gets through and is judged by Points::parseAdjustment on save.
    RzEdit4->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), RzEdit4));
    Memo1 = named(new QLineEdit, "Memo1");

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("会员卡号："), RzEdit1);
    form->addRow(QStringLiteral("客户姓名："), RzEdit2);
    form->addRow(QStringLiteral("可用积分："), RzEdit3);
    form->addRow(QStringLiteral("本次冲减："), RzEdit4);
    form->addRow(QString(), new QLabel(QStringLiteral("负数扣减积分，正数充积分！")));
    form->addRow(QStringLiteral("备    注："), Memo1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow(this, {{"RzBitBtn1", QStringLiteral("保存")}, {"RzBitBtn2", QStringLiteral("关闭[Esc]")}}, true));
    RzBitBtn1 = findChild<QPushButton *>(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = findChild<QPushButton *>(QStringLiteral("RzBitBtn2"));
    setMinimumWidth(380);

    // editingFinished fires both on Return and on focus loss, so the lookup runs either way. The
    // m_lookedUp check in RzEdit1Exit makes the second firing for the same text do nothing.
    connect(RzEdit1, &QLineEdit::editingFinished, this, &TFcjjf::RzEdit1Exit);
    // Return walks card → amount → remark, and Return in the remark saves.
    connect(RzEdit1, &QLineEdit::returnPressed, RzEdit4, [this] { RzEdit4->setFocus(); });
    connect(RzEdit4, &QLineEdit::returnPressed, Memo1, [this] { Memo1->setFocus(); });
    connect(Memo1, &QLineEdit::returnPressed, this, &TFcjjf::RzBitBtn1Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFcjjf::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // With a member id, the card box gets Empcode, or EmpCard when Empcode is empty. setText emits
    // no editingFinished, so the lookup is called directly, and only when a row actually filled
    // the box.
    if (!memberNo.isEmpty()) {
        guarded(dm, [&] {
            QStringList fields;
            QVector<QVector<QVariant>> rows;
            dm->execute(QStringLiteral("select Empcode,EmpCard from Emp_jbzl where Empid=:aa"),
                        {{QStringLiteral("aa"), memberNo}}, &fields, &rows);
            if (!rows.isEmpty()) {
                const QString code = rows.first().value(0).toString();
                RzEdit1->setText(code.isEmpty() ? rows.first().value(1).toString() : code);
            }
        });
        if (!RzEdit1->text().isEmpty())
            RzEdit1Exit();
    }
}

void TFcjjf::RzEdit1Exit()
{
    const QString k = RzEdit1->text().trimmed();
    // Blank text, or the same text as the last successful lookup, returns at once, so edits made
    // after a lookup survive a later focus change.
    if (k.isEmpty() || k == m_lookedUp)
        return;
    m_lookedUp = k;
    Points::MemberHit hit;
    if (!guarded(m_dm, [&] { hit = Points::findMember(m_dm, k); }))
        return;
    // On a miss every box is cleared and m_lookedUp is reset, so typing the same card again does a
    // fresh lookup.
    if (!hit.found) {
        m_memberId.clear();
        m_lookedUp.clear();
        m_dm->Inform(QStringLiteral("该客户信息不存在！"));
        RzEdit1->clear();
        RzEdit2->clear();
        RzEdit3->clear();
        RzEdit4->clear();
        RzEdit1->setFocus();
        return;
    }
    m_memberId = hit.id;
    // The balance is rounded to a whole number. For example, 123.6 points shows "124", and the
    // amount box gets "-124". A balance of 0 proposes "-0".
    const QString balance = QString::number(std::round(hit.points), 'f', 0);
    RzEdit2->setText(hit.name);
    RzEdit3->setText(balance);
    RzEdit4->setText(balance == QLatin1String("0") ? QStringLiteral("-0") : QStringLiteral("-") + balance);
}

void TFcjjf::RzBitBtn1Click()
{
    // The checks run in a fixed order: card text, amount, remark, and last whether a lookup
    // succeeded. A card that was typed but never looked up gets the same message as an empty one.
    if (RzEdit1->text().trimmed().isEmpty()) {
        m_dm->Inform(QStringLiteral("请输入会员卡号后回车！"));
        RzEdit1->setFocus();
        return;
    }
    // The amount is bound as a number: anything but a plain number other than 0 is refused.
    double points = 0;
    if (!Points::parseAdjustment(RzEdit4->text(), &points)) {
        m_dm->Inform(QStringLiteral("请输入本次冲减积分！"));
        RzEdit4->setFocus();
        return;
    }
    if (Memo1->text().trimmed().isEmpty()) {
        m_dm->Inform(QStringLiteral("请输入备注信息！"));
        Memo1->setFocus();
        return;
    }
    if (m_memberId.isEmpty()) {
        m_dm->Inform(QStringLiteral("请输入会员卡号后回车！"));
        RzEdit1->setFocus();
        return;
    }
    if (!Ui::instance().ask(QStringLiteral("确认要进行此次操作吗？")))
        return;
    // On a DbError the message is logged and the dialog stays open for another try. Only a
    // successful post accepts it.
    try {
        Points::postAdjustment(m_dm, m_memberId, points, Memo1->text());
    } catch (const DbError &e) {
        logError(m_dm, QString::fromUtf8(e.what()));
        m_dm->Inform(QStringLiteral("操作失败！"));
        return;
    }
    m_dm->Inform(QStringLiteral("操作成功！"));
    accept();
}

namespace {
// Registration runs during static initialisation of this file. Both the navigation opener and the
// member hook build a stack-local dialog that is destroyed when execModal returns.
[[maybe_unused]] const bool g_registered = [] {
    Navigation::registerOpener(QStringLiteral("RzBmpButton5"), [](TFdm *dm, QWidget *parent) {
        TFcjjf form(dm, parent);
        Ui::instance().execModal(&form);
    });
    memberHooks().adjustPoints = [](TFdm *dm, QWidget *parent, const QString &memberNo) {
        TFcjjf form(dm, parent, memberNo);
        Ui::instance().execModal(&form);
    };
    return true;
}();
} // namespace
