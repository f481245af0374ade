#pragma once
// The connection-lost dialog: counts down 60 seconds, then tries to reconnect; on
// failure offers to leave the program or to try again.
#include <QDialog>
#include <QPoint>

class QLabel;
class QPushButton;
class QTimer;
class TFdm;

class TFNetError : public QDialog {
    Q_OBJECT
public:
    explicit TFNetError(TFdm *dm, QWidget *parent = nullptr);

    int countdown() const { return m_countdown; }
    QTimer *timer() const { return m_timer; }
    // One timer tick (public so the countdown can be driven without waiting).
    void tick();
    void RzBitBtn1Click();
    void RzBitBtn2Click();

protected:
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void showCountdown();
    bool tryConnect();

    TFdm *m_dm;
    int m_countdown = 0;
    QLabel *labtip;
    QPushButton *RzBitBtn1;
    QPushButton *RzBitBtn2;
    QTimer *m_timer;
    QPoint m_dragFrom;
};
