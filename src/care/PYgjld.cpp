/*
 * Shows one member's bills, and for the selected bill its examination, sold lines and payments. In
 * mode 1 it also hands an examination back as a template. The bills live in the data module's
 * ADOQcxfx1. Each move of its cursor runs loadDetails, which reopens ADOQcxfx2 (examination),
 * ADOQcxfx3 (lines) and ADOQcxfx4 (payments) for that bill. showExamination then copies the
 * examination row into the refraction table, the staff fields, the complaint memo and the
 * binocular fields, each found by its column name. Closing the dialog saves the lines grid layout,
 * cuts the cursor connection and closes all four queries.
 */
#include "care/PYgjld.h"

#include "care/HistoryOps.h"
#include "care/Ptjzs.h"
#include "core/Clock.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "data/QueryModel.h"
#include "sales/SalesRecords.h"
#include "widgets/DBGrid.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"
#include "widgets/GridLayout.h"
#include "widgets/Hooks.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The examination pages and the record's tab each of their fields comes from.
struct Page {
    // Caption of the tab built for this page.
    const char *title;
    // Compared with qstrcmp against each binocular field's tab to pick the fields shown on this
    // page.
    const char *recordTab;
};
// The order here gives the tab order and the names TabSheet2, TabSheet3 and TabSheet4.
const Page kBinocularPages[] = {
    {"双眼视功能", "双眼视功能检查"},
    {"调节功能", "调节功能"},
    {"辐辏功能", "辐辏功能"},
};

QLineEdit *readOnlyEdit(QWidget *parent, const QString &name)
{
    auto *e = named(new QLineEdit(parent), name);
    e->setReadOnly(true);
    return e;
}

} // namespace

