/*
 * Implements the member editor dialog and registers it twice: as the main-window form
 * "RzBmpButton4" and as the sale screen's newMember hook. The constructor builds the widgets and
 * fills the doctor list. The first showEvent runs FormShow, which loads levels and sources and
 * then either loads the member being edited or draws a new card number. The referrer box is not
 * editable; entering it opens the TFjsrxz picker, whose choice sets m_referrerId. Enter steps
 * through enterOrder and saves on the last box. Saving validates the input, checks the card and
 * self-number for clashes, then inserts or updates; in new mode it clears the identity boxes for
 * the next member.
 */
#include "members/Pkhjbxx.h"

#include "core/Clock.h"
#include "core/Ui.h"
#include "data/Pdm.h"
#include "members/Birthdays.h"
#include "members/LevelOps.h"
#include "members/MemberOps.h"
#include "members/MemberSave.h"
#include "members/Pjsrxz.h"
#include "staff/PJkzdxx.h"
#include "widgets/DateEdit.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"
#include "widgets/Hooks.h"
#include "widgets/Navigation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

// Runs the editor in new mode, because setEditMember is never called here. It returns savedId,
// which is the id of the last member saved while the dialog was open, or empty when nothing was
// saved.
QString runEditor(TFdm *dm, QWidget *parent, const QString &name)
{
    dm->Session.customerNo.clear();
    TFkhjbxx form(dm, parent);
    // The sale screen passes its searched name in as the customer name. The main-window button
    // passes an empty name, which leaves the box blank.
    form.RzEdit3->setText(name);
    Ui::instance().execModal(&form);
    return form.savedId();
}

// The id returned by runEditor is discarded here; the main window only needs the dialog to run.
FormRegistrar registerNewMember(QStringLiteral("RzBmpButton4"),
                                [](TFdm *dm, QWidget *mainWindow) { runEditor(dm, mainWindow, QString()); });

// The sale screen's "增加客户": the editor in new mode with the searched name filled in.
const bool newMemberHook = [] {
    // The hook hands the new member's id back to the sale screen, or an empty string when the
    // editor was closed without saving.
    memberHooks().newMember = [](TFdm *dm, QWidget *parent, const QString &name) {
        return runEditor(dm, parent, name);
    };
    // The immediately invoked lambda installs the hook during static initialisation; the bool only
    // holds its result.
    return true;
}();

} // namespace

