/*
 * Runs the warehouse purchase form: pick a supplier, find items through the category tree and a
 * search box, collect purchase lines in an editable grid, then save them as one document. Supplier
 * search fills a hidden panel grid from ADOQcxfx1, and TakeSupplier copies the chosen row into
 * m_supplierCode and m_supplierName. Item search builds SQL for ADOQcpxm from the tree node and
 * the typed text. AddClick turns the current item into grid lines, first opening the lens sheet or
 * the model sheet where the item's type or models call for it. Grid edits flow through
 * CellChanged, which recomputes amounts and the total unless m_updating is set during bulk fills.
 * SaveClick gathers the lines into a PurchaseDocument, checks it and posts it through Purchase.
 */
#include "stock/Pkfjh.h"

#include "core/Clock.h"
#include "core/Ui.h"
#include "data/ItemSearch.h"
#include "data/Pdm.h"
#include "stock/CategoryTree.h"
#include "stock/Pjjrkxx.h"
#include "stock/Pjprkxx.h"
#include "stock/StockLists.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"
#include "widgets/Navigation.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpressionValidator>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {

// Registered under the main-window button name. The form is built under a wait cursor inside
// guarded, and if construction throws nothing is shown. The unique_ptr deletes the form after the
// modal run returns.
FormRegistrar registerPurchase(QStringLiteral("RzBmpButton24"), [](TFdm *dm, QWidget *mainWindow) {
    std::unique_ptr<TFkfjh> form;
    if (!guarded(dm, [&] {
            WaitCursor wait;
            form = std::make_unique<TFkfjh>(dm, mainWindow);
        }))
        return;
    form->setWindowState(form->windowState() | Qt::WindowMaximized);
    Ui::instance().execModal(form.get());
});

bool isLensType(const QString &type)
{
    // These three item types open the lens sheet in AddClick instead of adding a plain line.
    return type == QStringLiteral("镜片") || type == QStringLiteral("隐形") || type == QStringLiteral("老花镜");
}

// Editors of the entry grid: pick lists for the attribute and condition columns,
// digits for the expiry.
class EntryDelegate : public QStyledItemDelegate {
public:
    EntryDelegate(const QHash<int, QStringList> &lists, QObject *parent)
        : QStyledItemDelegate(parent), m_lists(lists)
    {
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // Columns found in m_lists get a drop-down list; all others get a line edit.
        const int c = index.column();
        if (m_lists.contains(c)) {
            auto *box = new QComboBox(parent);
            box->addItems(m_lists.value(c));
            // Quality takes only its entry; the others may be typed.
            box->setEditable(c != TFkfjh::cQuality);
            return box;
        }
        auto *e = new QLineEdit(parent);
        // Expiry takes up to eight digits; CellChanged turns exactly eight into the dashed 4-2-2
        // form.
        if (c == TFkfjh::cExpiry) {
            static const QRegularExpression digits(QStringLiteral("[0-9]{0,8}"));
            e->setValidator(new QRegularExpressionValidator(digits, e));
        } else if (c == TFkfjh::cPrice || c == TFkfjh::cQuantity) {
            // Allows an optional sign, digits and at most one point. Empty or sign-only text also
            // passes, and Purchase::parseNumber later decides whether it is a number.
            static const QRegularExpression number(QStringLiteral("[-+]?[0-9]*\\.?[0-9]*"));
            e->setValidator(new QRegularExpressionValidator(number, e));
        }
        (void)option;
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            const QString v = index.data(Qt::EditRole).toString();
            // Exact text match. On editable boxes an unknown value goes into the edit text; the
            // quality box keeps its first entry instead.
            const int i = box->findText(v);
            if (i >= 0)
                box->setCurrentIndex(i);
            else if (box->isEditable())
                box->setEditText(v);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            // Writes the shown text, so a typed value that is not in the list is stored as it is.
            model->setData(index, box->currentText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    QHash<int, QStringList> m_lists;
};

} // namespace

TFkfjh::TFkfjh(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fkfjh"));
    setWindowTitle(QStringLiteral("库房进货"));
    resize(1280, 720);
    SystemIni *ini = dm->Config;

    // Supplier.
    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    RzEdit1->setPlaceholderText(QStringLiteral("编码/名称/拼音码/电话[F2]"));
    // Enter, Up and Down on this edit go to SupplierKey through eventFilter.
    RzEdit1->installEventFilter(this);
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("浏览"));
    labghsmc = named(new QLabel(this), QStringLiteral("labghsmc"));
    labghsbm = named(new QLabel(this), QStringLiteral("labghsbm"));
    labghsmc->setMinimumWidth(160);

