/*
 * Runs checkout for one handed-over sale. It shows the total, lets the cashier split the amount
 * receivable over the card, up to three custom methods, points and cash, and posts the bill
 * through PostSale. The boxes are kept consistent by a chain of textChanged handlers: the discount
 * box sets the receivable box, the receivable box resets the split, and each payment box
 * recomputes cash as the remainder. setText raises m_updating so that paymentEdited ignores the
 * dialog's own writes; the other handlers still run. settle checks the totals and, for members,
 * the stored balance and points, then builds and posts the Sale. The static hook at the end lets
 * the sale screen open this dialog.
 */
#include "sales/Psfjz.h"

#include "core/SystemIni.h"
#include "core/Ui.h"
#include "data/DbError.h"
#include "data/Pdm.h"
#include "sales/Pfkxz.h"
#include "sales/Pqddz.h"
#include "sales/SaleScreenOps.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace CheckoutOps;

namespace {

// Placeholder caption for a custom box that has no method. paymentEdited and the constructor's
// loop both test the label text against it.
const QString kNoMethod = QStringLiteral("自定义付款");

// Right-aligned amount box. Only editable boxes get the validator, which limits typing to digits
// and points; read-only boxes are written only by code.
QLineEdit *amountBox(QWidget *parent, const char *name, bool readOnly = false)
{
    auto *e = named(new QLineEdit(parent), QLatin1String(name));
    e->setReadOnly(readOnly);
    e->setAlignment(Qt::AlignRight);
    if (!readOnly)   // digits and the point only
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    return e;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    return named(new QLabel(text, parent), QLatin1String(name));
}

} // namespace

