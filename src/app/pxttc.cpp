/*
 * Shows where a backup would be written, then closes in one of three ways. "Backup and exit" runs
 * Backup, reports any non-success result and accepts. "Exit directly" accepts at once. "Give up"
 * rejects. Only the two accepting paths set Session.exitAllowed, so Escape or 放弃 leave it unset.
 * F3, F4 and Escape repeat the buttons from the keyboard.
 */
#include "app/pxttc.h"
#include "widgets/FormKit.h"
#include "app/Backup.h"
#include "core/Ui.h"
#include "data/Pdm.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFxttc::TFxttc(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fxttc"));
    setWindowTitle(QStringLiteral("系统退出"));
    auto *l = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("备份路径："), this));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setMinimumWidth(360);
    row->addWidget(Edit1, 1);
    l->addLayout(row);
    l->addLayout(buttonRow(this, {{"RzBitBtn1", QStringLiteral("备份退出[F3]")},
                                  {"RzBitBtn3", QStringLiteral("直接退出[F4]")}, {"RzBitBtn2", QStringLiteral("放弃")}}));
    // The buttons are looked up by the object names passed to buttonRow above, so those names and
    // these lookups must stay in step.
    connect(findChild<QPushButton *>(QStringLiteral("RzBitBtn1")), &QPushButton::clicked, this, &TFxttc::RzBitBtn1Click);
    connect(findChild<QPushButton *>(QStringLiteral("RzBitBtn3")), &QPushButton::clicked, this, &TFxttc::RzBitBtn3Click);
    connect(findChild<QPushButton *>(QStringLiteral("RzBitBtn2")), &QPushButton::clicked, this, &QDialog::reject);
}

void TFxttc::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The folder is read again on every show, so a backup path changed since the last time is
    // displayed.
    FormShow();
}

void TFxttc::FormShow() { Edit1->setText(backupFolder(m_dm)); }

void TFxttc::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F3: RzBitBtn1Click(); return;
    case Qt::Key_F4: RzBitBtn3Click(); return;
    case Qt::Key_Escape: reject(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void TFxttc::RzBitBtn1Click()
{
    int result;
    {
        // The wait cursor lives only in this block, so it is restored before any message box
        // appears.
        WaitCursor wait;
        result = Backup(m_dm);
    }
    // The operator asked for a backup: say so when none was written, then leave anyway.
    if (result == 3)
        Ui::instance().inform(QStringLiteral("没有找到数据库文件夹，数据没有备份！"));
    else if (result == 4)
        Ui::instance().inform(QStringLiteral("数据库在服务器上，本机没有备份，请在服务器上备份数据！"));
    else if (result != 1)
        Ui::instance().inform(QStringLiteral("数据备份失败，请检查备份路径：") + backupFolder(m_dm));
    // Exit is allowed even after a failed or skipped backup: the message only informs, and the
    // dialog still accepts.
    m_dm->Session.exitAllowed = true;
    accept();
}

void TFxttc::RzBitBtn3Click()
{
    m_dm->Session.exitAllowed = true;
    accept();
}