TFkhjbxx::TFkhjbxx(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fkhjbxx"));
    setWindowTitle(QStringLiteral("基本信息"));
    auto edit = [this](const char *name) { return named(new QLineEdit(this), QLatin1String(name)); };
    RzEdit1 = edit("RzEdit1");
    RzEdit2 = edit("RzEdit2");
    RzEdit3 = edit("RzEdit3");
    RzComboBox2 = named(new QComboBox(this), QStringLiteral("RzComboBox2"));
    RzComboBox1 = named(new QComboBox(this), QStringLiteral("RzComboBox1"));
    RzComboBox1->addItems({QStringLiteral("男"), QStringLiteral("女")});
    RzDateTimeEdit1 = named(new DateEdit(this), QStringLiteral("RzDateTimeEdit1"));
    RzDateTimeEdit1->setYearsBack(30);
    RzBitBtn5 = makeButton(this, QStringLiteral("RzBitBtn5"), QStringLiteral("今天"));
    RzBitBtn6 = makeButton(this, QStringLiteral("RzBitBtn6"), QStringLiteral("清除"));
    RzCheckBox2 = named(new QCheckBox(QStringLiteral("阳历"), this), QStringLiteral("RzCheckBox2"));
    RzCheckBox2->setToolTip(QStringLiteral("不勾选阳历按照阴历提醒！"));
    RzEdit5 = edit("RzEdit5");
    RzEdit6 = edit("RzEdit6");
    RzComboBox3 = named(new QComboBox(this), QStringLiteral("RzComboBox3"));
    RzComboBox3->setEditable(true);
    RzBitBtn3 = makeButton(this, QStringLiteral("RzBitBtn3"), QStringLiteral("更多"));
    RzEdit7 = edit("RzEdit7");
    RzComboBox5 = named(new QComboBox(this), QStringLiteral("RzComboBox5"));
    RzComboBox5->setEditable(false);
    // The object names are not in sequence. zdyEdit[i] pairs with zdylab[i] and with column
    // EmpZD(i+1) in LoadMember.
    static const char *const zdyNames[] = {"RzEdit4", "RzEdit8", "RzEdit13", "RzEdit11", "RzEdit12", "RzEdit14"};
    for (int i = 0; i < 6; ++i) {
        // The labels start from the defaults; FormShow replaces them with the configured text.
        zdylab[i] = named(new QLabel(MemberOps::defaultCustomFieldLabel(i + 1), this),
                          QStringLiteral("zdylab%1").arg(i + 1));
        zdyEdit[i] = edit(zdyNames[i]);
    }
    RzCheckBox1 = named(new QCheckBox(QStringLiteral("支持积分"), this), QStringLiteral("RzCheckBox1"));
    GroupBox1 = named(new QGroupBox(QStringLiteral("初诊情况登记"), this), QStringLiteral("GroupBox1"));
    wwDBDateTimePicker2 = named(new QDateTimeEdit(GroupBox1), QStringLiteral("wwDBDateTimePicker2"));
    wwDBDateTimePicker2->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    RzComboBox4 = named(new QComboBox(GroupBox1), QStringLiteral("RzComboBox4"));
    RzEdit9 = named(new QLineEdit(GroupBox1), QStringLiteral("RzEdit9"));
    RzEdit10 = named(new QLineEdit(GroupBox1), QStringLiteral("RzEdit10"));
    auto *g = new QGridLayout(GroupBox1);
    g->addWidget(new QLabel(QStringLiteral("初诊时间："), GroupBox1), 0, 0);
    g->addWidget(wwDBDateTimePicker2, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("初诊医师："), GroupBox1), 0, 2);
    g->addWidget(RzComboBox4, 0, 3);
    g->addWidget(new QLabel(QStringLiteral("过 敏 史："), GroupBox1), 1, 0);
    g->addWidget(RzEdit9, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("初诊备注："), GroupBox1), 1, 2);
    g->addWidget(RzEdit10, 1, 3);
    // The first-visit group is hidden, but LoadMember still fills its boxes and RzBitBtn2Click
    // still saves them.
    GroupBox1->setVisible(false);
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("保存"));
    RzBitBtn4 = makeButton(this, QStringLiteral("RzBitBtn4"), QStringLiteral("取消"));

    auto *grid = new QGridLayout;
    // Each logical column c takes three grid columns: the label at c*3, the field at c*3+1, and
    // column 2 as a spacer. For example, c=1 puts the label in column 3 and the field in column 4.
    // An extra widget shares the field's cell through a horizontal layout.
    auto row = [&](int r, int c, const QString &label, QWidget *w, QWidget *extra = nullptr) {
        grid->addWidget(new QLabel(label, this), r, c * 3);
        if (extra) {
            auto *h = new QHBoxLayout;
            h->addWidget(w, 1);
            h->addWidget(extra);
            grid->addLayout(h, r, c * 3 + 1);
        } else {
            grid->addWidget(w, r, c * 3 + 1);
        }
    };
    row(0, 0, QStringLiteral("客户卡号："), RzEdit1);
    // The hint uses column 4, which row 0 leaves free because it has no second field.
    grid->addWidget(new QLabel(QStringLiteral("卡号为空,系统自动生成"), this), 0, 4);
    row(1, 0, QStringLiteral("卡自编号："), RzEdit2);
    row(1, 1, QStringLiteral("客户姓名："), RzEdit3);
    row(2, 0, QStringLiteral("客户等级："), RzComboBox2);
    row(2, 1, QStringLiteral("客户性别："), RzComboBox1);
    auto *birth = new QHBoxLayout;
    birth->addWidget(RzDateTimeEdit1, 1);
    birth->addWidget(RzBitBtn5);
    birth->addWidget(RzBitBtn6);
    birth->addWidget(RzCheckBox2);
    grid->addWidget(new QLabel(QStringLiteral("出生日期："), this), 3, 0);
    grid->addLayout(birth, 3, 1, 1, 4);
    row(4, 0, QStringLiteral("移动电话："), RzEdit5);
    row(4, 1, QStringLiteral("固定电话："), RzEdit6);
    row(5, 0, QStringLiteral("客户来源："), RzComboBox3, RzBitBtn3);
    row(5, 1, QStringLiteral("介 绍 人："), RzComboBox5);
    grid->addWidget(new QLabel(QStringLiteral("联系地址："), this), 6, 0);
    grid->addWidget(RzEdit7, 6, 1, 1, 4);
    for (int i = 0; i < 6; ++i) {
        grid->addWidget(zdylab[i], 7 + i / 2, (i % 2) * 3);
        grid->addWidget(zdyEdit[i], 7 + i / 2, (i % 2) * 3 + 1);
    }
    // Column 2 is the gap between the left and right label/field pairs.
    grid->setColumnMinimumWidth(2, 16);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(RzCheckBox1);
    layout->addWidget(GroupBox1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn2);
    buttons->addWidget(RzBitBtn4);
    layout->addLayout(buttons);

    // Any change to the card, including programmatic setText, overwrites the self-number with the
    // same text. LoadMember and the save logic depend on this.
    connect(RzEdit1, &QLineEdit::textChanged, this, &TFkhjbxx::RzEdit1Change);
    connect(RzBitBtn5, &QPushButton::clicked, this, [this] { RzDateTimeEdit1->setDate(Clock::now().date()); });
    connect(RzBitBtn6, &QPushButton::clicked, this, [this] { RzDateTimeEdit1->clearDate(); });
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFkhjbxx::RzBitBtn3Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &TFkhjbxx::RzBitBtn2Click);
    connect(RzBitBtn4, &QPushButton::clicked, this, &QDialog::reject);
    // The referrer box is filtered for focus and mouse events so that it opens the picker. The
    // widgets in enterOrder are filtered for the Enter key.
    RzComboBox5->installEventFilter(this);
    for (QWidget *w : enterOrder())
        w->installEventFilter(this);

    // First-visit doctors: the staff whose position code holds "JS".
    RzComboBox4->addItem(QString());
    // The blank first item lets the first-visit doctor stay unset. Staff codes are trimmed before
    // they are listed.
    guarded(m_dm, [&] {
        QStringList fields;
    QVector<QVector<QVariant>> rows;
        m_dm->execute(QStringLiteral("select yggh from ygzl where ygzw  like ") + TFdm::Quoted(QStringLiteral("%JS%")),
                      {}, &fields, &rows);
        for (const auto &r : rows)
            RzComboBox4->addItem(r.value(0).toString().trimmed());
    });
}