    // Supplier results panel, hidden until SupplierSearch shows it; DBGridEh2 shows the rows of
    // DScxfx1.
    RzPanel1 = named(new QWidget(this, Qt::Widget), QStringLiteral("RzPanel1"));
    RzPanel1->setAutoFillBackground(true);
    DBGridEh2 = named(new DBGrid(dm->DScxfx1, RzPanel1), QStringLiteral("DBGridEh2"));
    DBGridEh2->setColumns({DBGridColumn(QStringLiteral("Ghscode"), QStringLiteral("编码")).withWidth(60),
                           DBGridColumn(QStringLiteral("ghsname"), QStringLiteral("名称")).withWidth(200),
                           DBGridColumn(QStringLiteral("Address"), QStringLiteral("地址")).withWidth(220)});
    // Enter on the result grid takes the supplier.
    DBGridEh2->installEventFilter(this);
    RzBitBtn2 = makeButton(RzPanel1, QStringLiteral("RzBitBtn2"), QStringLiteral("确认[F3]"));
    RzBitBtn3 = makeButton(RzPanel1, QStringLiteral("RzBitBtn3"), QStringLiteral("取消[F4]"));
    {
        auto *l = new QVBoxLayout(RzPanel1);
        l->setContentsMargins(2, 2, 2, 2);
        l->addWidget(DBGridEh2, 1);
        auto *b = new QHBoxLayout;
        b->addStretch();
        b->addWidget(RzBitBtn2);
        b->addWidget(RzBitBtn3);
        l->addLayout(b);
    }
    RzPanel1->hide();

    // Warehouse, date, remark.
    RzComboBox1 = named(new QComboBox(this), QStringLiteral("RzComboBox1"));
    guarded(dm, [&] {
        // m_warehouseCodes holds the codes at the same indexes as the box items, so SaveClick maps
        // the chosen index back to a code.
        for (const auto &[code, name] : StockLists::warehouses(dm)) {
            m_warehouseCodes << code;
            RzComboBox1->addItem(name);
        }
    });
    // The session warehouse is preselected. If its code is not listed, indexOf gives -1, nothing
    // is selected and SaveClick gets an empty warehouse code.
    RzComboBox1->setCurrentIndex(int(m_warehouseCodes.indexOf(dm->Session.warehouseCode)));
    // Locked when SYD_KF() is set.
    RzComboBox1->setEnabled(!ini->SYD_KF());
    RzDateTimePicker1 = named(new DateEdit(this), QStringLiteral("RzDateTimePicker1"));
    // The picker is editable only when WinTime_JH() allows it, and SaveClick sends the date only
    // in that case.
    guarded(dm, [&] { RzDateTimePicker1->setDate(dm->ServerTime(QStringLiteral("yyyy-mm-dd")).date()); });
    RzDateTimePicker1->setEnabled(ini->WinTime_JH());
    RzEdit2 = named(new QLineEdit(this), QStringLiteral("RzEdit2"));

