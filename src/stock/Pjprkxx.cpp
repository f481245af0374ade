/*
 * Builds the lens stock-in sheet: a table of quantities whose rows are sphere powers and whose
 * columns are cylinder powers, both counting up from 0.00 in steps of 0.25. LensSheetModel stores
 * only the typed cells in a map keyed by row and column, so setMaxima can make the table large
 * without allocating empty cells. TFjprkxx wraps the model with four attribute boxes, two sign
 * groups and two maximum boxes. After the dialog is accepted, entries() turns each filled cell
 * into a signed sphere, a signed cylinder and a quantity, and the four getters give the chosen
 * attributes. Window size, signs and maxima persist in the "WinDows" section of dm->Config.
 */
#include "stock/Pjprkxx.h"

#include "data/Pdm.h"
#include "stock/StockLists.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Packs the row into the high 32 bits and the column into the low 32, so the ordered QMap iterates
// row by row and, within a row, by column; e.g. (3,7) and (3,9) both come before (4,1).
quint64 key(int row, int column) { return (quint64(quint32(row)) << 32) | quint32(column); }

// Index n becomes n quarter steps with two decimals: 0 gives "0.00", 5 gives "1.25", 48 gives
// "12.00".
QString powerTitle(int index) { return QString::number(index * 0.25, 'f', 2); }

// Cells take digits, ".", "-".
class QuantityDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The validator checks characters only, not their order, so the text is kept as typed and is
    // only trimmed later by setCell.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        auto *e = new QLineEdit(parent);
        static const QRegularExpression allowed(QStringLiteral("[0-9.\\-]*"));
        // Parented to the editor, so it is deleted with it.
        e->setValidator(new QRegularExpressionValidator(allowed, e));
        (void)option, (void)index;
        return e;
    }
};

// Used as the dialog's object name and as the suffix of its W_, H_, Q_ and Z_ keys in the
// "WinDows" config section.
const char *kForm = "Fjprkxx";

} // namespace

// ---- the sheet -----------------------------------------------------------------------

LensSheetModel::LensSheetModel(QObject *parent) : QAbstractTableModel(parent) {}

void LensSheetModel::setMaxima(int sphereMax, int cylinderMax)
{
    // A model reset rather than row and column inserts, because both dimensions may change at
    // once; attached views re-read all counts and cells.
    beginResetModel();
    // Titles from 0 upwards in steps of 0.25 while not above the maximum.
    m_rows = 1 + qMax(0, sphereMax) * 4 + 1;
    // One title line, then one line per quarter step from 0 up to and including the maximum:
    // sphereMax 12 gives 1 + 48 + 1 = 50 rows, with row 1 titled 0.00 and row 49 titled 12.00. A
    // negative maximum acts like 0 and leaves a single 0.00 line.
    m_columns = 1 + qMax(0, cylinderMax) * 4 + 1;
    // Cells outside the new bounds are dropped.
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        // Decodes the key packed by key(). Titles depend only on the index, so a kept cell keeps
        // the same powers after the resize, while cells beyond the new bounds are lost even if the
        // maximum is raised again.
        const int r = int(it.key() >> 32), c = int(it.key() & 0xffffffffu);
        if (r >= m_rows || c >= m_columns)
            it = m_cells.erase(it);
        else
            ++it;
    }
    endResetModel();
}

// Flat table: child indexes have no rows or columns.
int LensSheetModel::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_rows; }
int LensSheetModel::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_columns; }

QString LensSheetModel::title(int row, int column) const
{
    // Corner label. Row 0 titles the columns (cylinder) and column 0 titles the rows (sphere),
    // each offset by one so that index 1 shows "0.00".
    if (row == 0 && column == 0)
        return QStringLiteral("屈\\散");
    if (row == 0)
        return powerTitle(column - 1);
    if (column == 0)
        return powerTitle(row - 1);
    // Body cells have no title.
    return QString();
}

QString LensSheetModel::cell(int row, int column) const
{
    // Header cells read their titles; body cells read the map, which gives an empty string where
    // nothing was typed.
    if (row == 0 || column == 0)
        return title(row, column);
    return m_cells.value(key(row, column));
}

