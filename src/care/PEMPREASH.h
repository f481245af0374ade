#pragma once
// Lapsed-customer list "未到店客户": members of every point of sale whose last visit is at
// least EMPREASH days ago (ADOQcxfx1), with the pop-up menu that moves a member's last
// visit so that the reminder stops or comes back a few days later. Lists that may hold
// nearly every member fetch their rows as the grid scrolls.
#include <QDialog>
#include <QList>

class TFdm;
class DBGrid;
class QAction;
class QLabel;
class QMenu;
class QPushButton;

class TFEMPREASH : public QDialog {
    Q_OBJECT
public:
    explicit TFEMPREASH(TFdm *dm, QWidget *parent = nullptr);

    DBGrid *DBGridEh1;
    QPushButton *RzBitBtn1;    // 停止
    QLabel *Label1;            // the hint
    QMenu *PopupMenu1;
    QAction *N1;               // 不再提醒
    QList<QAction *> postponeActions;   // "1天后提醒" … "15天后提醒", named N2 … N7

    void refreshList();
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void N1Click();
    void postpone(int days);
    int lapseDays() const;

    TFdm *m_dm;
};
