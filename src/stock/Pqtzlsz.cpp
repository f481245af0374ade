/*
 * Keeps the value lists of the custom attributes in XMZDList, working through the shared ADOQcxfx
 * query. Each tree node carries its attribute number under NumberRole. Choosing a node stores that
 * number in m_attribute and reopens the query for it. Adding, deleting and the first show all end
 * by reopening the same list. The query is closed before the form is built and again in done.
 */
#include "stock/Pqtzlsz.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "stock/CatalogueOps.h"
#include "stock/Pqtxmxx.h"
#include "widgets/DBGrid.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"
#include "widgets/Navigation.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>


// The main window's "其它设置".
static FormRegistrar registerAttributeValues(QStringLiteral("RzBmpButton45"), [](TFdm *dm, QWidget *mainWindow) {
    // The shared query is closed before the form is built, so the grid does not start with rows
    // left by another form.
    dm->ADOQcxfx->Close();
    std::unique_ptr<TFqtzlsz> form;
    {
        WaitCursor wait;
        form = std::make_unique<TFqtzlsz>(dm, mainWindow);
    }
    Ui::instance().execModal(form.get());
});

TFqtzlsz::TFqtzlsz(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fqtzlsz"));
    setWindowTitle(QStringLiteral("其它资料设置"));
    resize(520, 420);

    RzTreeView1 = named(new QTreeWidget(this), QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    // Each node keeps its number under NumberRole, and RzTreeView1Change reads it back from there;
    // the caption comes from CatalogueOps.
    for (int n : {6, 5, 4, 3}) {
        auto *item = new QTreeWidgetItem(RzTreeView1);
        item->setText(0, CatalogueOps::attributeCaption(dm, n));
        item->setData(0, NumberRole, n);
    }
    DBGridEh1 = named(new DBGrid(dm->DScxfx, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({DBGridColumn(QStringLiteral("ZDMc"), QStringLiteral("属性")).withWidth(260)});
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("增加"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("删除"));
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("退出"));

    auto *splitter = new QSplitter(this);
    splitter->addWidget(RzTreeView1);
    splitter->addWidget(DBGridEh1);
    splitter->setSizes({160, 340});
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2, RzBitBtn3})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, &TFqtzlsz::RzTreeView1Change);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFqtzlsz::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFqtzlsz::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TFqtzlsz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show started by the program, such as the one from exec, logs and loads the list. A
    // spontaneous show from the window system leaves the list as it is.
    if (event->spontaneous())
        return;
    guarded(m_dm, [&] {
        m_dm->WriteLog(QStringLiteral("其它资料设置窗口"), QStringLiteral("DK"));
        OpenList();
    });
}

void TFqtzlsz::OpenList()
{
    // Reloads the grid with every value stored for the attribute in m_attribute.
    m_dm->OpenQuery(m_dm->ADOQcxfx,
                    QStringLiteral("select * From XMZDList where ZDid=") + QString::number(m_attribute));
}

void TFqtzlsz::RzTreeView1Change()
{
    QTreeWidgetItem *item = RzTreeView1->currentItem();
    if (!item)
        return;
    // The number is stored before the list is reloaded, so the delete button later acts on the
    // attribute whose values are shown.
    m_attribute = item->data(0, NumberRole).toInt();
    guarded(m_dm, [&] { OpenList(); });
}

void TFqtzlsz::RzBitBtn1Click()
{
    {
        // The entry dialog lives in its own scope and is destroyed before the list is reloaded;
        // the reload picks up whatever it saved.
        TFqtxmxx entry(m_dm, this);
        Ui::instance().execModal(&entry);
    }
    guarded(m_dm, [&] { OpenList(); });
}

void TFqtzlsz::RzBitBtn2Click()
{
    Query *q = m_dm->ADOQcxfx;
    if (!q->Active() || q->IsEmpty()) {
        m_dm->Inform(QStringLiteral("没有可操作的信息！"));
        return;
    }
    if (!Ui::instance().ask(QStringLiteral("真的要删除吗？")))
        return;
    // The row to delete is identified only by this value together with m_attribute.
    const QString value = q->FieldByName(QStringLiteral("ZDMc")).asString();
    try {
        CatalogueOps::deleteAttributeValue(m_dm, value, m_attribute);
    } catch (const DbError &) {
        m_dm->Inform(QStringLiteral("操作失败！"));
    }
    guarded(m_dm, [&] { OpenList(); });
}

void TFqtzlsz::done(int result)
{
    // The shared query is closed on every way out of the dialog, before the base class finishes
    // the close.
    m_dm->ADOQcxfx->Close();
    QDialog::done(result);
}
