/*
 * Lists members whose last visit is older than the configured lapse days, and lets the user stop
 * or postpone their reminder. The grid reads the data module's ADOQcxfx1 through DScxfx1. Showing
 * the dialog opens the list. Each menu action and the stop button take the current row's Empid,
 * call into Reminders and open the list again. Closing the dialog closes that shared query and
 * turns off its fetch on demand.
 */
#include "care/PEMPREASH.h"

#include "care/Reminders.h"
#include "data/Pdm.h"
#include "widgets/DBGrid.h"
#include "widgets/FormKit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFEMPREASH::TFEMPREASH(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("未到店客户"));
    resize(700, 480);

    DBGridEh1 = named(new DBGrid(dm->DScxfx1, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("Empcode"), QStringLiteral("卡号")).withWidth(110),
        DBGridColumn(QStringLiteral("Empname"), QStringLiteral("姓名")).withWidth(80).countFooter(),
        DBGridColumn(QStringLiteral("EmpSex"), QStringLiteral("性别")).withWidth(40),
        DBGridColumn(QStringLiteral("EmpPhone"), QStringLiteral("联系手机")).withWidth(110),
        DBGridColumn(QStringLiteral("Empxfsj"), QStringLiteral("最近消费")).withWidth(90).format(QStringLiteral("yyyy-mm-dd")),
    });
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = named(new QMenu(this), QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("不再提醒"));
    N1->setObjectName(QStringLiteral("N1"));
    int n = 2;
    // Adds one action per entry of Reminders::PostponeDays, named N2, N3 … in that order; the
    // lambda captures days by value, so each action postpones by its own count.
    for (const int days : Reminders::PostponeDays) {
        QAction *a = PopupMenu1->addAction(QStringLiteral("%1天后提醒").arg(days));
        a->setObjectName(QStringLiteral("N%1").arg(n++));
        connect(a, &QAction::triggered, this, [this, days] { postpone(days); });
        postponeActions << a;
    }

    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("停止"));
    Label1 = named(new QLabel(QStringLiteral("鼠标右键可以进行延期或停止回访！"), this), QStringLiteral("Label1"));

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(Label1);
    bottom->addStretch();
    bottom->addWidget(RzBitBtn1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(bottom);

    connect(N1, &QAction::triggered, this, &TFEMPREASH::N1Click);
    // The 停止 button and the 不再提醒 action run the same handler on the current row.
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFEMPREASH::N1Click);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGridEh1->viewport()->mapToGlobal(pos)); });
}

// Reads the configuration on each call, so a changed setting takes effect at the next refresh or
// postpone.
int TFEMPREASH::lapseDays() const { return m_dm->Config->EMPREASH(); }

void TFEMPREASH::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimized window;
    // only a show by the program reloads the list.
    if (!event->spontaneous())
        refreshList();
}

void TFEMPREASH::refreshList()
{
    Query *q = m_dm->ADOQcxfx1;
    try {
        Reminders::openList(q, Reminders::lapsedList(m_dm, lapseDays()));
    } catch (const DbError &) {
        // Not reported: the reminders stay silent about database errors.
    }
}

// The selected member's id; empty when the list is empty.
static QString currentMember(Query *q)
{
    // Gives an empty id for a closed query, an empty list or no current record, and the callers
    // then do nothing.
    if (!q->Active() || q->IsEmpty() || q->RecNo() < 0)
        return QString();
    return q->FieldByName(QStringLiteral("Empid")).asString();
}

void TFEMPREASH::N1Click()
{
    const QString id = currentMember(m_dm->ADOQcxfx1);
    if (id.isEmpty())
        return;
    try {
        // On a DbError refreshList is skipped, so the member stays listed.
        Reminders::stopLapsed(m_dm, id);
        refreshList();
    } catch (const DbError &) {
        // The list keeps its rows.
    }
}

void TFEMPREASH::postpone(int days)
{
    const QString id = currentMember(m_dm->ADOQcxfx1);
    if (id.isEmpty())
        return;
    try {
        // Passes the same lapse days the list was opened with, along with the chosen delay.
        Reminders::postponeLapsed(m_dm, id, days, lapseDays());
        refreshList();
    } catch (const DbError &) {
    }
}

void TFEMPREASH::done(int result)
{
    m_dm->ADOQcxfx1->Close();
    // Resets fetch on demand so the next user of the shared query starts with it off.
    m_dm->ADOQcxfx1->setFetchOnDemand(false);
    QDialog::done(result);
}
