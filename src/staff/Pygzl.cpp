/*
 * Staff records screen with a tree of positions from Zwjb on the left and the staff list on the
 * right. The staff list is held in ADOQcxfx and shown through dm->DScxfx. LoadTree builds the tree
 * once, at construction, by walking Zwjb from StaffOps::RootCode. Selecting a node reloads
 * ADOQcxfx with that position's staff, and typing in the search field reloads it with a search
 * instead. A node is added, renamed or removed in the tree only after the matching StaffOps call
 * reports success. m_loading marks tree changes made by the code, so the rename and selection
 * handlers ignore them.
 */
#include "staff/Pygzl.h"
#include "widgets/FormKit.h"

#include "widgets/Navigation.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "widgets/DBGrid.h"
#include "widgets/GridExport.h"
#include "staff/StaffOps.h"
#include "staff/pygzlxx.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSet>
#include <QShowEvent>
#include <QSplitter>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

// The main window's "员工档案" button: the list 30 px below the caller's top and
// 200 px in from its left.
static FormRegistrar registerStaffList(QStringLiteral("RzBmpButton21"), [](TFdm *dm, QWidget *mainWindow) {
    // The wait cursor covers building and placing the form, not the modal session.
    std::unique_ptr<TFygzl> form;
    {
        WaitCursor wait;
        form = std::make_unique<TFygzl>(dm, mainWindow);
        // Offset from the main window's position; without a main window the form keeps its default
        // place.
        if (mainWindow)
            form->move(mainWindow->x() + 200, mainWindow->y() + 30);
    }
    Ui::instance().execModal(form.get());
});

namespace {

// Icons of the tree: 0 root, 1 a position created here, 3 a delivered one; 2 selected.
QIcon nodeIcon(int index)
{
    // The index picks the pixmap from this table. Callers pass only 0, 1 or 3; index 2 is the
    // selected-state pixmap.
    QStyle *style = QApplication::style();
    static const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_ComputerIcon, QStyle::SP_DirIcon,
                                                      QStyle::SP_DirOpenIcon, QStyle::SP_DirLinkIcon};
    QIcon icon = style->standardIcon(pixmaps[index]);
    const QPixmap selected = style->standardIcon(pixmaps[2]).pixmap(16, 16);
    // Every node shows the open-folder pixmap while it is selected, whatever its normal icon.
    icon.addPixmap(selected, QIcon::Selected);
    return icon;
}

} // namespace