TFYgjld::TFYgjld(TFdm *dm, const QString &memberNo, const QString &memberName, int mode, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_memberNo(memberNo), m_mode(mode)
{
    setWindowTitle(QStringLiteral("客户配镜及验光记录单"));
    resize(1180, 700);

    // Shows the name the caller passed in; no lookup is made here.
    labxm = named(new QLabel(memberName, this), QStringLiteral("labxm"));
    QFont bold = labxm->font();
    bold.setBold(true);
    labxm->setFont(bold);

    const QDate today = Clock::now().date();
    RzRadioButton1 = named(new QRadioButton(QStringLiteral("从"), this), QStringLiteral("RzRadioButton1"));
    RzRadioButton2 = named(new QRadioButton(QStringLiteral("显示全部记录"), this), QStringLiteral("RzRadioButton2"));
    // The two radios share a parent, so they exclude each other; only RzRadioButton2's state
    // reaches openBills, and with it checked the dates are ignored.
    RzRadioButton1->setChecked(true);
    auto datePicker = [this](const char *name, const QDate &d) {
        auto *p = named(new QDateEdit(d, this), QLatin1String(name));
        p->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        p->setCalendarPopup(true);
        return p;
    };
    // Defaults to a week back through today, and openBills takes both end days whole.
    RzDateTimePicker1 = datePicker("RzDateTimePicker1", today.addDays(-7));
    RzDateTimePicker2 = datePicker("RzDateTimePicker2", today);

    RzCheckBox1 = named(new QCheckBox(QStringLiteral("验光单"), this), QStringLiteral("RzCheckBox1"));
    RzCheckBox2 = named(new QCheckBox(QStringLiteral("配镜单"), this), QStringLiteral("RzCheckBox2"));
    RzCheckBox3 = named(new QCheckBox(QStringLiteral("查看更多项目属性"), this), QStringLiteral("RzCheckBox3"));
    RzCheckBox1->setChecked(true);
    RzCheckBox2->setChecked(true);

    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("查看"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("打印"));
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("添加主诉备注"));
    // Without the receipt routine there is nothing to reprint with.
    RzBitBtn2->setEnabled(bool(reportHooks().printReceipt));

    DBGridEh1 = named(new DBGrid(dm->DScxfx1, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("Zdh"), QStringLiteral("单号")).withWidth(130).countFooter(QStringLiteral("共0条")),
        DBGridColumn(QStringLiteral("jzsj"), QStringLiteral("时间")).withWidth(140).format(QStringLiteral("yyyy-mm-dd hh:nn:ss")),
    });
    // The double-click handler below acts only in mode 1, so the hint is shown only then.
    if (mode == 1)
        DBGridEh1->setToolTip(QStringLiteral("双击可调用该模板！"));

    RzMemo1 = named(new QPlainTextEdit(this), QStringLiteral("RzMemo1"));
    RzMemo1->setReadOnly(true);
    RzMemo1->setMaximumHeight(90);

    DBGridEh3 = named(new DBGrid(dm->DScxfx4, this), QStringLiteral("DBGridEh3"));
    DBGridEh3->setColumns({
        DBGridColumn(QStringLiteral("fkmc"), QStringLiteral("付款方式")).withWidth(130),
        DBGridColumn(QStringLiteral("fkje"), QStringLiteral("付款金额")).withWidth(110).format(QStringLiteral("0.00")),
    });
    DBGridEh3->setMaximumHeight(170);

    RzPageControl1 = named(new QTabWidget(this), QStringLiteral("RzPageControl1"));
    buildExaminationPages();

    RzGroupBox1 = named(new QGroupBox(QStringLiteral("  配镜记录单"), this), QStringLiteral("RzGroupBox1"));
    DBGridEh2 = named(new DBGrid(dm->DScxfx3, RzGroupBox1), QStringLiteral("DBGridEh2"));
    QVector<DBGridColumn> lines = {
        DBGridColumn(QStringLiteral("xmsx"), QStringLiteral("分类")).withWidth(70).countFooter(QStringLiteral("共0项")),
        DBGridColumn(QStringLiteral("xmmc"), QStringLiteral("项目名称")).withWidth(160),
        DBGridColumn(QStringLiteral("xssl"), QStringLiteral("数量")).withWidth(50).sumFooter(),
        DBGridColumn(QStringLiteral("xsdj"), QStringLiteral("惠前|单价")).withWidth(70).format(QStringLiteral("0.00")),
        DBGridColumn(QStringLiteral("xfje"), QStringLiteral("惠前|金额")).withWidth(80).format(QStringLiteral("0.00")).sumFooter(),
        DBGridColumn(QStringLiteral("dqdj"), QStringLiteral("惠后|单价")).withWidth(70).format(QStringLiteral("0.00")),
        DBGridColumn(QStringLiteral("ys"), QStringLiteral("惠后|金额")).withWidth(80).format(QStringLiteral("0.00")).sumFooter(),
        DBGridColumn(QStringLiteral("ysgh"), QStringLiteral("制镜师")).withWidth(70),
        DBGridColumn(QStringLiteral("Hsgh"), QStringLiteral("质检员")).withWidth(70),
    };
    // Appends the attribute columns after the nine fixed ones, pairing each column with its title
    // by index, so both lists must have the same length and order.
    for (int i = 0; i < HistoryOps::AttributeColumns().size(); ++i)
        lines << DBGridColumn(HistoryOps::AttributeColumns().at(i), HistoryOps::AttributeTitles().at(i)).withWidth(80);
    DBGridEh2->setColumns(lines);
    auto *groupLayout = new QVBoxLayout(RzGroupBox1);
    groupLayout->addWidget(DBGridEh2);

    // Layout: filters on two rows; bills, complaints and payments on the left; the
    // examination pages above the lines on the right.
    auto *row1 = new QHBoxLayout;
    row1->addWidget(new QLabel(QStringLiteral("客户姓名："), this));
    row1->addWidget(labxm);
    row1->addSpacing(20);
    row1->addWidget(RzRadioButton1);
    row1->addWidget(RzDateTimePicker1);
    row1->addWidget(new QLabel(QStringLiteral("到"), this));
    row1->addWidget(RzDateTimePicker2);
    row1->addWidget(RzRadioButton2);
    row1->addWidget(RzBitBtn1);
    row1->addStretch();
    row1->addWidget(RzCheckBox1);
    row1->addWidget(RzCheckBox2);
    row1->addWidget(RzCheckBox3);
    row1->addSpacing(20);
    row1->addWidget(RzBitBtn2);
    row1->addWidget(RzBitBtn3);

    auto *left = new QVBoxLayout;
    left->addWidget(DBGridEh1, 1);
    left->addWidget(new QLabel(QStringLiteral("主诉/备注："), this));
    left->addWidget(RzMemo1);
    left->addWidget(DBGridEh3);
    auto *leftBox = new QWidget(this);
    leftBox->setLayout(left);
    leftBox->setFixedWidth(320);
    left->setContentsMargins(0, 0, 0, 0);

    auto *right = new QVBoxLayout;
    right->addWidget(RzPageControl1, 3);
    right->addWidget(RzGroupBox1, 2);

    auto *body = new QHBoxLayout;
    body->addWidget(leftBox);
    body->addLayout(right, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row1);
    layout->addLayout(body, 1);

    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFYgjld::printClick);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFYgjld::complaintClick);
    // Hides the page and reloads, because loadDetails closes the examination query while its box
    // is unchecked.
    connect(RzCheckBox1, &QCheckBox::toggled, this, [this](bool on) {
        RzPageControl1->setVisible(on);
        loadDetails();
    });
    connect(RzCheckBox2, &QCheckBox::toggled, this, [this](bool on) {
        RzGroupBox1->setVisible(on);
        loadDetails();
    });
    connect(RzCheckBox3, &QCheckBox::toggled, this, &TFYgjld::attributesToggled);
    // A click or an arrow key in the bill grid moves the bills' cursor.
    connect(dm->ADOQcxfx1, &Query::currentChanged, this, [this] {
        // m_listing is set while openBills reopens the bills, so those cursor moves do not load
        // details row by row; RzBitBtn1Click loads them once afterwards.
        if (!m_listing)
            loadDetails();
    });
    connect(DBGridEh1, &DBGrid::rowDoubleClicked, this, [this] {
        if (m_mode == 1)
            chooseSelectedBill();
    });
}

