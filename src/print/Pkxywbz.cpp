/*
 * Dialog shown after a customer display error, offering an automatic check or handling it by hand.
 * The automatic check requires the display port's device file to exist and PoleDisplay::probe to
 * succeed. Either failure is reported and the button becomes usable again. Success accepts the
 * dialog, while the other button rejects it.
 */
#include "print/Pkxywbz.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "print/PoleDisplay.h"
#include "widgets/FormKit.h"

#include <QFile>
#include <QLabel>
#include <QVBoxLayout>

TFkxywbz::TFkxywbz(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("TFkxywbz"));
    setWindowTitle(QStringLiteral("顾客显示屏错误"));
    Label1 = named(new QLabel(QStringLiteral("如选择自动解决该问题,杀毒软件将会提示有病毒,\n请将其放行或加入白名单,否则将不会解决你的问题！")),
                   "Label1");
    Label1->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(buttonRow(this, {{"RzBitBtn1", QStringLiteral("软件自动检测问题")},
                                       {"RzBitBtn2", QStringLiteral("我自己手动解决问题")}}, true));
    // buttonRow creates the buttons, so they are fetched by object name; these names must match
    // the ones given above.
    RzBitBtn1 = findChild<QPushButton *>(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = findChild<QPushButton *>(QStringLiteral("RzBitBtn2"));
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFkxywbz::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(420);
}

void TFkxywbz::RzBitBtn1Click()
{
    // Disabled while the check runs; each failure path enables it again before returning.
    RzBitBtn1->setEnabled(false);
    if (!QFile::exists(PoleDisplay::portName(m_dm))) {
        m_dm->Inform(QStringLiteral("MSCOMM32.OCX文件丢失,请与系统管理员联系！"));
        RzBitBtn1->setEnabled(true);
        return;
    }
    if (!PoleDisplay::probe(m_dm)) {
        Ui::instance().message(QStringLiteral("提示信息"), QStringLiteral("注册MSCOMM32.OCX失败,请与系统管理员联系！"),
                               Ui::Icon::Warning);
        RzBitBtn1->setEnabled(true);
        return;
    }
    accept();
}