TFsfjz::TFsfjz(TFdm *dm, const SaleHandoff &sale, QWidget *parent) : QDialog(parent), m_dm(dm), m_sale(sale)
{
    setObjectName(QStringLiteral("TFsfjz"));
    setWindowTitle(QStringLiteral("收费结账"));

    // A walk-in shows the fixed walk-in name with zero balance and zero points instead of the
    // handed-over values.
    labxm = label(this, "labxm", walkIn() ? SalesRecords::WalkInName : sale.customerName.trimmed());
    labye = label(this, "labye", walkIn() ? QStringLiteral("0.00") : sale.balanceText);
    labjf = label(this, "labjf", walkIn() ? QStringLiteral("0") : sale.pointsText);
    RzEdit2 = amountBox(this, "RzEdit2", true);
    RzEdit3 = named(new QLineEdit(this), QStringLiteral("RzEdit3"));
    RzEdit3->setReadOnly(true);
    RzEdit4 = amountBox(this, "RzEdit4", true);
    RzEdit5 = amountBox(this, "RzEdit5", true);
    labml = label(this, "labml", QStringLiteral("0"));
    labfk1 = label(this, "labfk1", QStringLiteral("储值卡付款"));
    RzEdit6 = amountBox(this, "RzEdit6");
    labfk2 = label(this, "labfk2", kNoMethod);
    labfk3 = label(this, "labfk3", kNoMethod);
    labfk4 = label(this, "labfk4", kNoMethod);
    RzEdit7 = amountBox(this, "RzEdit7");
    RzEdit8 = amountBox(this, "RzEdit8");
    RzEdit9 = amountBox(this, "RzEdit9");
    RzEdit1 = amountBox(this, "RzEdit1");
    RzEdit12 = amountBox(this, "RzEdit12");
    Label1 = label(this, "Label1", QString());
    RzEdit10 = amountBox(this, "RzEdit10");
    RzEdit11 = amountBox(this, "RzEdit11");
    labzl = label(this, "labzl", QStringLiteral("0.00"));
    labys = label(this, "labys", QStringLiteral("客户姓名："));
    labys->hide();
    RzCheckBox1 = named(new QCheckBox(QStringLiteral("打印收费单"), this), QStringLiteral("RzCheckBox1"));

    for (QLabel *l : {labfk2, labfk3, labfk4}) {
        l->setToolTip(QStringLiteral("点我可以选择更多付款方式！"));
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
    }

    auto *grid = new QGridLayout;
    int row = 0;
    const auto add = [&](const QString &caption, QWidget *w) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(w, row++, 1);
    };
    const auto addLabelled = [&](QLabel *caption, QWidget *w) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(w, row++, 1);
    };
    add(QStringLiteral("姓名"), labxm);
    add(QStringLiteral("余额"), labye);
    add(QStringLiteral("积分"), labjf);
    add(QStringLiteral("消费总计"), RzEdit2);
    add(QStringLiteral("优惠方案"), RzEdit3);
    add(QStringLiteral("优惠总计"), RzEdit4);
    add(QStringLiteral("抹零金额"), labml);
    add(QStringLiteral("当前应收"), RzEdit5);
    addLabelled(labfk1, RzEdit6);
    addLabelled(labfk2, RzEdit7);
    addLabelled(labfk3, RzEdit8);
    addLabelled(labfk4, RzEdit9);
    add(QStringLiteral("积分兑换付"), RzEdit1);
    // Label1 and RzEdit12 are placed by hand, with the "N积分兑1元" caption in column 0, because that
    // caption is a QLabel set later rather than fixed text.
    grid->addWidget(RzEdit12, row, 1);
    grid->addWidget(Label1, row++, 0);
    add(QStringLiteral("现金付款"), RzEdit10);
    add(QStringLiteral("宾客支付"), RzEdit11);
    add(QStringLiteral("找零"), labzl);
    auto *v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(RzCheckBox1);
    v->addLayout(buttonRow(this, {{"RzBitBtn1", QStringLiteral("折扣")},
                                  {"RzBitBtn2", QStringLiteral("结账[+]")},
                                  {"RzBitBtn3", QStringLiteral("取消")}},
                           true));
    RzBitBtn1 = findChild<QPushButton *>(QStringLiteral("RzBitBtn1"));
    RzBitBtn2 = findChild<QPushButton *>(QStringLiteral("RzBitBtn2"));
    RzBitBtn3 = findChild<QPushButton *>(QStringLiteral("RzBitBtn3"));

    // The first three enabled custom methods name the custom boxes.
    for (QLineEdit *e : {RzEdit7, RzEdit8, RzEdit9})
        e->setEnabled(false);
    guarded(dm, [&] {
        QStringList fields;
        QVector<QVector<QVariant>> rows;
        // Only the first three rows in fkfspl order are read, with the same filter the chooser
        // uses.
        dm->execute(QStringLiteral("select  top 3 * from Fkfs where Fkfsqy=:on and xtmr=0 order by fkfspl"),
                    {{QStringLiteral("on"), QStringLiteral("启用")}}, &fields, &rows);
        const int c = fields.indexOf(QStringLiteral("Fkfsmc"));
        QLabel *labels[] = {labfk2, labfk3, labfk4};
        QLineEdit *boxes[] = {RzEdit7, RzEdit8, RzEdit9};
        // With fewer than three methods, the remaining labels keep kNoMethod and their boxes stay
        // disabled until chooseMethod names them.
        for (int i = 0; i < rows.size() && i < 3; ++i) {
            labels[i]->setText(rows[i].value(c).toString().trimmed());
            boxes[i]->setEnabled(true);
        }
    });
    // Points redemption.
    m_pointsPerYuan = dm->Session.saleParams.value(SaleScreenOps::PointsPerYuan).toInt();
    if (m_pointsPerYuan <= 0) {
        RzEdit1->setEnabled(false);
        RzEdit12->setEnabled(false);
    } else {
        // The points box can be edited only when RedeemEditable is set; otherwise it only shows
        // what paymentEdited computes.
        RzEdit12->setReadOnly(!dm->Session.saleParams.value(SaleScreenOps::RedeemEditable).toBool());
        Label1->setText(QString::number(m_pointsPerYuan) + QStringLiteral("积分兑1元"));
    }
    // A walk-in has no card and no points: what was typed there would count as paid while
    // nothing records it.
    if (walkIn()) {
        RzEdit6->setEnabled(false);
        RzEdit1->setEnabled(false);
        RzEdit12->setEnabled(false);
    }

    // The total is parsed and re-formatted, so the boxes hold it in FenText form; text that does
    // not parse starts everything at 0.
    const QString total = FenText(ParseFen(sale.totalText).value_or(0));
    setText(RzEdit2, total);
    setText(RzEdit4, QStringLiteral("0"));
    setText(RzEdit5, total);
    setText(RzEdit10, total);
    setText(RzEdit11, total);

    // These connections are made after the boxes are seeded, so the seeding above runs no
    // handlers.
    for (QLineEdit *e : {RzEdit6, RzEdit7, RzEdit8, RzEdit9, RzEdit1}) {
        connect(e, &QLineEdit::textChanged, this, [this, e] { paymentEdited(e); });
        e->installEventFilter(this);
    }
    for (QLineEdit *e : {RzEdit12, RzEdit10, RzEdit11})
        e->installEventFilter(this);
    // Both tendered and cash trigger the change calculation, so the change label follows either
    // box.
    connect(RzEdit11, &QLineEdit::textChanged, this, [this] { tenderedEdited(); });
    connect(RzEdit10, &QLineEdit::textChanged, this, [this] { tenderedEdited(); });
    connect(RzEdit5, &QLineEdit::textChanged, this, [this] { receivableChanged(); });
    connect(RzEdit4, &QLineEdit::textChanged, this, [this] { discountChanged(); });
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFsfjz::openDiscountDialog);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFsfjz::settle);
    connect(RzBitBtn3, &QPushButton::clicked, this, &QDialog::reject);
    // Ticking the box saves the choice to the config at once, and showEvent reads it back on the
    // next checkout.
    connect(RzCheckBox1, &QCheckBox::clicked, this, [this](bool on) { m_dm->Config->setSymx(on); });
}

