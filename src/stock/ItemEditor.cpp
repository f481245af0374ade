/*
 * Runs the item dialog used both to add catalogue items and to edit the current row of ADOQcxfx.
 * The constructor builds the widgets into a two-column grid, wires the buttons and, for
 * Kind::Lens, the name-to-mnemonic and purchase-to-cost copies, then calls FormCreate. FormCreate
 * fills the unit, manufacturer and leaf-category lists, and then either draws a new code or loads
 * the row. Save checks the boxes, collects an ItemRecord and hands it to CatalogueOps. An added
 * item leaves the dialog open for the next entry; a saved edit closes it. Enter moves through
 * enterOrder and saves on the last field.
 */
#include "stock/ItemEditor.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "staff/PJkzdxx.h"
#include "stock/Pjldw.h"
#include "util/Pinyin.h"
#include "widgets/DbGuard.h"
#include "widgets/FillList.h"
#include "widgets/FormKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QVBoxLayout>
#include <memory>


namespace {

// Two fixed decimals, e.g. 12.5 shows as "12.50".
QString money(double v) { return QString::number(v, 'f', 2); }

} // namespace

// Serves both as the placeholder and as the initial text of the models box in add mode; Save
// treats text equal to it as no models.
QString TItemEditor::modelsHint() { return QStringLiteral("如:2801-1|2801-2|2801-3"); }

