/*
 * Shows the items of the session's current item type beside their category tree and keeps both in
 * step with the database. Selecting a node runs the item list in the shared ADOQcxfx query,
 * filtered by that category, the search text and the hide-stopped box. Category changes are
 * written through CatalogueOps first and only then applied to the tree. m_loading marks tree
 * changes made by the code itself, so that the tree's signals neither rerun the list nor count as
 * renames. Search keystrokes are folded through a zero-interval timer, and list actions flush a
 * pending search before they read the grid.
 */
#include "stock/Pxfxmsz.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "stock/CatalogueOps.h"
#include "stock/CategoryTree.h"
#include "stock/ItemLabels.h"
#include "stock/pjjcpsz.h"
#include "stock/pxfxmxx.h"
#include "widgets/DBGrid.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"
#include "widgets/GridExport.h"
#include "widgets/Hooks.h"
#include "widgets/Navigation.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>


using namespace CategoryTree;

namespace {

// The six catalogue buttons of the main window: each sets the current item type, then
// opens the list.
void openItemList(TFdm *dm, QWidget *mainWindow, const QString &itemType)
{
    // The type must be set before the form is built, because its constructor loads the tree for
    // Session.itemType.
    dm->Session.itemType = itemType;
    // The shared query is closed on both sides of the modal run, so other forms never see this
    // list's rows.
    dm->ADOQcxfx->Close();
    {
        std::unique_ptr<TFxfxmsz> form;
        {
            WaitCursor wait;
            form = std::make_unique<TFxfxmsz>(dm, mainWindow);
        }
        Ui::instance().execModal(form.get());
    }
    dm->ADOQcxfx->Close();
}

// Each use registers one main-window button name with openItemList and a fixed item type; the six
// uses below differ only in those two strings.
#define ITEM_LIST_BUTTON(var, button, type)                                                                         \
    FormRegistrar var(QStringLiteral(button),                                                                      \
                      [](TFdm *dm, QWidget *mainWindow) { openItemList(dm, mainWindow, QStringLiteral(type)); })
ITEM_LIST_BUTTON(registerLenses, "RzBmpButton14", "镜片");
ITEM_LIST_BUTTON(registerFrames, "RzBmpButton13", "镜架");
ITEM_LIST_BUTTON(registerSunglasses, "RzBmpButton15", "太阳镜");
ITEM_LIST_BUTTON(registerReadingGlasses, "RzBmpButton16", "老花镜");
ITEM_LIST_BUTTON(registerCare, "RzBmpButton12", "护理");
ITEM_LIST_BUTTON(registerContactLenses, "RzBmpButton17", "隐形");
#undef ITEM_LIST_BUTTON

// Copies a node's stored values into a CategoryNode for CatalogueOps. The parent code is empty for
// the node without a parent, which is the root.
CategoryNode nodeValues(QTreeWidgetItem *item)
{
    CategoryNode n;
    n.code = item->data(0, CodeRole).toString();
    n.parentCode = item->parent() ? item->parent()->data(0, CodeRole).toString() : QString();
    n.depth = item->data(0, DepthRole).toInt();
    n.remark = item->data(0, RemarkRole).toString();
    n.sremark = item->data(0, SRemarkRole).toString();
    return n;
}

} // namespace

bool TFxfxmsz::usesLensEditor(const QString &itemType)
{
    return itemType == QStringLiteral("镜片") || itemType == QStringLiteral("老花镜") || itemType == QStringLiteral("隐形");
}