QList<SalesRecords::SaleLine> TFsfjz::saleLines() const
{
    QList<SalesRecords::SaleLine> lines;
    for (const SaleHandoff::Line &l : m_sale.lines) {
        SalesRecords::SaleLine s;
        s.itemCode = l.itemCode.trimmed();
        s.itemName = l.itemName;
        s.quantity = l.quantity.trimmed().toDouble();
        s.unitPrice = l.unitPrice.trimmed().toDouble();
        for (int i = 0; i < 6; ++i)
            s.attributes[i] = l.attributes[i];
        bool ok = false;
        const int id = l.stockId.trimmed().toInt(&ok);
        // A stock id that is not an integer becomes -1.
        s.stockId = ok ? id : -1;
        lines.append(s);
    }
    return lines;
}

bool TFsfjz::walkIn() const
{
    const QString no = m_sale.customerNo.trimmed();
    // An empty customer number counts as a walk-in, as does the walk-in number itself.
    return no.isEmpty() || no == SalesRecords::WalkInNumber;
}

Fen TFsfjz::fenOf(const QLineEdit *box) const { return ParseFen(box->text()).value_or(0); }
Fen TFsfjz::fenOf(const QLabel *label) const { return ParseFen(label->text()).value_or(0); }

void TFsfjz::setText(QLineEdit *box, const QString &text)
{
    // The previous flag is restored rather than cleared, so a nested setText does not end the
    // guard of an outer one.
    const bool was = m_updating;
    m_updating = true;
    box->setText(text);
    m_updating = was;
}

void TFsfjz::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The customer display gets the receivable each time the dialog is shown, and only when the
    // session has one and a hook is registered.
    if (m_dm->Session.customerDisplay && reportHooks().showAmount)
        reportHooks().showAmount(m_dm, this, RzEdit5->text());
    RzCheckBox1->setChecked(m_dm->Config->Symx());
    // Each showing starts with no discount rate, matching the empty 优惠方案 box.
    m_rate = 1000000;
}

// ---- Payment boxes ------------------------------------------------------------------------

