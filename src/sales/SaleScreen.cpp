/*
 * Runs an optical shop's sale screen: a customer strip, examination tabs for refraction and
 * binocular tests, a picked-item list with an inline quantity and price editor, and a bottom row
 * for staff, dates, remark and the total. Three hidden floating panels show query results from the
 * data module for members, stock items and remark phrases; two single-shot timers turn typing into
 * one search per pause. Every key and double click reaches eventFilter and keyOf, which route
 * Enter, arrows and function keys to the same handlers the buttons use. m_customerNo is kept equal
 * to Session.customerNo, and m_staffCodes holds codes in the same order as the names in all four
 * staff drop-downs. Confirmation checks staff, numbers and stock, fills a SaleHandoff for the
 * checkout hook and clears the screen when that hook returns true.
 */
#include "sales/SaleScreen.h"

#include "core/Clock.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "data/QueryModel.h"
#include "members/MemberSearch.h"
#include "sales/SaleScreenOps.h"
#include "sales/SalesRecords.h"
#include "staff/Pxxsz.h"
#include "util/DisplayFormat.h"
#include "widgets/DBGrid.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace SaleScreenOps;

namespace {

// The pause after the last keystroke before a search runs: a swipe or a scan is one search.
constexpr int kSearchPause = 250;

// Tooltip of the item search box; its text describes the arrow, Enter and * keys that keyOf
// handles for RzEdit8.
const char *const kItemHint = "1、这里按上下箭键可选择前面的项目类型；\n2、项目名或头字母或条形码进行关键字查找或双击鼠标浏览。\n"
                              "3、回车键可选择检索的内容。\n4、*键跳转下面销售记录！";
// Tooltip of the customer box RzEdit2; an empty box is what RzBitBtn7Click treats as a walk-in
// sale.
const char *const kCustomerHint = "1、刷卡或输关键字可检索或双击鼠标浏览!!\n2、这里是空为散客。";
// Tooltip of the picked-item list, matching the Del, Ctrl+Del and right-click paths wired to
// RzListView1.
const char *const kListHint = "1、选择数量或单价可进行更改！\n2、鼠标右键或Del可删除选择记录！\n3、Ctrl+DEL记录全清！";

// Enter path through the refraction grid and on to the staff and the item search.
const char *const kEnterPath[] = {
    "RzComboBox1",  "RzComboBox3",  "RzComboBox5",  "RzMemo1",      "RzEdit4",      "RzEdit1",      "RzComboBox7",
    "RzComboBox9",  "RzEdit6",      "RzEdit33",     "RzEdit37",     "RzComboBox2",  "RzComboBox4",  "RzComboBox6",
    "RzEdit10",     "RzEdit5",      "RzEdit3",      "RzComboBox8",  "RzComboBox10", "RzEdit7",      "RzEdit34",
    "RzEdit38",     "RzComboBox15", "RzComboBox18", "RzComboBox19", "RzMemo3",      "RzEdit27",     "RzEdit30",
    "RzComboBox21", "RzComboBox24", "RzEdit31",     "RzEdit35",     "RzEdit39",     "RzComboBox16", "RzComboBox17",
    "RzComboBox20", "RzEdit11",     "RzEdit28",     "RzEdit29",     "RzComboBox22", "RzComboBox23", "RzEdit32",
    "RzEdit36",     "RzEdit40",     "RzComboBox11", "RzComboBox12", "RzEdit8"};

// Formats an amount held in whole fen: the value is divided by 100 and given to the 0.00 pattern,
// so 12345 fen is shown as 123.45.
QString money(qint64 fen)
{
    return DisplayFormat::number(QStringLiteral("0.00"), double(fen) / 100.0);
}

// Converts a money value to whole fen after SalesRecords::Amount; llround takes the nearest
// integer, halves away from zero, so a result of 12.34 becomes 1234.
qint64 fenOf(double v) { return qint64(std::llround(SalesRecords::Amount(v) * 100)); }

// Reads the text of any examination control kind the screen builds; a check box or any other
// widget gives an empty string, so callers must read check boxes themselves.
QString textOf(const QWidget *w)
{
    if (auto *c = qobject_cast<const QComboBox *>(w))
        return c->currentText();
    if (auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (auto *m = qobject_cast<const QPlainTextEdit *>(w))
        return m->toPlainText();
    return QString();
}

// Writes text into whichever editable kind the widget is; other widget kinds are left untouched.
void setTextOf(QWidget *w, const QString &text)
{
    // For a drop-down, an exact list match selects that entry; otherwise the index is set to -1
    // and the text is put in the edit field, which only shows on editable drop-downs such as
    // examCombo builds.
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        const int i = c->findText(text, Qt::MatchExactly);
        c->setCurrentIndex(i);
        if (i < 0)
            c->setEditText(text);
    } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
    } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
        m->setPlainText(text);
    }
}

// An editable drop-down whose typed text stays typed: Enter never adds it to the list.
QComboBox *examCombo(QWidget *parent, const QString &name)
{
    // Editable so a value outside the generated lists can be typed; NoInsert keeps the value lists
    // exactly as fillValueLists made them.
    auto *c = named(new QComboBox(parent), name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumWidth(64);
    return c;
}

// Panels made here start hidden and fill their own background so they can float over the screen;
// callers position, raise and show them when results arrive.
QFrame *floatingPanel(QWidget *parent, const QString &name)
{
    auto *f = named(new QFrame(parent), name);
    f->setFrameShape(QFrame::Box);
    f->setAutoFillBackground(true);
    f->hide();
    return f;
}

} // namespace

// Builds every part first, because the timers, connections, event filters and Enter path below all
// look up controls that must already exist.
SaleScreen::SaleScreen(TFdm *dm, QWidget *parent) : QWidget(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("SaleScreen"));
    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 4, 4, 4);

    auto *top = new QHBoxLayout;
    top->addWidget(buildCustomerStrip(), 0);
    top->addWidget(buildExamination(), 1);
    main->addLayout(top);
    main->addWidget(buildPicking(), 1);
    main->addWidget(buildBottom());
    buildFloatingPanels();

    // Member search timer: each textEdited restarts it, so the search runs once, 250 ms after the
    // last keystroke.
    m_memberTimer = new QTimer(this);
    m_memberTimer->setSingleShot(true);
    m_memberTimer->setInterval(kSearchPause);
    connect(m_memberTimer, &QTimer::timeout, this, [this] { runMemberSearch(false); });
    m_itemTimer = new QTimer(this);
    m_itemTimer->setSingleShot(true);
    m_itemTimer->setInterval(kSearchPause);
    // RzBitBtn8Click stops this timer itself before searching, so a click and a pending pause
    // never both run.
    connect(m_itemTimer, &QTimer::timeout, this, [this] { guarded(m_dm, [&] { RzBitBtn8Click(); }); });

    // Search as the operator types (a box cleared or filled by the screen itself runs none).
    connect(RzEdit2, &QLineEdit::textEdited, this, [this] { m_memberTimer->start(); });
    // textEdited fires only for the operator's edits, which is why clearing RzEdit8 after a pick
    // never starts a new browse.
    connect(RzEdit8, &QLineEdit::textEdited, this, [this] { m_itemTimer->start(); });
    // textChanged also fires for setPlainText and clear, so the flag and focus test below are what
    // keep the screen's own writes from opening the phrase panel.
    connect(RzMemo2, &QPlainTextEdit::textChanged, this, [this] {
        // Only the operator's typing looks up phrases, not a text the screen puts there.
        if (!m_settingMemo && RzMemo2->hasFocus())
            guarded(m_dm, [&] { runPhraseSearch(); });
    });

    connect(SpeedButton2, &QPushButton::clicked, this, [this] { guarded(m_dm, [&] { SpeedButton2Click(); }); });
    connect(SpeedButton12, &QPushButton::clicked, this, [this] { guarded(m_dm, [&] { SpeedButton12Click(); }); });
    // Closing the member panel returns focus to the card box so the next swipe lands there.
    connect(SpeedButton13, &QPushButton::clicked, this, [this] {
        Llhypanel->hide();
        RzEdit2->setFocus();
    });
    connect(RzBitBtn9, &QPushButton::clicked, this, [this] { RzBitBtn9Click(); });
    connect(RzBitBtn10, &QPushButton::clicked, this, [this] { guarded(m_dm, [&] { RzBitBtn10Click(); }); });
    connect(RzBitBtn65, &QPushButton::clicked, this, [this] { guarded(m_dm, [&] { RzBitBtn65Click(); }); });
    connect(RzBitBtn73, &QPushButton::clicked, this, [this] { guarded(m_dm, [&] { RzBitBtn73Click(); }); });
    connect(RzBitBtn14, &QPushButton::clicked, this, [this] { guarded(m_dm, [&] { RzBitBtn14Click(); }); });
    connect(RzBitBtn8, &QPushButton::clicked, this, [this] { guarded(m_dm, [&] { RzBitBtn8Click(); }); });
    // Choosing another item type reruns the item browse with the new type.
    connect(RzComboBox33, &QComboBox::activated, this, [this] { guarded(m_dm, [&] { RzBitBtn8Click(); }); });
    connect(RzBitBtn11, &QPushButton::clicked, this, [this] { guarded(m_dm, [&] { RzBitBtn11Click(); }); });
    connect(RzBitBtn12, &QPushButton::clicked, this, [this] { RzBitBtn12Click(); });
    connect(RzBitBtn13, &QPushButton::clicked, this, [this] { RzBitBtn13Click(); });
    connect(N1, &QAction::triggered, this, [this] { deleteSelectedLine(); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { pan_Re->hide(); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { guarded(m_dm, [&] { RzBitBtn3Click(); }); });
    connect(N2, &QAction::triggered, this, [this] { guarded(m_dm, [&] { deletePhrase(); }); });
    connect(RzBitBtn7, &QPushButton::clicked, this, [this] { guarded(m_dm, [&] { RzBitBtn7Click(); }); });

    // A double click on a result row does the same as that panel's confirm button.
    connect(DBGridEh4, &DBGrid::rowDoubleClicked, this, [this] { guarded(m_dm, [&] { SpeedButton12Click(); }); });
    connect(DBGridEh5, &DBGrid::rowDoubleClicked, this, [this] { guarded(m_dm, [&] { RzBitBtn11Click(); }); });
    connect(DBGridEh2, &DBGrid::rowDoubleClicked, this, [this] { RzBitBtn1Click(); });

    connect(RzListView1, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item, int column) { openEditor(item, column); });
    connect(RzEdit9, &QLineEdit::textEdited, this, [this](const QString &t) { editorEdited(t); });
    // Any scroll of the list moves rows under the inline editor, so the editor is closed rather
    // than left over the wrong cell.
    connect(RzListView1->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { closeEditor(); });

    // Keys of every control go through eventFilter (Enter paths, arrows, End, F3, F4).
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // The viewport gets its own filter because wheel events over the list arrive there, and
    // eventFilter moves the inline editor on them.
    RzListView1->viewport()->installEventFilter(this);
    RzEdit2->installEventFilter(this);

    // Links each name in kEnterPath to the one after it, e.g. RzComboBox1 leads to RzComboBox3; a
    // name with no matching child is skipped, which breaks the chain at that point.
    for (size_t i = 0; i + 1 < std::size(kEnterPath); ++i) {
        auto *from = findChild<QWidget *>(QLatin1String(kEnterPath[i]));
        auto *to = findChild<QWidget *>(QLatin1String(kEnterPath[i + 1]));
        if (from && to)
            m_enterNext.insert(from, to);
    }
    // The last two staff drop-downs are outside kEnterPath: Enter goes from 13 to 14 and then into
    // the remark.
    m_enterNext.insert(RzComboBox13, RzComboBox14);
    m_enterNext.insert(RzComboBox14, RzMemo2);

    // Lists with the values they hold before the shop's parameters are read.
    const DioptreRange defaults;
    // A default-built DioptreRange fills the lists until loadSaleScreen reads the shop's own
    // range.
    fillValueLists(defaults.sphereMin, defaults.sphereMax, defaults.step, defaults.cylinderMin, defaults.cylinderMax);
    labzje->setText(QStringLiteral("0.00"));
    RzDateTimePicker3->setDate(Clock::now().date());
    // Follow-up date is today plus the configured day count; RzBitBtn7Click writes the chosen
    // interval back, so the next sale starts from the same interval.
    RzDateTimePicker1->setDate(Clock::now().date().addDays(m_dm->Config->SY_CAll()));
    updateCallPointButtons();
}

