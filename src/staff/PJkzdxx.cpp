/*
 * Dictionary editor dialog that lists the Info_ZD entries of the session's current kind. The grid
 * is bound to dm->DSjldw, and its query ADOQjldw is reopened on each show the program requests.
 * Open stores the kind in dm->Session before building the form, so the constructor and every later
 * statement see it. Adding goes through the TFjkzdxxsz entry dialog, which refreshes the same
 * ADOQjldw. Deleting runs a statement on ADOQpub and then reopens the list.
 */
#include "staff/PJkzdxx.h"
#include "widgets/FormKit.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "widgets/DBGrid.h"
#include "staff/Pjkzdxxsz.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <memory>

TFJkzdxx::TFJkzdxx(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("字典信息"));
    resize(360, 420);

    DBGridEh1 = new DBGrid(dm->DSjldw, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    // ZD_Code stays a hidden column: deletion reads it from the current row.
    DBGridEh1->setColumns({DBGridColumn(QStringLiteral("ZD_name"), QStringLiteral("名称")).withWidth(318),
                           DBGridColumn(QStringLiteral("ZD_Code")).hidden()});

    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("增加"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("删除"));
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("关闭"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    buttons->addWidget(RzBitBtn3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGridEh1);
    layout->addLayout(buttons);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFJkzdxx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFJkzdxx::RzBitBtn2Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &QDialog::reject);
}

void TFJkzdxx::Open(TFdm *dm, const QString &kind, QWidget *parent, const QString &caption)
{
    // Set first because OpenList and the entry dialog read Session.dictKind, not a field of the
    // form.
    dm->Session.dictKind = kind;
    std::unique_ptr<TFJkzdxx> form;
    {
        // The wait cursor covers only construction and ends before the modal loop starts.
        WaitCursor wait;
        form = std::make_unique<TFJkzdxx>(dm, parent);
        if (!caption.isEmpty())
            form->setWindowTitle(caption);
    }
    Ui::instance().execModal(form.get());
}

void TFJkzdxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system. Only shows the program requests reload the
    // list.
    if (!event->spontaneous())
        FormShow();
}

void TFJkzdxx::FormShow() { OpenList(); }

void TFJkzdxx::OpenList(const QString &locateName)
{
    // Entries are ordered by ZD_Code. A non-empty locateName puts the cursor on the entry whose
    // ZD_name matches it.
    m_dm->OpenQuery(m_dm->ADOQjldw,
                    QStringLiteral("select * from Info_ZD where ZD_Kind=") + TFdm::Quoted(m_dm->Session.dictKind)
                        + QStringLiteral(" order by ZD_Code"),
                    locateName, QStringLiteral("ZD_name"));
}

// 增加: the entry dialog adds names until it is closed.
void TFJkzdxx::RzBitBtn1Click()
{
    // No reload happens here because the entry dialog reopens ADOQjldw itself after each save.
    TFjkzdxxsz dialog(m_dm, this);
    Ui::instance().execModal(&dialog);
}

// 删除: the current entry, without asking; the list is reopened either way.
void TFJkzdxx::RzBitBtn2Click()
{
    Query *q = m_dm->ADOQjldw;
    if (!q->Active() || q->IsEmpty())
        return;
    try {
        // The code is read from the current row of ADOQjldw. The delete matches on ZD_Code alone,
        // not on the kind.
        const QString code = q->FieldByName(QStringLiteral("ZD_Code")).asString().trimmed();
        Query *pub = m_dm->ADOQpub;
        pub->Close();
        pub->setSQL(QStringLiteral("Delete from Info_ZD where ZD_Code=:ab"));
        pub->setParam(QStringLiteral("ab"), code);
        pub->ExecSQL();
        m_dm->Inform(QStringLiteral("操作成功！"));
    } catch (const DbError &) {
        m_dm->Inform(QStringLiteral("操作失败！"));
    }
    // Reached both after success and after a DbError, so the grid is reloaded in both cases.
    OpenList();
}
