/*
 * The parameter dialog, with three tabs. The first holds receipt, display, backup, reminder,
 * point, optometry and checkout parameters, the second data maintenance and workstation settings,
 * the third short-message settings. The constructor builds the tabs and connects their buttons,
 * then FormCreate fills the controls from the INI file. On the first show, FormShow reads the
 * warehouses and the database parameters and hides the tabs the operator has no right to. Each
 * save button writes only its own group, to the INI file or through ParamOps, and saving the first
 * tab ends the program.
 */
#include "admin/pxtcssz.h"
#include "widgets/PasswordBox.h"
#include "widgets/FormKit.h"
#include "admin/ParamOps.h"
#include "admin/WorkstationCipher.h"
#include "widgets/Navigation.h"
#include "widgets/Hooks.h"
#include "admin/Pxtyzm.h"
#include "core/Ui.h"
#include "data/Pdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

// A static registrar ties the RzBmpButton3 name to a function that builds this dialog on the stack
// and runs it modally.
static FormRegistrar registerParameterDialog(QStringLiteral("RzBmpButton3"), [](TFdm *dm, QWidget *mainWindow) {
    TFxtcssz form(dm, mainWindow);
    Ui::instance().execModal(&form);
});

namespace {

// Item texts of RzComboBox5, which is saved and loaded by text; index 0 is the not-allowed item.
const QString kAllowed = QStringLiteral("允许");
const QString kNotAllowed = QStringLiteral("不允许");

// The boxes of "数据初始化" in the order in which they are cleared.
const char *const kInitBoxes[] = {"消费明细", "用户信息", "付款方式", "员工信息", "项目资料", "客户资料",
                                  "营业数据", "充值历史", "积分明细", "库存清零", "进货单据", "盘点单据",
                                  "调拨单据", "报损单据", "验光单",   "回访信息", "积分清零"};

// Default captions of the six item attribute boxes, by index.
const char *const kItemFieldTexts[] = {"屈光度", "散光度", "颜色", "型号规格", "材质", "加膜情况"};

// Enter in a box must never press a button of this dialog ("保存" ends the program).
QPushButton *button(const char *name, const QString &caption, bool enabled = true)
{
    // Created without a parent; adding it to a page's layout gives it one.
    auto *b = makeButton(nullptr, QLatin1String(name), caption);
    // Passing false lets the maintenance buttons start disabled.
    b->setEnabled(enabled);
    return b;
}

QLineEdit *edit(const char *name, const QString &text = QString())
{
    auto *e = named(new QLineEdit(text), name);
    return e;
}

QCheckBox *check(const char *name, const QString &caption) { return named(new QCheckBox(caption), name); }

QSpinBox *spin(const char *name, int min, int max, int value)
{
    auto *s = named(new QSpinBox, name);
    // The range is set before the value: a QSpinBox starts with a range of 0 to 99, so setting 15
    // first would work but -1 would be clamped.
    s->setRange(min, max);
    s->setValue(value);
    s->setMinimumWidth(90);
    return s;
}

// A line of captions and controls: QStrings become labels.
QHBoxLayout *line(std::initializer_list<QVariant> parts)
{
    auto *row = new QHBoxLayout;
    for (const QVariant &p : parts) {
        // Only a QString becomes a label; every other part must come from w(), since it is read
        // back as a QWidget pointer.
        if (p.typeId() == QMetaType::QString)
            row->addWidget(new QLabel(p.toString()));
        else
            row->addWidget(p.value<QWidget *>());
    }
    // The stretch keeps each line's controls packed to the left.
    row->addStretch();
    return row;
}

// Wrapping the widget as a QWidget pointer keeps widgets apart from caption strings in line().
QVariant w(QWidget *widget) { return QVariant::fromValue(widget); }

// Keeps the followers enabled exactly while the leader is.
class EnabledFollower : public QObject {
public:
    // Parented to the leader, so the follower is deleted with it; the first sync applies the
    // leader's state at once.
    EnabledFollower(QWidget *leader, QList<QCheckBox *> followers) : QObject(leader), m_followers(std::move(followers))
    {
        leader->installEventFilter(this);
        sync(leader);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            sync(static_cast<QWidget *>(watched));
        // Returns false, so the leader still receives every event.
        return false;
    }

private:
    void sync(QWidget *leader)
    {
        for (QCheckBox *box : m_followers)
            box->setEnabled(leader->isEnabled());
    }
    QList<QCheckBox *> m_followers;
};

// The follower is owned by the leader, so nothing has to keep the new object.
void followEnabled(QWidget *leader, const QList<QCheckBox *> &followers) { new EnabledFollower(leader, followers); }

// "0.00" of a stored value; text that is not a number stays as it is.
QString twoDecimals(const Field &f)
{
    // A null field shows an empty box rather than "0.00".
    if (f.isNull())
        return QString();
    bool ok = false;
    const double v = f.asString().trimmed().toDouble(&ok);
    // "1.5" becomes "1.50" and "-5" becomes "-5.00"; "abc" is shown unchanged.
    return ok ? QString::number(v, 'f', 2) : f.asString();
}

} // namespace

// The INI keys of the account under this workstation's current cipher.
QString TFxtcssz::accountNameKey(const QString &programFolder) { return ShortMessageAccount::nameKey(programFolder); }
QString TFxtcssz::accountPassKey(const QString &programFolder) { return ShortMessageAccount::passKey(programFolder); }