TFxfxmsz::TFxfxmsz(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fxfxmsz"));
    setWindowTitle(QStringLiteral("项目设置"));
    resize(1100, 640);
    // The configured point size replaces the dialog's font only while the font option is on; child
    // widgets inherit the new font.
    if (dm->Config->Fontcheck()) {
        QFont f = font();
        f.setPointSize(dm->Config->Font());
        setFont(f);
    }

    RzTreeView1 = named(new QTreeWidget(this), QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    // Edit triggers are off, so renaming starts only through StartRename, which first marks the
    // node editable.
    RzTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter on the viewport lets a press select a node while nothing is current; see
    // eventFilter.
    RzTreeView1->viewport()->installEventFilter(this);

    RzBitBtn8 = makeButton(this, QStringLiteral("RzBitBtn8"), QStringLiteral("新增同级分类"));
    RzBitBtn9 = makeButton(this, QStringLiteral("RzBitBtn9"), QStringLiteral("新增子类别"));
    RzBitBtn10 = makeButton(this, QStringLiteral("RzBitBtn10"), QStringLiteral("修改当前类名"));
    RzBitBtn11 = makeButton(this, QStringLiteral("RzBitBtn11"), QStringLiteral("删除当前类别"));

    PopupMenu1 = named(new QMenu(this), QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("新增同级分类"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("新增子类别"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = PopupMenu1->addAction(QStringLiteral("修改当前类名"));
    N3->setObjectName(QStringLiteral("N3"));
    N4 = PopupMenu1->addAction(QStringLiteral("删除当前类别"));
    N4->setObjectName(QStringLiteral("N4"));

    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    RzCheckBox1 = named(new QCheckBox(QStringLiteral("不显示停止的项目"), this), QStringLiteral("RzCheckBox1"));
    // The box starts from the stored setting that RzCheckBox1Click writes back.
    RzCheckBox1->setChecked(dm->Config->BXSTZXM());

    DBGridEh1 = named(new DBGrid(dm->DScxfx, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    const QString money = QStringLiteral("0.00");
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("Xmbm"), QStringLiteral("项目编码")).withWidth(100),
        DBGridColumn(QStringLiteral("xmmc"), QStringLiteral("项目名称")).withWidth(180),
        DBGridColumn(QStringLiteral("Xmdw"), QStringLiteral("单位")).withWidth(45),
        DBGridColumn(QStringLiteral("xmxsj"), QStringLiteral("销售价格")).withWidth(75).format(money),
        DBGridColumn(QStringLiteral("xmjhj"), QStringLiteral("进货价格")).withWidth(75).format(money),
        DBGridColumn(QStringLiteral("xmcbj"), QStringLiteral("参考成本")).withWidth(75).format(money),
        DBGridColumn(QStringLiteral("kindname"), QStringLiteral("项目类别")).withWidth(100),
        DBGridColumn(QStringLiteral("Xmjp"), QStringLiteral("拼音码")).withWidth(80),
        DBGridColumn(QStringLiteral("xmBar"), QStringLiteral("条形码")).withWidth(110),
        DBGridColumn(QStringLiteral("xmgg"), QStringLiteral("型号")).withWidth(100),
        DBGridColumn(QStringLiteral("xmcj"), QStringLiteral("生产厂家")).withWidth(100),
        DBGridColumn(QStringLiteral("xmtop"), QStringLiteral("库存上限")).withWidth(60),
        DBGridColumn(QStringLiteral("xmBotom"), QStringLiteral("库存下限")).withWidth(60),
        DBGridColumn(QStringLiteral("xmwh"), QStringLiteral("批准文号")).withWidth(100),
    });
    PopupMenu2 = named(new QMenu(this), QStringLiteral("PopupMenu2"));
    N5 = PopupMenu2->addAction(QStringLiteral("导出资料"));
    N5->setObjectName(QStringLiteral("N5"));

    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("添加项目"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("修改项目"));
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("删除项目"));
    RzBitBtn4 = makeButton(this, QStringLiteral("RzBitBtn4"), QStringLiteral("查询"));
    RzBitBtn5 = makeButton(this, QStringLiteral("RzBitBtn5"), QStringLiteral("导入资料"));
    RzBitBtn6 = makeButton(this, QStringLiteral("RzBitBtn6"), QStringLiteral("打印标签"));
    RzBitBtn7 = makeButton(this, QStringLiteral("RzBitBtn7"), QStringLiteral("退出"));
    // The import dialog is a later part of the program; until it is there the button
    // stays disabled.
    RzBitBtn5->setEnabled(bool(stockHooks().importItems));

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(RzTreeView1, 1);
    auto *treeButtons1 = new QHBoxLayout;
    treeButtons1->addWidget(RzBitBtn8);
    treeButtons1->addWidget(RzBitBtn9);
    auto *treeButtons2 = new QHBoxLayout;
    treeButtons2->addWidget(RzBitBtn10);
    treeButtons2->addWidget(RzBitBtn11);
    leftLayout->addLayout(treeButtons1);
    leftLayout->addLayout(treeButtons2);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("项目检索(编码/名称/拼音码)："), this));
    search->addWidget(RzEdit1, 1);
    search->addWidget(RzBitBtn4);
    search->addWidget(RzCheckBox1);
    rightLayout->addLayout(search);
    rightLayout->addWidget(DBGridEh1, 1);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({240, 860});

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2, RzBitBtn3, RzBitBtn5, RzBitBtn6, RzBitBtn7})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    // With zero interval the single-shot timer fires on the next pass of the event loop. Several
    // textChanged signals delivered before that pass therefore end in one FlushSearch.
    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(0);
    connect(m_searchTimer, &QTimer::timeout, this, &TFxfxmsz::FlushSearch);

    connect(RzEdit1, &QLineEdit::textChanged, this, &TFxfxmsz::RzEdit1Change);
    connect(RzCheckBox1, &QCheckBox::clicked, this, &TFxfxmsz::RzCheckBox1Click);
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, &TFxfxmsz::RzTreeView1Change);
    connect(RzTreeView1, &QTreeWidget::itemChanged, this, &TFxfxmsz::RzTreeView1Edited);
    connect(RzTreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        // A double-click renames only nodes whose stored depth is 2 or more.
        if (item && item->data(0, DepthRole).toInt() >= 2)
            StartRename(item);
    });
    connect(RzTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The buttons are updated first because the same call sets the enabled state of the menu
        // entries.
        UpdateTreeButtons();
        PopupMenu1->popup(RzTreeView1->viewport()->mapToGlobal(pos));
    });
    connect(RzBitBtn8, &QPushButton::clicked, this, &TFxfxmsz::AddSiblingClick);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFxfxmsz::AddChildClick);
    connect(RzBitBtn10, &QPushButton::clicked, this, &TFxfxmsz::RenameClick);
    connect(RzBitBtn11, &QPushButton::clicked, this, &TFxfxmsz::DeleteCategoryClick);
    // The pop-up entries act only while their buttons are enabled.
    const QList<QPair<QAction *, QPushButton *>> menu = {{N1, RzBitBtn8}, {N2, RzBitBtn9}, {N3, RzBitBtn10},
                                                         {N4, RzBitBtn11}};
    for (const auto &[action, button] : menu)
        connect(action, &QAction::triggered, button, [button] {
            if (button->isEnabled())
                button->click();
        });
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu2->popup(DBGridEh1->viewport()->mapToGlobal(pos)); });
    connect(N5, &QAction::triggered, this, [this] { ExportGrid(DBGridEh1, 0); });
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFxfxmsz::AddItemClick);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFxfxmsz::EditItemClick);
    // Double-clicking a row does the same as 修改项目.
    connect(DBGridEh1, &DBGrid::rowDoubleClicked, this, &TFxfxmsz::EditItemClick);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFxfxmsz::DeleteItemClick);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFxfxmsz::RunList);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFxfxmsz::ImportClick);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFxfxmsz::PrintLabelsClick);
    connect(RzBitBtn7, &QPushButton::clicked, this, &QDialog::reject);

    // The tree is loaded inside guarded, so a database error does not stop construction. In that
    // case the tree keeps the root and whatever was loaded before the error. The list itself waits
    // for the first show.
    guarded(m_dm, [&] { LoadTree(); });
    UpdateTreeButtons();
}

