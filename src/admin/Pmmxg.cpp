/*
 * Lets the signed-in operator change their own login password. The constructor builds a read-only
 * code box filled from the session and three starred password boxes; this dialog filters their
 * Enter key so it moves focus down and finally confirms. RzBitBtn1Click checks that the new
 * password is non-empty and typed the same twice, then compares the old one with the users row. It
 * stores the new one through OperatorOps::setPassword and calls accept() only when a row was
 * changed.
 */
#include "admin/Pmmxg.h"
#include "widgets/PasswordBox.h"
#include "admin/OperatorOps.h"
#include "admin/Password.h"
#include "core/Ui.h"
#include "data/Pdm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFmmxg::TFmmxg(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fmmxg"));
    setWindowTitle(QStringLiteral("修改当前操作员登陆密码"));
    auto *l = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Pointers to the member pointers, so the loop below fills RzEdit1 to RzEdit4 in order.
    QLineEdit **edits[] = {&RzEdit1, &RzEdit2, &RzEdit3, &RzEdit4};
    const char *const captions[] = {"用户工号：", "旧 密 码：", "新 密 码：", "确认密码："};
    for (int i = 0; i < 4; ++i) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QStringLiteral("RzEdit%1").arg(i + 1));
        // Only the three password boxes are starred and filtered; the code box keeps plain text
        // and its default key handling.
        if (i > 0) {
            maskWithStars(e);
            e->installEventFilter(this);
        }
        form->addRow(QString::fromUtf8(captions[i]), e);
        *edits[i] = e;
    }
    RzEdit1->setReadOnly(true);
    // setCode can replace this later; the confirm handler changes the password of whatever code
    // the box shows at that moment.
    RzEdit1->setText(m_dm->Session.operatorCode);
    l->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("确认"), this);
    ok->setObjectName(QStringLiteral("RzBitBtn1"));
    auto *cancel = new QPushButton(QStringLiteral("放弃"), this);
    cancel->setObjectName(QStringLiteral("RzBitBtn2"));
    for (QPushButton *b : {ok, cancel}) {
        // Neither button becomes the default through focus, so Enter in the boxes is left to
        // eventFilter.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    l->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFmmxg::RzBitBtn1Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    RzEdit2->setFocus();
}

void TFmmxg::setCode(const QString &code) { RzEdit1->setText(code); }

bool TFmmxg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == RzEdit2)
                RzEdit3->setFocus();
            else if (watched == RzEdit3)
                RzEdit4->setFocus();
            else if (watched == RzEdit4)
                RzBitBtn1Click();
            // Enter is consumed in every filtered box, so it never reaches the dialog itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFmmxg::RzBitBtn1Click()
{
    WaitCursor wait;
    // Only the code and the two new entries are trimmed; the old password goes to
    // Password::matches exactly as typed.
    const QString code = RzEdit1->text().trimmed();
    const QString newPassword = RzEdit3->text().trimmed();
    if (newPassword.isEmpty()) {
        Ui::instance().inform(QStringLiteral("为了安全,密码不能为空！"));
        RzEdit3->clear();
        RzEdit4->clear();
        return;
    }
    // Both sides are trimmed, so "abc " and "abc" count as the same password.
    if (newPassword != RzEdit4->text().trimmed()) {
        Ui::instance().inform(QStringLiteral("两次输入密码不一致，请重新输入！"));
        RzEdit3->clear();
        RzEdit4->clear();
        RzEdit3->setFocus();
        return;
    }
    Query *q = m_dm->ADOQpub;
    q->Close();
    q->setSQL(QStringLiteral("select user_pass from users where user_bh=:aa"));
    q->setParam(QStringLiteral("aa"), code);
    q->Open();
    // An unknown code reads as an empty stored password.
    const QString stored = q->IsEmpty() ? QString() : q->FieldByName(QStringLiteral("user_pass")).asString();
    if (!Password::matches(stored, RzEdit2->text())) {
        Ui::instance().inform(QStringLiteral("你输入的旧密码不正确，请重新输入！"));
        RzEdit3->clear();
        RzEdit4->clear();
        // A wrong old password empties all three boxes, so everything is typed again from the old
        // password on.
        RzEdit2->clear();
        RzEdit2->setFocus();
        return;
    }
    // Nothing changed means there is no such operator: not a success.
    if (OperatorOps::setPassword(m_dm, code, newPassword) == 0) {
        Ui::instance().inform(QStringLiteral("当前用户不存在！"));
        return;
    }
    Ui::instance().inform(QStringLiteral("密码修改成功，请牢记你的新密码！"));
    accept();
}