TFxtcssz::TFxtcssz(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fxtcssz"));
    setWindowTitle(QStringLiteral("参数设置"));

    // The tab builders create every member widget, so they must run before any connect below.
    RzPageControl1 = named(new QTabWidget(this), "RzPageControl1");
    TabSheet1 = named(buildParameterTab(), "TabSheet1");
    TabSheet2 = named(buildMaintenanceTab(), "TabSheet2");
    TabSheet3 = named(buildOtherTab(), "TabSheet3");
    RzPageControl1->addTab(TabSheet1, QStringLiteral("参数设置"));
    RzPageControl1->addTab(TabSheet2, QStringLiteral("数据维护"));
    RzPageControl1->addTab(TabSheet3, QStringLiteral("其它设置"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RzPageControl1);
    resize(900, 640);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn1Click);
    // The first tab's cancel and the third tab's close both reject without saving.
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn8, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn37, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn37Click);
    // The receipt layout of the chosen paper opens in the template designer, behind the
    // security code; without a designer the link stays disabled.
    RzURLLabel1->setEnabled(bool(reportHooks().designTemplate));
    connect(RzURLLabel1, &QPushButton::clicked, this, [this] {
        // The designer hook is checked again at click time, and the security code dialog must be
        // passed first.
        if (!reportHooks().designTemplate || !TFxtyzm::verify(m_dm, this))
            return;
        // Indexed like the paper combo items 58, 76, 80 and 普通; an index outside 0 to 3, such as
        // -1, picks the first layout.
        static const char16_t *names[] = {u"收费单58", u"收费单76", u"收费单80", u"收费单"};
        const int paper = RzComboBox2->currentIndex();
        reportHooks().designTemplate(m_dm, this, QString::fromUtf16(names[paper >= 0 && paper <= 3 ? paper : 0]));
    });
    connect(RzBitBtn21, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn21Click);
    connect(RzBitBtn10, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn10Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn6Click);
    connect(RzBitBtn5, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn5Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &TFxtcssz::RzBitBtn7Click);
    // Switching the radio buttons toggles both of them, so the handler runs twice and picks the
    // same page each time.
    connect(RzRadioButton10, &QRadioButton::toggled, this, &TFxtcssz::RzRadioButtonClick);
    connect(RzRadioButton9, &QRadioButton::toggled, this, &TFxtcssz::RzRadioButtonClick);

    // Workstation switches of "数据维护", written on every click.
    const struct {
        QCheckBox *box;
        const char *section;
        const char *key;
    } switches[] = {{RzCheckBox31, "SYD", "SYD_KFSEE"},
                    {RzCheckBox24, "SYD", "SYD_YY"},
                    {RzCheckBox25, "SYD", "SYD_KF"},
                    {RzCheckBox26, "WIN", "WinTime_ZD"},
                    {RzCheckBox30, "WIN", "WinTime_JH"}};
    // clicked is emitted by user clicks only, not by setChecked, so loading the boxes never writes
    // the INI file back.
    for (const auto &s : switches) {
        // Copies of the names are captured, since the struct array ends with the constructor.
        const QString section = QLatin1String(s.section), key = QLatin1String(s.key);
        QCheckBox *box = s.box;
        connect(box, &QCheckBox::clicked, this,
                [this, box, section, key] { m_dm->Config->writeBool(section, key, box->isChecked()); });
    }

    // The filter keeps non-letters out of the shop code box.
    RzEdit19->installEventFilter(this);

    // Only INI values are read here; the database values come in FormShow on the first show.
    FormCreate();
}

