/*
 * Maintains customer levels and their discount lines. A tree holds a fixed root with one child per
 * level, and the grid shows the lines of the selected level, filtered by the search text, through
 * the shared query ADOQcxfx. Changing the selection or the search text reruns RunList, which
 * reopens that query. The m_loading flag mutes the tree's selection and edit signals while the
 * code itself rebuilds, renames or removes nodes. Every action that changes lines ends with
 * RunList, so the grid matches the database.
 */
#include "members/Pkhlbsz.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "members/LevelOps.h"
#include "members/Phydjxx.h"
#include "members/Pzkxxsz.h"
#include "widgets/DBGrid.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"
#include "widgets/GridExport.h"
#include "widgets/Navigation.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// The form is opened under the name "RzBmpButton20". The shared query is closed before the form
// opens and again after it is destroyed; the inner scope makes the destructor run before the
// second close.
FormRegistrar registerLevels(QStringLiteral("RzBmpButton20"), [](TFdm *dm, QWidget *mainWindow) {
    dm->ADOQcxfx->Close();
    {
        TFkhlbsz form(dm, mainWindow);
        Ui::instance().execModal(&form);
    }
    dm->ADOQcxfx->Close();
});

} // namespace

TFkhlbsz::TFkhlbsz(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fkhlbsz"));
    setWindowTitle(QStringLiteral("客户类别及折扣设置"));
    resize(1000, 600);
    RzTreeView1 = named(new QTreeWidget(this), QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    RzTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    DBGridEh1 = named(new DBGrid(dm->DScxfx, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("xmbm"), QStringLiteral("编码")).withWidth(100),
        DBGridColumn(QStringLiteral("xmmc"), QStringLiteral("项目名称")).withWidth(180),
        DBGridColumn(QStringLiteral("xmxsj"), QStringLiteral("折前价")).withWidth(70).format(QStringLiteral("0.00")),
        DBGridColumn(QStringLiteral("kindname"), QStringLiteral("项目类别")).withWidth(100),
        DBGridColumn(QStringLiteral("xmbl"), QStringLiteral("折扣比率")).withWidth(70),
        DBGridColumn(QStringLiteral("xmhyj"), QStringLiteral("会员价")).withWidth(70).format(QStringLiteral("0.00")),
        DBGridColumn(QStringLiteral("xmdzzt"), QStringLiteral("状态")).withWidth(45),
    });
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("增加客户等级"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("删除客户等级"));
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("折扣信息设置"));
    RzBitBtn4 = makeButton(this, QStringLiteral("RzBitBtn4"), QStringLiteral("单个删除信息"));
    RzBitBtn5 = makeButton(this, QStringLiteral("RzBitBtn5"), QStringLiteral("批量清除信息"));
    RzBitBtn6 = makeButton(this, QStringLiteral("RzBitBtn6"), QStringLiteral("打印"));
    RzBitBtn6->setEnabled(false);  // no print of this list
    RzBitBtn7 = makeButton(this, QStringLiteral("RzBitBtn7"), QStringLiteral("导出"));
    PopupMenu1 = named(new QMenu(this), QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("增加客户等级"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("修改客户等级"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = PopupMenu1->addAction(QStringLiteral("删除客户等级"));
    N3->setObjectName(QStringLiteral("N3"));

    auto *right = new QWidget(this);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("项目信息检索"), this));
    search->addWidget(RzEdit1, 1);
    rl->addLayout(search);
    rl->addWidget(DBGridEh1, 1);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(RzTreeView1);
    splitter->addWidget(right);
    splitter->setSizes({220, 780});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2, RzBitBtn3, RzBitBtn4, RzBitBtn5, RzBitBtn6, RzBitBtn7})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // A selection change reloads the lines only while the code is not rebuilding or pruning the
    // tree. The constructor and the delete path call RunList themselves afterwards.
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_loading)
            RunList();
    });
    connect(RzTreeView1, &QTreeWidget::itemChanged, this, &TFkhlbsz::nodeEdited);
    // Only level nodes, which have a parent, become editable in place; the root never does. The
    // committed text reaches nodeEdited through itemChanged.
    connect(RzTreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *n) {
        if (n && n->parent()) {
            n->setFlags(n->flags() | Qt::ItemIsEditable);
            RzTreeView1->editItem(n, 0);
        }
    });
    connect(RzTreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(RzTreeView1->viewport()->mapToGlobal(pos)); });
    connect(RzEdit1, &QLineEdit::textChanged, this, &TFkhlbsz::RunList);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkhlbsz::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkhlbsz::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFkhlbsz::RzBitBtn3Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFkhlbsz::RzBitBtn4Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFkhlbsz::RzBitBtn5Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, [this] { ExportGrid(DBGridEh1, 0); });
    connect(N1, &QAction::triggered, this, &TFkhlbsz::RzBitBtn1Click);
    connect(N2, &QAction::triggered, this, &TFkhlbsz::N2Click);
    connect(N3, &QAction::triggered, this, &TFkhlbsz::RzBitBtn2Click);

    // The tree is built before the first RunList, so the list starts with the root selected, which
    // means no level code.
    guarded(m_dm, [&] { LoadTree(); });
    RunList();
}