    // Tree and item search.
    RzTreeView1 = named(new QTreeWidget(this), QStringLiteral("RzTreeView1"));
    RzTreeView1->setHeaderHidden(true);
    RzEdit3 = named(new QLineEdit(this), QStringLiteral("RzEdit3"));
    RzEdit3->setPlaceholderText(QStringLiteral("编码/名称/拼音码/条形码"));
    // Enter here goes to SearchEnter.
    RzEdit3->installEventFilter(this);
    // DBGridEh1 shows the item query's rows through DScpxm.
    DBGridEh1 = named(new DBGrid(dm->DScpxm, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({DBGridColumn(QStringLiteral("Xmbm"), QStringLiteral("编码")).withWidth(90),
                           DBGridColumn(QStringLiteral("xmmc"), QStringLiteral("名称")).withWidth(150),
                           DBGridColumn(QStringLiteral("xmjhj"), QStringLiteral("进价")).withWidth(60).format(QStringLiteral("0.00")),
                           DBGridColumn(QStringLiteral("kindname"), QStringLiteral("类别")).withWidth(80),
                           DBGridColumn(QStringLiteral("xmBar"), QStringLiteral("条形码")).withWidth(100)});
    // Enter on an item row adds it.
    DBGridEh1->installEventFilter(this);

    // Entry grid.
    AdvStringGrid1 = named(new QTableWidget(InitialRows, ColCount, this), QStringLiteral("AdvStringGrid1"));
    // One title per column, in the order of the c* column constants used by putLine and gridLines;
    // the attribute titles take configured captions, with these as defaults.
    const QStringList titles = {QStringLiteral("编码"),
                                QStringLiteral("名称"),
                                StockLists::attributeCaption(dm, 5, QStringLiteral("材质")),
                                StockLists::attributeCaption(dm, 4, QStringLiteral("规格")),
                                StockLists::attributeCaption(dm, 6, QStringLiteral("加膜")),
                                StockLists::attributeCaption(dm, 3, QStringLiteral("颜色")),
                                QStringLiteral("进价"),
                                QStringLiteral("数量"),
                                QStringLiteral("金额"),
                                StockLists::attributeCaption(dm, 1, QStringLiteral("屈光")),
                                StockLists::attributeCaption(dm, 2, QStringLiteral("散光")),
                                QStringLiteral("有效期至"),
                                QStringLiteral("批号"),
                                QStringLiteral("质量状况"),
                                QStringLiteral("包装情况")};
    AdvStringGrid1->setHorizontalHeaderLabels(titles);
    const int widths[ColCount] = {90, 130, 60, 60, 60, 60, 60, 50, 70, 50, 50, 80, 70, 60, 60};
    for (int c = 0; c < ColCount; ++c)
        AdvStringGrid1->setColumnWidth(c, widths[c]);
    AdvStringGrid1->verticalHeader()->setDefaultSectionSize(22);
    AdvStringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    // Enter in the grid moves to the next cell (see eventFilter).
    AdvStringGrid1->installEventFilter(this);
    {
        QHash<int, QStringList> lists;
        // Attribute lists start with an empty entry. The quality and packaging lists are added
        // outside guarded, so they exist even if the attribute load fails.
        guarded(dm, [&] {
            const QPair<int, int> attrs[] = {{cMaterial, 5}, {cModel, 4}, {cCoating, 6}, {cColour, 3}};
            for (const auto &[col, attr] : attrs)
                lists.insert(col, QStringList{QString()} + StockLists::attributeValues(dm, attr));
        });
        lists.insert(cQuality, {QStringLiteral("合格")});
        lists.insert(cPackaging, {QStringLiteral("完好")});
        // The delegate keeps its own copy of the lists and is owned by the grid.
        AdvStringGrid1->setItemDelegate(new EntryDelegate(lists, AdvStringGrid1));
    }
    PopupMenu1 = named(new QMenu(this), QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("删除选择"));
    N1->setObjectName(QStringLiteral("N1"));
    N2 = PopupMenu1->addAction(QStringLiteral("全部清除"));
    N2->setObjectName(QStringLiteral("N2"));

    // Read-only total, written only by UpdateTotal.
    RzEdit4 = named(new QLineEdit(QStringLiteral("0.00"), this), QStringLiteral("RzEdit4"));
    RzEdit4->setReadOnly(true);
    RzEdit4->setMaximumWidth(120);

    RzBitBtn4 = makeButton(this, QStringLiteral("RzBitBtn4"), QStringLiteral("添加"));
    RzBitBtn5 = makeButton(this, QStringLiteral("RzBitBtn5"), QStringLiteral("导入进货表格"));
    RzBitBtn6 = makeButton(this, QStringLiteral("RzBitBtn6"), QStringLiteral("保存[F5]"));
    RzBitBtn7 = makeButton(this, QStringLiteral("RzBitBtn7"), QStringLiteral("退出"));

    // Layout: header row, then tree/search | entry grid.
    auto *header = new QGridLayout;
    header->addWidget(new QLabel(QStringLiteral("供货商："), this), 0, 0);
    header->addWidget(RzEdit1, 0, 1);
    header->addWidget(RzBitBtn1, 0, 2);
    header->addWidget(labghsmc, 0, 3);
    header->addWidget(labghsbm, 0, 4);
    header->addWidget(new QLabel(QStringLiteral("仓库："), this), 0, 5);
    header->addWidget(RzComboBox1, 0, 6);
    header->addWidget(new QLabel(QStringLiteral("日期："), this), 0, 7);
    header->addWidget(RzDateTimePicker1, 0, 8);
    header->addWidget(new QLabel(QStringLiteral("备注："), this), 1, 0);
    header->addWidget(RzEdit2, 1, 1, 1, 8);

    auto *left = new QWidget(this);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("检索："), this));
    search->addWidget(RzEdit3, 1);
    search->addWidget(RzBitBtn4);
    auto *leftSplit = new QSplitter(Qt::Vertical, left);
    leftSplit->addWidget(RzTreeView1);
    leftSplit->addWidget(DBGridEh1);
    leftSplit->setSizes({200, 400});
    leftLayout->addLayout(search);
    leftLayout->addWidget(leftSplit, 1);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(AdvStringGrid1, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("消费合计："), this));
    bottom->addWidget(RzEdit4);
    bottom->addStretch();
    for (QPushButton *b : {RzBitBtn5, RzBitBtn6, RzBitBtn7})
        bottom->addWidget(b);
    rightLayout->addLayout(bottom);

    RzSplitter1 = named(new QSplitter(this), QStringLiteral("RzSplitter1"));
    RzSplitter1->addWidget(left);
    RzSplitter1->addWidget(right);
    RzSplitter1->setStretchFactor(1, 1);
    // The right pane's width is stored in config (default 747), and the left pane gets the rest of
    // the 1280-pixel start width, at least 200: 1280 - 747 = 533.
    const int rightWidth = ini->Barwith1(747);
    RzSplitter1->setSizes({qMax(200, width() - rightWidth), rightWidth});

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(RzPanel1);
    layout->addWidget(RzSplitter1, 1);

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    // Keys of a barcode scanner arrive close together: they fold into one search.
    m_searchTimer->setInterval(120);
    connect(m_searchTimer, &QTimer::timeout, this, &TFkfjh::FlushSearch);

    connect(RzSplitter1, &QSplitter::splitterMoved, this, [this] {
        // Stores the right pane's width after each drag.
        m_dm->Config->setBarwith1(RzSplitter1->sizes().value(1));
    });
    // textEdited fires only on user typing, so clearing the edit in TakeSupplier does not start
    // another search.
    connect(RzEdit1, &QLineEdit::textEdited, this, [this] { SupplierSearch(); });
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkfjh::SupplierSearch);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkfjh::TakeSupplier);
    connect(RzBitBtn3, &QPushButton::clicked, RzPanel1, &QWidget::hide);
    connect(DBGridEh2, &DBGrid::rowDoubleClicked, this, [this](int) { TakeSupplier(); });
    // textChanged also fires on the clear in AddClick, so emptying the box re-lists all items once
    // the delay has passed.
    connect(RzEdit3, &QLineEdit::textChanged, this, [this] {
        m_searchPending = true;
        m_searchTimer->start();
    });
    // A tree move searches at once; LoadTree blocks these signals while rebuilding.
    connect(RzTreeView1, &QTreeWidget::currentItemChanged, this, [this] { RunSearch(); });
    connect(DBGridEh1, &DBGrid::rowDoubleClicked, this, [this](int) { AddClick(); });
    connect(RzBitBtn4, &QPushButton::clicked, this, &TFkfjh::AddClick);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFkfjh::ImportClick);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFkfjh::SaveClick);
    connect(RzBitBtn7, &QPushButton::clicked, this, &QDialog::reject);
    // Every cell change, typed or written by code, reaches CellChanged; bulk fills set m_updating
    // to mute it.
    connect(AdvStringGrid1, &QTableWidget::cellChanged, this, &TFkfjh::CellChanged);
    connect(AdvStringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(AdvStringGrid1->viewport()->mapToGlobal(p)); });
    connect(N1, &QAction::triggered, this, &TFkfjh::DeleteSelected);
    connect(N2, &QAction::triggered, this, &TFkfjh::ClearAll);

    // LoadTree rethrows failures, so guarded reports them; the first search runs either way.
    guarded(dm, [&] {
        LoadTree();
        dm->WriteLog(QStringLiteral("打开采购进货"), QStringLiteral("DK"));
    });
    RunSearch();
}