QWidget *TFxtcssz::buildParameterTab()
{
    // Parentless until addTab takes it.
    auto *page = new QWidget;

    // Receipt printing.
    auto *print = new QGroupBox(QStringLiteral("小票打印设置"));
    RzComboBox1 = named(new QComboBox, "RzComboBox1");
    // Editable, so a saved printer that is not installed can still be shown and kept.
    RzComboBox1->setEditable(true);
    RzComboBox1->setMinimumWidth(200);
    RzComboBox2 = named(new QComboBox, "RzComboBox2");
    // The item order gives Print_FM: 0 for 58 up to 3 for 普通.
    RzComboBox2->addItems({QStringLiteral("58"), QStringLiteral("76"), QStringLiteral("80"), QStringLiteral("普通")});
    RzEdit5 = edit("RzEdit5");
    RzEdit6 = edit("RzEdit6");
    RzEdit7 = edit("RzEdit7");
    RzEdit8 = edit("RzEdit8");
    RzCheckBox11 = check("RzCheckBox11", QStringLiteral("直接打印"));
    RzSpinEdit1 = spin("RzSpinEdit1", 1, 100, 1);
    RzCheckBox13 = check("RzCheckBox13", QStringLiteral("打印后开钱箱"));
    // Disabled until the constructor finds a template designer.
    RzURLLabel1 = button("RzURLLabel1", QStringLiteral("结账单打印格式设计"), false);
    RzURLLabel1->setFlat(true);
    RzURLLabel1->setStyleSheet(QStringLiteral("QPushButton { color: blue; text-decoration: underline; border: none; }"
                                              "QPushButton:disabled { color: gray; }"));
    auto *printForm = new QFormLayout;
    printForm->addRow(QStringLiteral("打印机选择："), RzComboBox1);
    printForm->addRow(QStringLiteral("打印机幅面："), RzComboBox2);
    printForm->addRow(QStringLiteral("小票标题一："), RzEdit5);
    printForm->addRow(QStringLiteral("小票标题二："), RzEdit6);
    printForm->addRow(QStringLiteral("小票尾注一："), RzEdit7);
    printForm->addRow(QStringLiteral("小票尾注二："), RzEdit8);
    auto *printBox = new QVBoxLayout(print);
    printBox->addLayout(printForm);
    printBox->addLayout(line({w(RzCheckBox11), QStringLiteral("份数："), w(RzSpinEdit1), w(RzCheckBox13)}));
    printBox->addLayout(line({w(RzURLLabel1)}));

    // Customer display.
    auto *display = new QGroupBox(QStringLiteral("客显设置"));
    RzCheckBox18 = check("RzCheckBox18", QStringLiteral("启用客显,"));
    RzComboBox15 = named(new QComboBox, "RzComboBox15");
    // Items COM1 to COM16; FormCreate and RzBitBtn1Click treat the index as the port number minus
    // one.
    for (int i = 1; i <= 16; ++i)
        RzComboBox15->addItem(QStringLiteral("COM%1").arg(i));
    RzEdit18 = edit("RzEdit18");
    RzEdit18->setMaximumWidth(80);
    auto *displayBox = new QVBoxLayout(display);
    displayBox->addLayout(line({w(RzCheckBox18), QStringLiteral("客显端口号："), w(RzComboBox15),
                                QStringLiteral("波特率："), w(RzEdit18)}));

    // Backup folder.
    auto *backup = new QGroupBox(QStringLiteral("数据库备份路径设置"));
    RzEdit33 = edit("RzEdit33");
    RzBitBtn37 = button("RzBitBtn37", QStringLiteral("选择"));
    auto *backupBox = new QHBoxLayout(backup);
    backupBox->addWidget(new QLabel(QStringLiteral("数据库备份路径设置为")));
    backupBox->addWidget(RzEdit33, 1);
    backupBox->addWidget(RzBitBtn37);

    // Reminders.
    auto *remind = new QGroupBox(QStringLiteral("提醒设置"));
    // These three spin boxes accept -1 as their lowest value.
    RzSpinEdit2 = spin("RzSpinEdit2", -1, 10000000, -1);
    RzSpinEdit3 = spin("RzSpinEdit3", -1, 10000000, 0);
    RzSpinEdit7 = spin("RzSpinEdit7", -1, 10000000, 15);
    auto *remindBox = new QVBoxLayout(remind);
    remindBox->addLayout(line({QStringLiteral("会员生日提前"), w(RzSpinEdit2), QStringLiteral("天提醒。")}));
    remindBox->addLayout(line({QStringLiteral("项目过期提前"), w(RzSpinEdit3), QStringLiteral("天提醒。")}));
    remindBox->addLayout(line({QStringLiteral("客户未到店超"), w(RzSpinEdit7), QStringLiteral("天提醒。")}));

    // Member points.
    auto *member = new QGroupBox(QStringLiteral("会员参数设置"));
    // The yuan amount per point cannot go below 1.
    RzSpinEdit5 = spin("RzSpinEdit5", 1, 10000000, 10);
    RzSpinEdit4 = spin("RzSpinEdit4", 0, 100000, 0);
    RzCheckBox9 = check("RzCheckBox9", QStringLiteral("允许会员多级积分"));
    auto *memberBox = new QVBoxLayout(member);
    memberBox->addLayout(line({QStringLiteral("会员消费"), w(RzSpinEdit5), QStringLiteral("元积一分。")}));
    memberBox->addLayout(line({QStringLiteral("当会员积"), w(RzSpinEdit4), QStringLiteral("分时他的介绍人积1分。")}));
    memberBox->addLayout(line({w(RzCheckBox9)}));

    // Optometry value lists.
    auto *optometry = new QGroupBox(QStringLiteral("验光信息设置"));
    // Design defaults as text; loadParameters replaces all five only when the spectacle range row
    // exists.
    RzEdit1 = edit("RzEdit1", QStringLiteral("10.00"));
    RzEdit2 = edit("RzEdit2", QStringLiteral("-5.00"));
    RzEdit3 = edit("RzEdit3", QStringLiteral("8.00"));
    RzEdit4 = edit("RzEdit4", QStringLiteral("0.25"));
    RzEdit24 = edit("RzEdit24", QStringLiteral("-5.00"));
    auto *optometryGrid = new QGridLayout(optometry);
    optometryGrid->addWidget(new QLabel(QStringLiteral("最大屈光度：")), 0, 0);
    optometryGrid->addWidget(RzEdit1, 0, 1);
    optometryGrid->addWidget(new QLabel(QStringLiteral("最小屈光度：")), 0, 2);
    optometryGrid->addWidget(RzEdit2, 0, 3);
    optometryGrid->addWidget(new QLabel(QStringLiteral("最大散光度：")), 1, 0);
    optometryGrid->addWidget(RzEdit3, 1, 1);
    optometryGrid->addWidget(new QLabel(QStringLiteral("最小散光度：")), 1, 2);
    optometryGrid->addWidget(RzEdit24, 1, 3);
    optometryGrid->addWidget(new QLabel(QStringLiteral("递进光度：")), 2, 0);
    optometryGrid->addWidget(RzEdit4, 2, 1);

    // Checkout.
    auto *checkout = new QGroupBox(QStringLiteral("结账收费"));
    // The three mode boxes are not exclusive, so more than one can be ticked; loading ticks at
    // most one.
    RzCheckBox27 = check("RzCheckBox27", QStringLiteral("四舍五入"));
    RzCheckBox28 = check("RzCheckBox28", QStringLiteral("直接舍去"));
    RzCheckBox29 = check("RzCheckBox29", QStringLiteral("进一法"));
    // When both precision boxes are ticked, saving keeps whole yuan; when neither is, it keeps two
    // decimals.
    RzCheckBox1 = check("RzCheckBox1", QStringLiteral("应收金额保留到元"));
    RzCheckBox2 = check("RzCheckBox2", QStringLiteral("应收金额保留到角"));
    RzSpinEdit6 = spin("RzSpinEdit6", 0, 1000000000, 0);
    RzComboBox5 = named(new QComboBox, "RzComboBox5");
    // Index 0 is 不允许, so that is the default.
    RzComboBox5->addItems({kNotAllowed, kAllowed});
    auto *checkoutBox = new QVBoxLayout(checkout);
    checkoutBox->addLayout(line({w(RzCheckBox27), w(RzCheckBox28), w(RzCheckBox29)}));
    checkoutBox->addLayout(line({w(RzCheckBox1), w(RzCheckBox2)}));
    checkoutBox->addLayout(line({w(RzSpinEdit6), QStringLiteral("积分兑换1元;且")}));
    checkoutBox->addLayout(line({QStringLiteral("结账时"), w(RzComboBox5), QStringLiteral("手动更改。")}));

    // These buttons belong to the first tab only.
    RzBitBtn1 = button("RzBitBtn1", QStringLiteral("保存"));
    RzBitBtn2 = button("RzBitBtn2", QStringLiteral("取消"));

    auto *left = new QVBoxLayout;
    left->addWidget(print);
    left->addWidget(display);
    left->addWidget(backup);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(checkout);
    right->addWidget(member);
    right->addWidget(optometry);
    right->addWidget(remind);
    right->addStretch();
    auto *columns = new QHBoxLayout;
    // Equal stretch gives each column half the width.
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(page);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget *TFxtcssz::buildMaintenanceTab()
{
    auto *page = new QWidget;

    // Data initialisation, backup, restore, member removal and password reset: their
    // buttons are wired by the data maintenance functions.
    auto *init = new QGroupBox(QStringLiteral("数据初始化"));
    auto *initGrid = new QGridLayout;
    int n = 0;
    for (const char *caption : kInitBoxes) {
        auto *box = new QCheckBox(QString::fromUtf8(caption));
        // The object names RzCheckBoxInit1 to RzCheckBoxInit17 follow kInitBoxes, and initBoxes
        // keeps the same order.
        box->setObjectName(QStringLiteral("RzCheckBoxInit%1").arg(n + 1));
        initBoxes << box;
        // Four boxes per row, so the 17 boxes fill rows 0 to 3 and put the last one alone on row
        // 4.
        initGrid->addWidget(box, n / 4, n % 4);
        ++n;
    }
    RzBitBtn33 = button("RzBitBtn33", QStringLiteral("全选"), false);
    RzBitBtn34 = button("RzBitBtn34", QStringLiteral("全不选"), false);
    // Disabled; because followEnabled below ties the init boxes to it, they start disabled too.
    RzBitBtn30 = button("RzBitBtn30", QStringLiteral("确认初始化"), false);
    auto *initBox = new QVBoxLayout(init);
    initBox->addLayout(initGrid);
    initBox->addLayout(line({w(RzBitBtn33), w(RzBitBtn34), w(RzBitBtn30)}));
    // The boxes can be ticked only while "确认初始化" can be pressed.
    followEnabled(RzBitBtn30, initBoxes);

    auto *backup = new QGroupBox(QStringLiteral("数据备份与恢复"));
    RzBitBtn31 = button("RzBitBtn31", QStringLiteral("数据备份"), false);
    RzBitBtn32 = button("RzBitBtn32", QStringLiteral("数据恢复"), false);
    RzBitBtn35 = button("RzBitBtn35", QStringLiteral("导入客户资料"), false);
    auto *backupBox = new QVBoxLayout(backup);
    backupBox->addLayout(line({w(RzBitBtn31), w(RzBitBtn32), w(RzBitBtn35)}));

    auto *member = new QGroupBox(QStringLiteral("会员数据维护"));
    RzEdit14 = edit("RzEdit14");
    RzEdit15 = edit("RzEdit15");
    RzBitBtn3 = button("RzBitBtn3", QStringLiteral("确定清除"), false);
    RzBitBtn4 = button("RzBitBtn4", QStringLiteral("确定初始化"), false);
    auto *resetLabel = new QLabel(QStringLiteral("的卡号密码为273849。"));
    resetLabel->setObjectName(QStringLiteral("labResetPassword"));
    auto *memberBox = new QVBoxLayout(member);
    memberBox->addLayout(line({QStringLiteral("清除会员卡号为："), w(RzEdit14), QStringLiteral("的所有信息。"), w(RzBitBtn3)}));
    memberBox->addLayout(line({QStringLiteral("初始化卡号为："), w(RzEdit15), w(resetLabel), w(RzBitBtn4)}));

    // Workstation switches.
    auto *station = new QGroupBox(QStringLiteral("本机设置"));
    RzCheckBox31 = check("RzCheckBox31", QStringLiteral("库存不足不允许销售"));
    RzCheckBox24 = check("RzCheckBox24", QStringLiteral("仅看本店营业数据"));
    RzCheckBox25 = check("RzCheckBox25", QStringLiteral("仅用本店库房"));
    RzCheckBox26 = check("RzCheckBox26", QStringLiteral("本机允许更改结算日期"));
    RzCheckBox30 = check("RzCheckBox30", QStringLiteral("本机允许更改进货日期"));
    // Hidden until Ctrl+S in keyPressEvent shows them.
    RzCheckBox24->hide();
    RzCheckBox25->hide();
    auto *stationGrid = new QGridLayout(station);
    stationGrid->addWidget(RzCheckBox31, 0, 0);
    stationGrid->addWidget(RzCheckBox26, 0, 1);
    stationGrid->addWidget(RzCheckBox30, 0, 2);
    stationGrid->addWidget(RzCheckBox24, 1, 0);
    stationGrid->addWidget(RzCheckBox25, 1, 1);

    // Captions of the member custom fields and the item attributes.
    auto captions = [](const QString &title, const char *buttonName, QList<QLineEdit *> &edits,
                       const std::function<QString(int)> &designText, QPushButton **saveButton) {
        auto *group = new QGroupBox(title);
        auto *grid = new QGridLayout(group);
        for (int i = 0; i < 6; ++i) {
            auto *e = new QLineEdit(designText(i));
            // Names such as RzBitBtn21_1 are built from the save button's name.
            e->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(buttonName)).arg(i + 1));
            edits << e;
            // Two label and box pairs per row: i 3 gives row 1, with the label in column 2 and the
            // box in column 3.
            grid->addWidget(new QLabel(QStringLiteral("自定义%1显示名称：").arg(i + 1)), i / 2, (i % 2) * 2);
            grid->addWidget(e, i / 2, (i % 2) * 2 + 1);
        }
        *saveButton = button(buttonName, QStringLiteral("保存设置"));
        // The save button sits under the three rows, at the right of the last column.
        grid->addWidget(*saveButton, 3, 3, Qt::AlignRight);
        return group;
    };
    // The button pointer is written through saveButton, so RzBitBtn21 and RzBitBtn10 exist before
    // the constructor connects them.
    auto *customerFields = captions(QStringLiteral("客户信息字段设置"), "RzBitBtn21", customerFieldEdits,
                                    [](int i) { return QStringLiteral("自定义%1").arg(i + 1); }, &RzBitBtn21);
    auto *itemFields = captions(QStringLiteral("项目信息字段设置"), "RzBitBtn10", itemFieldEdits,
                                [](int i) { return QString::fromUtf8(kItemFieldTexts[i]); }, &RzBitBtn10);

    auto *shop = new QGroupBox(QStringLiteral("分店模式设置"));
    RzEdit19 = edit("RzEdit19");
    RzEdit19->setMaximumWidth(120);
    // The input method is off, so composed text cannot reach the box; eventFilter handles the keys
    // themselves.
    RzEdit19->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzEdit19->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhUppercaseOnly);
    RzBitBtn6 = button("RzBitBtn6", QStringLiteral("保存设置"));
    // '\r' in the text is turned into '\n', so the note breaks onto two lines.
    auto *note = new QLabel(QStringLiteral("注意：1、一个主机一个唯一的标识码;\r      2、标识码采用英文大写的一个或多个字母组合。")
                                .replace(QLatin1Char('\r'), QLatin1Char('\n')));
    note->setStyleSheet(QStringLiteral("color: #b00000;"));
    auto *shopBox = new QVBoxLayout(shop);
    shopBox->addLayout(line({QStringLiteral("本店标识码："), w(RzEdit19), w(RzBitBtn6)}));
    shopBox->addWidget(note);

    auto *warehouse = new QGroupBox(QStringLiteral("库房信息设置"));
    // Filled by FormShow; its rows line up with baseCodes.
    RzComboBox3 = named(new QComboBox, "RzComboBox3");
    RzComboBox3->setMinimumWidth(160);
    RzBitBtn5 = button("RzBitBtn5", QStringLiteral("保存设置"));
    auto *warehouseBox = new QVBoxLayout(warehouse);
    warehouseBox->addLayout(line({QStringLiteral("本机所在分库："), w(RzComboBox3), w(RzBitBtn5)}));

    auto *left = new QVBoxLayout;
    left->addWidget(init);
    left->addWidget(backup);
    left->addWidget(member);
    left->addWidget(station);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(customerFields);
    right->addWidget(itemFields);
    right->addWidget(shop);
    right->addWidget(warehouse);
    right->addStretch();
    auto *layout = new QHBoxLayout(page);
    layout->addLayout(left, 1);
    layout->addLayout(right, 1);
    return page;
}

