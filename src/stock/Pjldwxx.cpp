/*
 * Adds a unit by name. Both 确认 and Enter in the name field call Save. Save rejects a blank name or
 * one that already exists, then writes the unit. It then reopens the owning list positioned on the
 * new unit. The dialog stays open with a cleared field, ready for the next name.
 */
#include "stock/Pjldwxx.h"

#include "data/Pdm.h"
#include "stock/CatalogueOps.h"
#include "stock/Pjldw.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


TFjldwxx::TFjldwxx(TFdm *dm, TFjldw *list, QWidget *parent) : QDialog(parent), m_dm(dm), m_list(list)
{
    setObjectName(QStringLiteral("Fjldwxx"));
    setWindowTitle(QStringLiteral("计量单位"));
    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确认"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("退出"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("名称："), RzEdit1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { Save(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzEdit1, &QLineEdit::returnPressed, this, [this] { Save(); });
}

bool TFjldwxx::Save()
{
    // The name is trimmed first, so "  盒 " is saved as "盒" and a name of only spaces counts as
    // empty.
    const QString name = RzEdit1->text().trimmed();
    if (name.isEmpty()) {
        m_dm->Inform(QStringLiteral("名称不能为空！"));
        RzEdit1->setFocus();
        return false;
    }
    bool exists = false;
    // If the existence check itself fails, Save stops here and writes nothing.
    if (!guarded(m_dm, [&] { exists = CatalogueOps::unitExists(m_dm, name); }))
        return false;
    if (exists) {
        m_dm->Inform(QStringLiteral("名称已经存在！"));
        RzEdit1->setFocus();
        return false;
    }
    try {
        CatalogueOps::addUnit(m_dm, name);
    } catch (const DbError &) {
        m_dm->Inform(QStringLiteral("操作失败！"));
        return false;
    }
    // m_list may be null. Then nothing is refreshed and the unit is still saved.
    if (m_list)
        guarded(m_dm, [&] { m_list->OpenList(name); });
    // A success clears the field instead of closing the dialog, so several units can be entered in
    // turn.
    RzEdit1->clear();
    RzEdit1->setFocus();
    return true;
}