// ---- Building -----------------------------------------------------------------------------------

QWidget *SaleScreen::buildCustomerStrip()
{
    // The customer strip: card search line, member details grid and the member action buttons.
    skpanel = named(new QFrame(this), QStringLiteral("skpanel"));
    skpanel->setFrameShape(QFrame::StyledPanel);
    auto *l = new QVBoxLayout(skpanel);

    auto *find = new QHBoxLayout;
    find->addWidget(new QLabel(QStringLiteral("客户刷卡[F2]："), skpanel));
    RzEdit2 = named(new QLineEdit(skpanel), QStringLiteral("RzEdit2"));
    RzEdit2->setToolTip(QString::fromUtf8(kCustomerHint));
    find->addWidget(RzEdit2, 1);
    SpeedButton2 = makeButton(skpanel, QStringLiteral("SpeedButton2"), QStringLiteral("查找"));
    find->addWidget(SpeedButton2);
    l->addLayout(find);

    auto *grid = new QGridLayout;
    // Places a caption in column col*2 and a value label in col*2+1, so two caption/value pairs
    // share a grid row.
    auto place = [&](const QString &name, const QString &caption, int row, int col) {
        grid->addWidget(new QLabel(caption, skpanel), row, col * 2);
        auto *v = named(new QLabel(skpanel), name);
        v->setMinimumWidth(90);
        v->setStyleSheet(QStringLiteral("color: #1f4e79;"));
        grid->addWidget(v, row, col * 2 + 1);
        return v;
    };
    zbhlab = place(QStringLiteral("zbhlab"), QStringLiteral("客户卡号："), 0, 0);
    xmlab = place(QStringLiteral("xmlab"), QStringLiteral("客户姓名："), 0, 1);
    xblab = place(QStringLiteral("xblab"), QStringLiteral("客户性别："), 1, 0);
    srlab = place(QStringLiteral("srlab"), QStringLiteral("出生日期："), 1, 1);
    jflab = place(QStringLiteral("jflab"), QStringLiteral("可用积分："), 2, 0);
    yelab = place(QStringLiteral("yelab"), QStringLiteral("卡内余额："), 2, 1);
    // Six custom value labels, two per row from row 3: i=0 goes to row 3, column 0; i=5 to row 5,
    // column 2.
    for (int i = 0; i < 6; ++i) {
        zdylab[i] = named(new QLabel(QStringLiteral("自定义%1：").arg(i + 1), skpanel), QStringLiteral("zdylab%1").arg(i + 1));
        grid->addWidget(zdylab[i], 3 + i / 2, (i % 2) * 2);
        zdlab[i] = named(new QLabel(skpanel), QStringLiteral("zd%1lab").arg(i + 1));
        zdlab[i]->setStyleSheet(QStringLiteral("color: #1f4e79;"));
        grid->addWidget(zdlab[i], 3 + i / 2, (i % 2) * 2 + 1);
    }
    l->addLayout(grid);

    auto *buttons = new QGridLayout;
    RzBitBtn9 = makeButton(skpanel, QStringLiteral("RzBitBtn9"), QStringLiteral("清除信息[F3]"));
    RzBitBtn10 = makeButton(skpanel, QStringLiteral("RzBitBtn10"), QStringLiteral("增加客户"));
    RzBitBtn65 = makeButton(skpanel, QStringLiteral("RzBitBtn65"), QStringLiteral("配镜历史[F4]"));
    RzBitBtn73 = makeButton(skpanel, QStringLiteral("RzBitBtn73"), QStringLiteral("问题单处理"));
    RzBitBtn73->setToolTip(QStringLiteral("这里可处理有问题的单子或退单或补打收费单！"));
    RzBitBtn14 = makeButton(skpanel, QStringLiteral("RzBitBtn14"), QStringLiteral("佩戴记录"));
    buttons->addWidget(RzBitBtn9, 0, 0);
    buttons->addWidget(RzBitBtn10, 0, 1);
    buttons->addWidget(RzBitBtn65, 0, 2);
    buttons->addWidget(RzBitBtn73, 1, 0);
    buttons->addWidget(RzBitBtn14, 1, 1);
    l->addLayout(buttons);
    l->addStretch();
    // Created on the screen itself rather than on the strip so it can float over other parts; it
    // is only ever hidden here.
    PMpanel = floatingPanel(this, QStringLiteral("PMpanel"));
    return skpanel;
}

// The first tab holds refraction; the other three each take the binocular fields whose tab name
// equals the tab string.
QWidget *SaleScreen::buildExamination()
{
    RzPageControl2 = named(new QTabWidget(this), QStringLiteral("RzPageControl2"));
    RzPageControl2->addTab(buildRefractionTab(), QStringLiteral("一、验光信息"));
    // The same byte strings serve as tab captions and as the filter in buildFieldTab, which
    // compares with qstrcmp, so they must match the tab names in SalesRecords::BinocularFields
    // byte for byte.
    for (const char *tab : {"双眼视功能检查", "调节功能", "辐辏功能"})
        RzPageControl2->addTab(buildFieldTab(tab), QString::fromUtf8(tab));
    return RzPageControl2;
}

QWidget *SaleScreen::buildRefractionTab()
{
    // Row 0 holds column titles, rows from 1 hold cells; columns 0 and 1 hold the near/far and R/L
    // captions, so a cell's grid column is its column plus 2.
    auto *page = named(new QWidget, QStringLiteral("TabSheet3"));
    auto *g = new QGridLayout(page);
    g->setHorizontalSpacing(3);
    g->setVerticalSpacing(4);
    g->addWidget(new QLabel(QStringLiteral("近用"), page), 1, 0, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("远用"), page), 3, 0, 2, 1);
    // Eye captions alternate by row: even rows are R, odd rows L.
    for (int r = 0; r < SalesRecords::RefractionRows; ++r)
        g->addWidget(new QLabel(r % 2 == 0 ? QStringLiteral("R") : QStringLiteral("L"), page), r + 1, 1);
    for (int c = 0; c < SalesRecords::RefractionColumns; ++c) {
        auto *t = new QLabel(SalesRecords::RefractionColumnLabel(c), page);
        t->setAlignment(Qt::AlignCenter);
        g->addWidget(t, 0, c + 2);
    }
    // Each refraction cell becomes one control named after its control field and is registered
    // under its lowercased column name, which examination and applyExamination use to find it.
    for (const SalesRecords::RefractionCell &cell : SalesRecords::RefractionCells()) {
        const QString name = QLatin1String(cell.control);
        QWidget *w;
        // Columns 0 to 2, 6 and 7 get editable drop-downs filled by fillValueLists; the rest are
        // plain line edits.
        if (cell.col <= 2 || cell.col == 6 || cell.col == 7)
            w = examCombo(page, name);
        else
            w = named(new QLineEdit(page), name);   // RzMemo1 and RzMemo3 too: one line, no break
        w->setMinimumWidth(cell.col <= 2 ? 72 : 52);
        g->addWidget(w, cell.row + 1, cell.col + 2);
        m_examByColumn.insert(QString::fromLatin1(cell.column).toLower(), w);
        m_examinationControls << w;
    }
    g->setRowStretch(5, 1);
    return page;
}

