/*
 * Builds and drives the main window: a title strip, a page control of nine tabs and a status bar,
 * whose widgets carry fixed object names looked up later with findChild. A static registrar puts
 * the window factory and the rights loader into the start-up hooks. The constructor fills session
 * values from the configuration and builds the tabs; the first programmatic show runs FormShow,
 * which picks the visible tabs by work mode, and LoadRights enables buttons and sets custom
 * captions after the operator is known. Buttons open forms through Navigation, gated by
 * rightAllows; keys are previewed through an application-wide event filter, and closing is decided
 * by a modal exit dialog.
 */
#include "app/pmain.h"
#include "admin/Rights.h"
#include "core/Clock.h"
#include "widgets/Hooks.h"
#include "widgets/Navigation.h"
#include "app/Startup.h"
#include "core/Ui.h"
#include "app/pxttc.h"
#include "widgets/DBGrid.h"
#include "data/Pdm.h"
#include "util/Lunar.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
// The main window is created by start-up before the login.
struct MainWindowRegistrar {
    MainWindowRegistrar()
    {
        // Set during static initialisation of g_mainWindowRegistrar, before lensoraMain reads the
        // hooks.
        startupHooks().createMainWindow = [](TFdm *dm) -> QWidget * {
            // Window captions are exactly the forms' own: the desktop adds no program name.
            QGuiApplication::setApplicationDisplayName(QString());
            return new TFmain(dm);
        };
        // When the widget is a TFmain its LoadRights also updates buttons and captions; any other
        // widget, or null, gets only Rights::Load.
        startupHooks().loadRights = [](TFdm *dm, QWidget *mainWindow, const QString &code) {
            if (auto *main = qobject_cast<TFmain *>(mainWindow))
                return main->LoadRights(code);
            return Rights::Load(dm, code);
        };
    }
} g_mainWindowRegistrar;

// Captions of TabSheet1 to TabSheet9 in order: entry n-1 names tab n, and tabs 6 to 9 are the role
// tabs.
const char *const kTabNames[] = {"日常业务", "会员管理", "数据报表", "基础资料", "库房管理",
                                 "客户挂号", "客户验光", "客户配镜", "客户收费"};

// The six custom captions of the sale screen before the shop names them.
const char *const kZdyCaptions[] = {"自定义一：", "自定义二：", "自定义三：", "自定义四：", "自定义五：", "自定义六："};

// Object name of tab n, e.g. 3 gives "TabSheet3".
QString tabSheetName(int n) { return QStringLiteral("TabSheet%1").arg(n); }
} // namespace

