/*
 * Shows a customer level's discount lines for the node chosen in an item tree that fills as nodes
 * open, and lets the user set, remove or clear them. The tree starts with one root whose category
 * code is XFXMFL. Each node queries its items and sub-categories the first time it expands, then
 * marks itself with LoadedRole. Choosing a node or a level calls RunList, which builds the
 * overview SQL from the level code and the node's kind and reopens the shared query ADOQcxfx2. The
 * level box is filled on first show only, and m_shown keeps RunList from running before then.
 */
#include "members/Pzkxxsz.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "members/LevelOps.h"
#include "members/Pzkxx.h"
#include "widgets/DBGrid.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

// Adds a child under parent labelled with name and tagged with kind and code. Categories get an
// expand indicator before their children exist, so the user can open them and fire itemExpanded;
// item nodes stay leaves.
QTreeWidgetItem *makeItem(QTreeWidgetItem *parent, int kind, const QString &code, const QString &name)
{
    auto *n = new QTreeWidgetItem(parent, {name});
    n->setData(0, TFzkxxsz::KindRole, kind);
    n->setData(0, TFzkxxsz::CodeRole, code);
    if (kind != TFzkxxsz::ItemNode)
        n->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
    return n;
}

} // namespace

TFzkxxsz::TFzkxxsz(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fzkxxsz"));
    setWindowTitle(QStringLiteral("VIP等级信息设置"));
    resize(980, 600);
    RzTreeView1 = named(new QTreeWidget(this), QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    RzComboBox1 = named(new QComboBox(this), QStringLiteral("RzComboBox1"));
    // The columns name fields of the overview query. xmmc is also read by the delete confirmation,
    // and zkmxcode, which RzBitBtn2 deletes by, has no column.
    DBGridEh1 = named(new DBGrid(dm->DScxfx2, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("xmbm"), QStringLiteral("编码")).withWidth(100),
        DBGridColumn(QStringLiteral("xmmc"), QStringLiteral("项目名称")).withWidth(180),
        DBGridColumn(QStringLiteral("xmxsj"), QStringLiteral("折前价")).withWidth(70).format(QStringLiteral("0.00")),
        DBGridColumn(QStringLiteral("kindname"), QStringLiteral("项目类别")).withWidth(100),
        DBGridColumn(QStringLiteral("xmbl"), QStringLiteral("折扣比率")).withWidth(70),
        DBGridColumn(QStringLiteral("xmhyj"), QStringLiteral("会员价")).withWidth(70).format(QStringLiteral("0.00")),
        DBGridColumn(QStringLiteral("xmdzzt"), QStringLiteral("状态")).withWidth(45),
    });
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("设置折扣"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("移除右边"));
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("全部删除"));
    RzBitBtn4 = makeButton(this, QStringLiteral("RzBitBtn4"), QStringLiteral("退出"));

    auto *right = new QWidget(this);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("请选择客户等级:"), this));
    top->addWidget(RzComboBox1, 1);
    rl->addLayout(top);
    rl->addWidget(DBGridEh1, 1);
    auto *splitter = new QSplitter(this);
    splitter->addWidget(RzTreeView1);
    splitter->addWidget(right);
    splitter->setSizes({260, 720});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(splitter, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2, RzBitBtn3, RzBitBtn4})
        buttons->addWidget(b);
    layout->addLayout(buttons);

    // The root's code XFXMFL is passed by loadChildren as the parent category of the top level. As
    // a RootNode, RunList filters it by neither category nor item, and RzBitBtn1 refuses it.
    auto *root = new QTreeWidgetItem(RzTreeView1, {QStringLiteral("项目分类")});
    root->setData(0, KindRole, RootNode);
    root->setData(0, CodeRole, QStringLiteral("XFXMFL"));
    root->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);

    // Loading runs inside guarded, so a database error is shown instead of leaving the slot;
    // loadChildren ignores repeat expansions of a node.
    connect(RzTreeView1, &QTreeWidget::itemExpanded, this,
            [this](QTreeWidgetItem *n) { guarded(m_dm, [&] { loadChildren(n); }); });
    // Tree and level changes are ignored until showEvent has filled the level box; before that,
    // levelCode would be empty.
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, [this] {
        if (m_shown)
            RunList();
    });
    connect(RzTreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { RzBitBtn1Click(); });
    connect(RzComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (m_shown)
            RunList();
    });
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFzkxxsz::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFzkxxsz::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFzkxxsz::RzBitBtn3Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &QDialog::reject);

    // Loads the root's first level at once. The itemExpanded that setExpanded emits then reaches
    // loadChildren, which returns at once because LoadedRole is already set.
    guarded(m_dm, [&] {
        loadChildren(root);
        root->setExpanded(true);
        m_dm->WriteLog(QStringLiteral("打开项目设置窗口"), QStringLiteral("DK"));
    });
}

