/*
 * Shows the member list. The filters (date mode, date range, level, search field and keyword) go
 * to MemberList::build, and the resulting SQL runs on the data module's shared query ADOQcxfx,
 * whose rows the grid shows. Buttons open the member editor in new or edit mode. The context menu
 * opens the card-change form, and two hooks handle points and history. After the editor or the
 * card change, the list is searched again. ADOQcxfx is closed around the registered form and in
 * the destructor. The date mode is saved to config key CZsj whenever the dialog closes.
 */
#include "members/Pkhjbxxgl.h"

#include "core/Clock.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "members/LevelOps.h"
#include "members/MemberList.h"
#include "members/Phykgh.h"
#include "members/Pkhjbxx.h"
#include "widgets/DBGrid.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"
#include "widgets/Hooks.h"
#include "widgets/Navigation.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace {

// The shared query is closed before the form opens and again after it is destroyed, so the list
// starts empty and no result is left open afterwards.
FormRegistrar registerMemberList(QStringLiteral("RzBmpButton7"), [](TFdm *dm, QWidget *mainWindow) {
    dm->ADOQcxfx->Close();
    {
        TFkhjbxxgl form(dm, mainWindow);
        Ui::instance().execModal(&form);
    }
    dm->ADOQcxfx->Close();
});

} // namespace