// Must be called before the dialog is first shown, because FormShow runs only once and calls
// LoadMember only when editMode is already true.
void TFkhjbxx::setEditMember(const QString &empid)
{
    m_editId = empid;
    RzEdit1->setEnabled(false);
}

// Edit mode is known only from the disabled card box, so re-enabling RzEdit1 would turn the form
// back into new mode.
bool TFkhjbxx::editMode() const { return !RzEdit1->isEnabled(); }

// Enter moves to the next widget in this list; Enter on the last one, zdyEdit[5], saves.
QList<QWidget *> TFkhjbxx::enterOrder() const
{
    QList<QWidget *> order = {RzEdit1, RzEdit2,     RzEdit3, RzComboBox2, RzComboBox1, RzDateTimeEdit1,
                              RzEdit5, RzEdit6,     RzComboBox3, RzEdit7, RzComboBox5};
    for (QLineEdit *e : zdyEdit)
        order << e;
    return order;
}

// The load runs once, on the first show only. Later shows keep whatever the user has typed.
void TFkhjbxx::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        guarded(m_dm, [&] { FormShow(); });
    }
}

void TFkhjbxx::FormShow()
{
    RzComboBox2->clear();
    m_levelCodes.clear();
    for (const LevelOps::Level &l : LevelOps::allLevels(m_dm)) {
        RzComboBox2->addItem(l.name);
        m_levelCodes << l.code;
    }
    // With no levels the index is -1 and the level text is empty, so every save stops at
    // "客户等级不能为空！".
    RzComboBox2->setCurrentIndex(m_levelCodes.isEmpty() ? -1 : 0);
    LoadSources();
    if (editMode()) {
        LoadMember();
    } else {
        // The drawn number is remembered so that saving can tell an untouched drawn card from a
        // typed one. Setting it also copies it into the self-number through RzEdit1Change.
        m_drawnCard = MemberOps::newCardNumber(m_dm, Clock::now().date());
        RzEdit1->setText(m_drawnCard);
        wwDBDateTimePicker2->setDateTime(Clock::now());
    }
    for (int i = 0; i < 6; ++i)
        zdylab[i]->setText(MemberOps::customFieldLabel(*m_dm->Config, i + 1));
}