TFkfjh::~TFkfjh() = default;

void TFkfjh::done(int result)
{
    // cell() is 1-based, so this tests the code in grid row 0. When that code is filled the user
    // must confirm leaving, and a refusal keeps the form open.
    if (!cell(1, cCode).isEmpty() && !Ui::instance().ask(QStringLiteral("有未保存的信息，是否退出？")))
        return;
    // Closes the shared queries this form opened.
    for (Query *q : {m_dm->ADOQcxfx, m_dm->ADOQcxfx1, m_dm->ADOQcpxm})
        q->Close();
    QDialog::done(result);
}

// ---- supplier ------------------------------------------------------------------------

void TFkfjh::SupplierSearch()
{
    guarded(m_dm, [&] {
        // The pattern matches the text anywhere in any of the columns; empty text gives "%%",
        // which matches every non-null value.
        const QString like = QLatin1Char('%') + RzEdit1->text().trimmed() + QLatin1Char('%');
        Query *q = m_dm->ADOQcxfx1;
        q->Close();
        // Suppliers are limited to those whose Gh_syd equals the session's posCode.
        q->setSQL(QStringLiteral("select * from ghs where ((Ghscode like :aa)or(ghsname like :ab)or(Jp like :ac)or"
                                 "(Telphone like :ad)or(Address like :ae)or(lxr like :af)or(tax like :ag)) and  Gh_syd=")
                  + TFdm::Quoted(m_dm->Session.posCode));
        // Each of the seven placeholders gets the same pattern.
        for (const char *p : {"aa", "ab", "ac", "ad", "ae", "af", "ag"})
            q->setParam(QLatin1String(p), like);
        q->Open();
    });
    // Shown even when the query failed.
    RzPanel1->show();
}

void TFkfjh::TakeSupplier()
{
    Query *q = m_dm->ADOQcxfx1;
    // Needs an open query with rows and a current record; otherwise only the message is shown.
    if (!q->Active() || q->IsEmpty() || q->RecNo() < 0) {
        m_dm->Inform(QStringLiteral("该客户信息不存在！"));
        return;
    }
    m_supplierCode = q->FieldByName(QStringLiteral("Ghscode")).asString();
    m_supplierName = q->FieldByName(QStringLiteral("ghsname")).asString();
    labghsmc->setText(m_supplierName);
    labghsbm->setText(m_supplierCode);
    // Clearing does not re-search, because textEdited fires only on typing; focus moves on to the
    // item search.
    RzEdit1->clear();
    RzPanel1->hide();
    RzEdit3->setFocus();
}

void TFkfjh::SupplierKey(int key)
{
    // Enter: a single match is taken at once, several move focus to the list, and none leaves the
    // panel showing empty.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        SupplierSearch();
        if (m_dm->ADOQcxfx1->RecordCount() == 1)
            TakeSupplier();
        else if (m_dm->ADOQcxfx1->RecordCount() > 1)
            DBGridEh2->setFocus();
    } else if (key == Qt::Key_Down || key == Qt::Key_Up) {
        // The arrows jump into the list only while it is showing.
        if (RzPanel1->isVisible())
            DBGridEh2->setFocus();
    }
}