TFkhlbsz::~TFkhlbsz() { m_dm->ADOQcxfx->Close(); }

QTreeWidgetItem *TFkhlbsz::rootNode() const { return RzTreeView1->topLevelItem(0); }

void TFkhlbsz::LoadTree()
{
    // The selection is remembered by level code, not by pointer, because clear() deletes every
    // item. The root carries no code, so a selected root gives an empty string and the root is
    // selected again.
    const QString current = RzTreeView1->currentItem() ? RzTreeView1->currentItem()->data(0, CodeRole).toString()
                                                       : QString();
    // Setting m_loading first keeps clear() and the new items from firing RunList and nodeEdited.
    m_loading = true;
    RzTreeView1->clear();
    auto *root = new QTreeWidgetItem(RzTreeView1, {QStringLiteral("Vip等级分类")});
    try {
        for (const LevelOps::Level &l : LevelOps::levelsOfKind(m_dm)) {
            auto *n = new QTreeWidgetItem(root, {l.name});
            n->setData(0, CodeRole, l.code);
            n->setData(0, NameRole, l.name);
        }
    } catch (...) {
        m_loading = false;
        throw;
    }
    root->setExpanded(true);
    // A level no longer in the database is not found, and the selection falls back to the root.
    // Because m_loading is still set, this change does not run RunList.
    QTreeWidgetItem *select = current.isEmpty() ? nullptr : findLevel(current);
    RzTreeView1->setCurrentItem(select ? select : root);
    m_loading = false;
}

QTreeWidgetItem *TFkhlbsz::findLevel(const QString &code) const
{
    QTreeWidgetItem *root = rootNode();
    for (int i = 0; root && i < root->childCount(); ++i)
        if (root->child(i)->data(0, CodeRole).toString() == code)
            return root->child(i);
    return nullptr;
}

void TFkhlbsz::RunList()
{
    QTreeWidgetItem *n = RzTreeView1->currentItem();
    // The root, or no selection at all, passes an empty level code, so the query is built from the
    // search text alone.
    const QString level = n && n->parent() ? n->data(0, CodeRole).toString() : QString();
    guarded(m_dm, [&] { m_dm->OpenQuery(m_dm->ADOQcxfx, LevelOps::windowLinesSql(level, RzEdit1->text())); });
}

void TFkhlbsz::RzBitBtn1Click()
{
    TFhydjxx form(m_dm, this);
    // After a level is added the tree is rebuilt, and the previous selection is restored by its
    // code.
    form.onSaved = [this] { guarded(m_dm, [&] { LoadTree(); }); };
    Ui::instance().execModal(&form);
}

void TFkhlbsz::N2Click()
{
    QTreeWidgetItem *n = RzTreeView1->currentItem();
    if (!n) {
        m_dm->Inform(QStringLiteral("请选择要修改的客户等级"));
        return;
    }
    if (!n->parent()) {
        m_dm->Inform(QStringLiteral("系统默认不允许修改或删除！"));
        return;
    }
    n->setFlags(n->flags() | Qt::ItemIsEditable);
    // The editor opens only on a visible window; otherwise just the editable flag is set.
    if (isVisible())
        RzTreeView1->editItem(n, 0);
}

void TFkhlbsz::renameNode(QTreeWidgetItem *node, const QString &text)
{
    node->setText(0, text);   // itemChanged runs nodeEdited
}

// The end of an in-place edit: the name changes (and is logged) only when the update
// succeeded; an emptied or refused name shows the stored one again.
void TFkhlbsz::nodeEdited(QTreeWidgetItem *item, int column)
{
    // Skips changes made by the code itself, other columns and the root.
    if (m_loading || column != 0 || !item->parent())
        return;
    const QString text = item->text(0).trimmed();
    const QString stored = item->data(0, NameRole).toString();
    if (text == stored)
        return;
    // restore sets m_loading so that writing the old name back does not re-enter this method.
    auto restore = [&] {
        m_loading = true;
        item->setText(0, stored);
        m_loading = false;
    };
    if (text.isEmpty()) {
        restore();
        return;
    }
    try {
        LevelOps::renameLevel(m_dm, item->data(0, CodeRole).toString(), stored, text);
    } catch (const DbError &e) {
        restore();
        // A unique violation means another level already has this name, so the user gets that
        // message instead of the generic database error report.
        if (e.kind() == DbError::Kind::Unique)
            m_dm->Inform(QStringLiteral("等级名称已经存在！"));
        else
            reportDbError(m_dm, e);
        return;
    }
    // On success the trimmed text replaces both the shown text and NameRole. For example, "  Gold
    // " is shown as "Gold", and the next edit is compared against "Gold".
    m_loading = true;
    item->setText(0, text);
    item->setData(0, NameRole, text);
    m_loading = false;
}