const QVector<TFmain::NavButton> &TFmain::navButtons()
{
    // Each entry holds object name, caption, tab and hidden; tab 0 puts the button in the title
    // strip and 2 to 5 on that navigation page, in this order. Hidden buttons are still created,
    // so findChild and the rights reach them.
    static const QVector<NavButton> buttons = {
        // Title strip.
        {QStringLiteral("RzBmpButton3"), QStringLiteral("系统设置"), 0, false},
        {QStringLiteral("RzBmpButton2"), QStringLiteral("退出系统"), 0, false},
        {QStringLiteral("RzBmpButton1"), QStringLiteral("在线升级"), 0, false},
        // 会员管理
        {QStringLiteral("RzBmpButton4"), QStringLiteral("客户登记"), 2, false},
        {QStringLiteral("RzBmpButton5"), QStringLiteral("积分冲减"), 2, false},
        {QStringLiteral("RzBmpButton6"), QStringLiteral("预付款充值"), 2, false},
        {QStringLiteral("RzBmpButton7"), QStringLiteral("客户基本信息"), 2, false},
        {QStringLiteral("RzBmpButton8"), QStringLiteral("生日提醒"), 2, false},
        // 数据报表
        {QStringLiteral("RzBmpButton10"), QStringLiteral("配镜明细"), 3, false},
        {QStringLiteral("RzBmpButton11"), QStringLiteral("收款历史"), 3, false},
        {QStringLiteral("RzBmpButton9"), QStringLiteral("充值记录"), 3, false},
        {QStringLiteral("RzBmpButton40"), QStringLiteral("积分换购"), 3, false},
        {QStringLiteral("RzBmpButton27"), QStringLiteral("销售排行"), 3, false},
        {QStringLiteral("RzBmpButton37"), QStringLiteral("利润分析"), 3, true},
        {QStringLiteral("RzBmpButton28"), QStringLiteral("客户排行"), 3, true},
        // 基础资料
        {QStringLiteral("RzBmpButton14"), QStringLiteral("镜片管理"), 4, false},
        {QStringLiteral("RzBmpButton13"), QStringLiteral("镜架管理"), 4, false},
        {QStringLiteral("RzBmpButton15"), QStringLiteral("太阳镜管理"), 4, false},
        {QStringLiteral("RzBmpButton16"), QStringLiteral("老花镜管理"), 4, false},
        {QStringLiteral("RzBmpButton12"), QStringLiteral("护理产品"), 4, false},
        {QStringLiteral("RzBmpButton17"), QStringLiteral("隐形镜片"), 4, false},
        {QStringLiteral("RzBmpButton19"), QStringLiteral("用户设置"), 4, false},
        {QStringLiteral("RzBmpButton20"), QStringLiteral("客户类别"), 4, false},
        {QStringLiteral("RzBmpButton18"), QStringLiteral("付款方式"), 4, false},
        {QStringLiteral("RzBmpButton21"), QStringLiteral("员工档案"), 4, false},
        {QStringLiteral("RzBmpButton32"), QStringLiteral("分库设置"), 4, false},
        {QStringLiteral("RzBmpButton26"), QStringLiteral("供货商管理"), 4, false},
        {QStringLiteral("RzBmpButton45"), QStringLiteral("其它设置"), 4, false},
        // 库房管理
        {QStringLiteral("RzBmpButton24"), QStringLiteral("库房进货"), 5, false},
        {QStringLiteral("RzBmpButton30"), QStringLiteral("库房盘点"), 5, false},
        {QStringLiteral("RzBmpButton23"), QStringLiteral("当前库存"), 5, false},
        {QStringLiteral("RzBmpButton25"), QStringLiteral("有效期报警"), 5, false},
        {QStringLiteral("RzBmpButton48"), QStringLiteral("库存报警"), 5, false},
        {QStringLiteral("RzBmpButton49"), QStringLiteral("验收记录单"), 5, false},
        {QStringLiteral("RzBmpButton29"), QStringLiteral("库存调拨"), 5, false},
        {QStringLiteral("RzBmpButton22"), QStringLiteral("进货历史"), 5, false},
        {QStringLiteral("RzBmpButton46"), QStringLiteral("调拨查询"), 5, false},
        {QStringLiteral("RzBmpButton31"), QStringLiteral("盘点统计"), 5, false},
    };
    return buttons;
}

TFmain::TFmain(TFdm *dm, QWidget *parent) : QMainWindow(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fmain"));
    setWindowTitle(QStringLiteral("Lensora"));
    resize(1280, 720);

    // FormCreate
    AppSession &s = m_dm->Session;
    // Cleared so that switching to the sale tab does not reload the staff lists until staff are
    // edited; RzPageControl1Change consumes the flag.
    s.staffListsOutdated = false;
    s.version = QStringLiteral("V5.3");
    // The version is written back to the configuration on every start.
    m_dm->Config->writeString(QStringLiteral("ver"), QStringLiteral("ver1"), s.version);
    s.lunarToday = LunarAsSolarDate(LunarDateText(Clock::now().date(), Clock::now().date().year()));
    s.posCode = m_dm->Config->Asyd();
    s.warehouseCode = m_dm->Config->BASE();
    s.customerDisplay = m_dm->Config->CUS_SHOW();
    // A non-numeric CUS_PORT gives a speed of 0 through toInt.
    s.customerDisplaySpeed = m_dm->Config->CUS_PORT().trimmed().toInt();

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(createTitleStrip());

    RzPageControl1 = new QTabWidget(central);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    for (int n = 1; n <= 9; ++n) {
        // Tab 1 is built just below from the sale hook, tabs 2 to 5 are navigation pages and 6 to
        // 9 role pages; page is null only for tab 1 until then.
        QWidget *page = n == 1 ? nullptr : n <= 5 ? createNavPage(n) : createRolePage(n);
        if (n == 1) {
            page = new QWidget;
            auto *l = new QVBoxLayout(page);
            l->setContentsMargins(0, 0, 0, 0);
            // The hook's widget is used when the hook is set and returns one; otherwise the local
            // sale screen with the same control names fills the tab.
            QWidget *sale = mainHooks().createSaleScreen ? mainHooks().createSaleScreen(m_dm, this) : nullptr;
            l->addWidget(sale ? sale : createSaleStandIn());
        }
        page->setObjectName(tabSheetName(n));
        RzPageControl1->addTab(page, QString::fromUtf8(kTabNames[n - 1]));
    }
    layout->addWidget(RzPageControl1, 1);
    setCentralWidget(central);
    // Connected after the tabs exist, so the currentChanged sent when the first tab is added does
    // not reach RzPageControl1Change.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, &TFmain::RzPageControl1Change);

    createStatusBar();

    // Timer1 is only created here: FormShow starts it, and Timer1Timer stops it at its first
    // timeout one second later.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFmain::Timer1Timer);

    // Buttons are enabled against the session's rights as they stand now; LoadRights and FormShow
    // repeat this once the operator is known.
    updateNavigation();
    // An application-wide filter sees key presses before the focused widget does; eventFilter
    // keeps only those meant for this window, and the destructor removes it.
    qApp->installEventFilter(this);

    // Opens the customer display only when the configuration turns it on and a hook is set.
    if (s.customerDisplay && mainHooks().openCustomerDisplay)
        mainHooks().openCustomerDisplay(m_dm, this);
}