TFygzl::TFygzl(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("员工资料设置"));
    resize(1000, 600);
    if (dm->Config->Fontcheck()) {
        QFont f = font();
        f.setPointSize(dm->Config->Font());
        setFont(f);
    }

    RzTreeView1 = new QTreeWidget(this);
    RzTreeView1->setObjectName(QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    RzTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RzTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    // The filter on the viewport lets eventFilter see mouse presses on the tree.
    RzTreeView1->viewport()->installEventFilter(this);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("增加同级目录"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("增加子目录"));
    N2->setObjectName(QStringLiteral("N2"));
    N3 = PopupMenu1->addAction(QStringLiteral("修改当前类别"));
    N3->setObjectName(QStringLiteral("N3"));

    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));

    DBGridEh1 = new DBGrid(dm->DScxfx, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    const QString dateTime = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("yggh"), QStringLiteral("工号")).withWidth(50),
        DBGridColumn(QStringLiteral("ygxm"), QStringLiteral("姓名")).withWidth(70),
        DBGridColumn(QStringLiteral("ygxb"), QStringLiteral("性别")).withWidth(40),
        DBGridColumn(QStringLiteral("ygsr"), QStringLiteral("出生日期")).withWidth(85).format(QStringLiteral("yyyy-mm-dd")),
        DBGridColumn(QStringLiteral("lxdz"), QStringLiteral("联系地址")).withWidth(150),
        DBGridColumn(QStringLiteral("ygzy"), QStringLiteral("专业")).withWidth(70),
        DBGridColumn(QStringLiteral("ygxl"), QStringLiteral("学历")).withWidth(60),
        DBGridColumn(QStringLiteral("ygphone"), QStringLiteral("手机")).withWidth(100),
        DBGridColumn(QStringLiteral("ygtel"), QStringLiteral("固定电话")).withWidth(90),
        DBGridColumn(QStringLiteral("ygks"), QStringLiteral("所在科室")).withWidth(70),
        DBGridColumn(QStringLiteral("zwmc"), QStringLiteral("职务")).withWidth(100),
        DBGridColumn(QStringLiteral("dqzt"), QStringLiteral("当前状态")).withWidth(60),
        DBGridColumn(QStringLiteral("ygbz"), QStringLiteral("备注")).withWidth(120),
        DBGridColumn(QStringLiteral("zjr"), QStringLiteral("增加人")).withWidth(60),
        DBGridColumn(QStringLiteral("zjsj"), QStringLiteral("创建时间")).withWidth(135).format(dateTime),
        DBGridColumn(QStringLiteral("xgr"), QStringLiteral("修改人")).withWidth(60),
        DBGridColumn(QStringLiteral("xgsj"), QStringLiteral("修改时间")).withWidth(135).format(dateTime),
    });

    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("增加职务"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("删除职务"));
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("添加员工资料"));
    RzBitBtn4 = makeButton(this, QStringLiteral("RzBitBtn4"), QStringLiteral("修改员工资料"));
    RzBitBtn5 = makeButton(this, QStringLiteral("RzBitBtn5"), QStringLiteral("删除员工资料"));
    RzBitBtn6 = makeButton(this, QStringLiteral("RzBitBtn6"), QStringLiteral("打印"));
    RzBitBtn7 = makeButton(this, QStringLiteral("RzBitBtn7"), QStringLiteral("导出"));
    RzBitBtn8 = makeButton(this, QStringLiteral("RzBitBtn8"), QStringLiteral("关闭"));

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(RzTreeView1);
    auto *treeButtons = new QHBoxLayout;
    treeButtons->addWidget(RzBitBtn1);
    treeButtons->addWidget(RzBitBtn2);
    leftLayout->addLayout(treeButtons);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("员工信息检索"), this));
    search->addWidget(RzEdit1, 1);
    search->addStretch(2);
    rightLayout->addLayout(search);
    rightLayout->addWidget(DBGridEh1, 1);

    auto *splitter = new QSplitter(this);
    splitter->addWidget(left);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({220, 780});

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {RzBitBtn3, RzBitBtn4, RzBitBtn5, RzBitBtn6, RzBitBtn7, RzBitBtn8})
        buttons->addWidget(b);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(RzEdit1, &QLineEdit::textChanged, this, &TFygzl::RzEdit1Change);
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, &TFygzl::RzTreeView1Change);
    connect(RzTreeView1, &QTreeWidget::itemChanged, this, &TFygzl::RzTreeView1Edited);
    // A double click renames through N3Click, with the same checks as the menu entry.
    connect(RzTreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { N3Click(); });
    connect(RzTreeView1, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu entries are enabled according to the node that is current when the menu opens.
        PopupMenu1Popup();
        PopupMenu1->popup(RzTreeView1->viewport()->mapToGlobal(pos));
    });
    connect(N1, &QAction::triggered, this, &TFygzl::N1Click);
    // "增加子目录" adds below the selected position, like "增加职务".
    connect(N2, &QAction::triggered, this, &TFygzl::RzBitBtn1Click);
    connect(N3, &QAction::triggered, this, &TFygzl::N3Click);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFygzl::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFygzl::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFygzl::RzBitBtn3Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFygzl::RzBitBtn4Click);
    connect(DBGridEh1, &DBGrid::rowDoubleClicked, this, &TFygzl::RzBitBtn4Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFygzl::RzBitBtn5Click);
    // 导出: the list as a workbook.
    connect(RzBitBtn7, &QPushButton::clicked, this, [this] { ExportGrid(DBGridEh1, 0); });
    connect(RzBitBtn6, &QPushButton::clicked, this, [this] { PrintGrid(DBGridEh1, QStringLiteral("员工资料")); });
    connect(RzBitBtn8, &QPushButton::clicked, this, &QDialog::reject);

    // The tree is loaded once here; the staff list is filled later, when the dialog is shown.
    LoadTree();
}

// ---- position tree ---------------------------------------------------------------