void TFYgjld::buildExaminationPages()
{
    // 验光信息: the 44 cells of the refraction record in its four rows and eleven columns.
    auto *page = named(new QWidget(RzPageControl1), QStringLiteral("TabSheet1"));
    // Each item keeps its YGDGL column name under Qt::UserRole, and showExamination fills the item
    // from it; positions without a refraction cell get no item and stay blank.
    RefractionView = named(new QTableWidget(SalesRecords::RefractionRows, SalesRecords::RefractionColumns, page),
                           QStringLiteral("RefractionView"));
    RefractionView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    RefractionView->setSelectionMode(QAbstractItemView::NoSelection);
    QStringList rows, cols;
    for (int r = 0; r < SalesRecords::RefractionRows; ++r)
        rows << SalesRecords::RefractionRowLabel(r);
    for (int c = 0; c < SalesRecords::RefractionColumns; ++c)
        cols << SalesRecords::RefractionColumnLabel(c);
    RefractionView->setVerticalHeaderLabels(rows);
    RefractionView->setHorizontalHeaderLabels(cols);
    RefractionView->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    RefractionView->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (const auto &cell : SalesRecords::RefractionCells()) {
        auto *item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignCenter);
        item->setData(Qt::UserRole, QString::fromLatin1(cell.column));
        RefractionView->setItem(cell.row, cell.col, item);
    }
    YG_YGs = readOnlyEdit(page, QStringLiteral("YG_YGs"));
    YG_DGy = readOnlyEdit(page, QStringLiteral("YG_DGy"));
    auto *staff = new QHBoxLayout;
    staff->addWidget(new QLabel(QStringLiteral("验光师:"), page));
    staff->addWidget(YG_YGs);
    staff->addSpacing(30);
    staff->addWidget(new QLabel(QStringLiteral("导购员："), page));
    staff->addWidget(YG_DGy);
    staff->addStretch();
    auto *pl = new QVBoxLayout(page);
    pl->addWidget(RefractionView, 1);
    pl->addLayout(staff);
    RzPageControl1->addTab(page, QStringLiteral("验光信息"));

    // The binocular-vision pages: one field per Emp_Tv column, two to a row.
    int sheet = 2;
    for (const Page &p : kBinocularPages) {
        // Continues the sheet names from TabSheet1.
        auto *w = named(new QWidget(RzPageControl1), QStringLiteral("TabSheet%1").arg(sheet++));
        auto *grid = new QGridLayout(w);
        int n = 0;
        for (const auto &f : SalesRecords::BinocularFields()) {
            if (qstrcmp(f.tab, p.recordTab) != 0)
                continue;
            const QString column = QString::fromLatin1(f.column);
            // Places fields two to a row, each taking a label column and an edit column; for
            // example the fourth field (n = 3) goes to row 1, label in column 2 and edit in column
            // 3.
            const int r = n / 2, c = (n % 2) * 2;
            ++n;
            if (f.flag) {
                auto *box = named(new QCheckBox(QString::fromUtf8(f.label), w), column);
                // Read-only: shows the record, takes no clicks.
                box->setAttribute(Qt::WA_TransparentForMouseEvents);
                box->setFocusPolicy(Qt::NoFocus);
                // A flag has no separate label, so its checkbox spans both columns of its slot.
                grid->addWidget(box, r, c, 1, 2);
                // m_flags and m_texts map a column name to its widget, and showExamination walks
                // them.
                m_flags.insert(column, box);
            } else {
                grid->addWidget(new QLabel(QString::fromUtf8(f.label), w), r, c);
                auto *e = readOnlyEdit(w, column);
                grid->addWidget(e, r, c + 1);
                m_texts.insert(column, e);
            }
        }
        // Stretches a row below the last used one so the fields stay at the top; for example five
        // fields fill rows 0 to 2, and row 3 takes the stretch.
        grid->setRowStretch(n / 2 + 1, 1);
        grid->setColumnStretch(1, 1);
        grid->setColumnStretch(3, 1);
        RzPageControl1->addTab(w, QString::fromUtf8(p.title));
    }
}

