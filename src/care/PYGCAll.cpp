/*
 * Lists the due follow-up calls from Reminders::followUpList, and lets the user stop a call or
 * postpone it by a chosen number of days. The grid reads the data module's ADOQcxfx1 through
 * DScxfx1. Showing the dialog opens the list. Each menu action and the stop button take the
 * current row's CAid, call into Reminders and open the list again. Closing the dialog closes the
 * shared query and turns off its fetch on demand.
 */
#include "care/PYGCAll.h"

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

TFYGCAll::TFYGCAll(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("回访提醒"));
    resize(820, 480);

    DBGridEh1 = named(new DBGrid(dm->DScxfx1, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("Empcode"), QStringLiteral("卡号")).withWidth(110),
        DBGridColumn(QStringLiteral("Empname"), QStringLiteral("姓名")).withWidth(80).countFooter(),
        DBGridColumn(QStringLiteral("EmpSex"), QStringLiteral("性别")).withWidth(40),
        DBGridColumn(QStringLiteral("EmpPhone"), QStringLiteral("联系手机")).withWidth(110),
        DBGridColumn(QStringLiteral("CAnr"), QStringLiteral("提醒内容")).withWidth(280),
        DBGridColumn(QStringLiteral("CAdate"), QStringLiteral("日期")).withWidth(90).format(QStringLiteral("yyyy-mm-dd")),
    });
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = named(new QMenu(this), QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("不再提醒"));
    N1->setObjectName(QStringLiteral("N1"));
    int n = 2;
    // Adds one action per entry of Reminders::PostponeDays, named N2, N3 … in order; days is
    // captured by value for each action.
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

    connect(N1, &QAction::triggered, this, &TFYGCAll::N1Click);
    // Stopping from the button and from the 不再提醒 action goes through the same handler.
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFYGCAll::N1Click);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGridEh1->viewport()->mapToGlobal(pos)); });
}

void TFYGCAll::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show by the program reloads; spontaneous shows from the window system, such as
    // un-minimizing, keep the current rows.
    if (!event->spontaneous())
        refreshList();
}

void TFYGCAll::refreshList()
{
    Query *q = m_dm->ADOQcxfx1;
    try {
        Reminders::openList(q, Reminders::followUpList(m_dm));
    } catch (const DbError &) {
        // Not reported: the reminders stay silent about database errors.
    }
}

// The selected call's id; 0 when the list is empty.
static qint64 currentCall(Query *q)
{
    // Returns 0 for a closed query, an empty list or no current record, and callers take 0 as no
    // selection.
    if (!q->Active() || q->IsEmpty() || q->RecNo() < 0)
        return 0;
    return q->FieldByName(QStringLiteral("CAid")).asLargeInt();
}

void TFYGCAll::N1Click()
{
    const qint64 id = currentCall(m_dm->ADOQcxfx1);
    if (id == 0)
        return;
    try {
        // On a DbError refreshList is skipped, so the call stays listed.
        Reminders::stopFollowUp(m_dm, id);
        refreshList();
    } catch (const DbError &) {
        // The list keeps its rows.
    }
}

void TFYGCAll::postpone(int days)
{
    const qint64 id = currentCall(m_dm->ADOQcxfx1);
    if (id == 0)
        return;
    try {
        // Passes only the call id and the delay, with no lapse setting.
        Reminders::postponeFollowUp(m_dm, id, days);
        refreshList();
    } catch (const DbError &) {
    }
}

void TFYGCAll::done(int result)
{
    m_dm->ADOQcxfx1->Close();
    // Resets fetch on demand so the next user of this shared query starts with it off.
    m_dm->ADOQcxfx1->setFetchOnDemand(false);
    QDialog::done(result);
}