QWidget *TFxtcssz::buildOtherTab()
{
    auto *page = new QWidget;
    auto *group = new QGroupBox(QStringLiteral("短信设置"));

    Edit1 = edit("Edit1");
    RzRadioButton10 = named(new QRadioButton(QStringLiteral("通过短信猫")), "RzRadioButton10");
    RzRadioButton9 = named(new QRadioButton(QStringLiteral("通过平台群发")), "RzRadioButton9");
    // The modem option stays checked until FormCreate reads the INI file.
    RzRadioButton10->setChecked(true);

    modemPage = named(new QWidget, "modemPage");
    RzSpinEdit14 = spin("RzSpinEdit14", 0, 100, 0);
    auto *modemNote = new QLabel(QStringLiteral("注：该功能需要有西门子芯片短信猫的支持；端口号说明：0为红外接口，1,2,3,...为串口；资费按照所使用的手机卡资费进行。"));
    modemNote->setWordWrap(true);
    auto *modemBox = new QVBoxLayout(modemPage);
    modemBox->addLayout(line({QStringLiteral("短信猫的端口号设置为"), w(RzSpinEdit14)}));
    modemBox->addWidget(modemNote);
    modemBox->addStretch();

    platformPage = named(new QWidget, "platformPage");
    RzEdit31 = edit("RzEdit31");
    RzEdit32 = edit("RzEdit32");
    maskWithStars(RzEdit32);
    auto *platformForm = new QFormLayout(platformPage);
    platformForm->addRow(QStringLiteral("帐户名："), RzEdit31);
    platformForm->addRow(QStringLiteral("账户密码："), RzEdit32);

    smsPages = named(new QStackedWidget, "smsPages");
    // Page 0 is the modem page and page 1 the platform page; RzRadioButtonClick picks between
    // them.
    smsPages->addWidget(modemPage);
    smsPages->addWidget(platformPage);

    // RzBitBtn7Click writes this box to DXQF.
    RzCheckBox104 = check("RzCheckBox104", QStringLiteral("启用短信群发"));
    RzBitBtn7 = button("RzBitBtn7", QStringLiteral("保存"));
    RzBitBtn8 = button("RzBitBtn8", QStringLiteral("关闭"));

    auto *box = new QVBoxLayout(group);
    box->addLayout(line({QStringLiteral("签名："), w(Edit1)}));
    box->addLayout(line({w(RzRadioButton10), w(RzRadioButton9)}));
    box->addWidget(smsPages);
    box->addLayout(line({w(RzCheckBox104)}));
    Edit1->setMinimumWidth(240);
    RzEdit31->setMinimumWidth(240);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn7);
    buttons->addWidget(RzBitBtn8);
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(group);
    layout->addStretch();
    layout->addLayout(buttons);
    return page;
}