// Closes the shared query that RunList opened, so it is not left active once the dialog is gone.
TFzkxxsz::~TFzkxxsz() { m_dm->ADOQcxfx2->Close(); }

void TFzkxxsz::loadChildren(QTreeWidgetItem *node)
{
    // Returns early for null, already loaded or item nodes. LoadedRole is set before the queries
    // run, so a node whose query threw is still marked loaded.
    if (!node || node->data(0, LoadedRole).toBool() || node->data(0, KindRole).toInt() == ItemNode)
        return;
    node->setData(0, LoadedRole, true);
    const QString code = node->data(0, CodeRole).toString();
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // Items whose xmlb equals the node's code come first, then the categories whose parent is that
    // code.
    m_dm->execute(QStringLiteral("select Xmbm,xmmc from xfxm where xmlb=:aa"), {{"aa", code}}, &fields, &rows);
    for (const auto &r : rows)
        makeItem(node, ItemNode, r.value(0).toString(), r.value(1).toString());
    rows.clear();
    m_dm->execute(QStringLiteral("select kinid,kindname from xmlb where parent=:aa"), {{"aa", code}}, &fields, &rows);
    for (const auto &r : rows)
        makeItem(node, CategoryNode, r.value(0).toString(), r.value(1).toString());
    // A category with neither items nor sub-categories loses the indicator that makeItem gave it.
    if (node->childCount() == 0)
        node->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

QTreeWidgetItem *TFzkxxsz::findNode(int kind, const QString &code) const
{
    // Searches depth-first from the first top-level item, through loaded nodes only. It returns
    // the first node matching both kind and code, or null. std::function lets the lambda call
    // itself.
    std::function<QTreeWidgetItem *(QTreeWidgetItem *)> walk = [&](QTreeWidgetItem *n) -> QTreeWidgetItem * {
        if (n->data(0, KindRole).toInt() == kind && n->data(0, CodeRole).toString() == code)
            return n;
        for (int i = 0; i < n->childCount(); ++i)
            if (QTreeWidgetItem *f = walk(n->child(i)))
                return f;
        return nullptr;
    };
    return RzTreeView1->topLevelItemCount() ? walk(RzTreeView1->topLevelItem(0)) : nullptr;
}

void TFzkxxsz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only the first show does the work below; later shows just pass the event on.
    if (m_shown)
        return;
    guarded(m_dm, [&] {
        const QList<LevelOps::Level> levels = LevelOps::levelsOfKind(m_dm, m_dm->Session.dictKind);
        for (const LevelOps::Level &l : levels) {
            // m_levelCodes is kept index-parallel to the box entries, which levelCode depends on.
            // The first addItem changes the index, but m_shown is still false, so no RunList runs.
            RzComboBox1->addItem(l.name);
            m_levelCodes << l.code;
        }
    });
    // Index 0 selects the first level, and -1 leaves the box empty when there are no levels.
    // m_shown is set afterwards, so this change does not trigger RunList, and RunList is called
    // once explicitly below.
    RzComboBox1->setCurrentIndex(m_levelCodes.isEmpty() ? -1 : 0);
    m_shown = true;
    RunList();
}