void LensSheetModel::setCell(int row, int column, const QString &text)
{
    // Header cells and cells outside the current bounds are ignored, so the map never holds a
    // title position or an out-of-range key.
    if (row <= 0 || column <= 0 || row >= m_rows || column >= m_columns)
        return;
    // Blank text removes the entry, so filledCells never reports whitespace-only cells; any other
    // text is stored trimmed.
    if (text.trimmed().isEmpty())
        m_cells.remove(key(row, column));
    else
        m_cells.insert(key(row, column), text.trimmed());
    const QModelIndex i = index(row, column);
    // Emitted even when the text did not change.
    emit dataChanged(i, i);
}

QVariant LensSheetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Display and edit return the same text, so an editor opens with the stored value.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return cell(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    // The grey title row and title column stand in for the table's hidden headers.
    if (role == Qt::BackgroundRole && (index.row() == 0 || index.column() == 0))
        return QColor(0xEE, 0xEE, 0xEE);
    return {};
}

bool LensSheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Header cells and roles other than edit are refused.
    if (!index.isValid() || role != Qt::EditRole || index.row() == 0 || index.column() == 0)
        return false;
    setCell(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags LensSheetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Header cells can be neither selected nor edited.
    if (index.row() == 0 || index.column() == 0)
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVector<LensSheetModel::Cell> LensSheetModel::filledCells() const
{
    QVector<Cell> out;
    out.reserve(m_cells.size());
    // Map order gives row-major output, lowest row first and lowest column first within it.
    for (auto it = m_cells.cbegin(); it != m_cells.cend(); ++it)
        out.append({int(it.key() >> 32), int(it.key() & 0xffffffffu), it.value()});
    return out;
}

// ---- the form ------------------------------------------------------------------------

TFjprkxx::TFjprkxx(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QLatin1String(kForm));
    setWindowTitle(QStringLiteral("镜片入库单"));
    SystemIni *ini = dm->Config;
    // Size comes from the W_ and H_ keys (default 940×630); done() writes it back.
    resize(ini->readInteger(QStringLiteral("WinDows"), QStringLiteral("W_") + QLatin1String(kForm), 940),
           ini->readInteger(QStringLiteral("WinDows"), QStringLiteral("H_") + QLatin1String(kForm), 630));

    auto combo = [this](const char *name) {
        auto *c = named(new QComboBox(this), QLatin1String(name));
        c->setMinimumWidth(110);
        return c;
    };
    RzComboBox1 = combo("RzComboBox1");
    RzComboBox2 = combo("RzComboBox2");
    RzComboBox3 = combo("RzComboBox3");
    RzComboBox4 = combo("RzComboBox4");
    // Box, attribute number, default caption.
    const struct {
        QComboBox *box;
        int attribute;
        const char *caption;
    } boxes[] = {{RzComboBox1, 6, "加膜情况"}, {RzComboBox2, 5, "材质"}, {RzComboBox3, 4, "型号"}, {RzComboBox4, 3, "颜色"}};
    auto *top = new QHBoxLayout;
    // Each box is labelled with the attribute's caption from StockLists, with the built-in caption
    // passed as the default.
    for (const auto &b : boxes) {
        top->addWidget(new QLabel(StockLists::attributeCaption(dm, b.attribute, QString::fromUtf8(b.caption))
                                      + QLatin1Char(':'),
                                  this));
        top->addWidget(b.box);
        // The empty first item is the initial choice and lets a line go without this attribute;
        // the stored values follow it and are loaded under guarded.
        b.box->addItem(QString());
        guarded(dm, [&] { b.box->addItems(StockLists::attributeValues(dm, b.attribute)); });
    }

    auto signGroup = [this](const char *name, const QString &caption, QButtonGroup **group) {
        auto *box = named(new QGroupBox(caption, this), QLatin1String(name));
        auto *row = new QHBoxLayout(box);
        *group = new QButtonGroup(box);
        // Button id 0 is "+" and id 1 is "-"; sphereMinus and cylinderMinus test for id 1.
        const char *signs[] = {"+", "-"};
        for (int i = 0; i < 2; ++i) {
            auto *rb = named(new QRadioButton(QLatin1String(signs[i]), box), QLatin1String(name) + QString::number(i));
            (*group)->addButton(rb, i);
            row->addWidget(rb);
        }
        return box;
    };
    RzRadioGroup1 = signGroup("RzRadioGroup1", QStringLiteral("球镜"), &m_sphereSign);
    RzRadioGroup2 = signGroup("RzRadioGroup2", QStringLiteral("柱镜"), &m_cylinderSign);
    // The signs chosen last time.
    const int q = ini->readInteger(QStringLiteral("WinDows"), QStringLiteral("Q_") + QLatin1String(kForm), 0);
    const int z = ini->readInteger(QStringLiteral("WinDows"), QStringLiteral("Z_") + QLatin1String(kForm), 0);
    // Any stored value other than 1 selects "+".
    m_sphereSign->button(q == 1 ? 1 : 0)->setChecked(true);
    m_cylinderSign->button(z == 1 ? 1 : 0)->setChecked(true);
    // Each click is written at once, so the sign is remembered even if the dialog is cancelled.
    connect(m_sphereSign, &QButtonGroup::idClicked, this, [this](int id) {
        m_dm->Config->writeInteger(QStringLiteral("WinDows"), QStringLiteral("Q_") + QLatin1String(kForm), id);
    });
    connect(m_cylinderSign, &QButtonGroup::idClicked, this, [this](int id) {
        m_dm->Config->writeInteger(QStringLiteral("WinDows"), QStringLiteral("Z_") + QLatin1String(kForm), id);
    });

    RzSpinEdit1 = named(new QSpinBox(this), QStringLiteral("RzSpinEdit1"));
    RzSpinEdit2 = named(new QSpinBox(this), QStringLiteral("RzSpinEdit2"));
    // setMaxima counts quarter steps, so a maximum of 10000 would mean 40002 lines; only typed
    // cells take memory.
    for (QSpinBox *s : {RzSpinEdit1, RzSpinEdit2})
        s->setRange(0, 10000);
    // These keys, H_KFJH_max and W_KFJH_max, do not carry the kForm suffix; both default to 12.
    RzSpinEdit1->setValue(ini->readInteger(QStringLiteral("WinDows"), QStringLiteral("H_KFJH_max"), 12));
    RzSpinEdit2->setValue(ini->readInteger(QStringLiteral("WinDows"), QStringLiteral("W_KFJH_max"), 12));
    // Changing a box only stores its value. The sheet is rebuilt from both boxes only at
    // construction or by ApplyMaxima.
    connect(RzSpinEdit1, &QSpinBox::valueChanged, this, [this](int v) {
        m_dm->Config->writeInteger(QStringLiteral("WinDows"), QStringLiteral("H_KFJH_max"), v);
    });
    connect(RzSpinEdit2, &QSpinBox::valueChanged, this, [this](int v) {
        m_dm->Config->writeInteger(QStringLiteral("WinDows"), QStringLiteral("W_KFJH_max"), v);
    });

    m_model = new LensSheetModel(this);
    AdvStringGrid1 = named(new QTableView(this), QStringLiteral("AdvStringGrid1"));
    AdvStringGrid1->setModel(m_model);
    // Hidden because row 0 and column 0 of the model carry the titles.
    AdvStringGrid1->horizontalHeader()->hide();
    AdvStringGrid1->verticalHeader()->hide();
    AdvStringGrid1->horizontalHeader()->setDefaultSectionSize(52);
    AdvStringGrid1->verticalHeader()->setDefaultSectionSize(22);
    AdvStringGrid1->setItemDelegate(new QuantityDelegate(AdvStringGrid1));
    // Any trigger opens the editor, so typing over a cell starts editing it.
    AdvStringGrid1->setEditTriggers(QAbstractItemView::AllEditTriggers);
    // The dialog's eventFilter handles Enter on the grid.
    AdvStringGrid1->installEventFilter(this);
    AdvStringGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = named(new QMenu(this), QStringLiteral("PopupMenu1"));
    QAction *apply = PopupMenu1->addAction(QStringLiteral("应用最大横竖值"));
    apply->setObjectName(QStringLiteral("N1"));
    connect(apply, &QAction::triggered, this, &TFjprkxx::ApplyMaxima);
    connect(AdvStringGrid1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(AdvStringGrid1->viewport()->mapToGlobal(p)); });
    // Builds the first titles from the stored maxima, so it must come after the spin boxes get
    // their values.
    m_model->setMaxima(RzSpinEdit1->value(), RzSpinEdit2->value());

    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确定"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("取消"));
    // Both accept and reject end in done(), which saves the size.
    connect(RzBitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    auto *signs = new QHBoxLayout;
    signs->addWidget(RzRadioGroup1);
    signs->addWidget(RzRadioGroup2);
    signs->addWidget(new QLabel(QStringLiteral("竖最大"), this));
    signs->addWidget(RzSpinEdit1);
    signs->addWidget(new QLabel(QStringLiteral("横最大"), this));
    signs->addWidget(RzSpinEdit2);
    signs->addStretch();
    signs->addWidget(RzBitBtn1);
    signs->addWidget(RzBitBtn2);
    top->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(signs);
    layout->addWidget(AdvStringGrid1, 1);
}

