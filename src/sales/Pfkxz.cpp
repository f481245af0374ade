/*
 * Shows a one-column list of the payment methods in Fkfs that are enabled and not built in, and
 * returns the one the cashier picks. The constructor fills the grid once and selects the first
 * row. A double click or Enter both go through pickRow, which refuses a name already in the taken
 * list and otherwise stores the name for picked() and accepts the dialog.
 */
#include "sales/Pfkxz.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QTableWidget>
#include <QVBoxLayout>

TFfkxz::TFfkxz(TFdm *dm, const QStringList &taken, QWidget *parent) : QDialog(parent), m_taken(taken)
{
    setObjectName(QStringLiteral("TFfkxz"));
    setWindowTitle(QStringLiteral("付款方式选择"));
    auto *v = new QVBoxLayout(this);
    DBGridEh1 = named(new QTableWidget(0, 1, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setHorizontalHeaderLabels({QStringLiteral("付款方式")});
    DBGridEh1->horizontalHeader()->setStretchLastSection(true);
    DBGridEh1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setSelectionMode(QAbstractItemView::SingleSelection);
    v->addWidget(DBGridEh1);
    guarded(dm, [&] {
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        // Same filter and order as the checkout's custom boxes, but without the top-3 limit, so
        // every enabled method can be offered.
        dm->execute(QStringLiteral("select * from Fkfs where xtmr=0 and Fkfsqy=:on  order by fkfspl"),
                    {{QStringLiteral("on"), QStringLiteral("启用")}}, &fields, &rows);
        // If the result has no Fkfsmc column, c is -1 and QVector::value returns an empty
        // QVariant, so such rows show blank.
        const int c = fields.indexOf(QStringLiteral("Fkfsmc"));
        for (const auto &r : rows) {
            const int n = DBGridEh1->rowCount();
            DBGridEh1->insertRow(n);
            DBGridEh1->setItem(n, 0, new QTableWidgetItem(r.value(c).toString().trimmed()));
        }
    });
    // Selecting row 0 makes it the current row, so Enter works at once; with no rows the current
    // row stays -1.
    if (DBGridEh1->rowCount() > 0)
        DBGridEh1->selectRow(0);
    connect(DBGridEh1, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { pickRow(row); });
}

void TFfkxz::pickRow(int row)
{
    const QTableWidgetItem *item = DBGridEh1->item(row, 0);
    // item() returns null for row -1 or a row past the end, so Enter on an empty grid does
    // nothing.
    if (!item)
        return;
    const QString name = item->text();
    // A method already shown on the checkout is refused with a message, and the dialog stays open
    // for another choice.
    if (m_taken.contains(name)) {
        Ui::instance().inform(QStringLiteral("该付款方式") + name + QStringLiteral("已经存在！"));
        return;
    }
    m_picked = name;
    accept();
}

void TFfkxz::keyPressEvent(QKeyEvent *event)
{
    // Both Return and the keypad Enter pick the current row before QDialog sees the key.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        pickRow(DBGridEh1->currentRow());
        return;
    }
    QDialog::keyPressEvent(event);
}