// ---- item search ---------------------------------------------------------------------

void TFkfjh::LoadTree()
{
    // Blocked so that clearing and refilling the tree does not fire currentItemChanged and a
    // search for each change.
    RzTreeView1->blockSignals(true);
    RzTreeView1->clear();
    QTreeWidgetItem *root = CategoryTree::makeRoot();
    RzTreeView1->addTopLevelItem(root);
    try {
        CategoryTree::LoadCategoryTree(m_dm, root, QLatin1String(CategoryTree::RootCode));
    } catch (...) {
        RzTreeView1->blockSignals(false);
        throw;
    }
    root->setExpanded(true);
    RzTreeView1->blockSignals(false);
}

QString TFkfjh::selectedCategory() const
{
    QTreeWidgetItem *s = RzTreeView1->currentItem();
    // Empty when no node is current, which drops the category filter.
    return s ? s->data(0, CategoryTree::CodeRole).toString() : QString();
}

void TFkfjh::FlushSearch()
{
    // Runs only if a text change is still waiting, so a search that already ran is not repeated.
    if (m_searchPending)
        RunSearch();
}

void TFkfjh::RunSearch()
{
    // Clearing the flag and stopping the timer keep a queued keystroke search from running again.
    m_searchPending = false;
    m_searchTimer->stop();
    ++m_searches;
    guarded(m_dm, [&] {
        // :aa is bound to true, so only items with xmzs set are listed.
        QString sql = QStringLiteral("select * from xfxm,xmlb where kinid=xmlb and xmzs=:aa ");
        const QString category = selectedCategory();
        if (!category.isEmpty())
            sql += QStringLiteral(" and  xmlb like ") + TFdm::Quoted(QLatin1Char('%') + category + QLatin1Char('%'));
        const QString text = RzEdit3->text().trimmed();
        if (!text.isEmpty())
            sql += QStringLiteral(" and ") + ItemSearch::condition(m_dm, text, ItemSearch::AllColumns, QStringLiteral("xfxm"))
                   + QLatin1Char(' ');
        Query *q = m_dm->ADOQcpxm;
        q->Close();
        // Rows are fetched on demand rather than all at once.
        q->setFetchOnDemand(true, 64);
        q->setSQL(sql);
        q->setParam(QStringLiteral("aa"), true);
        q->Open();
    });
}

void TFkfjh::SearchEnter()
{
    // Runs any waiting search first, so Enter acts on the text just typed or scanned.
    FlushSearch();
    Query *q = m_dm->ADOQcpxm;
    if (!q->Active() || q->IsEmpty())
        return;
    // With on-demand fetching, a count of 1 is final only when no more rows can be fetched. Then
    // the single item is added directly; otherwise focus moves to the list.
    if (q->RecordCount() == 1 && !q->canFetchMore())
        AddClick();
    else
        DBGridEh1->setFocus();
}

// ---- entry grid ----------------------------------------------------------------------

QString TFkfjh::raw(int row, int column) const
{
    // Cells never written have no item and read as empty.
    const QTableWidgetItem *i = AdvStringGrid1->item(row, column);
    return i ? i->text() : QString();
}

void TFkfjh::setRaw(int row, int column, const QString &text)
{
    QTableWidgetItem *i = AdvStringGrid1->item(row, column);
    if (!i) {
        // Empty text on a missing cell creates nothing, so unused cells stay without items.
        if (text.isEmpty())
            return;
        i = new QTableWidgetItem(text);
        // Code, name and amount cannot be edited by hand, because their items are created
        // read-only.
        if (column == cCode || column == cName || column == cAmount)
            i->setFlags(i->flags() & ~Qt::ItemIsEditable);
        AdvStringGrid1->setItem(row, column, i);
    } else {
        i->setText(text);
    }
}

// cell and setCell take 1-based rows; raw and setRaw take 0-based rows.
QString TFkfjh::cell(int row, int column) const { return raw(row - 1, column); }

void TFkfjh::setCell(int row, int column, const QString &text)
{
    // Grows in InitialRows steps until the 1-based row fits.
    while (AdvStringGrid1->rowCount() < row)
        AdvStringGrid1->setRowCount(AdvStringGrid1->rowCount() + InitialRows);
    setRaw(row - 1, column, text);
}

int TFkfjh::rowCount() const { return AdvStringGrid1->rowCount(); }

int TFkfjh::lineCount() const
{
    int n = 0;
    for (int r = 0; r < AdvStringGrid1->rowCount(); ++r)
        if (!raw(r, cCode).isEmpty())
            ++n;
    return n;
}

QString TFkfjh::totalText() const { return RzEdit4->text(); }