void TFsfjz::paymentEdited(QLineEdit *box)
{
    // Skips writes made through setText, including this handler's own reset of the box, which
    // would otherwise call it again.
    if (m_updating)
        return;
    const QLabel *method = box == RzEdit7 ? labfk2 : box == RzEdit8 ? labfk3 : box == RzEdit9 ? labfk4 : nullptr;
    // An amount in a custom box whose label is still the placeholder is cleared with a message,
    // because the bill could not name that method.
    if (method && method->text() == kNoMethod && fenOf(box) != 0) {
        setText(box, QStringLiteral("0.00"));
        Ui::instance().inform(QStringLiteral("付款方式名称未定,不能进行付款！"));
        return;
    }
    // Text that the validator allows but ParseFen rejects is replaced by "0".
    if (!box->text().trimmed().isEmpty() && !ParseFen(box->text()))
        setText(box, QStringLiteral("0"));
    const Fen due = fenOf(RzEdit5);
    // For example, with 170.00 due, 50.00 on the card and 20.00 in a custom box, others is 70.00,
    // and cash and tendered both become 100.00.
    const Fen others = fenOf(RzEdit1) + fenOf(RzEdit6) + fenOf(RzEdit7) + fenOf(RzEdit8) + fenOf(RzEdit9);
    if (due >= others) {
        setText(RzEdit10, FenText(due - others));
        setText(RzEdit11, RzEdit10->text());
    } else {
        // The other boxes already cover more than is due.
        setText(box, QStringLiteral("0"));
        // When nothing is due, cash and tendered are left as they were.
        if (due > 0) {
            setText(RzEdit10, QStringLiteral("0.00"));
            setText(RzEdit11, QStringLiteral("0.00"));
        }
    }
    // Written after the cash and tendered updates, whose tenderedEdited calls also set the change,
    // so the change always ends at 0.00 here.
    labzl->setText(QStringLiteral("0.00"));
    box->setCursorPosition(box->text().size());
    if (box == RzEdit1)
        setText(RzEdit12, QString::number(PointsForAmount(fenOf(RzEdit1), m_pointsPerYuan)));
}

void TFsfjz::tenderedEdited()
{
    // A tendered amount that does not parse becomes 0.00 and is selected so it can be retyped.
    if (!RzEdit11->text().trimmed().isEmpty() && !ParseFen(RzEdit11->text())) {
        setText(RzEdit11, QStringLiteral("0.00"));
        RzEdit11->setFocus();
        RzEdit11->selectAll();
    }
    // Change can be negative while the guest has handed over less than the cash due, for example
    // 80.00 − 100.00 gives -20.00.
    labzl->setText(FenText(fenOf(RzEdit11) - fenOf(RzEdit10)));
}

void TFsfjz::receivableChanged()
{
    // A new receivable makes the old split meaningless, so the card and custom boxes go back to 0;
    // the points amount is kept.
    for (QLineEdit *e : {RzEdit6, RzEdit7, RzEdit8, RzEdit9})
        setText(e, QStringLiteral("0"));
    // Cash and tendered both take the whole new receivable, so change starts at 0.00.
    setText(RzEdit10, RzEdit5->text());
    setText(RzEdit11, RzEdit5->text());
    labzl->setText(FenText(fenOf(RzEdit11) - fenOf(RzEdit10)));
}

void TFsfjz::discountChanged()
{
    // This plain setText fires discountChanged once more with "0" before the line below runs.
    if (RzEdit4->text().isEmpty())
        RzEdit4->setText(QStringLiteral("0"));
    // For example, a total of 200.00 with a discount of 30.00 makes the receivable 170.00, and
    // that write runs receivableChanged.
    RzEdit5->setText(FenText(fenOf(RzEdit2) - fenOf(RzEdit4)));
}

// ---- Discount and methods -----------------------------------------------------------------

void TFsfjz::openDiscountDialog()
{
    TFqddz dialog(m_dm, this);
    // A rejected dialog undoes any earlier discount, just as "放弃" does.
    if (Ui::instance().execModal(&dialog) == QDialog::Accepted)
        applyDiscount(dialog.rateText(), dialog.rateMillionths());
    else
        applyDiscount(QString(), 1000000);
}