// Lays out the fields of one tab three to a row, each as a caption and a control; a check box
// carries its own caption, so its caption cell stays empty.
QWidget *SaleScreen::buildFieldTab(const char *tab)
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    int n = 0;
    for (const SalesRecords::BinocularField &f : SalesRecords::BinocularFields()) {
        if (qstrcmp(f.tab, tab) != 0)
            continue;
        const QString name = QLatin1String(f.control);
        QWidget *w;
        // A flag field becomes a check box, a field whose control name starts with RzMemo a short
        // multi-line box, and anything else a line edit.
        if (f.flag)
            w = named(new QCheckBox(QString::fromUtf8(f.label), page), name);
        else if (name.startsWith(QLatin1String("RzMemo"))) {
            auto *m = named(new QPlainTextEdit(page), name);
            m->setFixedHeight(44);
            w = m;
        } else
            w = named(new QLineEdit(page), name);
        // Field n goes to row n/3 and column pair (n%3)*2, e.g. the fifth field (n=4) sits in row
        // 1 with its caption in column 2 and its control in column 3.
        const int row = n / 3, col = (n % 3) * 2;
        if (!f.flag)
            g->addWidget(new QLabel(QString::fromUtf8(f.label) + QStringLiteral(":"), page), row, col);
        g->addWidget(w, row, col + 1);
        m_examByColumn.insert(QString::fromLatin1(f.column).toLower(), w);
        m_examinationControls << w;
        ++n;
    }
    if (qstrcmp(tab, "调节功能") == 0) {
        // (n+2)/3 is the first row after the fields, e.g. 3 fields fill row 0 and the note goes to
        // row 1, 4 fields give row 2.
        const int row = (n + 2) / 3;
        g->addWidget(new QLabel(QStringLiteral("(正常值18 - 1/3 X 年龄,标准差 ±2D)  (正常值+2.00D,标准差±0.50D )"), page), row,
                     0, 1, 6);
    }
    // The stretch below the last row keeps the fields packed at the top of the tab.
    g->setRowStretch(g->rowCount(), 1);
    return page;
}

QWidget *SaleScreen::buildPicking()
{
    auto *box = new QWidget(this);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(0, 0, 0, 0);
    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("项目类型："), box));
    RzComboBox33 = named(new QComboBox(box), QStringLiteral("RzComboBox33"));
    // Item types start at the first entry; keyOf's arrow keys step through this list while RzEdit8
    // has focus.
    RzComboBox33->addItems(ItemTypes);
    RzComboBox33->setCurrentIndex(0);
    search->addWidget(RzComboBox33);
    search->addWidget(new QLabel(QStringLiteral("关键字检索："), box));
    RzEdit8 = named(new QLineEdit(box), QStringLiteral("RzEdit8"));
    RzEdit8->setToolTip(QString::fromUtf8(kItemHint));
    search->addWidget(RzEdit8, 1);
    RzBitBtn8 = makeButton(box, QStringLiteral("RzBitBtn8"), QStringLiteral("浏览项目"));
    search->addWidget(RzBitBtn8);
    RzBitBtn13 = makeButton(box, QStringLiteral("RzBitBtn13"), QStringLiteral("全部清理"));
    search->addWidget(RzBitBtn13);
    l->addLayout(search);

    RzListView1 = named(new QTreeWidget(box), QStringLiteral("RzListView1"));
    // Sixteen headers: an untitled row-number column, code, name, type, quantity, unit price,
    // amount, six custom attributes, expiry, batch and stock id, read through the Col constants.
    QStringList titles{QString(), QStringLiteral("项目编码"), QStringLiteral("项目名称"), QStringLiteral("项目类型"),
                       QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")};
    for (int i = 1; i <= 6; ++i)
        titles << QStringLiteral("自定义%1").arg(i);
    titles << QStringLiteral("有效期至") << QStringLiteral("批号") << QStringLiteral("id");
    RzListView1->setHeaderLabels(titles);
    RzListView1->setRootIsDecorated(false);
    RzListView1->setUniformRowHeights(true);
    RzListView1->setAllColumnsShowFocus(true);
    RzListView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    RzListView1->header()->setSectionResizeMode(QHeaderView::Stretch);
    // Every column stretches except the row-number column, which stays 28 pixels wide.
    RzListView1->header()->setSectionResizeMode(ColNo, QHeaderView::Fixed);
    RzListView1->header()->resizeSection(ColNo, 28);
    RzListView1->header()->setStretchLastSection(false);
    RzListView1->setToolTip(QString::fromUtf8(kListHint));
    RzListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = named(new QMenu(RzListView1), QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("删除记录"));
    N1->setObjectName(QStringLiteral("N1"));
    // The request position is in viewport coordinates, so it is mapped from the viewport to place
    // the menu.
    connect(RzListView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(RzListView1->viewport()->mapToGlobal(p)); });
    l->addWidget(RzListView1, 1);

    // The inline editor is a child of the viewport so the rectangles from visualItemRect and
    // sectionViewportPosition can be used for it without conversion.
    RzEdit9 = named(new QLineEdit(RzListView1->viewport()), QStringLiteral("RzEdit9"));
    RzEdit9->hide();
    return box;
}

QWidget *SaleScreen::buildBottom()
{
    auto *box = new QWidget(this);
    auto *g = new QGridLayout(box);
    g->setContentsMargins(0, 0, 0, 0);
    auto staff = [&](const QString &name, const QString &caption, int col) {
        g->addWidget(new QLabel(caption, box), 0, col);
        // Staff drop-downs hold only the names LoadStaffLists adds, so each index lines up with
        // m_staffCodes.
        auto *c = named(new QComboBox(box), name);   // pick-only: a typed name has no staff code
        c->setMinimumWidth(90);
        g->addWidget(c, 0, col + 1);
        return c;
    };
    RzComboBox11 = staff(QStringLiteral("RzComboBox11"), QStringLiteral("验光师"), 0);
    RzComboBox12 = staff(QStringLiteral("RzComboBox12"), QStringLiteral("导购员"), 2);
    RzComboBox13 = staff(QStringLiteral("RzComboBox13"), QStringLiteral("制镜师："), 4);
    RzComboBox14 = staff(QStringLiteral("RzComboBox14"), QStringLiteral("质检员："), 6);

    auto *dates = new QHBoxLayout;
    RzSpinEdit1 = named(new QSpinBox(box), QStringLiteral("RzSpinEdit1"));
    // The wearing-day count runs from -1 to 1000 and starts at -1, the same value ResetSaleScreen
    // restores.
    RzSpinEdit1->setRange(-1, 1000);
    RzSpinEdit1->setValue(-1);
    dates->addWidget(RzSpinEdit1);
    dates->addWidget(new QLabel(QStringLiteral("天后佩戴。"), box));
    RzCheckBox1 = named(new QCheckBox(QStringLiteral("需要回访 日期"), box), QStringLiteral("RzCheckBox1"));
    dates->addWidget(RzCheckBox1);
    RzDateTimePicker1 = named(new QDateEdit(box), QStringLiteral("RzDateTimePicker1"));
    RzDateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    RzDateTimePicker1->setCalendarPopup(true);
    dates->addWidget(RzDateTimePicker1);
    dates->addSpacing(12);
    dates->addWidget(new QLabel(QStringLiteral("日期："), box));
    RzDateTimePicker3 = named(new QDateEdit(box), QStringLiteral("RzDateTimePicker3"));
    RzDateTimePicker3->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    RzDateTimePicker3->setCalendarPopup(true);
    // The sale date is read-only by default; loadSaleScreen enables it when the WinTime_ZD setting
    // allows.
    RzDateTimePicker3->setEnabled(false);
    dates->addWidget(RzDateTimePicker3);
    dates->addStretch();
    g->addLayout(dates, 1, 0, 1, 8);

    g->addWidget(new QLabel(QStringLiteral("备  注："), box), 2, 0);
    RzMemo2 = named(new QPlainTextEdit(box), QStringLiteral("RzMemo2"));
    RzMemo2->setFixedHeight(48);
    g->addWidget(RzMemo2, 2, 1, 1, 5);

    auto *total = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("消费合计￥："), box);
    QFont f = caption->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    caption->setFont(f);
    total->addWidget(caption);
    labzje = named(new QLabel(box), QStringLiteral("labzje"));
    labzje->setFont(f);
    labzje->setStyleSheet(QStringLiteral("color: #c00000;"));
    labzje->setMinimumWidth(110);
    total->addWidget(labzje);
    // The confirm button; End, Enter in the list and Enter in the remark all press it, and only
    // while it is enabled.
    RzBitBtn7 = makeButton(box, QStringLiteral("RzBitBtn7"), QStringLiteral("确认收费[End]"));
    RzBitBtn7->setMinimumSize(140, 40);
    total->addWidget(RzBitBtn7);
    g->addLayout(total, 2, 6, 1, 2);
    return box;
}