QTreeWidgetItem *TFygzl::AddNode(QTreeWidgetItem *parent, const QString &code, const QString &name,
                                 const QString &sign, int depth)
{
    // Saves and restores the flag instead of clearing it, so a call from inside LoadTree leaves
    // m_loading set for the rest of the load.
    const bool old = m_loading;
    m_loading = true;
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(RzTreeView1);
    item->setText(0, name);
    // NameRole holds the last saved name, so an in-place edit can be compared against it and
    // undone.
    item->setData(0, CodeRole, code);
    item->setData(0, NameRole, name);
    item->setData(0, SignRole, sign);
    item->setData(0, DepthRole, depth);
    // The root gets icon 0. A position with a nonzero sign gets icon 1, and a sign of 0, or text
    // that does not parse as a number, gets icon 3.
    item->setIcon(0, nodeIcon(!parent ? 0 : (sign.toInt() != 0 ? 1 : 3)));
    m_loading = old;
    return item;
}

void TFygzl::LoadTree()
{
    m_loading = true;
    RzTreeView1->clear();
    // The root's depth is -1, so a position added directly under it gets depth 0.
    QTreeWidgetItem *root = AddNode(nullptr, QLatin1String(StaffOps::RootCode), QStringLiteral("员工职务级别"),
                                    QStringLiteral("0"), -1);
    // Codes go into the set in lower case, so the check in AddChildren ignores case.
    QSet<QString> shown{QString::fromLatin1(StaffOps::RootCode).toLower()};
    // Everything is added while m_loading is true, so the itemChanged and currentItemChanged
    // signals raised during the build are ignored.
    AddChildren(root, shown);
    RzTreeView1->expandAll();
    m_loading = false;
}

// Each position is shown once: a row that names itself or a position above it as its
// parent (codes compare without case) is not followed again, so a damaged tree still
// shows everything else.
void TFygzl::AddChildren(QTreeWidgetItem *parent, QSet<QString> &shown)
{
    Query q(m_dm, QStringLiteral("treeQuery"));
    // Each node gets its own query, which is read to the end before the recursion into its
    // children.
    q.setSQL(QStringLiteral("select * from Zwjb where parent=") + TFdm::Quoted(parent->data(0, CodeRole).toString()));
    q.Open();
    QList<QTreeWidgetItem *> added;
    // All children of a node are added before any of them is descended into. A code found under
    // two parents therefore stays with the first parent reached in this order.
    for (q.First(); !q.Eof(); q.Next()) {
        const QString code = q.FieldByName(QStringLiteral("kinid")).asString().trimmed();
        if (shown.contains(code.toLower()))
            continue;
        shown.insert(code.toLower());
        added << AddNode(parent, code, q.FieldByName(QStringLiteral("kindname")).asString().trimmed(),
                         q.FieldByName(QStringLiteral("sign")).asString().trimmed(),
                         q.FieldByName(QStringLiteral("leve")).asInteger());
    }
    for (QTreeWidgetItem *item : added)
        AddChildren(item, shown);
}

// Breadth-first search of the whole tree by exact code, case-sensitive unlike the load. Returns
// nullptr when no node has the code.
QTreeWidgetItem *TFygzl::findNode(const QString &code) const
{
    QList<QTreeWidgetItem *> pending;
    for (int i = 0; i < RzTreeView1->topLevelItemCount(); ++i)
        pending << RzTreeView1->topLevelItem(i);
    while (!pending.isEmpty()) {
        QTreeWidgetItem *item = pending.takeFirst();
        if (item->data(0, CodeRole).toString() == code)
            return item;
        for (int i = 0; i < item->childCount(); ++i)
            pending << item->child(i);
    }
    return nullptr;
}

// Pressing a mouse button on a node while nothing is selected selects it.
bool TFygzl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RzTreeView1->viewport() && event->type() == QEvent::MouseButtonPress
        && !RzTreeView1->currentItem()) {
        auto *me = static_cast<QMouseEvent *>(event);
        // position() is in viewport coordinates, which is what itemAt expects.
        if (QTreeWidgetItem *item = RzTreeView1->itemAt(me->position().toPoint()))
            RzTreeView1->setCurrentItem(item);
    }
    // The press is not consumed, so the tree still handles it after the current item is set.
    return QDialog::eventFilter(watched, event);
}

void TFygzl::PopupMenu1Popup()
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    // The root has no parent. The sibling and rename entries apply only to positions below it,
    // while 增加子目录 stays enabled everywhere.
    const bool offRoot = s && s->parent();
    N1->setEnabled(offRoot);
    N3->setEnabled(offRoot);
}