void TFsfjz::applyDiscount(const QString &rateText, qint64 rateMillionths)
{
    if (rateText.isEmpty()) {
        // "放弃": no scheme, no discount and no rounding-off, so header and lines agree.
        RzEdit3->clear();
        // The empty path returns before DiscountTotal, so the database is not touched.
        m_rate = 1000000;
        RzEdit4->setText(QStringLiteral("0.00"));
        labml->setText(QStringLiteral("0"));
        return;
    }
    const QList<SalesRecords::SaleLine> lines = saleLines();
    Fen discount = 0;
    // If the database call fails, the function returns and leaves the earlier discount, scheme and
    // rate in place.
    if (!guarded(m_dm, [&] { discount = DiscountTotal(m_dm, lines, rateMillionths); }))
        return;
    RzEdit3->setText(QStringLiteral("全单折") + rateText);
    m_rate = rateMillionths;
    // Writing the discount runs discountChanged and then receivableChanged, so the payment split
    // resets to the undiscounted-rounding receivable.
    RzEdit4->setText(FenText(discount));   // recomputes the amount receivable
    const Fen before = fenOf(RzEdit5);
    // The rounding precision and mode come from the sale parameters. A second write to the
    // receivable, made only when rounding changes it, resets the split again.
    const Fen rounded = RoundReceivable(before, m_dm->Session.saleParams.value(SaleScreenOps::RoundingPrecision).toString(),
                                        m_dm->Session.saleParams.value(SaleScreenOps::RoundingMode).toString());
    if (rounded != before)
        RzEdit5->setText(FenText(rounded));
    // Round-off is what the total less discount loses to rounding: if 199.80 − 29.97 = 169.83 is
    // rounded to 169.80, 抹零 shows 0.03.
    labml->setText(FenText(fenOf(RzEdit2) - fenOf(RzEdit4) - fenOf(RzEdit5)));
    RzEdit11->setFocus();
    RzEdit11->selectAll();
}

void TFsfjz::openChooser(int custom)
{
    // All four captions count as taken, so a method already on screen cannot be picked twice.
    TFfkxz chooser(m_dm, {labfk1->text(), labfk2->text(), labfk3->text(), labfk4->text()}, this);
    if (Ui::instance().execModal(&chooser) == QDialog::Accepted && !chooser.picked().isEmpty())
        chooseMethod(custom, chooser.picked());
}

void TFsfjz::chooseMethod(int custom, const QString &name)
{
    QLabel *labels[] = {labfk2, labfk3, labfk4};
    QLineEdit *boxes[] = {RzEdit7, RzEdit8, RzEdit9};
    // Any index outside 1..3, or a blank name, is ignored.
    if (custom < 1 || custom > 3 || name.trimmed().isEmpty())
        return;
    labels[custom - 1]->setText(name.trimmed());
    // A named method can take an amount.
    boxes[custom - 1]->setEnabled(true);
    boxes[custom - 1]->setFocus();
    boxes[custom - 1]->selectAll();
}

// ---- Settling -----------------------------------------------------------------------------

QLineEdit *TFsfjz::firstEnabledPayment() const
{
    // The first box that is enabled and writable gets focus when the payments fall short; the cash
    // box is the fallback.
    for (QLineEdit *e : {RzEdit6, RzEdit7, RzEdit8, RzEdit9, RzEdit1, RzEdit10})
        if (e->isEnabled() && !e->isReadOnly())
            return e;
    return RzEdit10;
}

