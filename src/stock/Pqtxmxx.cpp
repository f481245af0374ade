/*
 * A small dialog that adds a name to one of six numbered attribute lists. The combo shows the
 * caption for numbers 1 to 6, with the number stored as item data. Save rejects an empty name,
 * checks for a duplicate, then adds the value. On success it clears the box and keeps the dialog
 * open for the next entry.
 */
#include "stock/Pqtxmxx.h"

#include "data/Pdm.h"
#include "stock/CatalogueOps.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>


TFqtxmxx::TFqtxmxx(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fqtxmxx"));
    setWindowTitle(QStringLiteral("项目信息"));
    RzComboBox1 = named(new QComboBox(this), QStringLiteral("RzComboBox1"));
    for (int n = 1; n <= 6; ++n)
        RzComboBox1->addItem(CatalogueOps::attributeCaption(dm, n), n);
    RzComboBox1->setCurrentIndex(0);
    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("退出"));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("项目："), RzComboBox1);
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

// Returns true only after the value has been added. An empty name, a duplicate, a failed existence
// check or a failed insert all return false.
bool TFqtxmxx::Save()
{
    const QString value = RzEdit1->text().trimmed();
    if (value.isEmpty()) {
        m_dm->Inform(QStringLiteral("请填写项目名称！"));
        RzEdit1->setFocus();
        return false;
    }
    // The attribute number comes from the item data, not the combo index, so the captions' order
    // does not matter.
    const int number = RzComboBox1->currentData().toInt();
    bool exists = false;
    // If the existence check itself fails inside guarded, Save stops before attempting the insert.
    if (!guarded(m_dm, [&] { exists = CatalogueOps::attributeValueExists(m_dm, value, number); }))
        return false;
    if (exists) {
        m_dm->Inform(QStringLiteral("项目名称已存在！"));
        RzEdit1->setFocus();
        return false;
    }
    // A DbError from the insert is caught here and shown as a failure message. The box keeps its
    // text so the entry can be retried.
    try {
        CatalogueOps::addAttributeValue(m_dm, value, number);
    } catch (const DbError &) {
        m_dm->Inform(QStringLiteral("操作失败！"));
        return false;
    }
    RzEdit1->clear();
    RzEdit1->setFocus();
    return true;
}