// ---- category tree ------------------------------------------------------------------

QTreeWidgetItem *TFxfxmsz::rootNode() const { return RzTreeView1->topLevelItem(0); }

// Searches below the root for the node whose CodeRole equals code.
QTreeWidgetItem *TFxfxmsz::findNode(const QString &code) const { return CategoryTree::findNode(rootNode(), code); }

void TFxfxmsz::LoadTree()
{
    // m_loading stays set while nodes are added, so the currentItemChanged and itemChanged signals
    // they raise neither run the list nor count as renames.
    m_loading = true;
    RzTreeView1->clear();
    QTreeWidgetItem *root = makeRoot();
    RzTreeView1->addTopLevelItem(root);
    try {
        LoadCategoryTree(m_dm, root, QLatin1String(RootCode), m_dm->Session.itemType);
    } catch (...) {
        RzTreeView1->expandAll();
        m_loading = false;
        throw;
    }
    RzTreeView1->expandAll();
    m_loading = false;
}

// With the root selected only "新增子类别" stays enabled.
void TFxfxmsz::UpdateTreeButtons()
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    // With no current node all four actions are disabled. The root has no parent, so offRoot
    // excludes it.
    const bool any = s != nullptr;
    const bool offRoot = any && s->parent();
    RzBitBtn8->setEnabled(offRoot);
    RzBitBtn9->setEnabled(any);
    RzBitBtn10->setEnabled(offRoot);
    RzBitBtn11->setEnabled(offRoot);
    N1->setEnabled(offRoot);
    N2->setEnabled(any);
    N3->setEnabled(offRoot);
    N4->setEnabled(offRoot);
}