// Selecting a position lists its staff and the staff of every position below it.
void TFygzl::RzTreeView1Change()
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    // Ignored during LoadTree and when nothing is selected.
    if (!s || m_loading)
        return;
    if (!s->parent()) {
        // The root lists all staff, ordered by zjsj.
        m_dm->OpenQuery(m_dm->ADOQcxfx, StaffOps::staffListSql(m_dm, QString(), QStringLiteral("zjsj")));
    } else {
        const QString code = s->data(0, CodeRole).toString();
        // Matches staff whose ygzw fits StaffOps::containsPattern of the position code, with
        // backslash as the escape character.
        m_dm->OpenQuery(m_dm->ADOQcxfx,
                        StaffOps::staffListSql(m_dm,
                                               QStringLiteral("ygzw like ") + TFdm::Quoted(StaffOps::containsPattern(code))
                                                   + QStringLiteral(" escape '\\'"),
                                               QStringLiteral("zjsj")));
    }
}

void TFygzl::StartRename(QTreeWidgetItem *item)
{
    RzTreeView1->setCurrentItem(item);
    // The tree has no edit triggers, so a node becomes editable only here and is edited only
    // through editItem.
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    // While the dialog is hidden, the node is made current and editable but no editor opens.
    if (isVisible())
        RzTreeView1->editItem(item, 0);
}

// 增加职务: a sub-position below the selected one, unless staff hold the selected one.
void TFygzl::RzBitBtn1Click()
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    if (!s)
        return;
    const QString code = s->data(0, CodeRole).toString();
    // A position that holds staff cannot get sub-positions.
    if (StaffOps::positionHoldsStaff(m_dm, code)) {
        m_dm->Inform(QStringLiteral("当前目录已经存在员工资料,不能再添加子目录！"));
        return;
    }
    const QString name = QStringLiteral("职务类别");
    // Example: a child of the root (depth -1) gets depth 0, and a child of that gets depth 1.
    const int depth = s->data(0, DepthRole).toInt() + 1;
    const QString newCode = StaffOps::addPosition(m_dm, code, depth, name);
    // The node appears only when the database has the row.
    if (newCode.isEmpty())
        return;
    // Sign "1" marks the node as created here, so N3Click and RzBitBtn2Click allow it to be
    // renamed and deleted.
    QTreeWidgetItem *item = AddNode(s, newCode, name, QStringLiteral("1"), depth);
    s->setExpanded(true);
    // Opens the editor on the default name right away.
    StartRename(item);
}

// 增加同级目录: a position beside the selected one (under its parent).
void TFygzl::N1Click()
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    if (!s || !s->parent())
        return;
    QTreeWidgetItem *parent = s->parent();
    const QString name = QStringLiteral("职务类别");
    // Uses the same depth as the selected node and the same parent code.
    const int depth = s->data(0, DepthRole).toInt();
    const QString newCode = StaffOps::addPosition(m_dm, parent->data(0, CodeRole).toString(), depth, name);
    if (newCode.isEmpty())
        return;
    QTreeWidgetItem *item = AddNode(parent, newCode, name, QStringLiteral("1"), depth);
    StartRename(item);
}

// 修改当前类别 / double click: in-place renaming of a position created here.
void TFygzl::N3Click()
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    if (!s)
        return;
    // The root and positions with sign "0" are system positions and cannot be renamed.
    if (!s->parent() || s->data(0, SignRole).toString() == QLatin1String("0")) {
        m_dm->Inform(QStringLiteral("系统默认的目录不能被修改！"));
        return;
    }
    StartRename(s);
}

void TFygzl::RzTreeView1Edited(QTreeWidgetItem *item, int column)
{
    // itemChanged also fires for setText and setData calls made by the code; m_loading filters
    // those out.
    if (m_loading || column != 0)
        return;
    const QString text = item->text(0);
    const QString stored = item->data(0, NameRole).toString();
    if (text == stored)
        return;
    // restore writes the saved name back with m_loading set, so the itemChanged it raises is
    // ignored.
    auto restore = [&] {
        m_loading = true;
        item->setText(0, stored);
        m_loading = false;
    };
    if (text.isEmpty()) {
        restore();
        return;
    }
    // The same guard as N3Click, applied to any edit that reaches this handler.
    if (!item->parent() || item->data(0, SignRole).toString() == QLatin1String("0")) {
        restore();
        m_dm->Inform(QStringLiteral("系统默认的目录不能被修改！"));
        return;
    }
    // The saved name changes only when the database rename succeeds; otherwise the tree shows the
    // old name again.
    if (StaffOps::renamePosition(m_dm, item->data(0, CodeRole).toString(), text)) {
        m_loading = true;
        item->setData(0, NameRole, text);
        m_loading = false;
    } else {
        restore();
    }
}