void TFYgjld::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Restores the saved column layout of the lines grid before the attribute columns are shown or
    // hidden.
    RestoreGridLayout(DBGridEh2, m_dm->ProgramFolder);
    {
        // Blocks signals so setting the saved choice does not run attributesToggled, which would
        // reload details and write the setting back; RzBitBtn1Click below loads and applies it
        // once.
        const QSignalBlocker block(RzCheckBox3);
        RzCheckBox3->setChecked(m_dm->Config->YGJLDSX());
    }
    RzBitBtn1Click();
}

QString TFYgjld::selectedBill() const
{
    Query *q = m_dm->ADOQcxfx1;
    if (!q->Active() || q->IsEmpty() || q->RecNo() < 0)
        return QString();
    return q->FieldByName(QStringLiteral("Zdh")).asString();
}

void TFYgjld::RzBitBtn1Click()
{
    m_listing = true;
    // On failure the bills query is closed, so the details below find no bill and are cleared.
    const bool ok = guarded(m_dm, [&] {
        HistoryOps::openBills(m_dm->ADOQcxfx1, m_memberNo, RzRadioButton2->isChecked(), RzDateTimePicker1->date(),
                              RzDateTimePicker2->date());
    });
    m_listing = false;
    if (!ok)
        m_dm->ADOQcxfx1->Close();
    // The newest bill first; with none the details are closed.
    if (!m_dm->ADOQcxfx1->IsEmpty())
        m_dm->ADOQcxfx1->First();
    loadDetails();
    // Runs after the lines are reopened, because the grid's column set can change with the
    // attribute choice.
    applyAttributeColumns();
}

void TFYgjld::loadDetails()
{
    const QString bill = selectedBill();
    Query *exam = m_dm->ADOQcxfx2, *lines = m_dm->ADOQcxfx3, *pays = m_dm->ADOQcxfx4;
    // With no bill, all three detail queries are closed and every examination field is emptied.
    if (bill.isEmpty()) {
        exam->Close();
        lines->Close();
        pays->Close();
        showExamination();
        return;
    }
    guarded(m_dm, [&] {
        if (RzCheckBox1->isChecked())
            HistoryOps::openExamination(exam, bill);
        else
            exam->Close();
        if (RzCheckBox2->isChecked())
            HistoryOps::openLines(lines, bill, RzCheckBox3->isChecked());
        else
            lines->Close();
        // Payments are opened whatever the two checkboxes say.
        HistoryOps::openPayments(pays, bill);
    });
    // Runs even after a failure and shows whatever the examination query holds.
    showExamination();
}