TFmain::~TFmain()
{
    // qApp is checked because the window may be destroyed after the application object.
    if (qApp)
        qApp->removeEventFilter(this);
}

QWidget *TFmain::createTitleStrip()
{
    auto *strip = new QFrame(this);
    strip->setObjectName(QStringLiteral("RzPanel1"));
    strip->setFrameShape(QFrame::StyledPanel);
    // The style sheet uses object-name selectors, so only the strip and the labsoft label are
    // coloured.
    strip->setStyleSheet(QStringLiteral("#RzPanel1 { background: #1f4e79; } #labsoft { color: white; }"));
    auto *l = new QHBoxLayout(strip);
    // The application title, two blanks and the version.
    auto *labsoft = new QLabel(QStringLiteral("Lensora") + QStringLiteral("  ") + m_dm->Session.version, strip);
    labsoft->setObjectName(QStringLiteral("labsoft"));
    QFont f = labsoft->font();
    f.setPointSize(18);
    f.setBold(true);
    labsoft->setFont(f);
    l->addWidget(labsoft);
    l->addStretch();
    // Only tab-0 entries are placed here, in table order: settings, exit, update.
    for (const NavButton &b : navButtons()) {
        if (b.tab != 0)
            continue;
        auto *btn = new QPushButton(b.caption, strip);
        btn->setObjectName(b.name);
        btn->setMinimumSize(88, 32);
        btn->setFocusPolicy(Qt::NoFocus);
        l->addWidget(btn);
    }
    // The three buttons come from navButtons above, so findChild finds them; settings opens
    // through Navigation, exit closes the window through the exit dialog, and update runs
    // RzBmpButton1Click.
    connect(strip->findChild<QPushButton *>(QStringLiteral("RzBmpButton3")), &QPushButton::clicked, this,
            [this] { openFromButton(QStringLiteral("RzBmpButton3")); });
    connect(strip->findChild<QPushButton *>(QStringLiteral("RzBmpButton2")), &QPushButton::clicked, this, &QWidget::close);
    connect(strip->findChild<QPushButton *>(QStringLiteral("RzBmpButton1")), &QPushButton::clicked, this,
            &TFmain::RzBmpButton1Click);
    return strip;
}

QWidget *TFmain::createNavPage(int tab)
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    outer->addStretch();
    int n = 0;
    for (const NavButton &b : navButtons()) {
        if (b.tab != tab)
            continue;
        auto *btn = new QPushButton(b.caption, page);
        btn->setObjectName(b.name);
        btn->setMinimumSize(140, 72);
        QFont f = btn->font();
        f.setPointSize(12);
        btn->setFont(f);
        if (b.hidden) {
            btn->hide();
        } else {
            // Visible buttons fill rows of six: the eighth visible one (n = 7) goes to row 1,
            // column 1.
            grid->addWidget(btn, n / 6, n % 6);
            ++n;
        }
        // The name is copied into the lambda so each button opens its own entry.
        const QString name = b.name;
        connect(btn, &QPushButton::clicked, this, [this, name] { openFromButton(name); });
    }
    // Column 6 takes the spare width, keeping the six button columns at their size on the left.
    grid->setColumnStretch(6, 1);
    return page;
}