void TFxtcssz::FormCreate()
{
    SystemIni *ini = m_dm->Config;

    RzComboBox1->addItems(QPrinterInfo::availablePrinterNames());
    // On the editable combo this shows the saved name even when it is not among the printers added
    // above.
    RzComboBox1->setCurrentText(ini->sydPrint());

    RzEdit5->setText(ini->Title1());
    RzEdit6->setText(ini->Title2());
    RzEdit7->setText(ini->last1());
    RzEdit8->setText(ini->last2());
    RzCheckBox11->setChecked(ini->Print());
    RzSpinEdit1->setValue(ini->Print_count());
    RzComboBox2->setCurrentIndex(ini->Print_FM());
    // Without a saved path, the Autobak folder inside the program folder is shown.
    RzEdit33->setText(ini->readString(QStringLiteral("Dbpth"), QStringLiteral("Dbpath1"),
                                      m_dm->ProgramFolder + QStringLiteral("Autobak/")));
    RzSpinEdit2->setValue(ini->EMPBIRTH());
    RzSpinEdit3->setValue(ini->KCYXQ());
    RzSpinEdit7->setValue(ini->EMPREASH());
    Edit1->setText(ini->readString(QStringLiteral("DXQM"), QStringLiteral("DXQM")));
    RzSpinEdit14->setValue(ini->readInteger(QStringLiteral("InforCom"), QStringLiteral("InforCom"), 0));
    RzCheckBox13->setChecked(ini->MeMony_box());
    RzCheckBox18->setChecked(ini->CUS_SHOW());
    // The stored port number is shifted to the combo's zero-based index.
    RzComboBox15->setCurrentIndex(ini->CUS_COM() - 1);
    RzEdit18->setText(ini->CUS_PORT());
    RzCheckBox31->setChecked(ini->SYD_KFSEE());

    // InforWake defaults to true, so a missing key means the modem option. Only when InforWake is
    // false and DXQF is true are the platform option and its account loaded.
    if (ini->readBool(QStringLiteral("InforWake"), QStringLiteral("InforWake"), true)) {
        RzRadioButton10->setChecked(true);
    } else if (ini->readBool(QStringLiteral("DXQF"), QStringLiteral("DXQF"), false)) {
        RzRadioButton9->setChecked(true);
        QString name, pass;
        // Reading may also move an account kept under the legacy cipher to the current cipher,
        // which writes the INI file.
        ShortMessageAccount::read(*ini, m_dm->ProgramFolder, &name, &pass);
        RzEdit31->setText(name);
        RzEdit32->setText(pass);
    }
    // Called explicitly because checking an already checked button emits no toggled signal.
    RzRadioButtonClick();
}

