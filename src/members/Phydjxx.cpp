/*
 * Dialog that adds member levels one after another. The code box starts with
 * LevelOps::proposeCode. Confirm passes code, name and ratio to LevelOps::checkNewLevel, and only
 * an Ok result reaches LevelOps::addLevel. After each add, onSaved is called, a new code is
 * proposed and the name is cleared. The ratio stays as it was for the next level.
 */
#include "members/Phydjxx.h"

#include "data/Pdm.h"
#include "members/LevelOps.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFhydjxx::TFhydjxx(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fhydjxx"));
    setWindowTitle(QStringLiteral("客户类别信息设置"));
    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    RzEdit2 = named(new QLineEdit(this), QStringLiteral("RzEdit2"));
    RzEdit2->setPlaceholderText(QStringLiteral("如：金卡、钻石卡"));
    RzEdit3 = named(new QLineEdit(QStringLiteral("1"), this), QStringLiteral("RzEdit3"));
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确认"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("退出"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("编    码"), RzEdit1);
    form->addRow(QString(), new QLabel(QStringLiteral("(编号不能为空且不能重复，可以取默认值)"), this));
    form->addRow(QStringLiteral("等级名称"), RzEdit2);
    form->addRow(QStringLiteral("储值比率"), RzEdit3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    layout->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFhydjxx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // The initial code proposal goes through guarded, like every database call in this dialog.
    guarded(m_dm, [&] { RzEdit1->setText(LevelOps::proposeCode(m_dm)); });
}

void TFhydjxx::RzBitBtn1Click()
{
    LevelOps::AddCheck check = LevelOps::AddCheck::Ok;
    if (!guarded(m_dm, [&] { check = LevelOps::checkNewLevel(m_dm, RzEdit1->text(), RzEdit2->text(), RzEdit3->text()); }))
        return;
    // The message text comes from addCheckText. Focus goes to the box at fault: the code box for
    // an empty or taken code, the ratio box with its text selected for a bad ratio, and the name
    // box for any other result.
    if (check != LevelOps::AddCheck::Ok) {
        m_dm->Inform(LevelOps::addCheckText(check));
        switch (check) {
        case LevelOps::AddCheck::EmptyCode:
        case LevelOps::AddCheck::CodeTaken: RzEdit1->setFocus(); break;
        case LevelOps::AddCheck::BadRatio: RzEdit3->setFocus(); RzEdit3->selectAll(); break;
        default: RzEdit2->setFocus(); break;
        }
        return;
    }
    try {
        LevelOps::addLevel(m_dm, RzEdit1->text(), RzEdit2->text(), RzEdit3->text().trimmed().toDouble());
    } catch (const DbError &) {
        m_dm->Inform(QStringLiteral("操作失败！"));
    }
    // The dialog stays open after a save, so several levels can be entered in one session.
    if (onSaved)
        onSaved();
    guarded(m_dm, [&] { RzEdit1->setText(LevelOps::proposeCode(m_dm)); });
    RzEdit2->clear();
    RzEdit1->setFocus();
}