QWidget *TFmain::createSaleStandIn()
{
    auto *w = new QWidget;
    w->setObjectName(QStringLiteral("SaleScreen"));
    auto *l = new QVBoxLayout(w);

    auto *top = new QHBoxLayout;
    auto *member = new QGroupBox(QStringLiteral("客户信息"), w);
    auto *mf = new QGridLayout(member);
    for (int i = 0; i < 6; ++i) {
        auto *lab = new QLabel(QString::fromUtf8(kZdyCaptions[i]), member);
        lab->setObjectName(QStringLiteral("zdylab%1").arg(i + 1));
        // Six caption and value pairs in two rows of three: field i sits in row i/3, caption at
        // column (i%3)*2 and value beside it, so zdylab5 lands in row 1, columns 2 and 3.
        mf->addWidget(lab, i / 3, (i % 3) * 2);
        auto *val = new QLabel(member);
        val->setObjectName(QStringLiteral("zd%1lab").arg(i + 1));
        mf->addWidget(val, i / 3, (i % 3) * 2 + 1);
    }
    auto *add = new QPushButton(QStringLiteral("增加客户"), member);
    add->setObjectName(QStringLiteral("RzBitBtn10"));
    // The stand-in's buttons stay disabled whatever the rights: nothing behind them yet.
    add->setProperty("standIn", true);
    add->setEnabled(false);
    mf->addWidget(add, 0, 6);
    top->addWidget(member, 1);

    auto *exam = new QTabWidget(w);
    exam->setObjectName(QStringLiteral("RzPageControl2"));
    for (const char *t : {"一、验光信息", "双眼视功能检查", "调节功能", "辐辏功能"})
        exam->addTab(new QWidget, QString::fromUtf8(t));
    top->addWidget(exam, 2);
    l->addLayout(top);

    auto *search = new QHBoxLayout;
    search->addWidget(new QLabel(QStringLiteral("关键字检索："), w));
    auto *edit8 = new QLineEdit(w);
    edit8->setObjectName(QStringLiteral("RzEdit8"));
    search->addWidget(edit8, 1);
    search->addWidget(new QLabel(QStringLiteral("销售日期："), w));
    auto *date = new QDateEdit(w);
    date->setObjectName(QStringLiteral("RzDateTimePicker3"));
    date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    date->setCalendarPopup(true);
    search->addWidget(date);
    l->addLayout(search);

    auto *picker = new QFrame(w);
    picker->setObjectName(QStringLiteral("Xmkcpan"));
    picker->setFrameShape(QFrame::Box);
    auto *pl = new QVBoxLayout(picker);
    auto *grid5 = new DBGrid(m_dm->DScxfx1, picker);
    grid5->setObjectName(QStringLiteral("DBGridEh5"));
    // Column order matters: Xmbm is column 0, so the six KcZD columns are 5 to 10, the indexes
    // LoadRights renames through setGridTitle(picker, 5 + n).
    QVector<DBGridColumn> pickerColumns{DBGridColumn(QStringLiteral("Xmbm")).hidden(),
                                       DBGridColumn(QStringLiteral("xmmc"), QStringLiteral("项目名称")),
                                       DBGridColumn(QStringLiteral("xmxsj"), QStringLiteral("销售价")).format(QStringLiteral("0.00")),
                                       DBGridColumn(QStringLiteral("zsl"), QStringLiteral("库存")),
                                       DBGridColumn(QStringLiteral("Xmdw"), QStringLiteral("单位"))};
    for (int i = 1; i <= 6; ++i)
        pickerColumns << DBGridColumn(QStringLiteral("KcZD%1").arg(i), QStringLiteral("自定义%1").arg(i));
    pickerColumns << DBGridColumn(QStringLiteral("yxq"), QStringLiteral("有效期至")).format(QStringLiteral("yyyy-mm-dd"))
                  << DBGridColumn(QStringLiteral("ph"), QStringLiteral("批号"))
                  << DBGridColumn(QStringLiteral("xmcj"), QStringLiteral("厂家"));
    grid5->setColumns(pickerColumns);
    pl->addWidget(grid5);
    // The picker starts hidden; Escape hides it again before it would close the window.
    picker->hide();
    l->addWidget(picker);

    auto *list = new QTreeWidget(w);
    list->setObjectName(QStringLiteral("RzListView1"));
    // After the blank first column and six fixed ones, the six custom columns are 7 to 12, which
    // LoadRights renames with setText(7 + n).
    QStringList listTitles{QString(), QStringLiteral("项目编码"), QStringLiteral("项目名称"), QStringLiteral("项目类型"),
                           QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")};
    for (int i = 1; i <= 6; ++i)
        listTitles << QStringLiteral("自定义%1").arg(i);
    listTitles << QStringLiteral("有效期至") << QStringLiteral("批号") << QStringLiteral("id");
    list->setHeaderLabels(listTitles);
    list->setRootIsDecorated(false);
    l->addWidget(list, 1);

    auto *bottom = new QHBoxLayout;
    auto *total = new QLabel(QStringLiteral("消费合计￥：0.00"), w);
    total->setObjectName(QStringLiteral("labzje"));
    bottom->addWidget(total);
    bottom->addStretch();
    auto *pay = new QPushButton(QStringLiteral("确认收费[End]"), w);
    pay->setObjectName(QStringLiteral("RzBitBtn7"));
    // Marked like RzBitBtn10, so LoadRights keeps it disabled and the End key, which clicks only
    // an enabled RzBitBtn7, passes through.
    pay->setProperty("standIn", true);
    pay->setEnabled(false);
    pay->setMinimumSize(140, 40);
    bottom->addWidget(pay);
    l->addLayout(bottom);
    return w;
}

QWidget *TFmain::createRolePage(int tab)
{
    auto *page = new QWidget;
    auto *l = new QVBoxLayout(page);
    // Tab 6 gets an entry form; tabs 7 to 9 get a one-column tree named RzTreeView1 to RzTreeView3
    // with the tab's caption as header.
    if (tab == 6) {
        // Registration entry panel.
        auto *box = new QGroupBox(QStringLiteral("客户挂号登记"), page);
        auto *f = new QFormLayout(box);
        f->addRow(QStringLiteral("客户姓名："), new QLineEdit(box));
        f->addRow(QStringLiteral("联系电话："), new QLineEdit(box));
        f->addRow(QStringLiteral("备注："), new QLineEdit(box));
        l->addWidget(box);
        l->addStretch();
    } else {
        auto *tree = new QTreeWidget(page);
        tree->setObjectName(QStringLiteral("RzTreeView%1").arg(tab - 6));
        tree->setHeaderLabels({QString::fromUtf8(kTabNames[tab - 1])});
        l->addWidget(tree);
    }
    return page;
}

void TFmain::createStatusBar()
{
    auto *bar = new QStatusBar(this);
    bar->setObjectName(QStringLiteral("RzPanel7"));
    bar->setSizeGripEnabled(false);
    m_clock = new QLabel(bar);
    m_clock->setObjectName(QStringLiteral("RzClockStatus1"));
    m_clock->setMinimumWidth(160);
    bar->addWidget(m_clock);
    // Pane 2 holds the key help, pane 3 the operator FormShow writes, pane 4 the work-station role
    // FormShow writes in collaborative mode.
    const char *const panes[][2] = {{"RzStatusPane2", "F12钱箱;F2最小化;Esc退出"}, {"RzStatusPane3", "操作员:"},
                                    {"RzStatusPane4", ""}};
    for (const auto &p : panes) {
        auto *lab = new QLabel(QString::fromUtf8(p[1]), bar);
        lab->setObjectName(QString::fromLatin1(p[0]));
        lab->setMinimumWidth(180);
        lab->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(lab);
    }
    setStatusBar(bar);
    // The clock is filled once right away so it is not blank during the first second, then every
    // 1000 ms.
    auto tick = [this] { m_clock->setText(Clock::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))); };
    tick();
    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(1000);
    connect(m_clockTimer, &QTimer::timeout, this, tick);
    m_clockTimer->start();
}