void TFkhlbsz::RzBitBtn2Click()
{
    // Refusals come before any database work, in this order: no selection, the root, a node with
    // children. Then come the database check, the confirmation and the delete.
    QTreeWidgetItem *n = RzTreeView1->currentItem();
    if (!n)
        return;
    if (!n->parent()) {
        m_dm->Inform(QStringLiteral("系统默认不允许修改或删除！"));
        return;
    }
    if (n->childCount() > 0) {
        m_dm->Inform(QStringLiteral("请删除当前目录下的分类！"));
        return;
    }
    const QString code = n->data(0, CodeRole).toString();
    const QString name = n->data(0, NameRole).toString();
    LevelOps::DeleteCheck check = LevelOps::DeleteCheck::Ok;
    if (!guarded(m_dm, [&] { check = LevelOps::checkDelete(m_dm, code); }))
        return;
    if (check == LevelOps::DeleteCheck::HasLines) {
        m_dm->Inform(QStringLiteral("当前目录已经存在具体的项目，请删除列表的信息后再删除此目录！"));
        return;
    }
    if (check == LevelOps::DeleteCheck::HasMembers) {
        m_dm->Inform(QStringLiteral("还有客户属于此等级，请先更改这些客户的等级后再删除！"));
        return;
    }
    if (!Ui::instance().ask(QStringLiteral("真的要删除 ") + name + QStringLiteral(" 吗？")))
        return;
    if (!guarded(m_dm, [&] { LevelOps::deleteLevel(m_dm, code, name); }))
        return;
    // The node is removed with m_loading set, so the selection change this causes runs no query.
    // The single RunList after it then loads the lines of the new current node.
    m_loading = true;
    delete n;
    m_loading = false;
    RunList();
}

void TFkhlbsz::RzBitBtn3Click()
{
    QTreeWidgetItem *n = RzTreeView1->currentItem();
    QTreeWidgetItem *root = rootNode();
    // Any current node passes, the root included, as long as at least one level exists.
    if (!root || root->childCount() == 0 || !n) {
        m_dm->Inform(QStringLiteral("请在左边选择要设置的客户等级！"));
        return;
    }
    // The dictionary kind is set on the session before the settings form is created. The list is
    // rerun after the form closes, to show any lines it changed.
    m_dm->Session.dictKind = QLatin1String(LevelOps::VipKind);
    TFzkxxsz form(m_dm, this);
    Ui::instance().execModal(&form);
    RunList();
}

void TFkhlbsz::RzBitBtn4Click()
{
    // The row acted on is the query's current record: its xmmc names it in the prompt, and its
    // zkmxcode identifies the line to delete.
    Query *q = m_dm->ADOQcxfx;
    if (!q->Active() || q->RecordCount() == 0) {
        m_dm->Inform(QStringLiteral("没有可操作的信息！"));
        return;
    }
    if (!Ui::instance().ask(QStringLiteral("删除可能会造成部分数据的丢失,真的要删除") +
                            q->FieldByName(QStringLiteral("xmmc")).asString() + QStringLiteral("吗？")))
        return;
    guarded(m_dm, [&] { LevelOps::deleteLine(m_dm, q->FieldByName(QStringLiteral("zkmxcode")).asLargeInt()); });
    RunList();
}

void TFkhlbsz::RzBitBtn5Click()
{
    QTreeWidgetItem *n = RzTreeView1->currentItem();
    if (!n || !n->parent()) {
        m_dm->Inform(QStringLiteral("请选择左边的客户等级！"));
        return;
    }
    Query *q = m_dm->ADOQcxfx;
    if (!q->Active() || q->RecordCount() == 0) {
        m_dm->Inform(QStringLiteral("没有可操作的信息！"));
        return;
    }
    if (!Ui::instance().ask(QStringLiteral("删除可能会造成部分数据的丢失,真的要删除") + n->text(0) +
                            QStringLiteral("的所有信息吗？")))
        return;
    // Only the level code is passed, not the search text that filters the grid.
    guarded(m_dm, [&] { LevelOps::deleteLevelLines(m_dm, n->data(0, CodeRole).toString()); });
    RunList();
}