// The typed text is saved first because clear() wipes an editable combo's text. This keeps the
// user's entry when RzBitBtn3Click reloads the list.
void TFkhjbxx::LoadSources()
{
    const QString typed = RzComboBox3->currentText();
    RzComboBox3->clear();
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    m_dm->execute(QStringLiteral("select ZD_name from Info_ZD where ZD_Kind=") + TFdm::Quoted(QStringLiteral("KHLY"))
                      + QStringLiteral(" order by ZD_Code"),
                  {}, &fields, &rows);
    for (const auto &r : rows)
        RzComboBox3->addItem(r.value(0).toString().trimmed());
    RzComboBox3->setCurrentText(typed);
}

void TFkhjbxx::LoadMember()
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    // When no row matches, the form is left unchanged. In edit mode that means an empty, disabled
    // card box.
    m_dm->execute(QStringLiteral("select * from Emp_jbzl where Empid=:aa"), {{"aa", m_editId}}, &fields, &rows);
    if (rows.isEmpty())
        return;
    const QVector<QVariant> &r = rows.first();
    // Values are looked up by column name, so a column missing from the result gives an empty
    // string or null value instead of failing.
    auto text = [&](const char *name) {
        const int i = fields.indexOf(QLatin1String(name));
        return i < 0 ? QString() : r.value(i).toString().trimmed();
    };
    auto value = [&](const char *name) {
        const int i = fields.indexOf(QLatin1String(name));
        return i < 0 ? QVariant() : r.value(i);
    };
    // Setting the card also overwrites RzEdit2 through RzEdit1Change. The stored self-number
    // therefore has to be set after it, as the next line does.
    RzEdit1->setText(text("EmpCard"));
    RzEdit2->setText(text("Empcode"));
    RzEdit3->setText(text("Empname"));
    RzComboBox1->setCurrentText(text("EmpSex"));
    RzEdit5->setText(text("EmpPhone"));
    RzEdit6->setText(text("Emptel"));
    RzEdit7->setText(text("Empdz"));
    RzComboBox3->setCurrentText(text("Emply"));
    RzCheckBox1->setChecked(value("EmpKJF").toInt() != 0);
    wwDBDateTimePicker2->setDateTime(Field(QString(), value("Empczsj")).asDateTime());
    RzComboBox4->setCurrentText(text("Empdoc"));
    RzEdit9->setText(text("Empgms"));
    RzEdit10->setText(text("Empczbz"));
    for (int i = 0; i < 6; ++i)
        zdyEdit[i]->setText(text(QStringLiteral("EmpZD%1").arg(i + 1).toLatin1().constData()));
    const QString birth = text("EmpYXQ");
    // The MemberOps::NoBirthDate marker becomes an invalid (empty) date; any other text goes
    // through DateEdit::parse.
    RzDateTimeEdit1->setDate(birth == QLatin1String(MemberOps::NoBirthDate) ? QDate() : DateEdit::parse(birth));
    RzCheckBox2->setChecked(value("Emp_Sun").toInt() != 0);
    // A level that no longer exists leaves the first one chosen.
    const int level = m_levelCodes.indexOf(text("Empdj"));
    RzComboBox2->setCurrentIndex(level >= 0 ? level : (m_levelCodes.isEmpty() ? -1 : 0));
    // The session's current customer becomes the member being edited.
    m_dm->Session.customerNo = m_editId;
    m_referrerId = text("EmpIns");
    RzComboBox5->clear();
    if (!m_referrerId.isEmpty()) {
        QStringList refFields;
        QVector<QVector<QVariant>> ref;
        // If the referrer's row is gone, the name is empty but m_referrerId is kept. The box then
        // shows an empty item, and the old referrer is saved again.
        m_dm->execute(QStringLiteral("select top 1 Empname from Emp_jbzl where Empid=:aa"), {{"aa", m_referrerId}},
                      &refFields, &ref);
        m_referrerName = ref.isEmpty() ? QString() : ref.first().value(0).toString().trimmed();
        RzComboBox5->addItem(m_referrerName);
    }
}