TFkhjbxxgl::TFkhjbxxgl(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fkhjbxxgl"));
    setWindowTitle(QStringLiteral("客户基本信息"));
    resize(1180, 640);
    RzComboBox1 = named(new QComboBox(this), QStringLiteral("RzComboBox1"));
    // The index of this combo, not its text, is passed to MemberList::build as the search field
    // group.
    RzComboBox1->addItems({QStringLiteral("姓名/自编号/性别"), QStringLiteral("手机/固话/地址"),
                           QStringLiteral("客户来源/备注"), QStringLiteral("初诊医师/过敏史"),
                           QStringLiteral("全身检查")});
    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    RzComboBox2 = named(new QComboBox(this), QStringLiteral("RzComboBox2"));
    RzComboBox3 = named(new QComboBox(this), QStringLiteral("RzComboBox3"));
    // Index 2, "显示所有", is also the fallback date mode in showEvent.
    RzComboBox3->addItems({QStringLiteral("登记日期"), QStringLiteral("消费日期"), QStringLiteral("显示所有")});
    RzDateTimeEdit1 = named(new DateEdit(this), QStringLiteral("RzDateTimeEdit1"));
    RzDateTimeEdit2 = named(new DateEdit(this), QStringLiteral("RzDateTimeEdit2"));
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("查找"));
    DBGridEh1 = named(new DBGrid(dm->DScxfx, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setToolTip(QStringLiteral("选择客户信息后双击可浏览客户的配镜历史及验光单！！"));
    const QString money = QStringLiteral("0.00");
    // The hidden Empid column is what currentId reads. The footers show a member count and the
    // sums of amount and points.
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("Empcode"), QStringLiteral("卡自编号")).withWidth(100).countFooter(QStringLiteral("共0人")),
        DBGridColumn(QStringLiteral("Empname"), QStringLiteral("姓名")).withWidth(80),
        DBGridColumn(QStringLiteral("EmpSex"), QStringLiteral("性别")).withWidth(40),
        DBGridColumn(QStringLiteral("EmpPhone"), QStringLiteral("手机")).withWidth(100),
        DBGridColumn(QStringLiteral("Emptel"), QStringLiteral("固定电话")).withWidth(90),
        DBGridColumn(QStringLiteral("Empdz"), QStringLiteral("联系地址")).withWidth(150),
        DBGridColumn(QStringLiteral("Emply"), QStringLiteral("客户来源")).withWidth(70),
        DBGridColumn(QStringLiteral("Empbz"), QStringLiteral("客户信息备注")).withWidth(100),
        DBGridColumn(QStringLiteral("EmpYXQ"), QStringLiteral("出生日期")).withWidth(80),
        DBGridColumn(QStringLiteral("Emp_Sun"), QString()).withWidth(30),
        DBGridColumn(QStringLiteral("EmpUser"), QStringLiteral("录入者")).withWidth(60),
        DBGridColumn(QStringLiteral("Empcjsj"), QStringLiteral("录入时间")).withWidth(130),
        DBGridColumn(QStringLiteral("Empje"), QStringLiteral("金额")).withWidth(80).format(money).sumFooter(money),
        DBGridColumn(QStringLiteral("Empjf"), QStringLiteral("积分")).withWidth(70).sumFooter(QStringLiteral("0")),
        DBGridColumn(QStringLiteral("Empid"), QStringLiteral("Empid")).hidden(),
        DBGridColumn(QStringLiteral("EmpCard"), QStringLiteral("EmpCard")).hidden(),
        DBGridColumn(QStringLiteral("Empdj"), QStringLiteral("Empdj")).hidden(),
        DBGridColumn(QStringLiteral("Empxgsj"), QStringLiteral("Empxgsj")).hidden(),
    });
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = named(new QMenu(this), QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("更改卡号"));
    N1->setObjectName(QStringLiteral("N1"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("新增客户信息"));
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("修改客户信息"));
    RzBitBtn4 = makeButton(this, QStringLiteral("RzBitBtn4"), QStringLiteral("删除客户信息"));
    RzBitBtn5 = makeButton(this, QStringLiteral("RzBitBtn5"), QStringLiteral("预付款充值"));
    RzBitBtn6 = makeButton(this, QStringLiteral("RzBitBtn6"), QStringLiteral("积分换购"));
    RzBitBtn7 = makeButton(this, QStringLiteral("RzBitBtn7"), QStringLiteral("退出"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(RzComboBox3);
    filters->addWidget(new QLabel(QStringLiteral("统计起始日"), this));
    filters->addWidget(RzDateTimeEdit1);
    filters->addWidget(new QLabel(QStringLiteral("到"), this));
    filters->addWidget(RzDateTimeEdit2);
    filters->addWidget(RzComboBox2);
    filters->addWidget(RzComboBox1);
    filters->addWidget(RzEdit1, 1);
    filters->addWidget(RzBitBtn1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {RzBitBtn2, RzBitBtn3, RzBitBtn4, RzBitBtn5, RzBitBtn6, RzBitBtn7})
        buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttons);

    // Choosing a mode, a level or a date mode searches and puts the focus in the keyword box.
    auto searchAndFocus = [this] {
        // Activations before the first show are ignored; showEvent runs the first search once the
        // dates and mode are set.
        if (!m_shown)
            return;
        Search();
        RzEdit1->setFocus();
    };
    for (QComboBox *c : {RzComboBox1, RzComboBox2, RzComboBox3})
        connect(c, &QComboBox::activated, this, searchAndFocus);
    connect(RzEdit1, &QLineEdit::returnPressed, this, &TFkhjbxxgl::Search);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkhjbxxgl::Search);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn3Click);
    connect(RzBitBtn6, &QPushButton::clicked, this, &TFkhjbxxgl::RzBitBtn6Click);
    connect(RzBitBtn7, &QPushButton::clicked, this, &QDialog::reject);
    connect(DBGridEh1, &DBGrid::rowDoubleClicked, this, &TFkhjbxxgl::GridDoubleClick);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGridEh1->viewport()->mapToGlobal(pos)); });
    connect(N1, &QAction::triggered, this, &TFkhjbxxgl::N1Click);

    // Index 0, "所有类别", is paired with "All" so that m_levelCodes stays aligned with the combo
    // indices. Search sends an empty code for index 0 instead of "All".
    RzComboBox2->addItem(QStringLiteral("所有类别"));
    m_levelCodes << QStringLiteral("All");
    guarded(m_dm, [&] {
        for (const LevelOps::Level &l : LevelOps::allLevels(m_dm)) {
            RzComboBox2->addItem(l.name);
            m_levelCodes << l.code;
        }
    });
    RzComboBox2->setCurrentIndex(0);
}

TFkhjbxxgl::~TFkhjbxxgl() { m_dm->ADOQcxfx->Close(); }