// Cells beyond the new bounds are dropped (see setMaxima).
void TFjprkxx::ApplyMaxima() { m_model->setMaxima(RzSpinEdit1->value(), RzSpinEdit2->value()); }

// Reads the sign at call time, so entries() uses whatever is checked when it runs, not what was
// checked when a cell was typed.
bool TFjprkxx::sphereMinus() const { return m_sphereSign->checkedId() == 1; }
bool TFjprkxx::cylinderMinus() const { return m_cylinderSign->checkedId() == 1; }

QVector<TFjprkxx::Entry> TFjprkxx::entries() const
{
    // Zero takes no sign: "-0.00" would be a second stock line for plano.
    auto signed_ = [](bool minus, const QString &title) {
        // E.g. with minus checked, a row titled "2.00" gives "-2.00", while "0.00" stays unsigned.
        return minus && title != QLatin1String("0.00") ? QStringLiteral("-") + title : title;
    };
    QVector<Entry> out;
    // Sphere comes from the cell's row title, cylinder from its column title, and the quantity is
    // the text as typed.
    for (const auto &c : m_model->filledCells())
        out.append({signed_(sphereMinus(), m_model->title(c.row, 0)), signed_(cylinderMinus(), m_model->title(0, c.column)),
                    c.text});
    return out;
}