void TFsfjz::settle()
{
    // The button is disabled while posting and after a success, so a keypad "+" or Enter that
    // arrives then cannot post twice.
    if (!RzBitBtn2->isEnabled())
        return;
    WaitCursor wait;
    const bool member = !walkIn();
    const Fen card = fenOf(RzEdit6), c1 = fenOf(RzEdit7), c2 = fenOf(RzEdit8), c3 = fenOf(RzEdit9);
    const Fen cash = fenOf(RzEdit10), roundOff = fenOf(labml), pointsAmount = fenOf(RzEdit1);
    const Fen pointsCount = fenOf(RzEdit12);   // hundredths of a point
    const Fen receivable = fenOf(RzEdit5), tendered = fenOf(RzEdit11);

    // Every payment is added in fen. For example, 170.00 due against 50.00 on the card and 100.00
    // cash is refused as short by 20.00.
    if (receivable > pointsAmount + card + c1 + c2 + c3 + cash) {
        Ui::instance().inform(QStringLiteral("付款金额不足！"));
        firstEnabledPayment()->setFocus();
        return;
    }
    // The guest must hand over at least the cash part; other methods need no tendered cover.
    if (tendered < cash) {
        Ui::instance().inform(QStringLiteral("宾客支付金额不足！"));
        RzEdit11->setFocus();
        RzEdit11->selectAll();
        return;
    }
    if (member) {
        bool found = false;
        Fen balance = 0, points = 0;
        // The balance and points are read again from Emp_jbzl rather than taken from the labels,
        // so posting checks against the stored values.
        if (!guarded(m_dm, [&] {
                QStringList fields;
                QVector<QVector<QVariant>> rows;
                m_dm->execute(QStringLiteral("select top 1 Empje,Empjf from Emp_jbzl where Empid=:id"),
                              {{QStringLiteral("id"), m_sale.customerNo.trimmed()}}, &fields, &rows);
                if (!rows.isEmpty()) {
                    found = true;
                    balance = ToFen(rows[0].value(0).toDouble());
                    // Points go through ToFen as well, so they are in hundredths just as
                    // pointsCount is and the two can be compared.
                    points = ToFen(rows[0].value(1).toDouble());
                }
            }))
            return;
        if (!found) {
            Ui::instance().inform(QStringLiteral("客户信息不存在！"));
            return;
        }
        // A card amount above the balance can still be posted once the cashier confirms.
        if (card > balance && card > 0 && !Ui::instance().ask(QStringLiteral("储值卡金额不足，是否继续结账?"))) {
            RzEdit6->setFocus();
            return;
        }
        // Points are a hard limit: no confirmation is offered.
        if (pointsCount != 0 && pointsCount > points) {
            Ui::instance().inform(QStringLiteral("积分不足！"));
            RzEdit1->setFocus();
            return;
        }
    }

    Sale sale;
    SalesRecords::Bill &b = sale.bill;
    // A walk-in is posted under the walk-in number, and its card and points fields are left unset.
    b.customerNo = member ? m_sale.customerNo.trimmed() : SalesRecords::WalkInNumber;
    b.customerName = labxm->text();
    b.total = FenValue(fenOf(RzEdit2));
    b.discount = FenValue(fenOf(RzEdit4));
    b.roundOff = FenValue(roundOff);
    b.receivable = FenValue(receivable);
    b.tendered = FenValue(tendered);
    b.change = FenValue(fenOf(labzl));
    // Millionths become a fraction, so 850000 is stored as 0.85.
    b.rate = double(m_rate) / 1e6;
    b.discountScheme = RzEdit3->text();
    b.cashierCaption = labys->text();
    b.remark = m_sale.remark;
    b.optometrist = m_sale.staffCodes[0];
    b.assistant = m_sale.staffCodes[1];
    b.fitter = m_sale.staffCodes[2];
    b.inspector = m_sale.staffCodes[3];
    if (member) {
        b.card = FenValue(card);
        b.pointsAmount = FenValue(pointsAmount);
        b.pointsCount = FenValue(pointsCount);
    }
    const QLabel *labels[] = {labfk2, labfk3, labfk4};
    const Fen custom[] = {c1, c2, c3};
    // Only custom methods with a nonzero amount are written, each under its label text.
    for (int i = 0; i < 3; ++i)
        if (custom[i] != 0)
            b.custom.append({labels[i]->text().trimmed(), FenValue(custom[i])});
    b.cash = FenValue(cash);
    b.lines = saleLines();
    b.refraction = m_sale.refraction;
    b.binocular = m_sale.binocular;
    sale.saleDate = m_sale.saleDate;
    sale.saleDateEnabled = m_sale.saleDateEnabled;
    sale.followUp = m_sale.followUp;
    sale.followUpDate = m_sale.followUpDate;
    sale.pickupDays = m_sale.wearingDays;
    sale.stockCheck = m_dm->Config->SYD_KFSEE();

    // Disabled before posting so that re-entry through keys is blocked; each failure path enables
    // it again.
    RzBitBtn2->setEnabled(false);
    try {
        m_posted = PostSale(m_dm, sale);
    } catch (const SalesRecords::SalesRefusal &e) {
        Ui::instance().inform(QStringLiteral("结账失败！") + e.message());
        RzBitBtn2->setEnabled(true);
        return;
    } catch (const DbError &e) {
        // A lost connection goes to reportDbError. Any other database error is logged and shown
        // only as a generic failure.
        if (e.kind() == DbError::Kind::ConnectionLost) {
            reportDbError(m_dm, e);
        } else {
            logError(m_dm, e.message());
            Ui::instance().inform(QStringLiteral("结账失败！"));
        }
        RzBitBtn2->setEnabled(true);
        return;
    }

    // Posted: whatever happens now, the sale is done and the dialog closes.
    if (RzCheckBox1->isChecked() && reportHooks().printReceipt) {
        ReceiptArgs r;
        r.billNo = m_posted.billNo;
        r.customerNo = b.customerNo;
        r.total = RzEdit2->text();
        r.discount = RzEdit4->text();
        r.receivable = RzEdit5->text();
        r.tendered = RzEdit11->text();
        r.change = labzl->text();
        r.operatorCode = m_dm->Session.operatorCode;
        r.billDate = m_posted.billTime.toString(QStringLiteral("yyyy-MM-dd"));
        r.pointsEarned = QString::number(m_posted.pointsEarned);
        reportHooks().printReceipt(m_dm, this, r);
    }
    // Accepted is reached here only after a successful post; printing is optional and does not
    // stop the dialog from closing.
    accept();
}

