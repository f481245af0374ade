/*
 * Shows the members whose birthday falls within a chosen number of days. The spin box holds the
 * day window, and 统计 opens the Reminders birthday statement on the shared ADOQcxfx query. The grid
 * is bound to dm->DScxfx, and a delegate colours its first column from each row's Emp_Sun value.
 * The list is filled once in the constructor and again on each show the program triggers. Closing
 * the dialog closes ADOQcxfx and turns off the fetch-on-demand that openList switched on, so the
 * query is left as other forms expect it.
 */
#include "care/Psrtx.h"

#include "care/Reminders.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "data/QueryModel.h"
#include "widgets/DBGrid.h"
#include "widgets/FormKit.h"
#include "widgets/GridExport.h"
#include "widgets/Navigation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <memory>

// The member tab's "生日提醒" button.
static FormRegistrar registerBirthdayList(QStringLiteral("RzBmpButton8"), [](TFdm *dm, QWidget *mainWindow) {
    // The unique_ptr destroys the form when this handler returns, after the modal loop ends.
    std::unique_ptr<TFsrtx> form;
    {
        // The wait cursor covers only construction, which already runs the first query. It is
        // reset before the modal window takes input.
        WaitCursor wait;
        form = std::make_unique<TFsrtx>(dm, mainWindow);
    }
    Ui::instance().execModal(form.get());
});

namespace {

// Paints the first column in the colour of the row's calendar.
class CalendarColumnDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the form, so it is deleted with it. It needs the form to reach
    // rowColor.
    CalendarColumnDelegate(TFsrtx *form) : QStyledItemDelegate(form), m_form(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // An invalid colour means the query is inactive or the row is out of range, and the cell
        // is painted normally.
        const QColor c = m_form->rowColor(index.row());
        if (!c.isValid()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The calendar's colour shows on the selected row too.
        QStyleOptionViewItem o(option);
        // Without clearing Selected, the base paint would draw the selection highlight over the
        // calendar fill.
        o.state &= ~QStyle::State_Selected;
        painter->fillRect(o.rect, c);
        QStyledItemDelegate::paint(painter, o, index);
    }

private:
    TFsrtx *m_form;
};

} // namespace

TFsrtx::TFsrtx(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("生日提醒"));
    resize(760, 480);

    RzSpinEdit1 = named(new QSpinBox(this), QStringLiteral("RzSpinEdit1"));
    // The window is 0 to 10000 days. A value of 0 lists only members whose birthday is today in
    // either calendar.
    RzSpinEdit1->setRange(0, 10000);
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("统计"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("导出"));
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("短信提醒"));
    // Sending short messages is not part of the program: the button shows, but does nothing.
    RzBitBtn3->setEnabled(false);
    // The button is shown only when the DXQF key in section DXQF reads true; it is hidden when the
    // key is absent.
    RzBitBtn3->setVisible(dm->Config->readBool(QStringLiteral("DXQF"), QStringLiteral("DXQF"), false));

    // The legend labels fill their background with the same solarColor and lunarColor that
    // rowColor uses, so the key matches the grid.
    auto colourKey = [this](const char *name, const QString &text, const QColor &c) {
        auto *l = named(new QLabel(text, this), QLatin1String(name));
        l->setAutoFillBackground(true);
        QPalette p = l->palette();
        p.setColor(QPalette::Window, c);
        l->setPalette(p);
        l->setMargin(3);
        return l;
    };
    Label3 = colourKey("Label3", QStringLiteral("阳历"), solarColor());
    Label4 = colourKey("Label4", QStringLiteral("阴历"), lunarColor());

    DBGridEh1 = named(new DBGrid(dm->DScxfx, this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setColumns({
        DBGridColumn(QStringLiteral("Empcode"), QStringLiteral("卡号")).withWidth(110),
        DBGridColumn(QStringLiteral("Empname"), QStringLiteral("姓名")).withWidth(80).countFooter(),
        DBGridColumn(QStringLiteral("EmpSex"), QStringLiteral("性别")).withWidth(40),
        DBGridColumn(QStringLiteral("EmpPhone"), QStringLiteral("联系手机")).withWidth(110),
        DBGridColumn(QStringLiteral("EmpYXQ"), QStringLiteral("生日")).withWidth(90),
        DBGridColumn(QStringLiteral("Empdz"), QStringLiteral("地址")).withWidth(240),
    });
    // Only column 0 (卡号) gets the calendar colour.
    DBGridEh1->setItemDelegateForColumn(0, new CalendarColumnDelegate(this));

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("还有"), this));
    top->addWidget(RzSpinEdit1);
    top->addWidget(new QLabel(QStringLiteral("天生日的客户统计"), this));
    top->addWidget(RzBitBtn1);
    top->addWidget(RzBitBtn2);
    top->addWidget(RzBitBtn3);
    top->addStretch();
    top->addWidget(Label3);
    top->addWidget(Label4);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1, 1);

    connect(RzBitBtn1, &QPushButton::clicked, this, &TFsrtx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { ExportGrid(DBGridEh1, 0); });

    // The constructor starts from Brithday(). On the first program-initiated show, showEvent
    // replaces this with EMPBIRTH() and lists again, so the first display runs the query twice.
    RzSpinEdit1->setValue(dm->Config->Brithday());
    RzBitBtn1Click();
}

QColor TFsrtx::rowColor(int row) const
{
    Query *q = DBGridEh1->query();
    if (!q || !q->Active() || row < 0 || row >= DBGridEh1->rowCount())
        return QColor();
    // recNoOfRow maps the view row to its record in the query. If Emp_Sun is 1, the row gets
    // (255,128,128). If it is 0 or null, toInt gives 0 and the row gets (128,255,128).
    const QVariant sun = q->value(DBGridEh1->recNoOfRow(row), QStringLiteral("Emp_Sun"));
    return sun.toInt() != 0 ? solarColor() : lunarColor();
}

void TFsrtx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for example un-minimizing. They keep the
    // current list and window value instead of reloading.
    if (event->spontaneous())
        return;
    RzSpinEdit1->setValue(m_dm->Config->EMPBIRTH());
    RzBitBtn1Click();
}

void TFsrtx::RzBitBtn1Click()
{
    Query *q = m_dm->ADOQcxfx;
    try {
        // birthdayList builds one Emp_Birth range per calendar, plus a range a year back for each
        // calendar whose window passes 31 December.
        Reminders::openList(q, Reminders::birthdayList(m_dm, RzSpinEdit1->value()));
    } catch (const DbError &) {
        // The list stays as it was; the reminders report no errors.
    }
}

void TFsrtx::done(int result)
{
    // Closing first, then clearing on-demand fetching, leaves ADOQcxfx in its default state for
    // the next form that opens it.
    m_dm->ADOQcxfx->Close();
    m_dm->ADOQcxfx->setFetchOnDemand(false);
    QDialog::done(result);
}
