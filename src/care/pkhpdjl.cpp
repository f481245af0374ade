/*
 * Lists the pick-up records of this point of sale and confirms pick-ups. 查找 packs the date range,
 * the status from the combo, the keyword and the session's point of sale into a PickupFilter, and
 * HistoryOps::openPickups opens it on ADOQcxfx1. 确认佩戴 confirms the current record by its Pd_id,
 * then searches again. Every program-initiated show resets both dates to today and searches. done
 * closes ADOQcxfx1.
 */
#include "care/pkhpdjl.h"

#include "care/HistoryOps.h"
#include "core/Clock.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "widgets/DBGrid.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TFkhpdjl::TFkhpdjl(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("佩戴记录"));
    resize(900, 520);

    // Today comes from Clock, so a clock fixed by tests also sets the initial dates.
    const QDate today = Clock::now().date();
    auto datePicker = [this, today](const char *name) {
        auto *p = named(new QDateEdit(today, this), QLatin1String(name));
        p->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        p->setCalendarPopup(true);
        return p;
    };
    RzDateTimePicker1 = datePicker("RzDateTimePicker1");
    RzDateTimePicker2 = datePicker("RzDateTimePicker2");
    RzComboBox1 = named(new QComboBox(this), QStringLiteral("RzComboBox1"));
    // The first item (HistoryOps::Waiting) is selected by default. The combo's text is passed as
    // the filter status.
    RzComboBox1->addItems({HistoryOps::Waiting, HistoryOps::PickedUp});
    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("查找"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("确认佩戴"));

    DBGridEh1 = named(new DBGrid(dm->DScxfx1, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("Empname"), QStringLiteral("姓名")).withWidth(80).countFooter(),
        DBGridColumn(QStringLiteral("EmpSex"), QStringLiteral("性别")).withWidth(40),
        DBGridColumn(QStringLiteral("EmpPhone"), QStringLiteral("手机")).withWidth(110),
        DBGridColumn(QStringLiteral("Empdz"), QStringLiteral("联系地址")).withWidth(220),
        DBGridColumn(QStringLiteral("Pd_pdsj"), QStringLiteral("佩戴时间")).withWidth(90).format(QStringLiteral("yyyy-mm-dd")),
        DBGridColumn(QStringLiteral("Pd_Mark"), QStringLiteral("备注")).withWidth(200),
        DBGridColumn(QStringLiteral("Pd_Statu"), QStringLiteral("状态")).withWidth(60),
    });
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = named(new QMenu(this), QStringLiteral("PopupMenu1"));
    N1 = PopupMenu1->addAction(QStringLiteral("更改卡号"));
    N1->setObjectName(QStringLiteral("N1"));
    N1->setEnabled(false);   // the card number is changed in the member editor
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { PopupMenu1->popup(DBGridEh1->viewport()->mapToGlobal(pos)); });

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("起始日期"), this));
    top->addWidget(RzDateTimePicker1);
    top->addWidget(new QLabel(QStringLiteral("结束日期"), this));
    top->addWidget(RzDateTimePicker2);
    top->addWidget(new QLabel(QStringLiteral("记录状态"), this));
    top->addWidget(RzComboBox1);
    top->addWidget(new QLabel(QStringLiteral("查关键字"), this));
    top->addWidget(RzEdit1, 1);
    top->addWidget(RzBitBtn1);
    top->addWidget(RzBitBtn2);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkhpdjl::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkhpdjl::RzBitBtn2Click);
    // Pressing Enter in the keyword box runs the same search as 查找.
    connect(RzEdit1, &QLineEdit::returnPressed, this, &TFkhpdjl::RzBitBtn1Click);
}

void TFkhpdjl::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // Both dates go back to today on every program-initiated show, so a reopened window does not
    // keep an earlier range.
    const QDate today = Clock::now().date();
    RzDateTimePicker1->setDate(today);
    RzDateTimePicker2->setDate(today);
    RzBitBtn1Click();
}

void TFkhpdjl::RzBitBtn1Click()
{
    HistoryOps::PickupFilter f;
    f.from = RzDateTimePicker1->date();
    f.to = RzDateTimePicker2->date();
    f.status = RzComboBox1->currentText();
    f.keyword = RzEdit1->text();
    f.posCode = m_dm->Session.posCode;
    // When guarded reports a failure, the query is closed so the grid shows no rows left from an
    // earlier search.
    if (!guarded(m_dm, [&] { HistoryOps::openPickups(m_dm->ADOQcxfx1, f); }))
        m_dm->ADOQcxfx1->Close();
}

void TFkhpdjl::RzBitBtn2Click()
{
    Query *q = m_dm->ADOQcxfx1;
    // Confirming needs an active, non-empty query with a current record; otherwise the click does
    // nothing.
    if (!q->Active() || q->IsEmpty() || q->RecNo() < 0)
        return;
    // The id is read from the current record before the question is asked.
    const qint64 id = q->FieldByName(QStringLiteral("Pd_id")).asLargeInt();
    if (!Ui::instance().ask(QStringLiteral("确认要佩戴吗？")))
        return;
    // The search runs again only after a successful confirmation, so the grid shows the record's
    // changed status.
    if (guarded(m_dm, [&] { HistoryOps::confirmPickup(m_dm, id); }))
        RzBitBtn1Click();
}

void TFkhpdjl::done(int result)
{
    // The query is closed when the dialog ends, whether it was accepted or rejected.
    m_dm->ADOQcxfx1->Close();
    QDialog::done(result);
}