void TFYgjld::showExamination()
{
    Query *q = m_dm->ADOQcxfx2;
    const bool has = q->Active() && !q->IsEmpty();
    auto text = [&](const QString &column) {
        // Yields empty text when the query is closed, has no row or lacks the column, so a closed
        // query clears every field.
        return has && q->HasField(column) ? q->FieldByName(column).asString() : QString();
    };
    for (int r = 0; r < RefractionView->rowCount(); ++r)
        for (int c = 0; c < RefractionView->columnCount(); ++c)
            if (QTableWidgetItem *item = RefractionView->item(r, c))
                item->setText(text(item->data(Qt::UserRole).toString()));
    YG_YGs->setText(text(QStringLiteral("YG_YGs")));
    YG_DGy->setText(text(QStringLiteral("YG_DGy")));
    RzMemo1->setPlainText(text(QStringLiteral("YGDBZ")));
    for (auto it = m_texts.cbegin(); it != m_texts.cend(); ++it)
        it.value()->setText(text(it.key()));
    for (auto it = m_flags.cbegin(); it != m_flags.cend(); ++it)
        it.value()->setChecked(has && q->HasField(it.key()) && q->FieldByName(it.key()).asBoolean());
}

bool TFYgjld::linesFitToWidth() const
{
    // True when column 0 stretches, which applyAttributeColumns sets while the attribute columns
    // are hidden.
    return DBGridEh2->horizontalHeader()->sectionResizeMode(0) == QHeaderView::Stretch;
}

void TFYgjld::applyAttributeColumns()
{
    const bool show = RzCheckBox3->isChecked();
    for (const QString &c : HistoryOps::AttributeColumns()) {
        const int i = DBGridEh2->columnIndex(c);
        // A column missing from the grid gives -1 and is skipped.
        if (i >= 0)
            DBGridEh2->setColumnVisible(i, show);
    }
    // With attributes, widths are user-set so the wider grid can scroll; without them, the columns
    // stretch to fill the grid.
    DBGridEh2->horizontalHeader()->setSectionResizeMode(show ? QHeaderView::Interactive : QHeaderView::Stretch);
}

void TFYgjld::attributesToggled(bool on)
{
    loadDetails();
    applyAttributeColumns();
    // Stores the choice, which showEvent reads back next time.
    m_dm->Config->setYGJLDSX(on);
}

void TFYgjld::printClick()
{
    // Does nothing without a selected bill or without a receipt routine.
    if (selectedBill().isEmpty() || !reportHooks().printReceipt)
        return;
    guarded(m_dm, [&] {
        // A failure is shown by the receipt routine; a reprint changes nothing either way.
        reportHooks().printReceipt(m_dm, this, HistoryOps::reprintArgs(m_dm->ADOQcxfx1));
    });
}

void TFYgjld::complaintClick()
{
    const QString bill = selectedBill();
    if (bill.isEmpty())
        return;
    TFtjzs dialog(m_dm, bill, this);
    // Only an accepted complaint dialog leads to a reload.
    if (Ui::instance().execModal(&dialog) != QDialog::Accepted)
        return;
    // Reloads the examination so the memo shows the new note; with the examination box unchecked
    // the query stays closed and the fields are cleared.
    if (RzCheckBox1->isChecked())
        guarded(m_dm, [&] { HistoryOps::openExamination(m_dm->ADOQcxfx2, bill); });
    showExamination();
}

void TFYgjld::chooseSelectedBill()
{
    const QString bill = selectedBill();
    if (bill.isEmpty())
        return;
    QHash<QString, QVariant> t;
    // If the lookup fails the dialog stays open and keeps its previous template.
    if (!guarded(m_dm, [&] { t = HistoryOps::examinationTemplate(m_dm, bill); }))
        return;
    // A bill without an examination record (a void record) has nothing to take over.
    if (t.isEmpty()) {
        Ui::instance().beep();
        return;
    }
    // Keeps the template for the caller to read after accept.
    m_template = t;
    accept();
}

void TFYgjld::done(int result)
{
    // Saves the lines grid layout, attribute column widths included, for RestoreGridLayout on the
    // next show.
    SaveGridLayout(DBGridEh2, m_dm->ProgramFolder);
    // Disconnects first, so later cursor moves on the shared bills query, including any from
    // closing it, no longer run loadDetails here.
    disconnect(m_dm->ADOQcxfx1, nullptr, this, nullptr);
    for (Query *q : {m_dm->ADOQcxfx1, m_dm->ADOQcxfx2, m_dm->ADOQcxfx3, m_dm->ADOQcxfx4})
        q->Close();
    QDialog::done(result);
}