void TFkfjh::CellChanged(int row, int column)
{
    // Set while this method or a bulk fill writes cells, so those writes do not come back here.
    if (m_updating)
        return;
    m_updating = true;
    if (column == cPrice || column == cQuantity) {
        // A line's amount is always price × quantity.
        if (!raw(row, cCode).isEmpty() || !raw(row, cAmount).isEmpty())
            setRaw(row, cAmount, Purchase::amountText(raw(row, cPrice), raw(row, cQuantity)));
    } else if (column == cExpiry) {
        const QString s = raw(row, cExpiry).trimmed();
        // Exactly eight characters become 4-2-2 with dashes, and any other length is left as
        // typed. The dashed text has ten characters, so the rewrite that fires this again leaves
        // it alone.
        if (s.size() == 8)
            setRaw(row, cExpiry, s.left(4) + QLatin1Char('-') + s.mid(4, 2) + QLatin1Char('-') + s.mid(6, 2));
    }
    // Reset before the total so that later edits are handled again.
    m_updating = false;
    if (column == cCode || column == cPrice || column == cQuantity)
        UpdateTotal();
}

// The total is what a save would store: the sum of price × quantity over the lines with
// a code and a quantity other than 0.
void TFkfjh::UpdateTotal()
{
    // Summed as whole fen in an integer, then formatted once.
    qint64 fen = 0;
    for (int r = 0; r < AdvStringGrid1->rowCount(); ++r) {
        if (raw(r, cCode).isEmpty())
            continue;
        double p = 0, q = 0;
        // Lines whose price or quantity does not parse, or whose quantity is 0, add nothing.
        if (Purchase::parseNumber(raw(r, cPrice), &p) && Purchase::parseNumber(raw(r, cQuantity), &q) && q != 0)
            fen += Purchase::amountFen(p, q);
    }
    RzEdit4->setText(Purchase::money(fen));
}

int TFkfjh::freeRow(int from)
{
    // Starts at from, clamped to 0, and adds InitialRows rows whenever it runs off the end, so it
    // always returns: new rows have no code.
    int r = qMax(0, from);
    for (;; ++r) {
        if (r >= AdvStringGrid1->rowCount())
            AdvStringGrid1->setRowCount(AdvStringGrid1->rowCount() + InitialRows);
        if (raw(r, cCode).isEmpty())
            return r;
    }
}

void TFkfjh::putLine(int row, const QStringList &cells)
{
    // Missing list entries give empty text, which leaves those cells without items.
    for (int c = 0; c < ColCount; ++c)
        setRaw(row, c, cells.value(c));
}

void TFkfjh::AddClick()
{
    // Applies any typed text first, so the current item matches the search box.
    FlushSearch();
    Query *q = m_dm->ADOQcpxm;
    // Without an open, non-empty query that has a current row there is nothing to add.
    if (!q->Active() || q->IsEmpty() || q->RecNo() < 0)
        return;
    const QString code = q->FieldByName(QStringLiteral("Xmbm")).asString();
    const QString name = q->FieldByName(QStringLiteral("xmmc")).asString();
    const double purchase = q->FieldByName(QStringLiteral("xmjhj")).asFloat();
    // The purchase price is rounded to fen and formatted.
    const QString price = Purchase::money(Purchase::toFen(purchase));
    const QString type = q->FieldByName(QStringLiteral("xmfl")).asString();
    const QString models = q->FieldByName(QStringLiteral("xmgg")).asString();
    const QString ok = QStringLiteral("合格"), intact = QStringLiteral("完好");

    // Mutes CellChanged and repainting during the fill; the total is computed once at the end.
    m_updating = true;
    AdvStringGrid1->setUpdatesEnabled(false);
    if (isLensType(type)) {
        // For lens items each filled sheet cell becomes its own line, carrying the sheet's four
        // attributes; a cancelled sheet adds nothing.
        TFjprkxx sheet(m_dm, this);
        if (Ui::instance().execModal(&sheet) == QDialog::Accepted) {
            const auto entries = sheet.entries();
            // The grid grows once to hold the whole sheet.
            const int needed = lineCount() + int(entries.size());
            if (needed > AdvStringGrid1->rowCount())
                AdvStringGrid1->setRowCount(needed + InitialRows);
            // freeRow skips filled rows, so new lines fill gaps from the top before going past the
            // last line.
            int row = 0;
            for (const auto &e : entries) {
                row = freeRow(row);
                putLine(row, {code, name, sheet.material(), sheet.model(), sheet.coating(), sheet.colour(), price,
                              e.quantity, Purchase::amountText(price, e.quantity), e.sphere, e.cylinder, QString(),
                              QString(), ok, intact});
                ++row;
            }
        }
    } else if (!models.trimmed().isEmpty()) {
        // Items with models open the model sheet; each entry becomes a line with its model and
        // quantity and the sheet's material and colour.
        TFjjrkxx sheet(m_dm, models, this);
        if (Ui::instance().execModal(&sheet) == QDialog::Accepted) {
            int row = 0;
            for (const auto &e : sheet.entries()) {
                row = freeRow(row);
                putLine(row, {code, name, sheet.material(), e.model, QString(), sheet.colour(), price, e.quantity,
                              Purchase::amountText(price, e.quantity), QString(), QString(), QString(), QString(), ok,
                              intact});
                ++row;
            }
        }
    } else {
        // Plain items reuse a line with the same code and all six attribute columns empty instead
        // of adding a second one.
        int found = -1;
        for (int r = 0; r < AdvStringGrid1->rowCount() && found < 0; ++r) {
            if (raw(r, cCode) != code)
                continue;
            bool plain = true;
            for (int c : {cMaterial, cModel, cCoating, cColour, cSphere, cCylinder})
                plain = plain && raw(r, c).isEmpty();
            if (plain)
                found = r;
        }
        if (found >= 0) {
            double n = 0;
            // Adds one to that line's quantity, e.g. "2" becomes "3"; a quantity that does not
            // parse becomes "1".
            const QString quantity = Purchase::parseNumber(raw(found, cQuantity), &n)
                                         ? QString::number(n + 1, 'g', 12)
                                         : QStringLiteral("1");
            double p = 0;
            // Keeps the line's own price when it parses, so a price edited by hand survives;
            // otherwise the item's price is used.
            const QString linePrice = Purchase::parseNumber(raw(found, cPrice), &p) ? raw(found, cPrice) : price;
            setRaw(found, cQuantity, quantity);
            setRaw(found, cAmount, Purchase::amountText(linePrice, quantity));
        } else {
            const int row = freeRow(0);
            // A new plain line starts at quantity 0 and adds nothing to the total until a quantity
            // is typed or the item is added again, which makes it 1.
            putLine(row, {code, name, QString(), QString(), QString(), QString(), price, QStringLiteral("0"),
                          Purchase::amountText(price, QStringLiteral("0")), QString(), QString(), QString(), QString(),
                          ok, intact});
        }
    }
    AdvStringGrid1->setUpdatesEnabled(true);
    m_updating = false;
    UpdateTotal();
    // Clearing fires textChanged, which queues a fresh search without text.
    RzEdit3->clear();
    RzEdit3->setFocus();
}