bool TFmain::rightAllows(const QString &buttonName) const
{
    const AppSession &s = m_dm->Session;
    // Checked before the rights table, so any table entry for the settings button is not
    // consulted.
    if (buttonName == QLatin1String("RzBmpButton3"))
        return s.right(QStringLiteral("WH_CS")) || s.right(QStringLiteral("WH_SJ"));
    // The first table entry listing the button decides; a button listed by no entry is always
    // allowed.
    for (const RightDef &d : Rights::table())
        if (d.buttons.contains(buttonName))
            return s.right(d.column);
    return true;
}

void TFmain::updateNavigation()
{
    for (const NavButton &b : navButtons()) {
        auto *btn = findChild<QPushButton *>(b.name);
        if (!btn)
            continue;
        // The close and update buttons belong to this window itself.
        const bool own = b.name == QLatin1String("RzBmpButton2") || b.name == QLatin1String("RzBmpButton1");
        // Exit and update stay enabled regardless; any other button needs both a registered opener
        // and the right, so a button with no form behind it is disabled.
        btn->setEnabled(own || (Navigation::hasOpener(b.name) && rightAllows(b.name)));
    }
}

void TFmain::openFromButton(const QString &name)
{
    const FormOpener open = Navigation::opener(name);
    // The same gate as in updateNavigation is applied again at click time.
    if (open && rightAllows(name))
        open(m_dm, this);
}