void TFxtcssz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // FormShow runs on the first show only, so hiding and showing again keeps what was typed.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFxtcssz::FormShow()
{
    // Warehouses of the shop; the workstation's one selected (the last row with its code).
    baseCodes.clear();
    RzComboBox3->clear();
    const QString base = m_dm->Config->BASE();
    // When no row has the workstation's code, the first warehouse is selected.
    int selected = 0;
    try {
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        // execute fills fields and rows; only rows is read, with column 0 as the code and column 1
        // as the name.
        m_dm->execute(QStringLiteral("select code,mc from Base"), {}, &fields, &rows);
        for (const auto &r : rows) {
            const QString code = Field(QString(), r.value(0)).asString().trimmed();
            if (code == base)
                selected = int(baseCodes.size());
            baseCodes << code;
            RzComboBox3->addItem(Field(QString(), r.value(1)).asString().trimmed());
        }
        // An empty Base table leaves nothing selected, and RzBitBtn5Click then refuses to save.
        RzComboBox3->setCurrentIndex(baseCodes.isEmpty() ? -1 : selected);

        // Skipped as well when the warehouse query throws, since both share one try block.
        loadParameters();
    } catch (const DbError &) {
        // A database that cannot be read leaves the design values.
    }

    // Only the first two tabs depend on rights; the third is never hidden here, so the loop below
    // always finds a tab.
    RzPageControl1->setTabVisible(0, m_dm->Session.right(QStringLiteral("WH_CS")));
    RzPageControl1->setTabVisible(1, m_dm->Session.right(QStringLiteral("WH_SJ")));
    for (int i = 0; i < RzPageControl1->count(); ++i)
        if (RzPageControl1->isTabVisible(i)) {
            RzPageControl1->setCurrentIndex(i);
            break;
        }

    SystemIni *ini = m_dm->Config;
    // These switches are read here rather than in FormCreate; RzCheckBox31 is the one read there.
    RzCheckBox24->setChecked(ini->SYD_YY());
    RzCheckBox25->setChecked(ini->SYD_KF());
    RzCheckBox26->setChecked(ini->WinTime_ZD());
    RzCheckBox30->setChecked(ini->WinTime_JH());
}

