/*
 * A frameless, draggable dialog shown when the server connection is lost. A one-second timer,
 * started at construction, closes the connection on each tick and shows the seconds left. After
 * the countdown it stops and tries to reconnect once, accepting on success. On failure it shows
 * one button that rejects and ends the program and another that retries.
 */
#include "widgets/PNetError.h"
#include "core/Ui.h"
#include "data/Pdm.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TFNetError::TFNetError(TFdm *dm, QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), m_dm(dm)
{
    setObjectName(QStringLiteral("FNetError"));
    setFixedSize(400, 128);
    setToolTip(QStringLiteral("鼠标可以拖到其它地方！！"));
    auto *layout = new QVBoxLayout(this);
    labtip = new QLabel(this);
    labtip->setObjectName(QStringLiteral("labtip"));
    labtip->setAlignment(Qt::AlignCenter);
    labtip->setWordWrap(true);
    layout->addWidget(labtip, 1);
    auto *buttons = new QHBoxLayout;
    RzBitBtn1 = new QPushButton(QStringLiteral("网络不给力，退出系统吧"), this);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = new QPushButton(QStringLiteral("我想试试再重连服务器"), this);
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    // The buttons stay hidden until a reconnect attempt fails.
    RzBitBtn1->setVisible(false);
    RzBitBtn2->setVisible(false);
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    layout->addLayout(buttons);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFNetError::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFNetError::RzBitBtn2Click);

    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &TFNetError::tick);
    m_timer->start();
}

void TFNetError::showCountdown()
{
    // m_countdown runs from 0 to 60, so the text shows 60 down to 0 seconds.
    labtip->setText(QStringLiteral("与服务器连接中断,在") + QString::number(60 - m_countdown)
                    + QStringLiteral("秒后重新尝试建立连接"));
}

void TFNetError::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (parentWidget())
        move(parentWidget()->geometry().center() - rect().center());
    showCountdown();
}

bool TFNetError::tryConnect()
{
    labtip->setText(QStringLiteral("正在尝试与服务器建立连接,请等待....."));
    // Processing events lets the waiting text paint before OpenConnection blocks.
    QCoreApplication::processEvents();
    return m_dm->OpenConnection() && m_dm->Connected();
}

void TFNetError::tick()
{
    m_dm->CloseConnection();
    // User input is excluded, so clicks and keys are not handled here while pending repaints are.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    showCountdown();
    // Tracing the end: at m_countdown 59 a tick shows "1" and increments to 60; the next tick
    // shows "0", stops the timer and connects.
    if (m_countdown < 60) {
        ++m_countdown;
        return;
    }
    m_timer->stop();
    // The timer is not restarted after a failure; further attempts come only from RzBitBtn2.
    if (tryConnect()) {
        accept();
        return;
    }
    labtip->setText(QStringLiteral("网络不给力,尝试与服务器连接失败"));
    RzBitBtn1->setVisible(true);
    RzBitBtn2->setVisible(true);
}

void TFNetError::RzBitBtn1Click()
{
    reject();
    Ui::instance().terminate();
}

void TFNetError::RzBitBtn2Click()
{
    if (tryConnect()) {
        accept();
        return;
    }
    labtip->setText(QStringLiteral("网络不给力,尝试与服务器连接失败"));
    RzBitBtn1->setVisible(true);
}

void TFNetError::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
    QDialog::mousePressEvent(event);
}

void TFNetError::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - m_dragFrom);
    QDialog::mouseMoveEvent(event);
}