// Builds the three floating panels: a member list, a stock item list and a remark phrase list,
// each a grid bound to a data source of the data module plus a button row.
void SaleScreen::buildFloatingPanels()
{
    Llhypanel = floatingPanel(this, QStringLiteral("Llhypanel"));
    {
        auto *l = new QVBoxLayout(Llhypanel);
        DBGridEh4 = named(new DBGrid(m_dm->DScxfx, Llhypanel), QStringLiteral("DBGridEh4"));
        DBGridEh4->setColumns({DBGridColumn(QStringLiteral("Empname"), QStringLiteral("姓名")).withWidth(90),
                               DBGridColumn(QStringLiteral("EmpPhone"), QStringLiteral("电话")).withWidth(110),
                               DBGridColumn(QStringLiteral("Empdz"), QStringLiteral("地址")).withWidth(200)});
        l->addWidget(DBGridEh4);
        l->addLayout(buttonRow(Llhypanel, {{"SpeedButton12", QStringLiteral("确定")}, {"SpeedButton13", QStringLiteral("关闭")}},
                               true));
        // buttonRow creates the buttons by the names given, and they are found again by those
        // names, so a changed name leaves the pointer null.
        SpeedButton12 = Llhypanel->findChild<QPushButton *>(QStringLiteral("SpeedButton12"));
        SpeedButton13 = Llhypanel->findChild<QPushButton *>(QStringLiteral("SpeedButton13"));
        Llhypanel->resize(440, 260);
    }
    Xmkcpan = floatingPanel(this, QStringLiteral("Xmkcpan"));
    {
        auto *l = new QVBoxLayout(Xmkcpan);
        DBGridEh5 = named(new DBGrid(m_dm->DScxfx1, Xmkcpan), QStringLiteral("DBGridEh5"));
        // The stock grid hides the item code column and shows price, stock, unit, the six custom
        // stock fields, expiry, batch and maker.
        QVector<DBGridColumn> cols{DBGridColumn(QStringLiteral("Xmbm")).hidden(),
                                   DBGridColumn(QStringLiteral("xmmc"), QStringLiteral("项目名称")).withWidth(160),
                                   DBGridColumn(QStringLiteral("xmxsj"), QStringLiteral("销售价")).format(QStringLiteral("0.00")),
                                   DBGridColumn(QStringLiteral("zsl"), QStringLiteral("库存")),
                                   DBGridColumn(QStringLiteral("Xmdw"), QStringLiteral("单位"))};
        for (int i = 1; i <= 6; ++i)
            cols << DBGridColumn(QStringLiteral("KcZD%1").arg(i), QStringLiteral("自定义%1").arg(i));
        cols << DBGridColumn(QStringLiteral("yxq"), QStringLiteral("有效期至")).format(QStringLiteral("yyyy-mm-dd"))
             << DBGridColumn(QStringLiteral("ph"), QStringLiteral("批号"))
             << DBGridColumn(QStringLiteral("xmcj"), QStringLiteral("厂家"));
        DBGridEh5->setColumns(cols);
        l->addWidget(DBGridEh5);
        l->addLayout(buttonRow(Xmkcpan, {{"RzBitBtn11", QStringLiteral("确定")}, {"RzBitBtn12", QStringLiteral("关闭")}}, true));
        RzBitBtn11 = Xmkcpan->findChild<QPushButton *>(QStringLiteral("RzBitBtn11"));
        RzBitBtn12 = Xmkcpan->findChild<QPushButton *>(QStringLiteral("RzBitBtn12"));
        Xmkcpan->resize(900, 300);
    }
    pan_Re = floatingPanel(this, QStringLiteral("pan_Re"));
    {
        auto *l = new QVBoxLayout(pan_Re);
        DBGridEh2 = named(new DBGrid(m_dm->DScxfx2, pan_Re), QStringLiteral("DBGridEh2"));
        DBGridEh2->setColumns({DBGridColumn(QStringLiteral("YGnr"), QStringLiteral("备注")).withWidth(360)});
        DBGridEh2->setContextMenuPolicy(Qt::CustomContextMenu);
        PopupMenu2 = named(new QMenu(DBGridEh2), QStringLiteral("PopupMenu2"));
        N2 = PopupMenu2->addAction(QStringLiteral("删除"));
        N2->setObjectName(QStringLiteral("N2"));
        connect(DBGridEh2, &QWidget::customContextMenuRequested, this,
                [this](const QPoint &p) { PopupMenu2->popup(DBGridEh2->viewport()->mapToGlobal(p)); });
        l->addWidget(DBGridEh2);
        l->addLayout(buttonRow(pan_Re,
                               {{"RzBitBtn1", QStringLiteral("确定")}, {"RzBitBtn2", QStringLiteral("取消")},
                                {"RzBitBtn3", QStringLiteral("新增")}},
                               true));
        RzBitBtn1 = pan_Re->findChild<QPushButton *>(QStringLiteral("RzBitBtn1"));
        RzBitBtn2 = pan_Re->findChild<QPushButton *>(QStringLiteral("RzBitBtn2"));
        RzBitBtn3 = pan_Re->findChild<QPushButton *>(QStringLiteral("RzBitBtn3"));
        pan_Re->resize(420, 200);
    }
}

// Fills the sphere, cylinder, axis and acuity drop-downs; sphere and cylinder share one step, and
// every filled list is set back to its first entry.
void SaleScreen::fillValueLists(double sphMin, double sphMax, double step, double cylMin, double cylMax)
{
    const QStringList sphere = DioptreList(sphMin, sphMax, step);
    const QStringList cylinder = DioptreList(cylMin, cylMax, step);
    auto fill = [this](std::initializer_list<const char *> names, const QStringList &items) {
        // Names with no matching child are skipped, so a renamed control just keeps its old list.
        for (const char *n : names)
            if (auto *c = findChild<QComboBox *>(QLatin1String(n))) {
                c->clear();
                c->addItems(items);
                c->setCurrentIndex(0);
            }
    };
    fill({"RzComboBox1", "RzComboBox2", "RzComboBox15", "RzComboBox16"}, sphere);
    fill({"RzComboBox3", "RzComboBox4", "RzComboBox17", "RzComboBox18"}, cylinder);
    fill({"RzComboBox5", "RzComboBox6", "RzComboBox19"}, AxisList());
    // RzComboBox20 gets its own axis list instead of the shared one.
    fill({"RzComboBox20"}, FarLeftAxisList());
    // Acuity lists come in two kinds, chosen by the boolean: four drop-downs get one kind and four
    // the other.
    fill({"RzComboBox7", "RzComboBox8", "RzComboBox21", "RzComboBox22"}, AcuityList(true));
    fill({"RzComboBox9", "RzComboBox10", "RzComboBox23", "RzComboBox24"}, AcuityList(false));
}

// Marks each button whose hook is empty with the standIn property and disables it; a filled hook
// sets the property false but does not enable the button, so its enabled state comes from
// elsewhere.
void SaleScreen::updateCallPointButtons()
{
    // A button whose window is not there stays disabled, whatever the operator's rights
    // (the rights loader leaves buttons marked as stand-ins alone).
    const std::pair<QPushButton *, bool> buttons[] = {
        {RzBitBtn7, bool(saleHooks().openCheckout)},
        {RzBitBtn73, bool(saleHooks().openProblemBill)},
        {RzBitBtn10, bool(memberHooks().newMember)},
        {RzBitBtn65, bool(memberHooks().openHistory)},
        {RzBitBtn14, bool(memberHooks().openPickupRecords)},
    };
    for (const auto &[b, filled] : buttons) {
        b->setProperty("standIn", !filled);
        if (!filled)
            b->setEnabled(false);
    }
}

// ---- Showing --------------------------------------------------------------------------------------

void SaleScreen::prepareSaleList()
{
    // Closes the inline editor so no stale line pointer survives while parameters are reread.
    closeEditor();
    guarded(m_dm, [&] { LoadSaleParameters(m_dm); });
    updateCallPointButtons();
}

void SaleScreen::loadSaleScreen()
{
    // Staff, parameters, value lists and server date are read in one guarded block, so a failing
    // read stops the rest of that block but not the lines after it.
    guarded(m_dm, [&] {
        LoadStaffLists();
        const DioptreRange r = LoadSaleParameters(m_dm);
        fillValueLists(r.sphereMin, r.sphereMax, r.step, r.cylinderMin, r.cylinderMax);
        RzDateTimePicker3->setDate(m_dm->ServerTime(QStringLiteral("YYYY-MM-DD")).date());
    });
    // The sale date is enabled only when WinTime_ZD is set; otherwise the server date stays fixed.
    RzDateTimePicker3->setEnabled(m_dm->Config->WinTime_ZD());
    RzDateTimePicker1->setDate(Clock::now().date().addDays(m_dm->Config->SY_CAll()));
    updateCallPointButtons();
    RzEdit8->setFocus();
}