void TFxtcssz::loadParameters()
{
    // Boxes whose row is missing keep their design values.
    const ParamOps::ParameterTab v = ParamOps::loadParameterTab(m_dm);
    if (v.hasRounding) {
        const QString mode = v.roundingMode.toString();
        // The stored values "45", "-" and "+" tick one box each; any other value ticks none.
        RzCheckBox27->setChecked(mode == QLatin1String("45"));
        RzCheckBox28->setChecked(mode == QLatin1String("-"));
        RzCheckBox29->setChecked(mode == QLatin1String("+"));
        // "0" ticks the yuan box, "0.0" the jiao box and "0.00" neither, matching what
        // RzBitBtn1Click saves.
        RzCheckBox1->setChecked(v.roundingPrecision == QLatin1String("0"));
        RzCheckBox2->setChecked(v.roundingPrecision == QLatin1String("0.0"));
    }
    if (v.hasYuanPerPoint)
        RzSpinEdit5->setValue(v.yuanPerPoint);
    if (v.hasReferral) {
        RzSpinEdit4->setValue(v.referralPoints);
        RzCheckBox9->setChecked(v.multiLevelReferral);
    }
    // A null code keeps the box text, while an empty one clears it.
    if (!v.shopCode.isNull())
        RzEdit19->setText(v.shopCode);
    if (v.hasPointsPayment) {
        RzSpinEdit6->setValue(v.pointsPerYuan);
        // On this non-editable combo only a matching item text is selected; any other text leaves
        // the selection as it was.
        RzComboBox5->setCurrentText(v.manualPoints);
    }
    if (v.hasSpectacleRange) {
        RzEdit1->setText(twoDecimals(v.sphereMaxValue));
        RzEdit2->setText(twoDecimals(v.sphereMinValue));
        RzEdit3->setText(twoDecimals(v.cylinderMaxValue));
        RzEdit4->setText(twoDecimals(v.stepValue));
        RzEdit24->setText(twoDecimals(v.cylinderMinValue));
    }
    // value(i) yields empty text past the list's end, so four stored captions blank the fifth and
    // sixth boxes; an empty list leaves all six.
    for (int i = 0; i < 6 && !v.customerCaptions.isEmpty(); ++i)
        customerFieldEdits.at(i)->setText(v.customerCaptions.value(i));
    for (int i = 0; i < 6 && !v.itemCaptions.isEmpty(); ++i)
        itemFieldEdits.at(i)->setText(v.itemCaptions.value(i));
}