// Pressing a mouse button on a node while nothing is selected selects it.
bool TFxfxmsz::eventFilter(QObject *watched, QEvent *event)
{
    // Acts only while no item is current. The event is then passed on to the base class unchanged,
    // so the tree still handles the press.
    if (watched == RzTreeView1->viewport() && event->type() == QEvent::MouseButtonPress
        && !RzTreeView1->currentItem()) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (QTreeWidgetItem *item = RzTreeView1->itemAt(me->position().toPoint()))
            RzTreeView1->setCurrentItem(item);
    }
    return QDialog::eventFilter(watched, event);
}

QString TFxfxmsz::selectedCategory() const
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    // The root and an empty selection both give an empty code, which RunList passes to itemListSql
    // as the category.
    return s && s->parent() ? s->data(0, CodeRole).toString() : QString();
}

void TFxfxmsz::RzTreeView1Change()
{
    UpdateTreeButtons();
    // The buttons follow the selection even while loading; only the list run is held back.
    if (m_loading)
        return;
    RunList();
}

void TFxfxmsz::StartRename(QTreeWidgetItem *item)
{
    RzTreeView1->setCurrentItem(item);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // The editor opens only while the dialog is visible; otherwise the node is just left current
    // and editable.
    if (isVisible())
        RzTreeView1->editItem(item, 0);
}

// 新增同级分类: beside the selected category, under its parent.
void TFxfxmsz::AddSiblingClick()
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    // The root has no siblings, so a click with the root selected does nothing; its buttons are
    // disabled in that case anyway.
    if (!s || !s->parent())
        return;
    const QString name = QStringLiteral("新类别");
    NewCategory c;
    try {
        c = CatalogueOps::siblingOf(m_dm, nodeValues(s));
        // The row is written before the node is made. The new node's code, depth and remarks come
        // from siblingOf.
        CatalogueOps::insertCategory(m_dm, c, name, m_dm->Session.itemType);
    } catch (const DbError &) {
        // Nothing was written, so no node appears.
        m_dm->Inform(QStringLiteral("操作失败！"));
        return;
    }
    // Creating the node sets its data, which raises itemChanged; m_loading keeps that from being
    // taken as a rename.
    m_loading = true;
    // The new node gets sign 1 and the name 新类别, which StartRename then offers for editing in
    // place.
    QTreeWidgetItem *item = makeNode(s->parent(), c.code, name, QStringLiteral("1"), c.remark, c.depth, c.sremark,
                                     c.parentCode);
    m_loading = false;
    StartRename(item);
}

// 新增子类别: below the selected category, unless items are filed under it.
void TFxfxmsz::AddChildClick()
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    if (!s) {
        m_dm->Inform(QStringLiteral("请选择要增加的分类！"));
        return;
    }
    const QString name = QStringLiteral("新类别");
    NewCategory c;
    try {
        // A category that already holds items gets no child. The root may get children, since only
        // a missing selection is refused.
        if (CatalogueOps::categoryHoldsItems(m_dm, s->data(0, CodeRole).toString())) {
            m_dm->Inform(QStringLiteral("当前目录已经存在具体的信息，不能再添加子目录！"));
            return;
        }
        c = CatalogueOps::childOf(m_dm, nodeValues(s));
        CatalogueOps::insertCategory(m_dm, c, name, m_dm->Session.itemType);
    } catch (const DbError &) {
        m_dm->Inform(QStringLiteral("请选择要增加的分类！"));
        return;
    }
    m_loading = true;
    QTreeWidgetItem *item = makeNode(s, c.code, name, QStringLiteral("1"), c.remark, c.depth, c.sremark, c.parentCode);
    m_loading = false;
    // The parent is expanded so that the new child is visible for the in-place edit.
    s->setExpanded(true);
    StartRename(item);
}

// 修改当前类名.
void TFxfxmsz::RenameClick()
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    if (!s)
        return;
    if (!s->parent()) {
        m_dm->Inform(QStringLiteral("系统默认不允许修改或删除！"));
        return;
    }
    StartRename(s);
}