bool TFmain::LoadRights(const QString &code)
{
    // A failed load leaves buttons and captions as they were and returns false.
    if (!Rights::Load(m_dm, code))
        return false;
    // Navigation buttons, and the sale-screen buttons guarded by a right.
    updateNavigation();
    QStringList nav;
    for (const NavButton &b : navButtons())
        nav << b.name;
    // Buttons named in the rights table but not in navButtons are looked up anywhere in the
    // window; each is enabled by its right unless it carries the standIn property, and a name not
    // found is skipped.
    for (const RightDef &d : Rights::table())
        for (const QString &name : d.buttons)
            if (!nav.contains(name))
                if (auto *b = findChild<QAbstractButton *>(name))
                    b->setEnabled(m_dm->Session.right(d.column) && !b->property("standIn").toBool());

    const QStringList valueFields{QStringLiteral("Zmvalue"), QStringLiteral("Zmvalue1"), QStringLiteral("Zmvalue2"),
                                  QStringLiteral("Zmvalue3"), QStringLiteral("Zmvalue4"), QStringLiteral("Zmvalue5")};
    // Collects the six Zmvalue columns, trimmed, of the first xtcs row with the given code, read
    // from ADOQpub after HasRows; false when no such row exists, leaving values empty.
    auto readSix = [&](const QString &parameter, QStringList &values) {
        if (!m_dm->HasRows(QStringLiteral("select top 1 * from xtcs where code=") + TFdm::Quoted(parameter)))
            return false;
        for (const QString &f : valueFields)
            values << m_dm->ADOQpub->FieldByName(f).asString().trimmed();
        return true;
    };

    // Captions of the member custom fields.
    QStringList zdy;
    // Each caption is written to the configuration under ZDYn, empty ones too; only a non-empty
    // caption replaces its label's text, with a full-width colon added.
    if (readSix(QStringLiteral("CUSTOMER_ZDY"), zdy)) {
        for (int i = 0; i < 6; ++i) {
            const QString key = QStringLiteral("ZDY%1").arg(i + 1);
            m_dm->Config->writeString(key, key, zdy[i]);
            if (!zdy[i].isEmpty())
                if (auto *lab = findChild<QLabel *>(QStringLiteral("zdylab%1").arg(i + 1)))
                    lab->setText(zdy[i] + QStringLiteral("："));
        }
    }

    // Captions of the item custom attributes.
    QStringList attrs;
    if (readSix(QStringLiteral("XFXM_ZDY"), attrs)) {
        auto *picker = findChild<QWidget *>(QStringLiteral("DBGridEh5"));
        auto *list = findChild<QTreeWidget *>(QStringLiteral("RzListView1"));
        for (int n = 0; n < 6; ++n) {
            // An empty attribute keeps the default 自定义n titles and is not written to the
            // configuration.
            if (attrs[n].isEmpty())
                continue;
            if (picker)
                setGridTitle(picker, 5 + n, attrs[n]);
            if (list && list->headerItem())
                list->headerItem()->setText(7 + n, attrs[n]);
            m_dm->Config->writeString(QStringLiteral("XFXMZDY"), QStringLiteral("XFXMZDY%1").arg(n + 1), attrs[n]);
        }
    }
    return true;
}

