#pragma once
// "付款方式选择": picks a payment method (Fkfs, enabled, not built in) that the checkout does
// not show yet.
#include <QDialog>
#include <QStringList>

class TFdm;
class QTableWidget;

class TFfkxz : public QDialog {
    Q_OBJECT
public:
    // taken: the captions already on the checkout (储值卡付款 and the three custom labels).
    TFfkxz(TFdm *dm, const QStringList &taken, QWidget *parent = nullptr);

    QTableWidget *DBGridEh1;   // one column "付款方式"

    // The method picked (empty after Esc).
    QString picked() const { return m_picked; }
    // Picks the method of a grid row, as a double click or Enter does.
    void pickRow(int row);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList m_taken;
    QString m_picked;
};