// The end of an in-place edit: the name is written, and logged, only when the change
// succeeded; otherwise the node shows the stored name again.
void TFxfxmsz::RzTreeView1Edited(QTreeWidgetItem *item, int column)
{
    if (m_loading || column != 0)
        return;
    const QString text = item->text(0);
    // NameRole holds the name last stored. A text equal to it, including the text put back by
    // restore, ends the handler at once.
    const QString stored = item->data(0, NameRole).toString();
    if (text == stored)
        return;
    // The old text is put back under m_loading, so this handler does not run again for its own
    // change.
    auto restore = [&] {
        m_loading = true;
        item->setText(0, stored);
        m_loading = false;
    };
    // The root cannot be renamed, and an empty name is refused; in both cases the node just shows
    // the stored name again.
    if (!item->parent() || text.isEmpty()) {
        restore();
        return;
    }
    // renameCategory receives the code, the old name and the new name. NameRole takes the new text
    // only when the call succeeds.
    if (CatalogueOps::renameCategory(m_dm, item->data(0, CodeRole).toString(), stored, text)) {
        m_loading = true;
        item->setData(0, NameRole, text);
        m_loading = false;
    } else {
        restore();
        m_dm->Inform(QStringLiteral("操作失败！"));
    }
}

// 删除当前类别.
void TFxfxmsz::DeleteCategoryClick()
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    if (!s)
        return;
    // The root and nodes whose SignRole is "0" are protected from deletion.
    if (!s->parent() || s->data(0, SignRole).toString() == QLatin1String("0")) {
        m_dm->Inform(QStringLiteral("系统默认不允许修改或删除！"));
        return;
    }
    const QString code = s->data(0, CodeRole).toString();
    const QString name = s->data(0, NameRole).toString();
    bool children = s->childCount() > 0;
    bool items = false;
    // A category has children when the tree shows some or when xmlb has rows naming it as Parent.
    // Items are looked up only when there are no children. If guarded reports a failure, nothing
    // is deleted.
    if (!guarded(m_dm, [&] {
            children = children || m_dm->HasRows(QStringLiteral("select * from xmlb where Parent=") + TFdm::Quoted(code));
            items = !children && CatalogueOps::categoryHoldsItems(m_dm, code);
        }))
        return;
    if (children) {
        m_dm->Inform(QStringLiteral("请删除当前目录下的分类！"));
        return;
    }
    if (items) {
        m_dm->Inform(QStringLiteral("当前目录已经存在具体的项目，请删除列表的信息后再删除此目录！"));
        return;
    }
    if (!Ui::instance().ask(QStringLiteral("真的要删除 ") + name + QStringLiteral(" 吗？")))
        return;
    if (!CatalogueOps::deleteCategory(m_dm, code, name)) {
        m_dm->Inform(QStringLiteral("操作失败！"));
        return;
    }
    // Deleting the item also removes the node from the tree.
    delete s;
}

// ---- item list ------------------------------------------------------------------------

void TFxfxmsz::RzEdit1Change()
{
    // Keystrokes that arrive before the search runs are folded into one search.
    m_searchPending = true;
    m_searchTimer->start();
}

void TFxfxmsz::FlushSearch()
{
    // A timeout or a flush with nothing pending does nothing, so list actions that flush first
    // cost no extra query.
    if (!m_searchPending)
        return;
    RunList();
}

void TFxfxmsz::RunList()
{
    // The flag is cleared and the timer stopped first, so a timeout already queued before this
    // direct run does nothing.
    m_searchPending = false;
    m_searchTimer->stop();
    guarded(m_dm, [&] {
        // The statement is kept in m_listSql, so 打印标签 prints the list the grid shows.
        m_listSql = CatalogueOps::itemListSql(m_dm, m_dm->Session.itemType, selectedCategory(),
                                              RzEdit1->text().trimmed(), RzCheckBox1->isChecked());
        Query *q = m_dm->ADOQcxfx;
        q->Close();
        // A first screen's worth of rows at a time: the list shows at once however many match.
        q->setFetchOnDemand(true, 64);
        q->setSQL(m_listSql);
        q->Open();
    });
}

void TFxfxmsz::RzCheckBox1Click()
{
    // The box's state is saved to the configuration before the list is rerun with it.
    m_dm->Config->writeBool(QStringLiteral("BXSTZXM"), QStringLiteral("BXSTZXM"), RzCheckBox1->isChecked());
    RunList();
}

