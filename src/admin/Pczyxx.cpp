/*
 * Edits one operator: in add mode the code box lists the staff codes of this point of sale from
 * ygzl, with their names kept in m_names at the same indices; setEditMode instead loads the
 * current row of ADOQcxfx with its code fixed. Saving checks the code, collects every box state
 * and hands them to OperatorOps::save, then closes and reopens the operator list with the saved
 * code.
 */
#include "admin/Pczyxx.h"
#include "admin/OperatorOps.h"
#include "admin/Rights.h"
#include "core/Ui.h"
#include "data/Pdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

TFczyxx::TFczyxx(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fczyxx"));
    setWindowTitle(QStringLiteral("操作员信息"));
    resize(720, 600);
    auto *l = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setEditable(true);
    // NoInsert keeps typed codes out of the list, so combo indices stay aligned with m_names.
    RzComboBox1->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("操作员工号："), RzComboBox1);
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit2->setReadOnly(true);
    form->addRow(QStringLiteral("操作员姓名："), RzEdit2);
    l->addLayout(form);
    // The rights scroll when the screen is low, so the buttons below stay in view.
    auto *rightsArea = new QScrollArea(this);
    rightsArea->setObjectName(QStringLiteral("rightsArea"));
    rightsArea->setWidgetResizable(true);
    rightsArea->setFrameShape(QFrame::NoFrame);
    rightsArea->setWidget(Rights::createBoxes(nullptr, boxes));
    l->addWidget(rightsArea, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *save = new QPushButton(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("RzBitBtn2"));
    auto *close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("RzBitBtn5"));
    for (QPushButton *b : {save, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    l->addLayout(buttons);
    connect(save, &QPushButton::clicked, this, &TFczyxx::RzBitBtn2Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    // Add mode: the staff of this point of sale.
    m_dm->ADOQpub->Close();
    m_dm->ADOQpub->setSQL(QStringLiteral("select yggh,ygxm from ygzl where yg_syd=") + TFdm::Quoted(m_dm->Session.posCode));
    m_dm->ADOQpub->Open();
    // Filled in step: item i of the combo pairs with m_names[i].
    for (m_dm->ADOQpub->First(); !m_dm->ADOQpub->Eof(); m_dm->ADOQpub->Next()) {
        RzComboBox1->addItem(m_dm->ADOQpub->FieldByName(QStringLiteral("yggh")).asString().trimmed());
        m_names << m_dm->ADOQpub->FieldByName(QStringLiteral("ygxm")).asString().trimmed();
    }
    connect(RzComboBox1, qOverload<int>(&QComboBox::currentIndexChanged), this, &TFczyxx::RzComboBox1Change);
    // A code typed by hand shows the name of the staff member it belongs to, if any.
    connect(RzComboBox1, &QComboBox::editTextChanged, this, [this](const QString &text) {
        // findText here is exact and case-sensitive; a code not in the list gives -1 and so an
        // empty name.
        if (!m_edit)
            RzComboBox1Change(RzComboBox1->findText(text.trimmed()));
    });
    // With no staff the combo stays empty and so does the name.
    if (RzComboBox1->count() > 0) {
        RzComboBox1->setCurrentIndex(0);
        RzComboBox1Change(0);
    }
}

void TFczyxx::RzComboBox1Change(int index)
{
    if (!m_edit)
        RzEdit2->setText(index >= 0 && index < m_names.size() ? m_names.at(index) : QString());
}

void TFczyxx::setEditMode()
{
    // Set before the combo changes so neither change handler overwrites the operator's name with a
    // staff name.
    m_edit = true;
    Query *q = m_dm->ADOQcxfx;
    // Signals are blocked while the staff codes are replaced by the operator's own code.
    RzComboBox1->blockSignals(true);
    RzComboBox1->clear();
    RzComboBox1->addItem(q->FieldByName(QStringLiteral("user_bh")).asString().trimmed());
    RzComboBox1->setCurrentIndex(0);
    RzComboBox1->blockSignals(false);
    RzComboBox1->setEnabled(false);
    RzEdit2->setText(q->FieldByName(QStringLiteral("user_mc")).asString().trimmed());
    // Precondition: ADOQcxfx has a current row; TFczysz checks for an empty list before calling
    // this.
    for (auto it = boxes.begin(); it != boxes.end(); ++it)
        it.value()->setChecked(q->FieldByName(it.key()).asBoolean());
}

void TFczyxx::RzBitBtn2Click()
{
    const QString code = RzComboBox1->currentText().trimmed();
    if (code.isEmpty()) {
        Ui::instance().inform(QStringLiteral("操作员工号不能为空！"));
        RzComboBox1->setFocus();
        return;
    }
    // The duplicate check runs only when adding; in edit mode the code is fixed.
    if (!m_edit && OperatorOps::exists(m_dm, code)) {
        Ui::instance().inform(QStringLiteral("该工号已经存在！"));
        RzComboBox1->setFocus();
        return;
    }
    OperatorData data;
    data.addMode = !m_edit;
    data.code = code;
    // The name may be empty, e.g. for a hand-typed code that matches no staff member.
    data.name = RzEdit2->text();
    data.posCode = m_dm->Session.posCode;
    for (auto it = boxes.begin(); it != boxes.end(); ++it)
        data.boxes.insert(it.key(), it.value()->isChecked());
    try {
        OperatorOps::save(m_dm, data);
    } catch (const DbError &) {
        Ui::instance().inform(QStringLiteral("操作失败！"));
        return;
    }
    accept();
    // Reopening ADOQcxfx with the saved code refreshes the list TFczysz shows, for adds and edits
    // alike.
    m_dm->OpenQuery(m_dm->ADOQcxfx, OperatorOps::listSql(m_dm->Session.posCode), code, QStringLiteral("user_bh"));
}