// 删除职务.
void TFygzl::RzBitBtn2Click()
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    if (!s)
        return;
    // The checks run in this order: system position, sub-positions, staff holding the position,
    // then the operator's confirmation.
    if (!s->parent() || s->data(0, SignRole).toString() == QLatin1String("0")) {
        m_dm->Inform(QStringLiteral("系统默认的目录不能被删除！"));
        return;
    }
    if (s->childCount() > 0) {
        m_dm->Inform(QStringLiteral("请删除当前目录下的分类！"));
        return;
    }
    const QString code = s->data(0, CodeRole).toString();
    if (StaffOps::positionHoldsStaff(m_dm, code)) {
        m_dm->Inform(QStringLiteral("请删除列表的员工信息后再删除此目录！"));
        return;
    }
    if (!Ui::instance().ask(QStringLiteral("真的要删除 ") + s->text(0) + QStringLiteral(" 吗？")))
        return;
    // The node is removed from the tree only after the database delete succeeds.
    if (StaffOps::deletePosition(m_dm, code))
        delete s;
}

// ---- staff -----------------------------------------------------------------------

// "%" and "_" typed by the operator are searched for as they are, not as wildcards.
void TFygzl::RzEdit1Change()
{
    // The same pattern is matched against yggh, ygxm and ygjp.
    const QString p = TFdm::Quoted(StaffOps::containsPattern(RzEdit1->text())) + QStringLiteral(" escape '\\'");
    m_dm->OpenQuery(m_dm->ADOQcxfx, StaffOps::staffListSql(m_dm, QStringLiteral("yggh like ") + p
                                                                 + QStringLiteral(" or ygxm like ") + p
                                                                 + QStringLiteral(" or ygjp like ") + p));
}

void TFygzl::OpenEditor(bool adding)
{
    std::unique_ptr<TFygzlxx> editor;
    {
        WaitCursor wait;
        // The wait cursor ends with construction, before the modal loop starts.
        editor = std::make_unique<TFygzlxx>(m_dm, adding, this);
    }
    Ui::instance().execModal(editor.get());
}

// 添加员工资料: staff need a position to hold.
void TFygzl::RzBitBtn3Click()
{
    // Adding staff needs at least one row in Zwjb.
    if (!m_dm->HasRows(QStringLiteral("select * from Zwjb"))) {
        m_dm->Inform(QStringLiteral("请添加职务分类！"));
        return;
    }
    OpenEditor(true);
}

// 修改员工资料 / grid double click.
void TFygzl::RzBitBtn4Click()
{
    // Editing needs the list to be open and non-empty.
    if (!m_dm->ADOQcxfx->Active() || m_dm->ADOQcxfx->IsEmpty()) {
        m_dm->Inform(QStringLiteral("没有可操作的信息！"));
        return;
    }
    OpenEditor(false);
}

// 删除员工资料: bills and accounts that name the code are kept.
void TFygzl::RzBitBtn5Click()
{
    Query *list = m_dm->ADOQcxfx;
    if (!list->Active() || list->IsEmpty()) {
        m_dm->Inform(QStringLiteral("没有可操作的信息！"));
        return;
    }
    if (!Ui::instance().ask(QStringLiteral("此操作将会造成户历史消费单子的不完整性，如果该员工资料录入单据时使用过，"
                                           "我们建议保留该信息或通过修改停用来修该信息，真的继续吗？")))
        return;
    try {
        // Deletes by the yggh of the list's current row, then reopens the list without the search
        // or position filter. On a DbError the list is left unchanged.
        StaffOps::deleteStaff(m_dm, list->FieldByName(QStringLiteral("yggh")).asString());
        m_dm->OpenQuery(list, StaffOps::staffListSql(m_dm));
    } catch (const DbError &) {
        m_dm->Inform(QStringLiteral("删除失败！"));
    }
}

// ---- show and close ----------------------------------------------------------------

void TFygzl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        FormShow();
}

// The first listing on show comes from the search field, not from the tree selection.
void TFygzl::FormShow() { RzEdit1Change(); }

void TFygzl::done(int result)
{
    // Both queries are closed however the dialog is left, and Session.staffListsOutdated is set
    // for any code that reads it.
    m_dm->ADOQcxfx->Close();
    m_dm->ADOQjldw->Close();
    m_dm->Session.staffListsOutdated = true;
    QDialog::done(result);
}