void TFkhjbxx::RzEdit1Change(const QString &text) { RzEdit2->setText(text); }

// The referrer is cleared before the picker opens. Closing the picker without a choice therefore
// leaves no referrer, and the next save stores an empty one.
void TFkhjbxx::RzComboBox5Enter()
{
    m_referrerId.clear();
    m_referrerName.clear();
    RzComboBox5->clear();
    TFjsrxz picker(m_dm, this);
    Ui::instance().execModal(&picker);
    m_referrerId = picker.chosenId();
    m_referrerName = picker.chosenName();
    if (!m_referrerId.isEmpty())
        RzComboBox5->addItem(m_referrerName);
}

// Session.dictKind is switched to "KHLY" so the dictionary form edits customer sources, then
// restored to its earlier value. The inner scope destroys the form before the restore and the
// reload.
void TFkhjbxx::RzBitBtn3Click()
{
    const QString kind = m_dm->Session.dictKind;
    m_dm->Session.dictKind = QStringLiteral("KHLY");
    {
        TFJkzdxx form(m_dm, this);
        Ui::instance().execModal(&form);
    }
    m_dm->Session.dictKind = kind;
    guarded(m_dm, [&] { LoadSources(); });
}

bool TFkhjbxx::eventFilter(QObject *watched, QEvent *event)
{
    // The picker opens only for tab, backtab, mouse and other focus reasons. Focus that returns
    // for any other reason, such as window activation, does not reopen it.
    if (watched == RzComboBox5) {
        if (event->type() == QEvent::FocusIn) {
            const Qt::FocusReason why = static_cast<QFocusEvent *>(event)->reason();
            if (why == Qt::TabFocusReason || why == Qt::BacktabFocusReason || why == Qt::MouseFocusReason
                || why == Qt::OtherFocusReason) {
                // The call is queued so the focus event finishes before the modal picker starts.
                QMetaObject::invokeMethod(this, [this] { RzComboBox5Enter(); }, Qt::QueuedConnection);
            }
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            RzComboBox5Enter();
            return true;
        } else if (event->type() == QEvent::MouseButtonPress && RzComboBox5->hasFocus()) {
            RzComboBox5Enter();
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            const QList<QWidget *> order = enterOrder();
            const int i = order.indexOf(qobject_cast<QWidget *>(watched));
            if (i >= 0) {
                if (i == order.size() - 1) {
                    RzBitBtn2Click();
                } else {
                    QWidget *next = order.at(i + 1);
                    // Moving into the referrer box opens the picker directly instead of only
                    // moving the focus there.
                    if (next == RzComboBox5)
                        RzComboBox5Enter();
                    else
                        next->setFocus();
                }
                // The Enter key is consumed so the dialog's default-button handling never sees it.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFkhjbxx::RzBitBtn2Click()
{
    WaitCursor wait;
    // In new mode an empty card is filled with a freshly drawn number. This also overwrites the
    // self-number through RzEdit1Change and makes `drawn` true below.
    if (!editMode() && RzEdit1->text().trimmed().isEmpty()) {
        // If drawing a number fails, the save stops there.
        if (!guarded(m_dm, [&] { m_drawnCard = MemberOps::newCardNumber(m_dm, Clock::now().date()); }))
            return;
        RzEdit1->setText(m_drawnCard);
    }
    if (RzEdit3->text().trimmed().isEmpty()) {
        m_dm->Inform(QStringLiteral("客户姓名不能为空！"));
        RzEdit3->setFocus();
        return;
    }
    if (RzComboBox2->currentText().isEmpty()) {
        m_dm->Inform(QStringLiteral("客户等级不能为空！"));
        RzComboBox2->setFocus();
        return;
    }
    const QString card = RzEdit1->text().trimmed();
    // `drawn` holds only in new mode when the card still equals the number this editor drew. For
    // example, a drawn card that the user retyped to another value counts as typed and is checked
    // below.
    const bool drawn = !editMode() && !m_drawnCard.isEmpty() && card == m_drawnCard;
    const bool selfFollows = drawn && RzEdit2->text().trimmed() == card;
    bool cardRefused = false, selfRefused = false;
    if (!guarded(m_dm, [&] {
            // A card the editor drew is drawn again at the insert when another workstation took it.
            cardRefused = !editMode() && !drawn && MemberSave::cardTaken(m_dm, card);
            // The self-number check is skipped when the card is already refused, or when the
            // self-number equals the drawn card. In edit mode the edited member's id is passed; in
            // new mode an empty id is passed.
            selfRefused = !cardRefused && !selfFollows
                          && MemberSave::selfNoTaken(m_dm, RzEdit2->text(), editMode() ? m_editId : QString());
        }))
        return;
    if (cardRefused) {
        m_dm->Inform(QStringLiteral("卡号已经存在！"));
        RzEdit1->setFocus();
        return;
    }
    if (selfRefused) {
        m_dm->Inform(QStringLiteral("卡自编号已经存在！"));
        RzEdit2->setFocus();
        return;
    }
    // Solar-calendar reminders need a birth date; when the box is unchecked, an empty date is
    // accepted.
    if (RzCheckBox2->isChecked() && !RzDateTimeEdit1->date().isValid()) {
        m_dm->Inform(QStringLiteral("请填写出生日期！"));
        RzDateTimeEdit1->setFocus();
        return;
    }

    MemberSave::Member m;
    m.card = card;
    m.selfNo = RzEdit2->text();
    m.name = RzEdit3->text();
    m.sex = RzComboBox1->currentText();
    const int level = RzComboBox2->currentIndex();
    // An index of -1 or out of range gives an empty level code.
    m.level = level >= 0 && level < m_levelCodes.size() ? m_levelCodes.at(level) : QString();
    m.phone = RzEdit5->text();
    m.landline = RzEdit6->text();
    m.address = RzEdit7->text();
    m.source = RzComboBox3->currentText();
    const QDate birth = RzDateTimeEdit1->date();
    // A missing birth date is saved as an empty string.
    m.birthDate = birth.isValid() ? birth.toString(QStringLiteral("yyyy-MM-dd")) : QString();
    m.solar = RzCheckBox2->isChecked();
    m.earnsPoints = RzCheckBox1->isChecked();
    m.firstVisit = wwDBDateTimePicker2->dateTime();
    m.doctor = RzComboBox4->currentText();
    m.allergy = RzEdit9->text();
    m.firstNotes = RzEdit10->text();
    for (int i = 0; i < 6; ++i)
        m.custom[i] = zdyEdit[i]->text();
    m.referrer = m_referrerId;

    QString id;
    try {
        if (editMode()) {
            // An update that reports zero rows counts as a failure, and the dialog stays open.
            if (MemberSave::updateMember(m_dm, m_editId, m) == 0) {
                m_dm->Inform(QStringLiteral("保存失败！"));
                return;
            }
            id = m_editId;
        } else {
            // The drawn number is passed only when the user kept it; otherwise an empty string is
            // passed. The returned id becomes the session's current customer.
            id = MemberSave::insertMember(m_dm, m, drawn ? m_drawnCard : QString()).id;
            m_dm->Session.customerNo = id;
        }
    } catch (const DbError &e) {
        // A typed card that another workstation stored meanwhile breaks the unique index.
        if (!editMode() && !drawn && e.kind() == DbError::Kind::Unique) {
            m_dm->Inform(QStringLiteral("卡号已经存在！"));
            RzEdit1->setFocus();
            return;
        }
        m_dm->Inform(QStringLiteral("保存失败！"));
        return;
    }
    // savedId is set only after a successful insert or update.
    m_savedId = id;
    m_dm->Inform(QStringLiteral("保存成功！"));
    try {
        Birthdays::rollForward(m_dm, id);
    } catch (...) {
        // The roll-forward of one member is best effort; the next login repeats it.
    }
    // Edit mode saves one member and closes with accept.
    if (editMode()) {
        accept();
        return;
    }
    // New mode stays open for the next member. Only the drawn card and the identity and phone
    // boxes are cleared; the level, sex, birth date, source, address, referrer and custom fields
    // carry over. The next save with an empty card draws a fresh number.
    m_drawnCard.clear();
    for (QLineEdit *e : {RzEdit1, RzEdit2, RzEdit3, RzEdit5, RzEdit6})
        e->clear();
    RzEdit1->setFocus();
}