QString TFjprkxx::coating() const { return RzComboBox1->currentText(); }
QString TFjprkxx::material() const { return RzComboBox2->currentText(); }
QString TFjprkxx::model() const { return RzComboBox3->currentText(); }
QString TFjprkxx::colour() const { return RzComboBox4->currentText(); }

void TFjprkxx::done(int result)
{
    // Runs for accept, reject or close alike, storing the size before the dialog ends.
    m_dm->Config->writeInteger(QStringLiteral("WinDows"), QStringLiteral("H_") + QLatin1String(kForm), height());
    m_dm->Config->writeInteger(QStringLiteral("WinDows"), QStringLiteral("W_") + QLatin1String(kForm), width());
    QDialog::done(result);
}

// Enter moves to the next cell.
bool TFjprkxx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == AdvStringGrid1 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            QModelIndex i = AdvStringGrid1->currentIndex();
            // Forcing the row to at least 1 skips the title row; the column steps right by one.
            int r = qMax(1, i.row()), c = i.column() + 1;
            // Past the last column, wrap to column 1 of the next row, and past the last row back
            // to row 1: with 50 rows and 50 columns, Enter at (49,49) goes to (1,1).
            if (c >= m_model->columnCount()) {
                c = 1;
                r = r + 1 < m_model->rowCount() ? r + 1 : 1;
            }
            // qMax also covers having no current index: column -1 becomes 0, then 1.
            AdvStringGrid1->setCurrentIndex(m_model->index(r, qMax(1, c)));
            // Consumed so the view does not also act on Enter.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
