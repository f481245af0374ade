/*
 * Dialog that moves one member to a new card. A lookup by card number or self-number fills the
 * read-only member labels and keeps the stored password in m_storedPassword, away from every
 * control. Confirm then rejects a new card already in use, or a self-number used by another
 * member. It also checks that the two new passwords agree and that the old password matches,
 * before handing a MemberSave::CardChange to MemberSave::changeCard. An event filter on the line
 * edits turns Enter into a walk through the fields that ends in Confirm. setMember gives callers
 * the same display for a known id.
 */
#include "members/Phykgh.h"

#include "data/Pdm.h"
#include "members/MemberOps.h"
#include "members/MemberSave.h"
#include "widgets/DbGuard.h"
#include "widgets/FormKit.h"
#include "widgets/PasswordBox.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

TFhykgh::TFhykgh(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Fhykgh"));
    setWindowTitle(QStringLiteral("更换卡号"));
    auto edit = [this](const char *name) { return named(new QLineEdit(this), QLatin1String(name)); };
    auto label = [this](const char *name) { return named(new QLabel(this), QLatin1String(name)); };
    kh_ed = edit("kh_ed");
    // The lookup text is masked like the password boxes.
    maskWithStars(kh_ed);
    kzbhlab = label("kzbhlab");
    xmlab = label("xmlab");
    xblab = label("xblab");
    klablab = label("klablab");
    khlab = label("khlab");
    Idlab = label("Idlab");
    // khlab and Idlab hold the card and id of the shown member. Idlab's text is the id used at
    // save.
    khlab->setVisible(false);
    Idlab->setVisible(false);
    jmm_ed = edit("jmm_ed");
    xmm_ed = edit("xmm_ed");
    qr_mm = edit("qr_mm");
    for (QLineEdit *e : {jmm_ed, xmm_ed, qr_mm})
        maskWithStars(e);
    RzEdit1 = edit("RzEdit1");
    RzEdit2 = edit("RzEdit2");
    RzBitBtn1 = makeButton(this, QStringLiteral("RzBitBtn1"), QStringLiteral("确认"));
    RzBitBtn2 = makeButton(this, QStringLiteral("RzBitBtn2"), QStringLiteral("放弃"));

    auto *top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("卡号/自编号/姓名："), this), 0, 0);
    top->addWidget(kh_ed, 0, 1);
    top->addWidget(new QLabel(QStringLiteral("输入完成后回车"), this), 1, 1);
    auto *info = named(new QGroupBox(QStringLiteral("会员信息"), this), QStringLiteral("GroupBox1"));
    auto *ig = new QGridLayout(info);
    ig->addWidget(new QLabel(QStringLiteral("卡自编号："), info), 0, 0);
    ig->addWidget(kzbhlab, 0, 1);
    ig->addWidget(new QLabel(QStringLiteral("姓名："), info), 0, 2);
    ig->addWidget(xmlab, 0, 3);
    ig->addWidget(new QLabel(QStringLiteral("性别："), info), 1, 0);
    ig->addWidget(xblab, 1, 1);
    ig->addWidget(new QLabel(QStringLiteral("卡类型："), info), 1, 2);
    ig->addWidget(klablab, 1, 3);
    ig->addWidget(khlab, 2, 0);
    ig->addWidget(Idlab, 2, 1);
    auto *form = new QGridLayout;
    const QList<QPair<QString, QLineEdit *>> rows = {{QStringLiteral("旧卡密码："), jmm_ed},
                                                     {QStringLiteral("新卡密码："), xmm_ed},
                                                     {QStringLiteral("确认密码："), qr_mm},
                                                     {QStringLiteral("新卡卡号："), RzEdit1},
                                                     {QStringLiteral("卡自编号："), RzEdit2}};
    for (int i = 0; i < rows.size(); ++i) {
        form->addWidget(new QLabel(rows[i].first, this), i, 0);
        form->addWidget(rows[i].second, i, 1);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(info);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    layout->addLayout(buttons);

    // Every line edit reports its key presses to eventFilter for the Enter chain.
    for (QLineEdit *e : {kh_ed, jmm_ed, xmm_ed, qr_mm, RzEdit1, RzEdit2})
        e->installEventFilter(this);
    // The new self-number copies the new card number as it is typed. An edit to RzEdit2 lasts only
    // until RzEdit1 changes again.
    connect(RzEdit1, &QLineEdit::textChanged, RzEdit2, &QLineEdit::setText);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFhykgh::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

// The caller's condition is appended to a fixed select of the first matching row. The left join
// still finds members with no matching zkfs row; for them the card type label is left empty.
// Columns are read by position in the select order. Labels are trimmed, but the stored password is
// kept as read.
bool TFhykgh::showMember(const QString &where, const QHash<QString, QVariant> &params)
{
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    m_dm->execute(QStringLiteral("select top 1 Empid,EmpCard,Empcode,Empname,EmpSex,Empmm,zkfsmc from (Emp_jbzl "
                                 "left join zkfs on zkfsbm=Empdj) where ") + where,
                  params, &fields, &rows);
    if (rows.isEmpty())
        return false;
    const QVector<QVariant> &r = rows.first();
    Idlab->setText(r.value(0).toString().trimmed());
    khlab->setText(r.value(1).toString().trimmed());
    kzbhlab->setText(r.value(2).toString().trimmed());
    xmlab->setText(r.value(3).toString().trimmed());
    xblab->setText(r.value(4).toString().trimmed());
    m_storedPassword = r.value(5).toString();
    klablab->setText(r.value(6).toString().trimmed());
    return true;
}

bool TFhykgh::setMember(const QString &empid)
{
    bool found = false;
    // found stays false both when no row matches and when guarded catches a database failure.
    guarded(m_dm, [&] { found = showMember(QStringLiteral("Empid=:aa"), {{"aa", empid}}); });
    return found;
}

void TFhykgh::kh_edEnter()
{
    const QString x = kh_ed->text().trimmed();
    if (x.isEmpty())
        return;
    bool found = false;
    // One parameter aa is matched against both EmpCard and Empcode. The box is cleared after any
    // completed lookup, hit or miss. A database failure returns before that, so the text stays.
    if (!guarded(m_dm, [&] { found = showMember(QStringLiteral("(EmpCard=:aa)or(Empcode=:aa)"), {{"aa", x}}); }))
        return;
    kh_ed->clear();
    if (!found) {
        m_dm->Inform(QStringLiteral("该卡已停用或不存在，请与系统管理员联系！"));
        return;
    }
    jmm_ed->setFocus();
}

void TFhykgh::RzBitBtn1Click()
{
    // An empty self-number label means no member has been shown yet.
    if (kzbhlab->text().isEmpty()) {
        m_dm->Inform(QStringLiteral("请输入要更换的卡号！"));
        kh_ed->setFocus();
        return;
    }
    const QString id = Idlab->text();
    bool cardTaken = false, selfTaken = false;
    // The card is checked first. The self-number is checked only when the card is free and the
    // self-number is not blank, and it is compared against members other than this id.
    if (!guarded(m_dm, [&] {
            cardTaken = MemberSave::cardTaken(m_dm, RzEdit1->text());
            // The sale screen finds members by self-number: another member's is refused.
            selfTaken = !cardTaken && !RzEdit2->text().trimmed().isEmpty()
                        && MemberSave::selfNoTaken(m_dm, RzEdit2->text(), id);
        }))
        return;
    if (cardTaken) {
        m_dm->Inform(QStringLiteral("该卡号已存在！"));
        RzEdit1->setFocus();
        return;
    }
    if (selfTaken) {
        m_dm->Inform(QStringLiteral("卡自编号已经存在！"));
        RzEdit2->setFocus();
        return;
    }
    // On a mismatch only the two new password boxes are cleared.
    if (xmm_ed->text() != qr_mm->text()) {
        m_dm->Inform(QStringLiteral("两次密码不一致！"));
        xmm_ed->clear();
        qr_mm->clear();
        xmm_ed->setFocus();
        return;
    }
    // The old password is compared against the value read by showMember. On failure all three
    // password boxes are cleared.
    if (!MemberOps::cardPasswordMatches(m_storedPassword, jmm_ed->text())) {
        m_dm->Inform(QStringLiteral("旧卡密码错误！"));
        for (QLineEdit *e : {jmm_ed, xmm_ed, qr_mm})
            e->clear();
        jmm_ed->setFocus();
        return;
    }
    MemberSave::CardChange c;
    c.id = id;
    c.oldSelfNo = kzbhlab->text();
    c.name = xmlab->text();
    c.newCard = RzEdit1->text();
    c.newSelfNo = RzEdit2->text();
    c.newPassword = xmm_ed->text();
    // A failed change keeps the dialog open. A successful one runs onChanged before accepting.
    try {
        MemberSave::changeCard(m_dm, c);
    } catch (const DbError &) {
        m_dm->Inform(QStringLiteral("更换失败！"));
        return;
    }
    m_dm->Inform(QStringLiteral("更换成功！"));
    if (onChanged)
        onChanged();
    accept();
}

// Enter: the lookup, then old password → new password → confirmation → new card → new
// self-number → confirm.
bool TFhykgh::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == kh_ed) {
                kh_edEnter();
                return true;
            }
            // Enter moves to the next entry in this list. From RzEdit2 the next entry is the
            // button, so Enter there confirms. A watched widget that is not in the list gets index
            // -1 and falls through to QDialog.
            const QList<QWidget *> order = {jmm_ed, xmm_ed, qr_mm, RzEdit1, RzEdit2, RzBitBtn1};
            const int i = order.indexOf(qobject_cast<QWidget *>(watched));
            if (i >= 0 && i + 1 < order.size()) {
                if (order.at(i + 1) == RzBitBtn1)
                    RzBitBtn1Click();
                else
                    order.at(i + 1)->setFocus();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}