void TFmain::setGridTitle(QWidget *grid, int column, const QString &title)
{
    // The title is set through whichever kind of view grid is: DBGrid, a table widget (creating a
    // missing header item), or any item view with a model; other widgets are left as they are.
    if (auto *dbgrid = qobject_cast<DBGrid *>(grid)) {
        dbgrid->setColumnTitle(column, title);
        return;
    }
    if (auto *table = qobject_cast<QTableWidget *>(grid)) {
        if (QTableWidgetItem *item = table->horizontalHeaderItem(column))
            item->setText(title);
        else
            table->setHorizontalHeaderItem(column, new QTableWidgetItem(title));
        return;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(grid))
        if (view->model())
            view->model()->setHeaderData(column, Qt::Horizontal, title);
}

// tabSheet counts from 1 like the TabSheet names, so the index is one less.
void TFmain::setTabShown(int tabSheet, bool shown) { RzPageControl1->setTabVisible(tabSheet - 1, shown); }

void TFmain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Restoring from the task bar is not a new show.
    if (!event->spontaneous() && !m_shownOnce) {
        m_shownOnce = true;
        FormShow();
    }
}

void TFmain::FormShow()
{
    AppSession &s = m_dm->Session;
    MainHooks &hooks = mainHooks();
    updateNavigation();
    if (hooks.prepareSaleList)
        hooks.prepareSaleList(m_dm, this);

    auto *statusRole = findChild<QLabel *>(QStringLiteral("RzStatusPane4"));
    // GL_WORK_NET 1 is collaborative mode with the sale tab hidden: GL_WORK_ZD 0 to 3 leaves one
    // role tab, 4 keeps tabs 2 to 5 and hides the role tabs, and any other value changes nothing
    // more.
    if (m_dm->Config->GL_WORK_NET() == 1) {
        // Collaborative workstation: one role tab, no sale screen.
        setTabShown(1, false);
        struct Role {
            const char *text;
            int shown;
            QVector<int> hidden;
        };
        static const Role roles[] = {
            {"协同工作:挂号室", 6, {2, 3, 4, 5, 7, 8, 9}},
            {"协同工作:验光室", 7, {2, 3, 4, 5, 6, 8, 9}},
            {"协同工作:配镜室", 8, {2, 3, 4, 5, 6, 7, 9}},
            {"协同工作:收费处", 9, {2, 3, 4, 5, 6, 7, 8}},
            {"", 2, {6, 7, 8, 9}},
        };
        const int zd = m_dm->Config->GL_WORK_ZD();
        if (zd >= 0 && zd <= 4) {
            const Role &r = roles[zd];
            statusRole->setText(QString::fromUtf8(r.text));
            for (int t : r.hidden)
                setTabShown(t, false);
            setTabShown(r.shown, true);
            // The shown tab becomes current, e.g. zd 1 selects tab 7 at index 6.
            RzPageControl1->setCurrentIndex(r.shown - 1);
        }
    } else {
        // Normal mode hides every role tab and opens on the sale tab with the keyword field
        // focused.
        for (int t = 6; t <= 9; ++t)
            setTabShown(t, false);
        if (hooks.loadSaleScreen)
            hooks.loadSaleScreen(m_dm, this);
        setTabShown(1, true);
        RzPageControl1->setCurrentIndex(0);
        if (auto *edit = findChild<QLineEdit *>(QStringLiteral("RzEdit8")))
            edit->setFocus();
    }

    const QDate today = Clock::now().date();
    // followUpDate lies SY_CAll days after today, e.g. 3 days from the 10th gives the 13th.
    followUpDate = today.addDays(m_dm->Config->SY_CAll());
    findChild<QLabel *>(QStringLiteral("RzStatusPane3"))->setText(QStringLiteral("操作员:") + s.operatorCode);
    // Each session starts with no customer selected.
    s.customerNo.clear();
    Timer1->start();
    if (auto *date = findChild<QDateEdit *>(QStringLiteral("RzDateTimePicker3"))) {
        // The sale date comes from ServerTime rather than Clock::now, and can be changed only when
        // WinTime_ZD allows it.
        date->setDate(m_dm->ServerTime(QStringLiteral("YYYY-MM-DD")).date());
        date->setEnabled(m_dm->Config->WinTime_ZD());
    }
    // The examination tabs go back to the first only when the sale tab is both current and
    // visible.
    if (RzPageControl1->currentIndex() == 0 && RzPageControl1->isTabVisible(0))
        if (auto *exam = findChild<QTabWidget *>(QStringLiteral("RzPageControl2")))
            exam->setCurrentIndex(0);
}