void TFxtcssz::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_S && (event->modifiers() & Qt::ControlModifier)) {
        // Both boxes follow RzCheckBox24's state, so they show and hide together.
        const bool show = RzCheckBox24->isHidden();
        RzCheckBox24->setVisible(show);
        RzCheckBox25->setVisible(show);
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TFxtcssz::eventFilter(QObject *watched, QEvent *event)
{
    // The shop code box takes letters and Backspace; other typed characters beep.
    if (watched == RzEdit19 && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        // Keys with no text, such as arrows and Shift, pass, and so do the listed editing and
        // focus keys and Ctrl+S.
        const bool passes = text.isEmpty() || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Escape
                            || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab
                            || (key->key() == Qt::Key_S && (key->modifiers() & Qt::ControlModifier));
        // Only ASCII letters count, and lower case passes here as well as upper case.
        bool letters = !text.isEmpty();
        for (QChar c : text)
            letters = letters && ((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z')));
        if (!passes && !letters) {
            Ui::instance().beep();
            // Consumed, so the character is not inserted.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFxtcssz::RzBitBtn1Click()
{
    ParamOps::ParameterTab v;
    v.sydPrint = RzComboBox1->currentText();
    v.Title1 = RzEdit5->text();
    v.Title2 = RzEdit6->text();
    v.last1 = RzEdit7->text();
    v.last2 = RzEdit8->text();
    v.Print = RzCheckBox11->isChecked();
    v.Print_count = RzSpinEdit1->value();
    v.Print_FM = RzComboBox2->currentIndex();
    v.Dbpath1 = RzEdit33->text();
    v.EMPBIRTH = RzSpinEdit2->value();
    v.KCYXQ = RzSpinEdit3->value();
    v.MeMony_box = RzCheckBox13->isChecked();
    v.CUS_SHOW = RzCheckBox18->isChecked();
    // Back from the zero-based index to the port number.
    v.CUS_COM = RzComboBox15->currentIndex() + 1;
    v.CUS_PORT = RzEdit18->text();
    v.EMPREASH = RzSpinEdit7->value();

    // The first ticked mode box in the order shown; none leaves the mode null.
    if (RzCheckBox27->isChecked())
        v.roundingMode = QStringLiteral("45");
    else if (RzCheckBox28->isChecked())
        v.roundingMode = QStringLiteral("-");
    else if (RzCheckBox29->isChecked())
        v.roundingMode = QStringLiteral("+");
    // Yuan wins when both precision boxes are ticked; when neither is, "0.00" is saved.
    v.roundingPrecision = RzCheckBox1->isChecked()   ? QStringLiteral("0")
                          : RzCheckBox2->isChecked() ? QStringLiteral("0.0")
                                                     : QStringLiteral("0.00");
    v.yuanPerPoint = RzSpinEdit5->value();
    v.sphereMax = RzEdit1->text();
    v.sphereMin = RzEdit2->text();
    v.cylinderMax = RzEdit3->text();
    v.step = RzEdit4->text();
    v.cylinderMin = RzEdit24->text();
    v.referralPoints = RzSpinEdit4->value();
    v.multiLevelReferral = RzCheckBox9->isChecked();
    v.pointsPerYuan = RzSpinEdit6->value();
    v.manualPoints = RzComboBox5->currentText();

    try {
        // Scoped inside the try block, so the normal cursor returns before either message.
        WaitCursor wait;
        ParamOps::saveParameterTab(m_dm, v);
    } catch (const std::exception &) {
        Ui::instance().inform(QStringLiteral("保存失败！"));
        return;
    }
    Ui::instance().inform(QStringLiteral("保存成功,重启软件生效！"));
    // The program ends after saving, and the message says the values take effect only after a
    // restart.
    Ui::instance().terminate();
}

void TFxtcssz::RzBitBtn37Click()
{
    // A save-file dialog picks the backup path; the chosen file name goes into the box, and
    // cancelling leaves the box unchanged.
    const QString path = Ui::instance().saveFileName(this, QStringLiteral("选择眼镜店数据库自动备份的文件夹"),
                                                     m_dm->ProgramFolder + QStringLiteral("眼镜店数据备份"),
                                                     QStringLiteral("数据库文件(*.dat)"));
    if (!path.isEmpty())
        RzEdit33->setText(path);
    RzPageControl1->setCurrentWidget(TabSheet1);
}

void TFxtcssz::saveFieldCaptions(const QString &code, const QList<QLineEdit *> &edits)
{
    QStringList captions;
    // Captions go in box order, so box 1 gives the first entry.
    for (QLineEdit *e : edits)
        captions << e->text();
    try {
        ParamOps::saveFieldCaptions(m_dm, code, captions);
    } catch (const std::exception &) {
        Ui::instance().inform(QStringLiteral("保存失败！"));
        return;
    }
    Ui::instance().inform(QStringLiteral("保存成功！"));
}

void TFxtcssz::RzBitBtn21Click() { saveFieldCaptions(QStringLiteral("CUSTOMER_ZDY"), customerFieldEdits); }

void TFxtcssz::RzBitBtn10Click() { saveFieldCaptions(QStringLiteral("XFXM_ZDY"), itemFieldEdits); }

void TFxtcssz::RzBitBtn6Click()
{
    try {
        // The box text is passed as it stands, without trimming.
        ParamOps::saveShopCode(m_dm, RzEdit19->text());
    } catch (const std::exception &) {
        Ui::instance().inform(QStringLiteral("保存失败！"));
        return;
    }
    Ui::instance().inform(QStringLiteral("保存成功！"));
}

void TFxtcssz::RzBitBtn5Click()
{
    const int index = RzComboBox3->currentIndex();
    // The index check refuses an empty combo (-1); the warehouse code, not the shown name, is
    // written.
    if (index < 0 || index >= baseCodes.size()
        || !m_dm->Config->writeString(QStringLiteral("BASE"), QStringLiteral("BASE"), baseCodes.at(index))) {
        Ui::instance().inform(QStringLiteral("保存失败！"));
        return;
    }
    Ui::instance().inform(QStringLiteral("保存成功！"));
}

void TFxtcssz::RzRadioButtonClick()
{
    // The platform page shows only while RzRadioButton9 is checked; otherwise the modem page
    // shows.
    smsPages->setCurrentWidget(RzRadioButton9->isChecked() ? platformPage : modemPage);
}

void TFxtcssz::RzBitBtn7Click()
{
    WaitCursor wait;
    SystemIni *ini = m_dm->Config;
    bool written = true;
    // The account is written only in platform mode; modem mode leaves any stored account in place.
    if (RzRadioButton9->isChecked()) {
        const QString name = RzEdit31->text().trimmed();
        const QString pass = RzEdit32->text().trimmed();
        if (name.isEmpty()) {
            Ui::instance().inform(QStringLiteral("账号不能为空！"));
            RzEdit31->setFocus();
            return;
        }
        if (pass.isEmpty()) {
            Ui::instance().inform(QStringLiteral("密码不能为空！"));
            RzEdit32->setFocus();
            return;
        }
        written = ShortMessageAccount::write(*ini, m_dm->ProgramFolder, name, pass);
    }
    // The && chain stops at the first failed write, so after a failed account write none of these
    // settings are written.
    written = written && ini->writeString(QStringLiteral("DXQM"), QStringLiteral("DXQM"), Edit1->text())
              && ini->writeBool(QStringLiteral("InforWake"), QStringLiteral("InforWake"), RzRadioButton10->isChecked())
              && ini->writeBool(QStringLiteral("DXQF"), QStringLiteral("DXQF"), RzCheckBox104->isChecked())
              && ini->writeInteger(QStringLiteral("InforCom"), QStringLiteral("InforCom"), RzSpinEdit14->value());
    Ui::instance().inform(written ? QStringLiteral("保存成功！") : QStringLiteral("保存失败！"));
}