// Every staff drop-down gets the same names in the same order, and m_staffCodes gets the matching
// codes, so index i in any drop-down is the staff member with code m_staffCodes[i].
void SaleScreen::LoadStaffLists()
{
    QComboBox *lists[] = {RzComboBox11, RzComboBox12, RzComboBox13, RzComboBox14};
    for (QComboBox *c : lists)
        c->clear();
    m_staffCodes.clear();
    for (const StaffEntry &e : StaffOf(m_dm, m_dm->Session.posCode)) {
        m_staffCodes << e.code;
        for (QComboBox *c : lists)
            c->addItem(e.name);
    }
    // An empty staff list leaves index -1, which RzBitBtn7Click rejects with its prompt to choose
    // staff.
    for (QComboBox *c : lists)
        c->setCurrentIndex(c->count() > 0 ? 0 : -1);
}

// Brings the screen back to an empty sale: examination, picked lines, remark, customer, panels,
// total, follow-up and wearing days.
void SaleScreen::ResetSaleScreen()
{
    for (QWidget *w : m_examinationControls) {
        if (auto *c = qobject_cast<QComboBox *>(w)) {
            // Index -1 plus empty edit text leaves the drop-down blank rather than on the first
            // value.
            c->setCurrentIndex(-1);
            c->setEditText(QString());
        } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
            b->setChecked(false);
        } else {
            setTextOf(w, QString());
        }
    }
    closeEditor();
    RzListView1->clear();
    // The sale date is taken again from the server time.
    guarded(m_dm, [&] { RzDateTimePicker3->setDate(m_dm->ServerTime(QStringLiteral("YYYY-MM-DD")).date()); });
    // The flag stops the textChanged handler from opening the phrase panel while the remark is
    // cleared.
    m_settingMemo = true;
    RzMemo2->clear();
    m_settingMemo = false;
    // Both copies of the customer number are cleared together so they stay equal.
    m_dm->Session.customerNo.clear();
    m_customerNo.clear();
    Llhypanel->hide();
    PMpanel->hide();
    clearMemberPanel();
    labzje->setText(QStringLiteral("0.00"));
    RzCheckBox1->setChecked(false);
    pan_Re->hide();
    RzSpinEdit1->setValue(-1);
    RzEdit8->setFocus();
}

// ---- Examination by column --------------------------------------------------------------------------

QWidget *SaleScreen::examinationControl(const QString &column) const
{
    // Lookup is case-insensitive because both the registered keys and the asked name are
    // lowercased.
    return m_examByColumn.value(column.toLower());
}

// Collects every examination value by column name: refraction cells always as text, binocular
// check boxes as booleans and other binocular fields as text.
QHash<QString, QVariant> SaleScreen::examination() const
{
    QHash<QString, QVariant> out;
    for (const SalesRecords::RefractionCell &cell : SalesRecords::RefractionCells())
        out.insert(QLatin1String(cell.column), textOf(examinationControl(QLatin1String(cell.column))));
    for (const SalesRecords::BinocularField &f : SalesRecords::BinocularFields()) {
        QWidget *w = examinationControl(QLatin1String(f.column));
        if (auto *b = qobject_cast<QCheckBox *>(w))
            out.insert(QLatin1String(f.column), b->isChecked());
        else
            out.insert(QLatin1String(f.column), textOf(w));
    }
    return out;
}