void TFkhjbxxgl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Rights, the saved mode and today's dates are applied on the first show only.
    if (m_shown)
        return;
    const AppSession &s = m_dm->Session;
    RzBitBtn2->setEnabled(s.right(QStringLiteral("KH_TJ")));
    RzBitBtn3->setEnabled(s.right(QStringLiteral("KH_XG")));
    // Members are removed only by data maintenance; recharge is not in this program yet.
    RzBitBtn4->setEnabled(false);
    RzBitBtn5->setEnabled(false);
    // Points exchange needs both the right KH_CJJF and an installed adjustPoints hook.
    RzBitBtn6->setEnabled(s.right(QStringLiteral("KH_CJJF")) && bool(memberHooks().adjustPoints));
    // A saved mode outside the combo's range falls back to 2.
    const int mode = m_dm->Config->readInteger(QStringLiteral("CZsj"), QStringLiteral("CZsj"), 2);
    RzComboBox3->setCurrentIndex(mode >= 0 && mode < RzComboBox3->count() ? mode : 2);
    const QDate today = Clock::now().date();
    RzDateTimeEdit1->setDate(today);
    RzDateTimeEdit2->setDate(today);
    // m_shown is set before Search, so the combo handlers are live from here on.
    m_shown = true;
    Search();
}

// Every close goes through done, so the date mode is saved however the dialog ends. Escape is
// blocked in keyPressEvent.
void TFkhjbxxgl::done(int result)
{
    m_dm->Config->writeInteger(QStringLiteral("CZsj"), QStringLiteral("CZsj"), RzComboBox3->currentIndex());
    QDialog::done(result);
}

// Escape does not close the list.
void TFkhjbxxgl::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFkhjbxxgl::Search()
{
    const int level = RzComboBox2->currentIndex();
    // Index 0 or an out-of-range index sends an empty level code.
    const QString levelCode = level > 0 && level < m_levelCodes.size() ? m_levelCodes.at(level) : QString();
    guarded(m_dm, [&] {
        const MemberList::Statement s =
            MemberList::build(m_dm, RzComboBox3->currentIndex(), RzDateTimeEdit1->date(), RzDateTimeEdit2->date(),
                              RzComboBox1->currentIndex(), RzEdit1->text(), levelCode);
        Query *q = m_dm->ADOQcxfx;
        q->Close();
        q->setSQL(s.sql);
        for (auto it = s.params.cbegin(); it != s.params.cend(); ++it)
            q->setParam(it.key(), it.value());
        q->setFetchOnDemand(true);
        q->Open();
    });
}

// Returns an empty id when the query is closed or has no rows; otherwise it returns the trimmed
// Empid of the current record.
QString TFkhjbxxgl::currentId() const
{
    Query *q = m_dm->ADOQcxfx;
    if (!q->Active() || q->RecordCount() == 0)
        return QString();
    return q->FieldByName(QStringLiteral("Empid")).asString().trimmed();
}

// The editor may save several members before it closes, so the list is searched again afterwards.
void TFkhjbxxgl::RzBitBtn2Click()
{
    m_dm->Session.customerNo.clear();
    {
        TFkhjbxx form(m_dm, this);
        Ui::instance().execModal(&form);
    }
    Search();
}

// Nothing happens without a current row. setEditMember is called before execModal so that the
// editor's first show loads this member.
void TFkhjbxxgl::RzBitBtn3Click()
{
    const QString id = currentId();
    if (id.isEmpty())
        return;
    m_dm->Session.customerNo = id;
    {
        TFkhjbxx form(m_dm, this);
        form.setEditMember(id);
        Ui::instance().execModal(&form);
    }
    Search();
}

void TFkhjbxxgl::RzBitBtn6Click()
{
    // The points hook is called with an empty member id.
    if (memberHooks().adjustPoints)
        memberHooks().adjustPoints(m_dm, this, QString());
}

void TFkhjbxxgl::N1Click()
{
    const QString id = currentId();
    if (id.isEmpty())
        return;
    TFhykgh form(m_dm, this);
    form.setMember(id);
    // The list is searched again only when the card-change form reports a change.
    form.onChanged = [this] { Search(); };
    Ui::instance().execModal(&form);
}

void TFkhjbxxgl::GridDoubleClick()
{
    const QString id = currentId();
    if (id.isEmpty() || !memberHooks().openHistory)
        return;
    // Opens the history of the current member through the hook, passing 0 as its last argument.
    memberHooks().openHistory(m_dm, this, id, 0);
}