TItemEditor::TItemEditor(TFdm *dm, Kind kind, bool adding, const QString &preferredCategory, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_kind(kind)
{
    // The configured point size replaces the dialog font only when Fontcheck is on.
    if (dm->Config->Fontcheck()) {
        QFont f = font();
        f.setPointSize(dm->Config->Font());
        setFont(f);
    }

    auto edit = [this](const char *name) { return named(new QLineEdit(this), QLatin1String(name)); };
    RzEdit1 = edit("RzEdit1");
    RzEdit2 = edit("RzEdit2");
    RzComboBox1 = named(new QComboBox(this), QStringLiteral("RzComboBox1"));
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("更多"));
    RzComboBox2 = named(new QComboBox(this), QStringLiteral("RzComboBox2"));
    RzEdit3 = edit("RzEdit3");
    RzEdit4 = edit("RzEdit4");
    RzEdit5 = edit("RzEdit5");
    RzEdit6 = edit("RzEdit6");
    RzEdit7 = edit("RzEdit7");
    RzEdit8 = edit("RzEdit8");
    RzSpinEdit1 = named(new QSpinBox(this), QStringLiteral("RzSpinEdit1"));
    RzSpinEdit2 = named(new QSpinBox(this), QStringLiteral("RzSpinEdit2"));
    RzComboBox3 = named(new QComboBox(this), QStringLiteral("RzComboBox3"));
    RzBitBtn4 = makeButton(this, QStringLiteral("RzBitBtn4"), QStringLiteral("更多"));
    RzEdit9 = edit("RzEdit9");
    // Only Kind::Other gets the models box; later code tests RzEdit10 before using it.
    if (m_kind == Kind::Other) {
        RzEdit10 = edit("RzEdit10");
        RzEdit10->setPlaceholderText(modelsHint());
    }
    auto check = [this](const char *name, const char *caption) {
        return named(new QCheckBox(QString::fromUtf8(caption), this), QLatin1String(name));
    };
    RzCheckBox1 = check("RzCheckBox1", "停止消费");
    RzCheckBox2 = check("RzCheckBox2", "支持库存");
    RzCheckBox3 = check("RzCheckBox3", "参与积分");
    RzCheckBox4 = check("RzCheckBox4", "参与折扣");
    RzCheckBox5 = check("RzCheckBox5", "参与提成");
    RzCheckBox6 = check("RzCheckBox6", "是消耗品");
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确认"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("退出"));

    for (QSpinBox *s : {RzSpinEdit1, RzSpinEdit2})
        s->setRange(0, 10000000);
    RzComboBox1->setEditable(false);
    RzComboBox2->setEditable(false);
    RzComboBox3->setEditable(false);
    // Prices take digits and the decimal point only.
    static const QRegularExpression digits(QStringLiteral("[0-9.]*"));
    for (QLineEdit *e : {RzEdit3, RzEdit4, RzEdit5, RzEdit6})
        e->setValidator(new QRegularExpressionValidator(digits, e));
    // Stock is shown but not typed; Save writes 0 back into it when stock tracking is off.
    RzEdit6->setReadOnly(true);
    // The code and the mnemonic are typed with the input method closed.
    RzEdit1->setAttribute(Qt::WA_InputMethodEnabled, false);
    RzEdit7->setAttribute(Qt::WA_InputMethodEnabled, false);

    auto *grid = new QGridLayout;
    int row = 0, col = 0;
    // Places label and field at columns col*2 and col*2+1, two pairs per row. An extra button
    // shares the field's cell, with the field taking the stretch.
    auto put = [&](const QString &label, QWidget *w, QWidget *extra = nullptr) {
        grid->addWidget(new QLabel(label, this), row, col * 2, Qt::AlignRight);
        if (extra) {
            auto *box = new QWidget(this);
            auto *l = new QHBoxLayout(box);
            l->setContentsMargins(0, 0, 0, 0);
            l->addWidget(w, 1);
            l->addWidget(extra);
            grid->addWidget(box, row, col * 2 + 1);
        } else {
            grid->addWidget(w, row, col * 2 + 1);
        }
        if (++col == 2) {
            col = 0;
            ++row;
        }
    };
    put(QStringLiteral("编码："), RzEdit1);
    put(QStringLiteral("项目名称："), RzEdit2);
    put(QStringLiteral("计量单位："), RzComboBox1, RzBitBtn3);
    put(QStringLiteral("项目类别："), RzComboBox2);
    put(QStringLiteral("销售价格："), RzEdit3);
    put(QStringLiteral("进货价格："), RzEdit4);
    put(QStringLiteral("参考成本："), RzEdit5);
    put(QStringLiteral("当前库存："), RzEdit6);
    put(QStringLiteral("拼音码："), RzEdit7);
    put(QStringLiteral("条形码："), RzEdit8);
    put(QStringLiteral("库存上限："), RzSpinEdit1);
    put(QStringLiteral("库存下限："), RzSpinEdit2);
    put(QStringLiteral("生产厂家："), RzComboBox3, RzBitBtn4);
    put(QStringLiteral("批准文号："), RzEdit9);
    // The fourteen fields above fill exactly seven rows, so col is back at 0; the check only
    // matters if the count becomes odd. The models box then spans columns 1 to 3.
    if (RzEdit10) {
        if (col != 0) {
            col = 0;
            ++row;
        }
        grid->addWidget(new QLabel(QStringLiteral("更多型号："), this), row, 0, Qt::AlignRight);
        grid->addWidget(RzEdit10, row, 1, 1, 3);
        ++row;
    }
    auto *checks = new QHBoxLayout;
    for (QCheckBox *c : {RzCheckBox1, RzCheckBox2, RzCheckBox3, RzCheckBox4, RzCheckBox5, RzCheckBox6})
        checks->addWidget(c);
    checks->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(checks);
    layout->addLayout(buttons);

    // Each field of the Enter order is filtered, so eventFilter sees Enter before the field or the
    // dialog does.
    for (QWidget *w : enterOrder())
        w->installEventFilter(this);

    // Save's bool result is not needed by the button.
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { Save(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TItemEditor::UnitsMoreClick);
    connect(RzBitBtn4, &QPushButton::clicked, this, &TItemEditor::ManufacturersMoreClick);
    // textChanged also fires when LoadRow sets the name, which is why LoadRow restores the stored
    // mnemonic after it.
    if (m_kind == Kind::Lens) {
        connect(RzEdit2, &QLineEdit::textChanged, this, &TItemEditor::NameChanged);
        // Only what the operator types is copied: loading an item keeps its stored cost
        // (purchasing keeps a moving average there).
        connect(RzEdit4, &QLineEdit::textEdited, this, &TItemEditor::PurchasePriceEdited);
    }

    // The enabled state of RzEdit1 is the mode itself: adding() reads it back. Current stock can
    // be entered only for new items.
    RzEdit1->setEnabled(adding);
    RzEdit6->setEnabled(adding);
    FormCreate(preferredCategory);
}

// Follows RzEdit1's enabled state, so enabling that box later switches the dialog to add mode.
bool TItemEditor::adding() const { return RzEdit1->isEnabled(); }

QList<QWidget *> TItemEditor::enterOrder() const
{
    // Enter order: code, name, unit, category, the three prices, stock, mnemonic, barcode, both
    // limits, manufacturer, approval, then models when present.
    QList<QWidget *> order = {RzEdit1, RzEdit2, RzComboBox1, RzComboBox2, RzEdit3,     RzEdit4, RzEdit5,
                              RzEdit6, RzEdit7, RzEdit8,     RzSpinEdit1, RzSpinEdit2, RzComboBox3, RzEdit9};
    if (RzEdit10)
        order << RzEdit10;
    return order;
}

void TItemEditor::FillUnits()
{
    // The chosen unit is kept across the reload and reselected when it still exists; otherwise the
    // first unit, or none when the list is empty.
    const QString current = RzComboBox1->currentText();
    RzComboBox1->clear();
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    m_dm->execute(QStringLiteral("select * from jldw"), {}, &fields, &rows);
    // The unit name column is found by its exact name, dwmc.
    const int c = int(fields.indexOf(QStringLiteral("dwmc")));
    for (const auto &r : rows)
        RzComboBox1->addItem(r.at(c).toString());
    const int at = RzComboBox1->findText(current);
    RzComboBox1->setCurrentIndex(at >= 0 ? at : (RzComboBox1->count() ? 0 : -1));
}

void TItemEditor::FillManufacturers()
{
    const QString current = RzComboBox3->currentText();
    FillList(m_dm, RzComboBox3,
             QStringLiteral("select * from Info_ZD where ZD_Kind=") + TFdm::Quoted(QStringLiteral("SCCJ"))
                 + QStringLiteral(" order by ZD_Code"),
             QStringLiteral("ZD_name"));
    // A blank first entry lets an item have no manufacturer; it is also the fallback when the
    // previous choice is gone.
    RzComboBox3->insertItem(0, QString());
    const int at = RzComboBox3->findText(current);
    RzComboBox3->setCurrentIndex(at >= 0 ? at : 0);
}

void TItemEditor::FormCreate(const QString &preferredCategory)
{
    // Units and manufacturers are filled before LoadRow runs, so pick can find the stored values.
    FillManufacturers();
    FillUnits();

    // Items are filed under leaves only.
    RzComboBox2->clear();
    CategoryCodes.clear();
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // A leaf is a code that no row names as Parent; only leaves of the session's item type are
    // listed.
    m_dm->execute(QStringLiteral("select * from xmlb where kinid not in(select Parent from xmlb) and lbfl=")
                      + TFdm::Quoted(m_dm->Session.itemType),
                  {}, &fields, &rows);
    const int cName = int(fields.indexOf(QStringLiteral("kindname")));
    const int cCode = int(fields.indexOf(QStringLiteral("kinid")));
    for (const auto &r : rows) {
        RzComboBox2->addItem(r.at(cName).toString().trimmed());
        // CategoryCodes runs parallel to the combo entries, so an index in one is the same
        // category in the other.
        CategoryCodes << r.at(cCode).toString().trimmed();
    }
    RzComboBox2->setCurrentIndex(RzComboBox2->count() ? 0 : -1);

    if (adding()) {
        // The preferred category is selected only when it is one of the listed leaves; otherwise
        // the first leaf stays selected.
        const int at = int(CategoryCodes.indexOf(preferredCategory));
        if (at >= 0)
            RzComboBox2->setCurrentIndex(at);
        // m_drawnCode remembers the drawn code, so Save can tell whether the operator changed it.
        m_drawnCode = CatalogueOps::nextItemCode(m_dm);
        RzEdit1->setText(m_drawnCode);
        RzEdit6->setText(QStringLiteral("0"));
        RzEdit3->setText(QStringLiteral("0.00"));
        RzEdit4->setText(QStringLiteral("0.00"));
        RzEdit5->setText(QStringLiteral("0.00"));
        // New items start with stock tracking, points, discount and commission on; stopped and
        // consumable stay off.
        RzCheckBox2->setChecked(true);
        RzCheckBox3->setChecked(true);
        RzCheckBox4->setChecked(true);
        RzCheckBox5->setChecked(true);
        if (RzEdit10)
            RzEdit10->setText(modelsHint());
    } else {
        LoadRow();
    }
}

// Edit mode: the current row of the item list.
void TItemEditor::LoadRow()
{
    Query *q = m_dm->ADOQcxfx;
    auto text = [q](const char *field) { return q->FieldByName(QLatin1String(field)).asString(); };
    auto pick = [](QComboBox *box, const QString &value) {
        int at = box->findText(value);
        if (at < 0 && !value.isEmpty()) {
            // A unit or manufacturer removed since keeps showing as the item stored it.
            box->addItem(value);
            at = box->count() - 1;
        }
        box->setCurrentIndex(at);
    };
    // The loaded code is kept apart from the disabled box, and Save uses it as the key of the
    // update.
    m_editCode = text("Xmbm");
    RzEdit1->setText(m_editCode);
    RzEdit2->setText(text("xmmc"));
    pick(RzComboBox1, text("Xmdw"));
    // A category that is not a listed leaf leaves the combo at -1, and Save refuses until one is
    // picked.
    const int cat = int(CategoryCodes.indexOf(text("xmlb").trimmed()));
    RzComboBox2->setCurrentIndex(cat);
    RzEdit3->setText(money(q->FieldByName(QStringLiteral("xmxsj")).asFloat()));
    RzEdit4->setText(money(q->FieldByName(QStringLiteral("xmjhj")).asFloat()));
    RzEdit5->setText(money(q->FieldByName(QStringLiteral("xmcbj")).asFloat()));
    // An empty stock value shows as 0.
    RzEdit6->setText(text("xmkc").isEmpty() ? QStringLiteral("0") : text("xmkc"));
    // The name set above filled the mnemonic; the stored one is shown.
    RzEdit7->setText(text("Xmjp"));
    RzEdit8->setText(text("xmBar"));
    RzSpinEdit1->setValue(q->FieldByName(QStringLiteral("xmtop")).asInteger());
    RzSpinEdit2->setValue(q->FieldByName(QStringLiteral("xmBotom")).asInteger());
    pick(RzComboBox3, text("xmcj"));
    RzEdit9->setText(text("xmwh"));
    if (RzEdit10)
        RzEdit10->setText(text("xmgg"));
    RzCheckBox1->setChecked(q->FieldByName(QStringLiteral("xmStop")).asBoolean());
    RzCheckBox2->setChecked(q->FieldByName(QStringLiteral("xmzs")).asBoolean());
    RzCheckBox3->setChecked(q->FieldByName(QStringLiteral("xmjf")).asBoolean());
    RzCheckBox4->setChecked(q->FieldByName(QStringLiteral("xmzk")).asBoolean());
    RzCheckBox5->setChecked(q->FieldByName(QStringLiteral("xmtc")).asBoolean());
    RzCheckBox6->setChecked(q->FieldByName(QStringLiteral("xmxhp")).asBoolean());
}

// The mnemonic is rebuilt from the whole name on every change, using PinyinMarkUnknown and 255 as
// PinyinCode's mode and limit.
void TItemEditor::NameChanged() { RzEdit7->setText(PinyinCode(RzEdit2->text(), PinyinMarkUnknown, 255)); }

// Copies the text exactly as typed, so cost follows the purchase price.
void TItemEditor::PurchasePriceEdited() { RzEdit5->setText(RzEdit4->text()); }

void TItemEditor::UnitsMoreClick()
{
    {
        // The unit form is created under the wait cursor only; the cursor is restored before the
        // modal run.
        std::unique_ptr<TFjldw> form;
        {
            WaitCursor wait;
            form = std::make_unique<TFjldw>(m_dm, this);
        }
        Ui::instance().execModal(form.get());
    }
    // The form is destroyed before the list is refilled, and FillUnits keeps the unit chosen
    // before.
    guarded(m_dm, [&] { FillUnits(); });
}

void TItemEditor::ManufacturersMoreClick()
{
    // The manufacturer list is refilled once the setting dialog returns, keeping the current
    // choice where it still exists.
    TFJkzdxx::Open(m_dm, QStringLiteral("SCCJ"), this, QStringLiteral("生产厂家设置"));
    guarded(m_dm, [&] { FillManufacturers(); });
}

bool TItemEditor::Save()
{
    // Shows the message, puts focus on the offending field and ends Save with false.
    auto refuse = [this](QWidget *field, const QString &text) {
        m_dm->Inform(text);
        field->setFocus();
        return false;
    };
    // In edit mode the key is the loaded code, whatever the disabled box shows.
    const QString code = adding() ? RzEdit1->text().trimmed() : m_editCode;
    if (code.isEmpty())
        return refuse(RzEdit1, QStringLiteral("编码不能为空！"));
    if (RzEdit2->text().trimmed().isEmpty())
        return refuse(RzEdit2, QStringLiteral("项目名称不能为空！"));
    if (RzComboBox1->currentText().trimmed().isEmpty())
        return refuse(RzComboBox1, QStringLiteral("计量单位不能为空！"));
    if (RzComboBox2->currentIndex() < 0 || RzComboBox2->currentText().trimmed().isEmpty())
        return refuse(RzComboBox2, QStringLiteral("项目类别不能为空！"));
    ItemRecord it;
    // Checks run in field order, and the first failing one ends Save.
    if (!CatalogueOps::parseAmount(RzEdit3->text(), &it.salePrice))
        return refuse(RzEdit3, QStringLiteral("销售价格不是一个合法的数字！"));
    if (!CatalogueOps::parseAmount(RzEdit4->text(), &it.purchasePrice))
        return refuse(RzEdit4, QStringLiteral("进货价格不是一个合法的数字！"));
    if (!CatalogueOps::parseAmount(RzEdit5->text(), &it.cost))
        return refuse(RzEdit5, QStringLiteral("参考成本不是一个合法的数字！"));
    // Stock is read only when tracking is on; an empty box then keeps 0.
    if (RzCheckBox2->isChecked()) {
        if (!RzEdit6->text().trimmed().isEmpty() && !CatalogueOps::parseAmount(RzEdit6->text(), &it.stock))
            return refuse(RzEdit6, QStringLiteral("当前库存不是一个合法的数字！"));
    } else {
        RzEdit6->setText(QStringLiteral("0"));
        it.stock = 0;
    }
    const bool add = adding();
    // A code that still reads as drawn is renumbered if another workstation took it;
    // a code typed by hand must be free.
    const bool asDrawn = add && code == m_drawnCode;
    bool exists = false;
    // A false result from guarded ends the save, as does a hand-typed code that already exists.
    if (add && !asDrawn && !guarded(m_dm, [&] { exists = CatalogueOps::itemCodeExists(m_dm, code); }))
        return false;
    if (exists)
        return refuse(RzEdit1, QStringLiteral("该编码已经存在！"));

    it.code = code;
    it.name = RzEdit2->text().trimmed();
    it.unit = RzComboBox1->currentText().trimmed();
    // value() gives an empty code for index -1, but the category check above has already refused
    // that case.
    it.category = CategoryCodes.value(RzComboBox2->currentIndex());
    it.mnemonic = RzEdit7->text().trimmed();
    it.barcode = RzEdit8->text().trimmed();
    it.stopped = RzCheckBox1->isChecked();
    it.stockTracked = RzCheckBox2->isChecked();
    it.points = RzCheckBox3->isChecked();
    it.discount = RzCheckBox4->isChecked();
    it.commission = RzCheckBox5->isChecked();
    it.consumable = RzCheckBox6->isChecked();
    if (RzEdit10) {
        const QString models = RzEdit10->text().trimmed();
        it.models = models == modelsHint() ? QString() : models;
    }
    it.upperLimit = RzSpinEdit1->value();
    it.lowerLimit = RzSpinEdit2->value();
    it.manufacturer = RzComboBox3->currentText().trimmed();
    it.approval = RzEdit9->text().trimmed();

    QString savedCode;
    bool ok = false;
    // Only DbError is caught; either way the operator gets the outcome and saved() is emitted, so
    // listeners refresh even after a failure.
    try {
        if (add)
            savedCode = CatalogueOps::addItem(m_dm, it, m_dm->Session.itemType, asDrawn);
        else
            CatalogueOps::updateItem(m_dm, it);
        ok = true;
    } catch (const DbError &) {
        ok = false;
    }
    m_dm->Inform(ok ? QStringLiteral("操作成功！") : QStringLiteral("操作失败！"));
    emit saved();
    if (!ok)
        return false;
    // After an add, the new code is drawn, name and stock are cleared, and every other field keeps
    // its value for the next entry.
    if (add) {
        // Ready for the next item.
        guarded(m_dm, [&] {
            m_drawnCode = CatalogueOps::nextItemCode(m_dm);
            RzEdit1->setText(m_drawnCode);
        });
        RzEdit2->clear();
        RzEdit6->setText(QStringLiteral("0"));
        RzEdit1->setFocus();
    } else {
        accept();
    }
    return true;
}

// Enter moves along the fields; Enter on the last one saves.
bool TItemEditor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QList<QWidget *> order = enterOrder();
            // Only fields in the Enter order are handled; other watched objects fall through to
            // QDialog.
            const int at = int(order.indexOf(static_cast<QWidget *>(watched)));
            if (at >= 0) {
                if (at == order.size() - 1) {
                    Save();
                } else {
                    // Disabled fields, such as code and stock in edit mode, are skipped; if none
                    // follows, focus stays where it is.
                    for (int i = at + 1; i < order.size(); ++i) {
                        if (order.at(i)->isEnabled()) {
                            order.at(i)->setFocus();
                            break;
                        }
                    }
                }
                // Returning true keeps Enter from reaching the field or the dialog.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