void TFmain::RzPageControl1Change(int index)
{
    AppSession &s = m_dm->Session;
    // The flag is consumed on the first switch to index 0, so one round of staff edits reloads the
    // four lists once.
    if (index == 0 && s.staffListsOutdated) {
        s.staffListsOutdated = false;
        if (mainHooks().reloadStaffLists)
            mainHooks().reloadStaffLists(m_dm, this);
    }
}

void TFmain::Timer1Timer()
{
    // Fires once per run.
    Timer1->stop();
    MainHooks &hooks = mainHooks();
    // Birthday and lapsed checks are skipped when their setting is negative; the follow-up check
    // runs whenever its hook is set, all on the single timeout.
    if (m_dm->Config->EMPBIRTH() >= 0 && hooks.birthdayCheck)
        hooks.birthdayCheck(m_dm, this);
    if (hooks.followUpCheck)
        hooks.followUpCheck(m_dm, this);
    if (m_dm->Config->EMPREASH() >= 0 && hooks.lapsedCheck)
        hooks.lapsedCheck(m_dm, this);
}

bool TFmain::eventFilter(QObject *watched, QEvent *event)
{
    // The window previews every key typed into it.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this) {
        auto *ke = static_cast<QKeyEvent *>(event);
        if (ke->modifiers() == Qt::NoModifier || ke->modifiers() == Qt::KeypadModifier)
            if (handleHotkey(ke->key()))
                return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool TFmain::handleHotkey(int key)
{
    switch (key) {
    case Qt::Key_Escape: {
        // Escape first hides the item picker when it is visible; only otherwise does it close the
        // window, which still goes through the exit dialog.
        auto *picker = findChild<QWidget *>(QStringLiteral("Xmkcpan"));
        if (picker && picker->isVisibleTo(this))
            picker->hide();
        else
            close();
        return true;
    }
    case Qt::Key_F2:
        showMinimized();
        return true;
    case Qt::Key_F12:
        // F12 is swallowed even when no cash-drawer hook is set.
        if (mainHooks().openCashDrawer)
            mainHooks().openCashDrawer(m_dm, this);
        return true;
    case Qt::Key_End: {
        // End clicks the charge button only when it exists and is enabled; otherwise the key goes
        // on to the focused widget.
        auto *pay = findChild<QAbstractButton *>(QStringLiteral("RzBitBtn7"));
        if (pay && pay->isEnabled()) {
            pay->click();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

bool TFmain::FormCloseQuery()
{
    // exitAllowed is reset before the dialog, so the window closes only when the dialog sets it;
    // the wait cursor covers just the dialog's construction.
    m_dm->Session.exitAllowed = false;
    std::unique_ptr<TFxttc> dialog;
    {
        WaitCursor wait;
        dialog = std::make_unique<TFxttc>(m_dm, this);
    }
    Ui::instance().execModal(dialog.get());
    return m_dm->Session.exitAllowed;
}

void TFmain::closeEvent(QCloseEvent *event)
{
    // Every close request, from the exit button, Escape or the window frame, goes through the exit
    // dialog.
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

void TFmain::RzBmpButton1Click()
{
    // The updater is an outside program, named in System.ini and looked for in the
    // program folder first, then on the search path.
    const QString command = m_dm->Config->updaterCommand().trimmed();
    // The command is split like a shell line: the first word is the program and the rest its
    // arguments, so "upd -q" runs upd with -q.
    QStringList args = QProcess::splitCommand(command);
    const QString program = args.isEmpty() ? QString() : args.takeFirst();
    QString path;
    if (!program.isEmpty()) {
        const QFileInfo direct(program);
        const QFileInfo inFolder(m_dm->ProgramFolder + program);
        // An absolute path counts only if that file exists; a relative name is tried in the
        // program folder, then on the search path.
        if (direct.isAbsolute())
            path = direct.isFile() ? direct.absoluteFilePath() : QString();
        else if (inFolder.isFile())
            path = inFolder.absoluteFilePath();
        else
            path = QStandardPaths::findExecutable(program);
    }
    if (path.isEmpty()) {
        Ui::instance().inform(QStringLiteral("找不到升级程序“%1”，请检查 System.ini 中 [Programs] Updater 的设置！")
                                  .arg(program.isEmpty() ? command : program));
        return;
    }
    // The updater starts detached, with the program folder as its working directory.
    if (!Ui::instance().startProgram(path, args, m_dm->ProgramFolder))
        Ui::instance().inform(QStringLiteral("升级程序“%1”无法启动！").arg(path));
}