void SaleScreen::applyExamination(const QHash<QString, QVariant> &values)
{
    // Keys with no control are skipped, so a record with extra columns applies only the ones the
    // screen has.
    for (auto it = values.begin(); it != values.end(); ++it) {
        QWidget *w = examinationControl(it.key());
        if (!w)
            continue;
        if (auto *b = qobject_cast<QCheckBox *>(w)) {
            const QVariant v = it.value();
            // A string counts as checked only when, trimmed, it is "1" or "true" in any case, e.g.
            // " TRUE " checks and "0" or "yes" unchecks; other kinds use QVariant::toBool.
            b->setChecked(v.typeId() == QMetaType::QString ? (v.toString().trimmed() == QLatin1String("1")
                                                                 || v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                                                           : v.toBool());
        } else {
            // A null value clears the control.
            setTextOf(w, it.value().isNull() ? QString() : it.value().toString());
        }
    }
}

// ---- Customer ---------------------------------------------------------------------------------------

void SaleScreen::flushSearches()
{
    // Runs any search still waiting for its pause at once, so Enter acts on the text just typed
    // rather than on older results.
    if (m_memberTimer->isActive()) {
        m_memberTimer->stop();
        runMemberSearch(false);
    }
    if (m_itemTimer->isActive()) {
        m_itemTimer->stop();
        guarded(m_dm, [&] { RzBitBtn8Click(); });
    }
}

void SaleScreen::runMemberSearch(bool whole)
{
    guarded(m_dm, [&] {
        const QString t = RzEdit2->text().trimmed();
        Query *q = m_dm->ADOQcxfx;
        q->Close();
        // At most 100 members are returned per search.
        QString sql = QStringLiteral("select top 100 * from Emp_jbzl");
        MemberSearch::Condition c;
        // A change searches card, name, phone and pinyin (an empty box: every member with one
        // of them); a double click on an empty box lists every member.
        if (!whole || !t.isEmpty()) {
            c = MemberSearch::condition(m_dm, t, MemberSearch::SaleColumns, QStringLiteral("Emp_jbzl"));
            sql += QStringLiteral(" where ") + c.sql;
        }
        q->setSQL(sql);
        // Parameters from MemberSearch are bound by name after the SQL is set, since setSQL comes
        // first.
        for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
            q->setParam(it.key(), it.value());
        q->Open();
        // The panel is placed and shown only when rows came back and it is not already open; an
        // open panel keeps its place while its rows change.
        if (!q->IsEmpty() && Llhypanel->isHidden()) {
            // The panel's position is 95, 33 inside the customer strip, mapped to screen
            // coordinates.
            Llhypanel->move(skpanel->mapTo(this, QPoint(95, 33)));
            Llhypanel->raise();
            Llhypanel->show();
        }
    });
}

void SaleScreen::clearMemberPanel()
{
    for (QLabel *l : {zbhlab, jflab, xmlab, yelab, srlab, xblab})
        l->clear();
    for (QLabel *l : zdlab)
        l->clear();
}

// Shows one member, looked up by card code when id is empty and by id otherwise.
void SaleScreen::showMember(const QString &code, const QString &id)
{
    const std::optional<MemberShown> m = id.isEmpty() ? FindMember(m_dm, code) : FindMemberById(m_dm, id);
    // On no match the card box is emptied and refocused for the next swipe, and the customer
    // already shown stays as it was.
    if (!m) {
        m_dm->Inform(QStringLiteral("该卡号不存在或发卡有误，请与系统管理员联系！"));
        RzEdit2->clear();
        RzEdit2->setFocus();
        return;
    }
    zbhlab->setText(m->code);
    xmlab->setText(m->name);
    xblab->setText(m->sex);
    srlab->setText(m->birthday);
    jflab->setText(m->points);
    yelab->setText(m->balance);
    for (int i = 0; i < 6; ++i)
        zdlab[i]->setText(m->custom[i]);
    // Both copies of the customer number are set to the member id, not the card code.
    m_customerNo = m->id;
    m_dm->Session.customerNo = m->id;
    RzEdit2->clear();
}

void SaleScreen::SpeedButton2Click() { showMember(RzEdit2->text().trimmed(), QString()); }

// Takes the card code of the current member row, puts it into the card box and shows that member
// the way the find button would.
void SaleScreen::SpeedButton12Click()
{
    Query *q = m_dm->ADOQcxfx;
    if (!q->Active() || q->IsEmpty())
        return;
    RzEdit2->setText(q->FieldByName(QStringLiteral("Empcode")).asString().trimmed());
    Llhypanel->hide();
    SpeedButton2Click();
    if (RzEdit2->text().isEmpty())
        Llhypanel->hide();
}

// Clears the customer: stops a pending member search first, so it cannot reopen the panel after
// the clear.
void SaleScreen::RzBitBtn9Click()
{
    m_memberTimer->stop();
    RzEdit2->clear();
    Llhypanel->hide();
    clearMemberPanel();
    m_customerNo.clear();
    m_dm->Session.customerNo.clear();
}

void SaleScreen::RzBitBtn10Click()
{
    if (!memberHooks().newMember)
        return;
    // The session customer is cleared while the new-member window is open; on cancel (empty id) it
    // is set back from m_customerNo.
    m_dm->Session.customerNo.clear();
    const QString id = memberHooks().newMember(m_dm, this, RzEdit2->text());
    // The member just saved becomes the one the screen shows, as "查找" would show it.
    if (!id.isEmpty()) {
        Llhypanel->hide();
        showMember(QString(), id);
    } else {
        m_dm->Session.customerNo = m_customerNo;
    }
}

void SaleScreen::RzBitBtn65Click()
{
    // History needs a shown card; without one the operator is told and sent to the card box.
    if (zbhlab->text().isEmpty()) {
        m_dm->Inform(QStringLiteral("请确认客户信息后再进行此操作！"));
        RzEdit2->setFocus();
        return;
    }
    if (!memberHooks().openHistory)
        return;
    // Closes three shared queries and hides the item and phrase panels before the history window,
    // which may reuse them, opens.
    for (Query *q : {m_dm->ADOQcxfx1, m_dm->ADOQcxfx2, m_dm->ADOQcxfx3})
        q->Close();
    Xmkcpan->hide();
    pan_Re->hide();
    // An examination chosen in the history window replaces the matching controls; an empty result
    // changes nothing.
    const QHash<QString, QVariant> chosen = memberHooks().openHistory(m_dm, this, m_customerNo, 1);
    if (!chosen.isEmpty())
        applyExamination(chosen);
}

void SaleScreen::RzBitBtn73Click()
{
    // With no card shown the customer becomes the walk-in number, and that is what the bill lookup
    // below uses.
    if (zbhlab->text().isEmpty()) {
        m_customerNo = SalesRecords::WalkInNumber;
        m_dm->Session.customerNo = m_customerNo;
    }
    const QString customer = zbhlab->text().isEmpty() ? SalesRecords::WalkInNumber : m_customerNo;
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // Finds this customer's bills at this point of sale with zdwt=1 from the last 30 days, newest
    // first; only the first row is used.
    m_dm->execute(QStringLiteral("Select  Zdh,zdkhxm from jzzd where zdkhbh=:aa and zdwt=1 and zdsyd=:ab"
                                 " and DATEDIFF('d',jzsj,now())<=30 order by jzsj desc"),
                  {{QStringLiteral("aa"), customer}, {QStringLiteral("ab"), m_dm->Session.posCode}}, &fields, &rows);
    if (rows.isEmpty()) {
        m_dm->Inform(QStringLiteral("没有发现要处理的问题单！"));
        RzEdit2->setFocus();
        return;
    }
    if (!saleHooks().openProblemBill)
        return;
    const QString bill = rows[0][0].toString();
    // The bill's lines are opened in ADOQcxfx4, ordered by time, only for as long as the
    // problem-bill hook runs.
    Query *q4 = m_dm->ADOQcxfx4;
    q4->Close();
    q4->setSQL(QStringLiteral("Select * from lbxf where JZdh=:aa order by jzsj asc"));
    q4->setParam(QStringLiteral("aa"), bill);
    q4->Open();
    saleHooks().openProblemBill(m_dm, this, bill, rows[0][1].toString());
    q4->Close();
}

// The query ADOQcxfx4 is closed after the pickup window returns.
void SaleScreen::RzBitBtn14Click()
{
    if (!memberHooks().openPickupRecords)
        return;
    memberHooks().openPickupRecords(m_dm, this);
    m_dm->ADOQcxfx4->Close();
}

// ---- Items ----------------------------------------------------------------------------------------

void SaleScreen::runItemSearch()
{
    // Stores the chosen item type in the session before the query text is built from it.
    AppSession &s = m_dm->Session;
    s.itemType = ItemTypeOf(RzComboBox33->currentText());
    if (Xmkcpan->isHidden()) {
        Xmkcpan->move(20, 60);
        // The panel spans the screen width less 40 pixels but never under 600, e.g. a 1000-pixel
        // screen gives 960, a 500-pixel screen 600.
        Xmkcpan->resize(std::max(600, width() - 40), Xmkcpan->height());
        Xmkcpan->raise();
        Xmkcpan->show();
    }
    Query *q = m_dm->ADOQcxfx1;
    q->Close();
    // PickerSql gets the warehouse, the SYD_KFSEE setting, the trimmed keyword and the item type.
    q->setSQL(PickerSql(m_dm, s.warehouseCode, m_dm->Config->SYD_KFSEE(), RzEdit8->text().trimmed(), s.itemType));
    q->setParam(QStringLiteral("aa"), true);
    q->setParam(QStringLiteral("ab"), true);
    q->Open();
}

void SaleScreen::RzBitBtn8Click()
{
    m_itemTimer->stop();
    runItemSearch();
}

// Gives the line at a row index or null outside the list, e.g. -1 or the count itself, which is
// how moveEditor stops at the first and last line.
QTreeWidgetItem *SaleScreen::lineOf(int row) const
{
    return row >= 0 && row < RzListView1->topLevelItemCount() ? RzListView1->topLevelItem(row) : nullptr;
}

// Adds the current stock row to the list, then empties the keyword box for the next item and
// updates the total.
void SaleScreen::RzBitBtn11Click()
{
    Query *q = m_dm->ADOQcxfx1;
    if (!q->Active() || q->IsEmpty())
        return;
    WaitCursor wait;
    // The editor is closed first because addPickedLine may change the current line.
    closeEditor();
    addPickedLine();
    RzEdit8->clear();
    RzEdit8->setFocus();
    recomputeTotal();
}

// Adds the current stock row as a line, or raises the quantity of a line that already has the same
// item code and stock id.
void SaleScreen::addPickedLine()
{
    Query *q = m_dm->ADOQcxfx1;
    auto f = [q](const char *name) { return q->FieldByName(QLatin1String(name)); };
    const QString code = f("Xmbm").asString();
    const QString stockId = f("Kcmxid").isNull() ? QString() : f("Kcmxid").asString();
    for (int i = 0; i < RzListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *line = RzListView1->topLevelItem(i);
        // A line merges only when both code and stock id match, so the same item from two stock
        // rows gives two lines.
        if (line->text(ColCode) == code && line->text(ColStockId) == stockId) {
            // The merged quantity is one more than before and the amount is worked out again from
            // it and the kept price, e.g. quantity 2 becomes 3.
            const double qty = LineNumber(line->text(ColQty)).value_or(0) + 1;
            const double price = LineNumber(line->text(ColPrice)).value_or(0);
            line->setText(ColQty, QString::number(qty, 'g', 12));
            line->setText(ColAmount, money(fenOf(SalesRecords::LineAmount(qty, price, 1))));
            RzListView1->setCurrentItem(line);
            return;
        }
    }
    auto *line = new QTreeWidgetItem;
    // The unit price is rounded to whole fen and formatted before it is stored, and a new line's
    // amount is that price for quantity 1.
    const QString price = money(fenOf(f("xmxsj").asFloat()));
    line->setText(ColCode, code);
    line->setText(ColName, f("xmmc").asString());
    line->setText(ColType, f("xmfl").asString());
    line->setText(ColQty, QStringLiteral("1"));
    line->setText(ColPrice, price);
    line->setText(ColAmount, price);
    for (int i = 0; i < 6; ++i)
        line->setText(ColAttr1 + i, f(QStringLiteral("KcZD%1").arg(i + 1).toLatin1().constData()).asString());
    const QDate expiry = f("yxq").asDate();
    line->setText(ColExpiry, expiry.isValid() ? expiry.toString(QStringLiteral("yyyy-MM-dd")) : QString());
    line->setText(ColBatch, f("ph").asString());
    line->setText(ColStockId, stockId);
    RzListView1->addTopLevelItem(line);
    // The row number is the list count after the add, so numbers follow the order lines were
    // added.
    line->setText(ColNo, QString::number(RzListView1->topLevelItemCount()));
    RzListView1->setCurrentItem(line);
}

// Closes the item panel: stops a pending browse, empties the keyword and closes the stock query.
void SaleScreen::RzBitBtn12Click()
{
    m_itemTimer->stop();
    RzEdit8->clear();
    Xmkcpan->hide();
    m_dm->ADOQcxfx1->Close();
    RzEdit8->setFocus();
}

// Sums the amounts in whole fen, so the total never gathers floating-point error; a line whose
// amount is not a number is left out.
qint64 SaleScreen::totalFen() const
{
    qint64 sum = 0;
    for (int i = 0; i < RzListView1->topLevelItemCount(); ++i)
        if (auto v = LineNumber(RzListView1->topLevelItem(i)->text(ColAmount)))
            sum += fenOf(*v);
    return sum;
}

void SaleScreen::recomputeTotal() { labzje->setText(money(totalFen())); }

// ---- Line editor ------------------------------------------------------------------------------------

void SaleScreen::openEditor(QTreeWidgetItem *line, int column)
{
    if (!line || (column != ColQty && column != ColPrice))
        return;
    m_editLine = line;
    m_editColumn = column;
    RzListView1->setCurrentItem(line);
    RzListView1->scrollToItem(line);
    // Puts the editor exactly over the cell: row rectangle from the line, x and width from the
    // column's header section.
    const QRect r = RzListView1->visualItemRect(line);
    const int x = RzListView1->header()->sectionViewportPosition(column);
    RzEdit9->setGeometry(x, r.y(), RzListView1->header()->sectionSize(column), r.height());
    RzEdit9->setText(line->text(column));
    RzEdit9->show();
    RzEdit9->raise();
    RzEdit9->setFocus();
    // All text is selected so typing replaces the value and the first Right or Left press only
    // deselects.
    RzEdit9->selectAll();
}

// Forgets the edited line before hiding, so the line pointer cannot outlive a deletion or clear
// that follows.
void SaleScreen::closeEditor()
{
    m_editLine = nullptr;
    m_editColumn = -1;
    if (RzEdit9 && RzEdit9->isVisible()) {
        RzEdit9->hide();
        // Focus goes back to the list only while it is shown.
        if (RzListView1->isVisible())
            RzListView1->setFocus();
    }
}

void SaleScreen::editorEdited(const QString &text)
{
    // The editor writes only into the quantity and unit-price cells of its own line; the row
    // number and the item code stay what the picked stock row gave.
    QTreeWidgetItem *line = m_editLine;
    if (!line || (m_editColumn != ColQty && m_editColumn != ColPrice))
        return;
    // A line missing either cell is never written to.
    if (line->text(ColQty).isEmpty() || line->text(ColPrice).isEmpty())
        return;
    line->setText(m_editColumn, text);
    const auto qty = LineNumber(line->text(ColQty));
    const auto price = LineNumber(line->text(ColPrice));
    // The amount is updated only when both cells read as numbers; otherwise it keeps its last
    // value while the total is recounted from the amounts.
    if (qty && price)
        line->setText(ColAmount, money(fenOf(SalesRecords::LineAmount(*qty, *price, 1))));
    recomputeTotal();
}

// Reopens the editor one row up or down, or on the other editable cell of the same row.
void SaleScreen::moveEditor(int rowStep, int columnStep)
{
    QTreeWidgetItem *line = m_editLine;
    if (!line)
        return;
    int row = RzListView1->indexOfTopLevelItem(line) + rowStep;
    int col = m_editColumn;
    if (columnStep != 0)
        col = col == ColQty ? ColPrice : ColQty;   // the two cells it edits, in turn
    // A step beyond the first or last line leaves the editor where it is.
    if (!lineOf(row))
        return;
    openEditor(lineOf(row), col);
}

void SaleScreen::deleteSelectedLine()
{
    QTreeWidgetItem *line = RzListView1->currentItem();
    // Nothing is deleted without a current line and the operator's yes.
    if (!line || !Ui::instance().ask(QStringLiteral("真的要删除吗？")))
        return;
    // The editor is closed before the item is deleted so m_editLine never refers to a deleted
    // item.
    closeEditor();
    delete line;
    recomputeTotal();
}

// Clears every line after one yes and shows a zero total.
void SaleScreen::RzBitBtn13Click()
{
    if (!Ui::instance().ask(QStringLiteral("真的要全部清理吗？")))
        return;
    closeEditor();
    RzListView1->clear();
    labzje->setText(QStringLiteral("0.00"));
}

// ---- Remark and phrases -------------------------------------------------------------------------------

void SaleScreen::runPhraseSearch()
{
    // Places the phrase panel 82 pixels below the remark's top, lifted so its bottom stays on the
    // screen: height 700, panel 200 and a mapped y of 682 give y 500.
    if (pan_Re->isHidden()) {
        const QPoint at = RzMemo2->mapTo(this, QPoint(0, 82));
        pan_Re->move(at.x(), std::min(at.y(), std::max(0, height() - pan_Re->height())));
        pan_Re->raise();
        pan_Re->show();
    }
    Query *q = m_dm->ADOQcxfx2;
    q->Close();
    // Only phrases of type YG are listed; an empty remark lists all of them.
    QString sql = QStringLiteral("select * from YGRemark where YGLx=") + TFdm::Quoted(QStringLiteral("YG"));
    const QString memo = RzMemo2->toPlainText();
    if (!memo.isEmpty())
        sql += QStringLiteral(" and YGnr like :aa");
    q->setSQL(sql);
    if (!memo.isEmpty())
        q->setParam(QStringLiteral("aa"), QLatin1Char('%') + memo + QLatin1Char('%'));
    q->Open();
}

// Puts the current phrase, trimmed, into the remark, with the flag set so this write does not
// start another phrase search.
void SaleScreen::RzBitBtn1Click()
{
    Query *q = m_dm->ADOQcxfx2;
    if (!q->Active() || q->IsEmpty())
        return;
    m_settingMemo = true;
    RzMemo2->setPlainText(q->FieldByName(QStringLiteral("YGnr")).asString().trimmed());
    m_settingMemo = false;
    // The cursor is moved to the end so the operator can go on typing after the phrase.
    RzMemo2->moveCursor(QTextCursor::End);
    pan_Re->hide();
    RzMemo2->setFocus();
}

void SaleScreen::RzBitBtn3Click()
{
    // Opens the phrase form with an empty phrase id and refreshes the list after it closes.
    TFxxsz form(m_dm, this);
    form.setPhraseId(QString());
    Ui::instance().execModal(&form);
    runPhraseSearch();
}

void SaleScreen::deletePhrase()
{
    Query *q = m_dm->ADOQcxfx2;
    if (!q->Active() || q->IsEmpty() || !Ui::instance().ask(QStringLiteral("真的要删除吗？")))
        return;
    // Deletes by the id of the current phrase row, then reruns the search so the list no longer
    // shows it.
    m_dm->execute(QStringLiteral("delete from YGRemark where YGid=:aa"),
                  {{QStringLiteral("aa"), q->FieldByName(QStringLiteral("YGid")).asLargeInt()}});
    runPhraseSearch();
}

// ---- Confirmation -----------------------------------------------------------------------------------

void SaleScreen::RzBitBtn7Click()
{
    // Returns at once when confirmation is disabled or has no checkout hook.
    if (!RzBitBtn7->isEnabled() || !saleHooks().openCheckout)
        return;
    m_itemTimer->stop();
    Xmkcpan->hide();
    // The follow-up interval is stored before any check, so it is kept even if a later check stops
    // the confirmation.
    m_dm->Config->setSY_CAll(DaysFromToday(RzDateTimePicker1->date()));

    const std::pair<QComboBox *, const char *> staff[] = {{RzComboBox11, "请选择验光师！"},
                                                          {RzComboBox12, "请选择导购员！"},
                                                          {RzComboBox13, "请选择制镜师！"},
                                                          {RzComboBox14, "请选择质检员！"}};
    for (const auto &[box, text] : staff)
        if (box->currentText().trimmed().isEmpty() || box->currentIndex() < 0 || box->currentIndex() >= m_staffCodes.size()) {
            m_dm->Inform(QString::fromUtf8(text));
            box->setFocus();
            return;
        }

    // Every line's quantity and price must be numbers before anything reads them.
    closeEditor();
    for (int i = 0; i < RzListView1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *line = RzListView1->topLevelItem(i);
        // The first line whose quantity or price is not a number gets the message and the editor
        // opens on that cell.
        for (const auto &[col, what] : {std::pair{int(ColQty), "的数量不是有效的数字！"}, std::pair{int(ColPrice), "的单价不是有效的数字！"}})
            if (!LineNumber(line->text(col))) {
                m_dm->Inform(line->text(ColName) + QString::fromUtf8(what));
                openEditor(line, col);
                return;
            }
    }

    // The stock check runs only when SYD_KFSEE is set and skips lines with no stock id.
    if (m_dm->Config->SYD_KFSEE())
        for (int i = 0; i < RzListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem *line = RzListView1->topLevelItem(i);
            if (line->text(ColStockId).trimmed().isEmpty())
                continue;
            // The loop above has already returned on any quantity that is not a number, so the
            // optional holds a value here.
            if (StockShort(m_dm, line->text(ColStockId), *LineNumber(line->text(ColQty)))) {
                m_dm->Inform(line->text(ColName) + QStringLiteral("的库存不足！"));
                RzListView1->setCurrentItem(line);
                RzListView1->setFocus();
                return;
            }
        }

    SaleHandoff h;
    // A walk-in sale when there is no customer number, it is already the walk-in number, or no
    // card is shown; only a member sale carries a card code.
    if (m_customerNo.isEmpty() || m_customerNo == SalesRecords::WalkInNumber || zbhlab->text().isEmpty()) {
        m_customerNo = SalesRecords::WalkInNumber;
        h.customerName = SalesRecords::WalkInName;
    } else {
        h.customerName = xmlab->text();
        h.memberCode = zbhlab->text();
    }
    h.customerNo = m_customerNo;
    m_dm->Session.customerNo = m_customerNo;
    h.balanceText = yelab->text();
    h.pointsText = jflab->text();
    h.totalText = labzje->text();
    for (int i = 0; i < RzListView1->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *line = RzListView1->topLevelItem(i);
        SaleHandoff::Line l;
        l.itemCode = line->text(ColCode);
        l.itemName = line->text(ColName);
        l.itemType = line->text(ColType);
        // Quantity and unit price go as trimmed text, exactly as typed or merged in the list.
        l.quantity = line->text(ColQty).trimmed();
        l.unitPrice = line->text(ColPrice).trimmed();
        l.amount = line->text(ColAmount);
        for (int a = 0; a < 6; ++a)
            l.attributes[a] = line->text(ColAttr1 + a);
        l.expiry = line->text(ColExpiry);
        l.batch = line->text(ColBatch);
        l.stockId = line->text(ColStockId);
        h.lines << l;
    }
    const QComboBox *lists[] = {RzComboBox11, RzComboBox12, RzComboBox13, RzComboBox14};
    for (int i = 0; i < 4; ++i) {
        // value() gives an empty code for an index outside m_staffCodes, but the staff check above
        // has already ruled that out.
        h.staffCodes[i] = m_staffCodes.value(lists[i]->currentIndex());
        h.staffNames[i] = lists[i]->currentText();
    }
    h.remark = RzMemo2->toPlainText();
    h.followUp = RzCheckBox1->isChecked();
    h.followUpDate = RzDateTimePicker1->date();
    h.wearingDays = RzSpinEdit1->value();
    h.saleDate = RzDateTimePicker3->date();
    h.saleDateEnabled = RzDateTimePicker3->isEnabled();
    // Refraction values go to the handoff as text; binocular values keep their kind, so check
    // boxes stay booleans.
    const QHash<QString, QVariant> exam = examination();
    for (const SalesRecords::RefractionCell &cell : SalesRecords::RefractionCells())
        h.refraction.insert(QLatin1String(cell.column), exam.value(QLatin1String(cell.column)).toString());
    for (const SalesRecords::BinocularField &f : SalesRecords::BinocularFields())
        h.binocular.insert(QLatin1String(f.column), exam.value(QLatin1String(f.column)));

    // The screen is reset only when the checkout hook reports success; otherwise everything stays
    // for another try.
    if (saleHooks().openCheckout(m_dm, this, h))
        ResetSaleScreen();
}

// ---- Keys -------------------------------------------------------------------------------------------

bool SaleScreen::enterInExamination(QWidget *w)
{
    // Moves focus along the Enter path; false means the widget has no next control and the key is
    // not used.
    QWidget *next = m_enterNext.value(w);
    if (!next)
        return false;
    // Whenever the next control lies anywhere inside the examination tabs, the first tab is made
    // current before focus moves.
    if (auto *tabs = RzPageControl2; tabs->isAncestorOf(next))
        tabs->setCurrentIndex(0);
    next->setFocus();
    if (auto *e = qobject_cast<QLineEdit *>(next))
        e->selectAll();
    return true;
}

bool SaleScreen::eventFilter(QObject *watched, QEvent *event)
{
    // A key press keyOf does not use goes on to the default handling.
    if (event->type() == QEvent::KeyPress)
        return keyOf(watched, static_cast<QKeyEvent *>(event)) || QWidget::eventFilter(watched, event);
    // Double clicks start a search but return false, so the control still handles the click
    // itself.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == RzEdit2) {
            // A double click lists members even with an empty box, unlike typing.
            runMemberSearch(true);
            return false;
        }
        if (watched == RzEdit8) {
            guarded(m_dm, [&] { RzBitBtn8Click(); });
            return false;
        }
        // The plain-text box gets mouse events on its viewport, so both are tested.
        if (watched == RzMemo2 || watched == RzMemo2->viewport()) {
            guarded(m_dm, [&] { runPhraseSearch(); });
            return false;
        }
    }
    if (event->type() == QEvent::FocusOut && watched == RzEdit9) {
        // Leaving the editor hides it (a move to another cell reopens it at once).
        auto *fe = static_cast<QFocusEvent *>(event);
        // Popups such as a context menu do not close the editor; the zero-delay check lets focus
        // settle, so an editor reopened by moveEditor in the meantime stays visible.
        if (fe->reason() != Qt::PopupFocusReason && RzEdit9->isVisible() && QApplication::focusWidget() != RzEdit9)
            QTimer::singleShot(0, this, [this] {
                if (QApplication::focusWidget() != RzEdit9) {
                    m_editLine = nullptr;
                    RzEdit9->hide();
                }
            });
    }
    // Wheel events move the open editor a row instead of scrolling the list: rolling down gives
    // the next row, up the previous.
    if (event->type() == QEvent::Wheel && (watched == RzEdit9 || watched == RzListView1->viewport())) {
        if (RzEdit9->isVisible()) {
            auto *we = static_cast<QWheelEvent *>(event);
            moveEditor(we->angleDelta().y() < 0 ? 1 : -1, 0);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true when the key was used; false lets the control handle it as usual.
bool SaleScreen::keyOf(QObject *watched, QKeyEvent *e)
{
    const int key = e->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool plain = e->modifiers() == Qt::NoModifier || e->modifiers() == Qt::KeypadModifier;
    // An editable drop-down's inner line edit gets the keys, so it is mapped to the drop-down, the
    // widget the Enter path is keyed by.
    QWidget *w = qobject_cast<QWidget *>(watched);
    // A drop-down's own line edit reports its keys to the drop-down.
    if (w && qobject_cast<QComboBox *>(w->parentWidget()) && qobject_cast<QLineEdit *>(w))
        w = w->parentWidget();

    // Anywhere on the screen: End confirms (when it may), F3 clears the customer, F4 the history.
    if (plain && key == Qt::Key_End) {
        // A disabled confirm leaves End to the focused control, e.g. to move a text cursor to the
        // end.
        if (!RzBitBtn7->isEnabled())
            return false;
        RzBitBtn7->click();
        return true;
    }
    if (plain && key == Qt::Key_F3) {
        RzBitBtn9->click();
        return true;
    }
    // F4 is used even when history is disabled, so it never reaches the focused control.
    if (plain && key == Qt::Key_F4) {
        if (RzBitBtn65->isEnabled())
            RzBitBtn65->click();
        return true;
    }

    if (w == RzEdit2) {
        if (enter) {
            flushSearches();
            guarded(m_dm, [&] {
                Query *q = m_dm->ADOQcxfx;
                // Enter in the card box: with the panel hidden it looks up the typed card; with
                // one result it takes it; with two or more it moves to the grid; with none it
                // offers a new member when that button is enabled.
                if (Llhypanel->isHidden())
                    SpeedButton2Click();
                else if (q->Active() && q->RecordCount() == 1)
                    SpeedButton12Click();
                else if (q->Active() && q->RecordCount() >= 2)
                    DBGridEh4->setFocus();
                else if (RzBitBtn10->isEnabled())
                    RzBitBtn10Click();
            });
            return true;
        }
        return false;
    }
    if (w == DBGridEh4 && enter) {
        guarded(m_dm, [&] { SpeedButton12Click(); });
        return true;
    }
    if (w == RzEdit8) {
        if (enter) {
            flushSearches();
            guarded(m_dm, [&] {
                Query *q = m_dm->ADOQcxfx1;
                // Enter in the keyword box: one stock row is added at once, several send focus to
                // the grid, and no open results start a browse.
                if (q->Active() && !q->IsEmpty()) {
                    if (q->RecordCount() == 1)
                        RzBitBtn11Click();
                    else
                        DBGridEh5->setFocus();
                } else {
                    RzBitBtn8Click();
                }
            });
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            const int n = RzComboBox33->count();
            const int i = RzComboBox33->currentIndex();
            // Up steps to the next type and Down to the previous, wrapping: with 5 types, Up on
            // index 4 gives 0 and Down on 0 gives 4.
            RzComboBox33->setCurrentIndex(key == Qt::Key_Up ? (i + 1) % n : (i - 1 + n) % n);
            return true;
        }
        // Tested by key and by text so both the keypad and a shifted 8 work.
        if (key == Qt::Key_Asterisk || e->text() == QLatin1String("*")) {
            // Jumping to the list closes the item search and selects the first line; with no lines
            // the key does nothing.
            if (RzListView1->topLevelItemCount() > 0) {
                m_itemTimer->stop();
                Xmkcpan->hide();
                m_dm->ADOQcxfx1->Close();
                RzListView1->setFocus();
                RzListView1->setCurrentItem(RzListView1->topLevelItem(0));
            }
            return true;
        }
        return false;
    }
    if (w == DBGridEh5 && enter) {
        guarded(m_dm, [&] { RzBitBtn11Click(); });
        return true;
    }
    if (w == RzListView1) {
        // Ctrl+Del is tested before plain Del, since both have the Delete key.
        if (key == Qt::Key_Delete && (e->modifiers() & Qt::ControlModifier)) {
            RzBitBtn13Click();
            return true;
        }
        if (key == Qt::Key_Delete) {
            deleteSelectedLine();
            return true;
        }
        if (enter) {
            if (RzBitBtn7->isEnabled())
                RzBitBtn7->click();
            return true;
        }
        // A digit opens the quantity editor with that digit as the new quantity, e.g. pressing 5
        // sets quantity 5 and recomputes the amount; later digits are typed into the editor.
        if (plain && key >= Qt::Key_0 && key <= Qt::Key_9 && RzListView1->currentItem()) {
            openEditor(RzListView1->currentItem(), ColQty);
            RzEdit9->setText(e->text());
            editorEdited(RzEdit9->text());
            return true;
        }
        return false;
    }
    if (w == RzEdit9) {
        // Enter ends editing; the values are already in the line, since each edit writes them.
        if (enter) {
            closeEditor();
            return true;
        }
        // Right moves to the other cell only from the end of the text with nothing selected, so it
        // still moves the cursor inside the value first.
        if (key == Qt::Key_Right && RzEdit9->cursorPosition() == RzEdit9->text().size() && !RzEdit9->hasSelectedText()) {
            moveEditor(0, 1);
            return true;
        }
        if (key == Qt::Key_Left && RzEdit9->cursorPosition() == 0 && !RzEdit9->hasSelectedText()) {
            moveEditor(0, -1);
            return true;
        }
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            moveEditor(key == Qt::Key_Down ? 1 : -1, 0);
            return true;
        }
        return false;
    }
    // Enter in the remark never adds a new line: with no phrase panel it confirms the sale,
    // otherwise one phrase is taken at once and several send focus to the grid.
    if (w == RzMemo2 && enter) {
        if (pan_Re->isHidden()) {
            if (RzBitBtn7->isEnabled())
                RzBitBtn7->click();
        } else {
            Query *q = m_dm->ADOQcxfx2;
            if (q->Active() && q->RecordCount() == 1)
                RzBitBtn1Click();
            else if (q->Active() && q->RecordCount() > 1)
                DBGridEh2->setFocus();
        }
        return true;
    }
    if (w == DBGridEh2 && enter) {
        RzBitBtn1Click();
        return true;
    }
    // Any other control on the Enter path moves to the next one.
    if (enter && w && m_enterNext.contains(w))
        return enterInExamination(w);
    return false;
}
