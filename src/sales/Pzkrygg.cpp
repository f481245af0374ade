/*
 * Shows a list of user numbers read from the users table together with a masked password box; the
 * whole-bill discount dialog opens it with F2. "取消" rejects the dialog, and the first user, if
 * any, is preselected once the list is filled.
 */
#include "sales/Pzkrygg.h"

#include "data/Pdm.h"
#include "widgets/DbGuard.h"
#include "widgets/FillList.h"
#include "widgets/FormKit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QVBoxLayout>

TFzkrygg::TFzkrygg(TFdm *dm, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TFzkrygg"));
    setWindowTitle(QStringLiteral("折扣人员更改"));
    auto *v = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    RzComboBox1 = named(new QComboBox(this), QStringLiteral("RzComboBox1"));
    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    // Password echo mode hides the typed characters on screen.
    RzEdit1->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("用户工号："), RzComboBox1);
    form->addRow(QStringLiteral("用户密码："), RzEdit1);
    v->addLayout(form);
    v->addLayout(buttonRow(this, {{"RzBitBtn1", QStringLiteral("确定")}, {"RzBitBtn2", QStringLiteral("取消")}}, true));
    RzBitBtn1 = findChild<QPushButton *>(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = findChild<QPushButton *>(QStringLiteral("RzBitBtn2"));
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // FillList fills the combo from the users query, keyed on user_bh, inside guarded; if the list
    // ends up empty, no row is selected.
    guarded(dm, [&] { FillList(dm, RzComboBox1, QStringLiteral("select * from users"), QStringLiteral("user_bh")); });
    if (RzComboBox1->count() > 0)
        RzComboBox1->setCurrentIndex(0);
}