// ---- Keys -----------------------------------------------------------------------------------

void TFsfjz::enterFrom(QLineEdit *box)
{
    QList<QLineEdit *> order;
    // Enter moves to the next enabled box in payment order, and the card and both points boxes
    // lead to the first custom box.
    if (box == RzEdit6 || box == RzEdit1 || box == RzEdit12)
        order = {RzEdit7, RzEdit8, RzEdit9, RzEdit10, RzEdit11};
    else if (box == RzEdit7)
        order = {RzEdit8, RzEdit9, RzEdit10, RzEdit11};
    else if (box == RzEdit8)
        order = {RzEdit9, RzEdit10, RzEdit11};
    else if (box == RzEdit9)
        order = {RzEdit10, RzEdit11};
    else if (box == RzEdit10)
        order = {RzEdit11};
    // With no enabled box later in the order, Enter does nothing.
    for (QLineEdit *e : order) {
        if (e->isEnabled()) {
            e->setFocus();
            e->selectAll();
            return;
        }
    }
}

bool TFsfjz::eventFilter(QObject *watched, QEvent *event)
{
    // A click on a custom-method label opens the chooser for that slot, whatever its current
    // caption.
    if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == labfk2)
            openChooser(1);
        else if (watched == labfk3)
            openChooser(2);
        else if (watched == labfk4)
            openChooser(3);
    } else if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Keypad "+" in any filtered box settles; settle itself returns while "结账[+]" is disabled.
        if (key->key() == Qt::Key_Plus && (key->modifiers() & Qt::KeypadModifier)) {
            settle();
            return true;
        }
        // Enter in the tendered box settles. In any other filtered line edit it only moves focus,
        // and the event is consumed there.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == RzEdit11) {
                settle();
                return true;
            }
            if (auto *box = qobject_cast<QLineEdit *>(watched)) {
                enterFrom(box);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFsfjz::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F12:
        // F12 opens the cash drawer only when a hook is registered, and the key is consumed either
        // way.
        if (mainHooks().openCashDrawer)
            mainHooks().openCashDrawer(m_dm, this);
        return;
    case Qt::Key_Plus:
        // The keypad's "+" settles, and only while "结账[+]" is enabled.
        if (event->modifiers() & Qt::KeypadModifier) {
            if (RzBitBtn2->isEnabled())
                settle();
            return;
        }
        break;
    case Qt::Key_Control:
        // The Control key hands over to the scan-payment hook. When that hook reports success, the
        // dialog accepts without calling settle.
        if (saleHooks().openScanPayment && saleHooks().openScanPayment(m_dm, this))
            accept();
        return;
    default:
        break;
    }
    QDialog::keyPressEvent(event);   // Esc closes without posting
}

namespace {
// The sale screen's "确认收费[End]" opens the checkout; true when the sale was posted.
const bool registered = [] {
    // Registered during static initialisation. The hook returns true for any Accepted result,
    // which comes from settle after posting or from the scan-payment path.
    saleHooks().openCheckout = [](TFdm *dm, QWidget *parent, const SaleHandoff &sale) {
        TFsfjz form(dm, sale, parent);
        return Ui::instance().execModal(&form) == QDialog::Accepted;
    };
    return true;
}();
} // namespace