void TFkfjh::DeleteSelected()
{
    const int r = AdvStringGrid1->currentRow();
    if (r < 0)
        return;
    m_updating = true;
    // Rows below move up; the grid keeps at least InitialRows rows.
    AdvStringGrid1->removeRow(r);
    if (AdvStringGrid1->rowCount() < InitialRows)
        AdvStringGrid1->setRowCount(InitialRows);
    m_updating = false;
    UpdateTotal();
}

void TFkfjh::ClearAll()
{
    m_updating = true;
    // Removes all items, then the row count goes back to InitialRows.
    AdvStringGrid1->clearContents();
    AdvStringGrid1->setRowCount(InitialRows);
    m_updating = false;
    UpdateTotal();
}

QVector<PurchaseLine> TFkfjh::gridLines() const
{
    QVector<PurchaseLine> out;
    for (int r = 0; r < AdvStringGrid1->rowCount(); ++r) {
        if (raw(r, cCode).isEmpty())
            continue;
        PurchaseLine l;
        // Keeps the 1-based grid row with each line; blank rows are skipped but still counted, so
        // the numbers match the grid.
        l.row = r + 1;
        // Texts are passed as typed; parsing is left to Purchase.
        l.code = raw(r, cCode);
        l.name = raw(r, cName);
        l.material = raw(r, cMaterial);
        l.model = raw(r, cModel);
        l.coating = raw(r, cCoating);
        l.colour = raw(r, cColour);
        l.price = raw(r, cPrice);
        l.quantity = raw(r, cQuantity);
        l.sphere = raw(r, cSphere);
        l.cylinder = raw(r, cCylinder);
        l.expiry = raw(r, cExpiry);
        l.batch = raw(r, cBatch);
        l.quality = raw(r, cQuality);
        l.packaging = raw(r, cPackaging);
        out.append(l);
    }
    return out;
}

// ---- import --------------------------------------------------------------------------

void TFkfjh::ImportClick()
{
    // Only the worksheet named Sheet1 is read.
    if (!Ui::instance().ask(
            QStringLiteral("请确认数据所在的Excel的博名为Sheet1,如果不是请更改为Sheet1,是否继续？")))
        return;
    const QString path = Ui::instance().openFileName(this, QStringLiteral("选择导入表格"), QString(),
                                                     QStringLiteral("文件(*.xls *.xlsx *.csv)"));
    if (path.isEmpty())
        return;
    Workbook::Sheet sheet;
    QString error;
    QVector<PurchaseLine> lines;
    QString badExpiry;
    {
        WaitCursor wait;
        // On any read or parse failure the message is shown and the grid is left untouched.
        if (!Workbook::read(path, QStringLiteral("Sheet1"), &sheet, &error)
            || !Purchase::linesFromSheet(sheet, 1, &lines, &badExpiry, &error)) {
            m_dm->Inform(error);
            return;
        }
        m_updating = true;
        if (lines.size() > AdvStringGrid1->rowCount())
            AdvStringGrid1->setRowCount(int(lines.size()) + InitialRows);
        // Imported lines overwrite grid rows from the top, and rows past the imported count keep
        // their old contents. Amounts are computed from price and quantity.
        for (int i = 0; i < lines.size(); ++i) {
            const PurchaseLine &l = lines.at(i);
            putLine(i, {l.code, l.name, l.material, l.model, l.coating, l.colour, l.price, l.quantity,
                        Purchase::amountText(l.price, l.quantity), l.sphere, l.cylinder, l.expiry, l.batch,
                        l.quality, l.packaging});
        }
        m_updating = false;
        UpdateTotal();
    }
    // Shown once the wait cursor is gone; the message says the listed rows were kept with the
    // expiry left empty.
    if (!badExpiry.isEmpty())
        m_dm->Inform(QStringLiteral("第") + badExpiry + QStringLiteral("行有效期无法识别，已留空！"));
}

