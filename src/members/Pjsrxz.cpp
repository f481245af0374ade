/*
 * Picker for a referrer. The keyword box re-runs RunSearch on every change, and the grid shows the
 * rows of a query that belongs to this dialog. Confirm copies Empid and Empname of the current row
 * into m_id and m_name and accepts. It does nothing while the query is closed or empty. An event
 * filter lets Enter in the keyword box take a single hit directly, or move to the grid, and Enter
 * in the grid confirms.
 */
#include "members/Pjsrxz.h"

#include "data/Pdm.h"
#include "data/QueryModel.h"
#include "members/MemberSearch.h"
#include "widgets/DBGrid.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFjsrxz::TFjsrxz(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fjsrxz"));
    setWindowTitle(QStringLiteral("介绍人选择"));
    resize(620, 460);
    // The query, named ADOQjsr, and its model are children of the dialog, so they are released
    // with it.
    m_query = new Query(dm, QStringLiteral("ADOQjsr"), this);
    m_model = new QueryModel(m_query, this);
    RzEdit1 = named(new QLineEdit(this), QStringLiteral("RzEdit1"));
    RzEdit1->installEventFilter(this);
    DBGridEh1 = named(new DBGrid(m_model, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("Empname"), QStringLiteral("姓名")).withWidth(100),
        DBGridColumn(QStringLiteral("EmpSex"), QStringLiteral("性别")).withWidth(45),
        DBGridColumn(QStringLiteral("EmpPhone"), QStringLiteral("手机")).withWidth(110),
        DBGridColumn(QStringLiteral("Empdz"), QStringLiteral("联系地址")).withWidth(220),
    });
    DBGridEh1->installEventFilter(this);
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确认选择"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("关闭"));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("关键字检索："), this));
    top->addWidget(RzEdit1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);
    layout->addLayout(buttons);

    // Every keystroke runs a new search. The call at the end of the constructor fills the grid
    // with the first Limit members before anything is typed.
    connect(RzEdit1, &QLineEdit::textChanged, this, &TFjsrxz::RunSearch);
    connect(DBGridEh1, &DBGrid::rowDoubleClicked, this, &TFjsrxz::Confirm);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFjsrxz::Confirm);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    RunSearch();
}

// The search goes through the member index: the ids of the first 200 in registration
// order, then their rows in that order.
void TFjsrxz::RunSearch()
{
    const QString k = RzEdit1->text().trimmed();
    guarded(m_dm, [&] {
        // Limit caps both the top clause and the number of ids MemberSearch returns. The order on
        // Empcjsj and then Empid keeps rows with equal registration times in a fixed order.
        QString sql = QStringLiteral("select top %1 * from Emp_jbzl").arg(Limit);
        if (!k.isEmpty()) {
            const QStringList ids = MemberSearch::ids(m_dm, k, MemberSearch::PickerColumns, Limit);
            sql += QStringLiteral(" where ") + MemberSearch::idsCondition(ids);
        }
        sql += QStringLiteral(" order by Empcjsj,Empid");
        m_query->Close();
        m_query->setSQL(sql);
        m_query->Open();
    });
}

void TFjsrxz::Confirm()
{
    // No active query or no rows means there is nothing to pick, and the dialog stays open.
    if (!m_query->Active() || m_query->RecordCount() == 0)
        return;
    // Both values are read from the query's current row, which the grid selection moves.
    m_id = m_query->FieldByName(QStringLiteral("Empid")).asString().trimmed();
    m_name = m_query->FieldByName(QStringLiteral("Empname")).asString().trimmed();
    accept();
}

bool TFjsrxz::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == RzEdit1) {
                // One row: take it; otherwise go to the grid to choose.
                if (m_query->Active() && m_query->RecordCount() == 1)
                    Confirm();
                else
                    DBGridEh1->setFocus();
                return true;
            }
            // Enter in the grid confirms the current row, the same as a double-click.
            if (watched == DBGridEh1) {
                Confirm();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
