/*
 * Builds the "入库信息确认" sheet and reads back what the user entered. The item's models string is
 * split into one grid row per model. Each row has a read-only number and model and an editable
 * quantity. Two combo boxes for material and colour start on a blank entry, followed by the stored
 * attribute values. After the dialog is accepted, the caller reads entries(), material() and
 * colour(). Enter in the grid cycles through the quantity cells.
 */
#include "stock/Pjjrkxx.h"

#include "data/Pdm.h"
#include "stock/StockLists.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

QStringList TFjjrkxx::splitModels(const QString &models)
{
    // Any run of '|' or whitespace is one separator, and empty pieces are dropped. For example "A|
    // B||C " gives A, B, C, and a blank string gives no rows.
    static const QRegularExpression separators(QStringLiteral("[|\\s]+"));
    return models.split(separators, Qt::SkipEmptyParts);
}

TFjjrkxx::TFjjrkxx(TFdm *dm, const QString &models, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Fjjrkxx"));
    setWindowTitle(QStringLiteral("入库信息确认"));
    resize(420, 460);

    RzComboBox1 = named(new QComboBox(this), QStringLiteral("RzComboBox1"));
    RzComboBox2 = named(new QComboBox(this), QStringLiteral("RzComboBox2"));
    // The blank first entry means neither box has a value until the user picks one, so material()
    // and colour() can return an empty string.
    RzComboBox1->addItem(QString());
    RzComboBox2->addItem(QString());
    guarded(dm, [&] {
        RzComboBox1->addItems(StockLists::attributeValues(dm, 5));
        RzComboBox2->addItems(StockLists::attributeValues(dm, 3));
    });

    const QStringList list = splitModels(models);
    AdvStringGrid1 = named(new QTableWidget(int(list.size()), 3, this), QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("型号"), QStringLiteral("数量")});
    AdvStringGrid1->verticalHeader()->hide();
    AdvStringGrid1->horizontalHeader()->setStretchLastSection(true);
    for (int r = 0; r < list.size(); ++r) {
        auto *no = new QTableWidgetItem(QString::number(r + 1));
        // The number cell is enabled only, so it can be neither selected nor edited. The model
        // cell is selectable but not editable. Only the quantity cell keeps the default editable
        // flags.
        no->setFlags(Qt::ItemIsEnabled);
        auto *model = new QTableWidgetItem(list.at(r));
        model->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        AdvStringGrid1->setItem(r, 0, no);
        AdvStringGrid1->setItem(r, 1, model);
        AdvStringGrid1->setItem(r, 2, new QTableWidgetItem);
    }
    // Needed for the Enter handling in eventFilter.
    AdvStringGrid1->installEventFilter(this);
    // With no models the grid has no rows, so no cell is made current.
    if (!list.isEmpty())
        AdvStringGrid1->setCurrentCell(0, 2);

    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("取消"));
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *boxes = new QHBoxLayout;
    boxes->addWidget(new QLabel(StockLists::attributeCaption(dm, 5, QStringLiteral("材质")) + QStringLiteral("："), this));
    boxes->addWidget(RzComboBox1, 1);
    boxes->addWidget(new QLabel(StockLists::attributeCaption(dm, 3, QStringLiteral("颜色")) + QStringLiteral("："), this));
    boxes->addWidget(RzComboBox2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(AdvStringGrid1, 1);
    layout->addLayout(buttons);
}

QVector<TFjjrkxx::Entry> TFjjrkxx::entries() const
{
    QVector<Entry> out;
    // Rows are returned in grid order. The quantity is trimmed text and is not checked to be a
    // number.
    for (int r = 0; r < AdvStringGrid1->rowCount(); ++r) {
        const QTableWidgetItem *q = AdvStringGrid1->item(r, 2);
        const QString quantity = q ? q->text().trimmed() : QString();
        // A row with a blank quantity is left out. If every row is blank, the result is empty.
        if (!quantity.isEmpty())
            out.append({AdvStringGrid1->item(r, 1)->text(), quantity});
    }
    return out;
}

QString TFjjrkxx::material() const { return RzComboBox1->currentText(); }
QString TFjjrkxx::colour() const { return RzComboBox2->currentText(); }

// Enter moves to the next quantity.
bool TFjjrkxx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == AdvStringGrid1 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && AdvStringGrid1->rowCount() > 0) {
            // currentRow() is -1 when no row is current, so r becomes 0 and the first quantity is
            // chosen. Past the last row it wraps: with 3 rows, Enter on row 2 gives r = 3, which
            // becomes 0.
            const int r = AdvStringGrid1->currentRow() + 1;
            AdvStringGrid1->setCurrentCell(r < AdvStringGrid1->rowCount() ? r : 0, 2);
            // Returning true keeps the grid from handling this key itself.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