// ---- save ----------------------------------------------------------------------------

void TFkfjh::SaveClick()
{
    // A supplier must have been taken through TakeSupplier; text typed into RzEdit1 alone is not
    // enough.
    if (m_supplierCode.isEmpty()) {
        m_dm->Inform(QStringLiteral("请输入要保存的供货商信息！"));
        RzEdit1->setFocus();
        return;
    }
    PurchaseDocument doc;
    doc.supplierCode = m_supplierCode;
    doc.supplierName = m_supplierName;
    // value() gives an empty code when no warehouse is selected (index -1).
    doc.warehouse = m_warehouseCodes.value(RzComboBox1->currentIndex());
    doc.remark = RzEdit2->text();
    doc.operatorCode = m_dm->Session.operatorCode;
    // The date is set only while the picker is enabled, taking the current clock time; otherwise
    // doc.date keeps its default.
    if (RzDateTimePicker1->isEnabled() && RzDateTimePicker1->date().isValid())
        doc.date = QDateTime(RzDateTimePicker1->date(), Clock::now().time());
    doc.lines = gridLines();

    QString stop;
    // A check that throws is reported by guarded and stops here; a non-empty message is a reason
    // not to save.
    if (!guarded(m_dm, [&] { stop = Purchase::check(m_dm, doc); }))
        return;
    if (!stop.isEmpty()) {
        m_dm->Inform(stop);
        return;
    }
    PurchaseResult result;
    try {
        WaitCursor wait;
        result = Purchase::post(m_dm, doc);
    } catch (const DbError &e) {
        // A lost connection goes to reportDbError; other database errors are logged with their SQL
        // and shown as a plain failure.
        if (e.kind() == DbError::Kind::ConnectionLost) {
            reportDbError(m_dm, e);
            return;
        }
        logError(m_dm, e.message() + QStringLiteral(" | ") + e.sql());
        m_dm->Inform(QStringLiteral("保存失败！"));
        return;
    } catch (const std::exception &) {
        m_dm->Inform(QStringLiteral("保存失败！"));
        return;
    }
    // An empty number means nothing was posted, and the grid is kept.
    if (result.number.isEmpty()) {
        m_dm->Inform(QStringLiteral("没有需要保存的进货数量！"));
        return;
    }
    m_dm->Inform(QStringLiteral("保存成功！"));
    // Re-lists the items and clears the grid; supplier, warehouse, date and remark stay for the
    // next document.
    RunSearch();
    m_updating = true;
    AdvStringGrid1->clearContents();
    AdvStringGrid1->setRowCount(InitialRows);
    m_updating = false;
    UpdateTotal();
}

// ---- keys ----------------------------------------------------------------------------

void TFkfjh::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    // Handled keys return without reaching QDialog; other keys, such as Escape, go on to it and
    // through reject to done.
    case Qt::Key_F2: RzEdit1->setFocus(); return;
    // F3 takes a supplier only while the panel is showing.
    case Qt::Key_F3: if (RzPanel1->isVisible()) TakeSupplier(); return;
    case Qt::Key_F4: RzPanel1->hide(); return;
    case Qt::Key_F5: SaveClick(); return;
    default: break;
    }
    QDialog::keyPressEvent(event);
}

bool TFkfjh::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are filtered; every other event passes on.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *k = static_cast<QKeyEvent *>(event);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // The keys handled here are consumed, so the widgets never see them.
    if (watched == RzEdit1 && (enter || k->key() == Qt::Key_Down || k->key() == Qt::Key_Up)) {
        SupplierKey(k->key());
        return true;
    }
    if (watched == DBGridEh2 && enter) {
        TakeSupplier();
        return true;
    }
    if (watched == RzEdit3 && enter) {
        SearchEnter();
        return true;
    }
    if (watched == DBGridEh1 && enter) {
        AddClick();
        return true;
    }
    if (watched == AdvStringGrid1 && enter) {
        // Enter moves to the next cell.
        int r = AdvStringGrid1->currentRow(), c = AdvStringGrid1->currentColumn() + 1;
        // After the last column, wrap to column 0 of the next row; from the last cell of the last
        // row the key is consumed but the current cell stays.
        if (c >= ColCount) {
            c = 0;
            ++r;
        }
        if (r < AdvStringGrid1->rowCount())
            AdvStringGrid1->setCurrentCell(r, c);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