QString TFzkxxsz::levelCode() const
{
    const int i = RzComboBox1->currentIndex();
    // An index of -1 or one past the codes gives an empty code.
    return i >= 0 && i < m_levelCodes.size() ? m_levelCodes.at(i) : QString();
}

void TFzkxxsz::RunList()
{
    QTreeWidgetItem *n = RzTreeView1->currentItem();
    // With no current item, the root's kind is assumed.
    const int kind = n ? n->data(0, KindRole).toInt() : RootNode;
    const QString code = n ? n->data(0, CodeRole).toString() : QString();
    // A category passes its code as the category filter and an item as the item filter; the root
    // passes neither. For example, item code 0123 gives overviewLinesSql(level, "", "0123").
    const QString sql = LevelOps::overviewLinesSql(levelCode(), kind == CategoryNode ? code : QString(),
                                                   kind == ItemNode ? code : QString());
    guarded(m_dm, [&] { m_dm->OpenQuery(m_dm->ADOQcxfx2, sql); });
}

void TFzkxxsz::RzBitBtn1Click()
{
    QTreeWidgetItem *n = RzTreeView1->currentItem();
    if (!n || n->data(0, KindRole).toInt() == RootNode) {
        m_dm->Inform(QStringLiteral("请在左边选择要设置的项目或类别！"));
        return;
    }
    // TFzkxx takes 1 for a category and 0 for an item, which differs from the tree's Kind values 1
    // and 2.
    const int kind = n->data(0, KindRole).toInt() == CategoryNode ? 1 : 0;
    TFzkxx form(m_dm, RzComboBox1->currentText(), levelCode(), n->text(0), n->data(0, CodeRole).toString(), kind,
                this);
    // A save in the modal form refreshes the grid through RunList.
    form.onSaved = [this] { RunList(); };
    Ui::instance().execModal(&form);
}

void TFzkxxsz::RzBitBtn2Click()
{
    Query *q = m_dm->ADOQcxfx2;
    // Deletes only the current row of the query, identified by zkmxcode, after confirming by item
    // name.
    if (!q->Active() || q->RecordCount() == 0) {
        m_dm->Inform(QStringLiteral("没有可删除的信息！"));
        return;
    }
    const QString item = q->FieldByName(QStringLiteral("xmmc")).asString();
    if (!Ui::instance().ask(QStringLiteral("真的要删除 ") + item + QStringLiteral(" 的折扣信息吗？")))
        return;
    guarded(m_dm, [&] { LevelOps::deleteLine(m_dm, q->FieldByName(QStringLiteral("zkmxcode")).asLargeInt()); });
    // Runs even when the delete threw, since guarded has already shown the error.
    RunList();
}

void TFzkxxsz::RzBitBtn3Click()
{
    QTreeWidgetItem *n = RzTreeView1->currentItem();
    // The root is accepted here; its code XFXMFL then goes to deleteCategoryLines.
    if (!n) {
        m_dm->Inform(QStringLiteral("请先选择左边的类别或名称！"));
        return;
    }
    Query *q = m_dm->ADOQcxfx2;
    if (!q->Active() || q->RecordCount() == 0) {
        m_dm->Inform(QStringLiteral("没有可删除的信息！"));
        return;
    }
    if (!Ui::instance().ask(QStringLiteral("真的要删除类别 ") + n->text(0) + QStringLiteral(" 的折扣信息吗？")))
        return;
    guarded(m_dm, [&] {
        // An item node removes that item's line; a category (or the root) its items' lines.
        if (n->data(0, KindRole).toInt() == ItemNode) {
            // Deletes by level and item code, not by row id, so every line of that item at this
            // level goes.
            m_dm->execute(QStringLiteral("Delete from zkmx where zklbbm=:aa and xmcode=:ab"),
                          {{"aa", levelCode()}, {"ab", n->data(0, CodeRole).toString()}});
        } else {
            LevelOps::deleteCategoryLines(m_dm, levelCode(), n->data(0, CodeRole).toString());
        }
    });
    RunList();
}
