/*
 * Entry dialog that adds names to Info_ZD under the session's current dictionary kind, one at a
 * time. It stays open after each save so several names can be entered in a row. The 确定 button and
 * Enter in the name field run the same save. The save checks for a duplicate within the kind,
 * inserts through ADOQpub, and then reopens the owner's ADOQjldw list.
 */
#include "staff/Pjkzdxxsz.h"

#include "data/Pdm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFjkzdxxsz::TFjkzdxxsz(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("字典信息设置"));
    // The configured point size is applied only when the font option is switched on.
    if (dm->Config->Fontcheck()) {
        QFont f = font();
        f.setPointSize(dm->Config->Font());
        setFont(f);
    }

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    RzEdit1->setMinimumWidth(220);
    RzEdit1->setAttribute(Qt::WA_InputMethodEnabled, true);

    RzBitBtn1 = new QPushButton(QStringLiteral("确定"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    // Neither button is auto-default, so Enter in the name field saves only through returnPressed.
    RzBitBtn1->setAutoDefault(false);
    RzBitBtn2 = new QPushButton(QStringLiteral("关闭"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    RzBitBtn2->setAutoDefault(false);

    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("名称："), this));
    row->addWidget(RzEdit1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFjkzdxxsz::RzBitBtn1Click);
    connect(RzEdit1, &QLineEdit::returnPressed, this, &TFjkzdxxsz::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// 确定: adds the trimmed name to the current kind unless the kind already has it.
void TFjkzdxxsz::RzBitBtn1Click()
{
    // The kind is read once, so the duplicate check, the insert and the reload all use the same
    // value.
    const QString kind = m_dm->Session.dictKind;
    const QString name = RzEdit1->text().trimmed();
    if (name.isEmpty()) {
        m_dm->Inform(QStringLiteral("字典名称不能为空！"));
        RzEdit1->setFocus();
        return;
    }
    Query *q = m_dm->ADOQpub;
    try {
        q->Close();
        q->setSQL(QStringLiteral("select * from Info_ZD where ZD_Kind=:aa and ZD_name=:ab"));
        q->setParam(QStringLiteral("aa"), kind);
        q->setParam(QStringLiteral("ab"), name);
        q->Open();
        // Matches the kind and the trimmed name exactly. An existing name returns without
        // inserting and without reloading the list.
        if (q->RecordCount() > 0) {
            m_dm->Inform(QStringLiteral("该字典名称已存在！"));
            RzEdit1->setFocus();
            return;
        }
        q->Close();
        q->setSQL(QStringLiteral("INsert into Info_ZD(ZD_Kind,ZD_name) values(:aa,:ab)"));
        q->setParam(QStringLiteral("aa"), kind);
        q->setParam(QStringLiteral("ab"), name);
        q->ExecSQL();
        m_dm->Inform(QStringLiteral("保存成功！"));
        // The field is cleared and refocused for the next name instead of the dialog closing.
        RzEdit1->clear();
        RzEdit1->setFocus();
    } catch (const DbError &) {
        m_dm->Inform(QStringLiteral("保存失败！"));
    }
    // Runs after a successful insert and after a DbError, but not after the empty-name or
    // duplicate returns. The locate name is whatever the field holds at this point.
    m_dm->OpenQuery(m_dm->ADOQjldw, QStringLiteral("select * from Info_ZD where ZD_Kind=") + TFdm::Quoted(kind)
                        + QStringLiteral(" order by ZD_Code"),
                    RzEdit1->text().trimmed(), QStringLiteral("ZD_name"));
}
