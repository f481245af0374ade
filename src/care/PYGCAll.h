#pragma once
// Follow-up list "回访提醒": the calls of this point of sale that are due (ADOQcxfx1),
// with the pop-up menu that stops a call or makes it due again a few days from today.
#include <QDialog>
#include <QList>

class TFdm;
class DBGrid;
class QAction;
class QLabel;
class QMenu;
class QPushButton;

class TFYGCAll : public QDialog {
    Q_OBJECT
public:
    explicit TFYGCAll(TFdm *dm, QWidget *parent = nullptr);

    DBGrid *DBGridEh1;
    QPushButton *RzBitBtn1;    // 停止
    QLabel *Label1;            // the hint
    QMenu *PopupMenu1;
    QAction *N1;               // 不再提醒
    QList<QAction *> postponeActions;   // "1天后提醒" … "15天后提醒", named N2 … N7

    // Lists the due calls again.
    void refreshList();

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void N1Click();
    void postpone(int days);

    TFdm *m_dm;
};