void TFxfxmsz::OpenEditor(bool adding)
{
    QString preferred;
    // With a non-root category selected, the editor is offered that category, or its first child
    // when it has children. With the root or nothing selected, it gets an empty code.
    if (QTreeWidgetItem *s = RzTreeView1->currentItem(); s && s->parent())
        preferred = s->childCount() > 0 ? s->child(0)->data(0, CodeRole).toString() : s->data(0, CodeRole).toString();
    std::unique_ptr<TItemEditor> editor;
    // The editor is built inside guarded. If construction throws, created is false and no editor
    // is shown.
    const bool created = guarded(m_dm, [&] {
        WaitCursor wait;
        if (usesLensEditor(m_dm->Session.itemType))
            editor = std::make_unique<Tfxfxmxx>(m_dm, adding, preferred, this);
        else
            editor = std::make_unique<Tfjjcpsz>(m_dm, adding, preferred, this);
    });
    if (!created)
        return;
    // Every saved signal from the editor reruns the list.
    connect(editor.get(), &TItemEditor::saved, this, &TFxfxmsz::RunList);
    Ui::instance().execModal(editor.get());
}

void TFxfxmsz::AddItemClick() { OpenEditor(true); }

void TFxfxmsz::EditItemClick()
{
    // A pending search runs first, so the current row checked below belongs to the final search
    // text.
    FlushSearch();
    Query *q = m_dm->ADOQcxfx;
    if (!q->Active() || q->IsEmpty()) {
        m_dm->Inform(QStringLiteral("没有可操作的信息！"));
        return;
    }
    OpenEditor(false);
}

// 删除项目: an item that still has stock is kept (stopping it is the way out of the list);
// its stock lines, documents and bills are never touched.
void TFxfxmsz::DeleteItemClick()
{
    FlushSearch();
    Query *q = m_dm->ADOQcxfx;
    if (!q->Active() || q->IsEmpty()) {
        m_dm->Inform(QStringLiteral("没有可操作的信息！"));
        return;
    }
    const QString code = q->FieldByName(QStringLiteral("Xmbm")).asString();
    bool stock = false;
    // A failed stock lookup ends the click. Only an item without stock goes on to the
    // confirmation.
    if (!guarded(m_dm, [&] { stock = CatalogueOps::itemHasStock(m_dm, code); }))
        return;
    if (stock) {
        m_dm->Inform(QStringLiteral("该项目还有库存，不能删除！请勾选“停止消费”停用该项目。"));
        return;
    }
    if (!Ui::instance().ask(
            QStringLiteral("删除此项目可能会造成部分数据的丢失,系统建议停用该项目,真的要删除吗？")))
        return;
    // The list is rerun after the delete whether or not guarded reported an error.
    guarded(m_dm, [&] { CatalogueOps::deleteItem(m_dm, code); });
    RunList();
}

void TFxfxmsz::ImportClick()
{
    bool categories = false;
    // Import needs at least one row in xmlb, of any item type.
    if (!guarded(m_dm, [&] { categories = m_dm->HasRows(QStringLiteral("select * from xmlb")); }))
        return;
    if (!categories) {
        m_dm->Inform(QStringLiteral("请添加分类"));
        return;
    }
    // The hook may be empty; the list is rerun either way.
    if (stockHooks().importItems)
        stockHooks().importItems(m_dm, this);
    RunList();
}

void TFxfxmsz::PrintLabelsClick()
{
    FlushSearch();
    guarded(m_dm, [&] { ItemLabels::preview(m_dm, m_listSql); });
}

// ---- show and close ----------------------------------------------------------------

void TFxfxmsz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only non-spontaneous shows, such as the one from exec, run FormShow; a show raised by the
    // window system does not reload the list.
    if (!event->spontaneous())
        FormShow();
}

void TFxfxmsz::FormShow()
{
    guarded(m_dm, [&] { m_dm->WriteLog(QStringLiteral("打开项目设置窗口"), QStringLiteral("DK")); });
    // With no current node the root is selected under m_loading, so the selection change does not
    // run the list as well; RunList below runs it once.
    if (rootNode() && !RzTreeView1->currentItem()) {
        m_loading = true;
        RzTreeView1->setCurrentItem(rootNode());
        m_loading = false;
        UpdateTreeButtons();
    }
    RunList();
}

void TFxfxmsz::done(int result)
{
    // The timer is stopped so a pending search cannot run after the close. The three shared
    // queries are then closed.
    m_searchTimer->stop();
    m_dm->ADOQcxfx->Close();
    m_dm->ADOQpub->Close();
    m_dm->ADOQjldw->Close();
    QDialog::done(result);
}
