/*
 * Lists the operators of this point of sale in a grid over the shared ADOQcxfx query, with rights
 * check boxes that mirror the current row and cannot be edited. Adding and editing open TFczyxx
 * modally; editing and deleting refuse the Admin code, and a successful delete reopens the list.
 * The main window's "RzBitBtn19" button opens this dialog through a FormRegistrar.
 */
#include "admin/Pczysz.h"
#include "widgets/FormKit.h"
#include "admin/OperatorOps.h"
#include "admin/Pczyxx.h"
#include "admin/Rights.h"
#include "widgets/Navigation.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "widgets/DBGrid.h"
#include "data/QueryModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace {
// Case-insensitive, so "admin" and "ADMIN" are protected as well.
bool isAdmin(const QString &code) { return code.compare(QLatin1String("Admin"), Qt::CaseInsensitive) == 0; }

// "用户设置" on the main window.
FormRegistrar g_operatorList(QStringLiteral("RzBmpButton19"), [](TFdm *dm, QWidget *mainWindow) {
    // ADOQcxfx is closed before the form opens and again after it is destroyed, so the query does
    // not stay open past this dialog.
    dm->ADOQcxfx->Close();
    std::unique_ptr<TFczysz> form;
    {
        // The wait cursor covers only construction, which opens the list, not the modal loop.
        WaitCursor wait;
        form = std::make_unique<TFczysz>(dm, mainWindow);
    }
    Ui::instance().execModal(form.get());
    form.reset();
    dm->ADOQcxfx->Close();
});
} // namespace

TFczysz::TFczysz(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fczysz"));
    setWindowTitle(QStringLiteral("操作员设置"));
    resize(960, 640);
    auto *l = new QVBoxLayout(this);
    auto *body = new QHBoxLayout;

    DBGridEh1 = new DBGrid(m_dm->DScxfx, this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({DBGridColumn(QStringLiteral("user_bh"), QStringLiteral("操作员编号")).withWidth(110),
                           DBGridColumn(QStringLiteral("user_mc"), QStringLiteral("操作员姓名")).withWidth(140)});
    DBGridEh1->setMaximumWidth(300);
    body->addWidget(DBGridEh1);

    auto *tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("RzPageControl1"));
    // createBoxes fills boxes keyed by column name; showCurrentRights reads each key as a field of
    // ADOQcxfx.
    QWidget *rights = Rights::createBoxes(nullptr, boxes);
    rights->setObjectName(QStringLiteral("TabSheet1"));
    for (QCheckBox *cb : std::as_const(boxes)) {
        // Shown, not edited.
        cb->setAttribute(Qt::WA_TransparentForMouseEvents);
        cb->setFocusPolicy(Qt::NoFocus);
    }
    tabs->addTab(rights, QStringLiteral("操作员权限"));
    body->addWidget(tabs, 1);
    l->addLayout(body, 1);

    l->addLayout(buttonRow(this, {{"RzBitBtn3", QStringLiteral("添加操作员")}, {"RzBitBtn6", QStringLiteral("修改操作员信息")},
                                  {"RzBitBtn9", QStringLiteral("删除操作员")}, {"RzBitBtn1", QStringLiteral("退出")}}));
    connect(findChild<QPushButton *>(QStringLiteral("RzBitBtn3")), &QPushButton::clicked, this, &TFczysz::RzBitBtn3Click);
    connect(findChild<QPushButton *>(QStringLiteral("RzBitBtn6")), &QPushButton::clicked, this, &TFczysz::RzBitBtn6Click);
    connect(findChild<QPushButton *>(QStringLiteral("RzBitBtn9")), &QPushButton::clicked, this, &TFczysz::RzBitBtn9Click);
    connect(findChild<QPushButton *>(QStringLiteral("RzBitBtn1")), &QPushButton::clicked, this, &QDialog::reject);
    // A double-click behaves as the edit button, including the refusal for Admin.
    connect(DBGridEh1, &DBGrid::rowDoubleClicked, this, [this] { RzBitBtn6Click(); });

    // The check boxes follow the current row.
    connect(m_dm->ADOQcxfx, &Query::currentChanged, this, &TFczysz::showCurrentRights);
    // opened covers the first row after a reopen, currentChanged each later move.
    connect(m_dm->ADOQcxfx, &Query::opened, this, &TFczysz::showCurrentRights);
    reopen();
}

TFczysz::~TFczysz() { m_dm->ADOQcxfx->Close(); }

void TFczysz::reopen(const QString &locateCode)
{
    m_dm->OpenQuery(m_dm->ADOQcxfx, OperatorOps::listSql(m_dm->Session.posCode), locateCode, QStringLiteral("user_bh"));
    showCurrentRights();
}

void TFczysz::showCurrentRights()
{
    Query *q = m_dm->ADOQcxfx;
    // With no open query or no row every box is cleared instead of reading fields of an absent
    // record.
    const bool hasRow = q->Active() && !q->IsEmpty();
    for (auto it = boxes.begin(); it != boxes.end(); ++it)
        it.value()->setChecked(hasRow && q->FieldByName(it.key()).asBoolean());
}

void TFczysz::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFczysz::RzBitBtn3Click()
{
    // Add mode does not reopen the list here; TFczyxx's save reopens ADOQcxfx itself.
    TFczyxx editor(m_dm, this);
    Ui::instance().execModal(&editor);
}

void TFczysz::RzBitBtn6Click()
{
    Query *q = m_dm->ADOQcxfx;
    // Nothing to edit on an empty list; the Admin row is shown but fixed.
    if (q->IsEmpty())
        return;
    if (isAdmin(q->FieldByName(QStringLiteral("user_bh")).asString().trimmed())) {
        Ui::instance().inform(QStringLiteral("系统默认不能进行修改！"));
        return;
    }
    TFczyxx editor(m_dm, this);
    editor.setEditMode();
    Ui::instance().execModal(&editor);
}

void TFczysz::RzBitBtn9Click()
{
    Query *q = m_dm->ADOQcxfx;
    if (q->IsEmpty())
        return;
    const QString code = q->FieldByName(QStringLiteral("user_bh")).asString().trimmed();
    if (isAdmin(code)) {
        Ui::instance().inform(QStringLiteral("系统默认不能进行删除！"));
        return;
    }
    if (!Ui::instance().ask(QStringLiteral("真的要删除吗？")))
        return;
    try {
        // On DbError the list is not reopened.
        OperatorOps::remove(m_dm, code);
    } catch (const DbError &) {
        Ui::instance().inform(QStringLiteral("操作失败！"));
        return;
    }
    // Reopened without a code to locate, since the deleted operator is gone.
    reopen();
}
