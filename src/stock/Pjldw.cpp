/*
 * Shows the unit list "计量单位设置" with add and delete. The grid shows the data module's jldw data,
 * with the name column visible and the code column hidden. The query is opened when the dialog is
 * shown, not when it is built. 新增 opens the entry dialog with this list, so each unit the entry
 * dialog saves can reopen the list. 删除 deletes the current row by its code and then reopens the
 * list.
 */
#include "stock/Pjldw.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "stock/CatalogueOps.h"
#include "stock/Pjldwxx.h"
#include "widgets/DBGrid.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>


TFjldw::TFjldw(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fjldw"));
    setWindowTitle(QStringLiteral("计量单位设置"));
    resize(320, 400);

    DBGridEh1 = named(new DBGrid(dm->DSjldw, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({DBGridColumn(QStringLiteral("dwmc"), QStringLiteral("计量名称")).withWidth(260),
                           DBGridColumn(QStringLiteral("dwcode")).hidden()});
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("新增"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("删除"));
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("关闭"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2, RzBitBtn3})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1);
    layout->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFjldw::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFjldw::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TFjldw::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show made by the program reopens the list. A show from the window system, such as a
    // restore, leaves the current position in place.
    if (!event->spontaneous())
        guarded(m_dm, [&] { OpenList(); });
}

void TFjldw::OpenList(const QString &locateName)
{
    // After the query opens, the list is positioned on the row whose dwmc equals locateName.
    m_dm->OpenQuery(m_dm->ADOQjldw, QStringLiteral("select * from jldw"), locateName, QStringLiteral("dwmc"));
}

void TFjldw::RzBitBtn1Click()
{
    // The entry dialog is given this list so it can reopen the list after each save.
    TFjldwxx entry(m_dm, this, this);
    Ui::instance().execModal(&entry);
}

// 删除: items keep the unit name they stored.
void TFjldw::RzBitBtn2Click()
{
    Query *q = m_dm->ADOQjldw;
    // Covers both a query that never opened and an empty list, so FieldByName is never read
    // without a current row.
    if (!q->Active() || q->IsEmpty()) {
        m_dm->Inform(QStringLiteral("没有可操作的信息！"));
        return;
    }
    if (!Ui::instance().ask(QStringLiteral("删除可能会造成部分数据的丢失,真的要删除吗？")))
        return;
    // The code is read after the confirmation, from whichever row is current at that time.
    const QString code = q->FieldByName(QStringLiteral("dwcode")).asString();
    try {
        CatalogueOps::deleteUnit(m_dm, code);
    } catch (const DbError &) {
        m_dm->Inform(QStringLiteral("操作失败！"));
    }
    // The list is reopened even when the delete failed. No name is passed, so the position is not
    // kept.
    guarded(m_dm, [&] { OpenList(); });
}
