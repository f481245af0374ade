/*
 * A dialog that adds or edits one staff member. The constructor builds the widgets and layout,
 * then FormCreate fills the choice lists and either proposes a fresh staff code (adding) or copies
 * the current row of dm->ADOQcxfx (editing), so for editing that query must already stand on the
 * staff member. The position box shows names while PositionCodes holds the matching codes at the
 * same index. Saving validates the fields, builds a StaffRecord, posts it through
 * StaffOps::saveStaff and reopens ADOQcxfx on the saved code; in add mode the dialog then stays
 * open for the next entry.
 */
#include "staff/pygzlxx.h"

#include "core/Ui.h"
#include "data/Pdm.h"
#include "widgets/DateEdit.h"
#include "widgets/FillList.h"
#include "staff/PJkzdxx.h"
#include "staff/StaffOps.h"
#include "util/Pinyin.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFygzlxx::TFygzlxx(TFdm *dm, bool adding, QWidget *parent) : QDialog(parent), m_dm(dm), m_adding(adding)
{
    setWindowTitle(QStringLiteral("员工资料信息"));
    // The configured point size applies only when Fontcheck is set; otherwise the inherited font
    // stays.
    if (dm->Config->Fontcheck()) {
        QFont f = font();
        f.setPointSize(dm->Config->Font());
        setFont(f);
    }

    // Every widget gets an object name because eventFilter finds the field to focus next by these
    // names; renaming one breaks Enter navigation.
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(170);
        return e;
    };
    auto combo = [this](const char *name) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->setEditable(false);
        c->setMinimumWidth(170);
        return c;
    };
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // With autoDefault off, Enter in a field does not press a button as the dialog's default;
        // eventFilter decides what Enter does.
        b->setAutoDefault(false);
        return b;
    };
    RzEdit1 = edit("RzEdit1");
    RzEdit2 = edit("RzEdit2");
    RzComboBox1 = combo("RzComboBox1");
    RzDateTimeEdit1 = new DateEdit(this);
    RzDateTimeEdit1->setObjectName(QStringLiteral("RzDateTimeEdit1"));
    RzDateTimeEdit1->setMinimumWidth(170);
    RzDateTimeEdit1->setYearsBack(30);   // a birth date: the calendar opens 30 years back
    RzComboBox2 = combo("RzComboBox2");
    RzEdit3 = edit("RzEdit3");
    RzEdit4 = edit("RzEdit4");
    RzEdit5 = edit("RzEdit5");
    RzComboBox3 = combo("RzComboBox3");
    RzBitBtn3 = button("RzBitBtn3", QStringLiteral("更多"));
    RzEdit6 = edit("RzEdit6");
    RzComboBox4 = combo("RzComboBox4");
    RzEdit7 = edit("RzEdit7");
    RzBitBtn1 = button("RzBitBtn1", QStringLiteral("保存"));
    RzBitBtn2 = button("RzBitBtn2", QStringLiteral("关闭"));

    auto *grid = new QGridLayout;
    // Each caption and field pair takes two grid columns: logical column 1 puts the label in grid
    // column 2 and the field in column 3.
    auto put = [&](int row, int col, const QString &caption, QWidget *w) {
        grid->addWidget(new QLabel(caption, this), row, col * 2, Qt::AlignRight);
        grid->addWidget(w, row, col * 2 + 1);
    };
    put(0, 0, QStringLiteral("工号："), RzEdit1);
    put(0, 1, QStringLiteral("姓名："), RzEdit2);
    put(1, 0, QStringLiteral("职务："), RzComboBox1);
    put(1, 1, QStringLiteral("出生日期："), RzDateTimeEdit1);
    put(2, 0, QStringLiteral("性别："), RzComboBox2);
    put(2, 1, QStringLiteral("联系地址："), RzEdit3);
    put(3, 0, QStringLiteral("手机："), RzEdit4);
    put(3, 1, QStringLiteral("固定电话："), RzEdit5);
    auto *education = new QWidget(this);
    auto *educationRow = new QHBoxLayout(education);
    educationRow->setContentsMargins(0, 0, 0, 0);
    educationRow->addWidget(RzComboBox3, 1);
    educationRow->addWidget(RzBitBtn3);
    put(4, 0, QStringLiteral("学历："), education);
    put(4, 1, QStringLiteral("助记码："), RzEdit6);
    put(5, 0, QStringLiteral("当前状态："), RzComboBox4);
    grid->addWidget(new QLabel(QStringLiteral("备注："), this), 6, 0, Qt::AlignRight);
    // The remarks field spans grid columns 1 to 3, the full width right of its label.
    grid->addWidget(RzEdit7, 6, 1, 1, 3);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn1);
    buttons->addWidget(RzBitBtn2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Only these widgets get the Enter handling of eventFilter; RzEdit5 and the education controls
    // keep their default key handling.
    for (QWidget *w : std::initializer_list<QWidget *>{RzEdit1, RzEdit2, RzComboBox1, RzDateTimeEdit1, RzComboBox2,
                                                       RzEdit3, RzEdit4, RzEdit6, RzComboBox4, RzEdit7})
        w->installEventFilter(this);

    // Each change of the name rewrites the mnemonic, replacing whatever was typed there.
    connect(RzEdit2, &QLineEdit::textChanged, this, &TFygzlxx::RzEdit2Change);
    connect(RzBitBtn1, &QPushButton::clicked, this, &TFygzlxx::RzBitBtn1Click);
    connect(RzBitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFygzlxx::RzBitBtn3Click);

    // Runs after the connections, so in edit mode setting the name in LoadRow already triggers
    // RzEdit2Change.
    FormCreate();
}

QDate TFygzlxx::birthDate() const { return RzDateTimeEdit1->date(); }

void TFygzlxx::setBirthDate(const QDate &date) { RzDateTimeEdit1->setDate(date); }

void TFygzlxx::FillEducation()
{
    // The selection is kept by text across the refill; if that entry is gone, findText gives -1
    // and the box ends up empty.
    const QString current = RzComboBox3->currentText();
    FillList(m_dm, RzComboBox3, QStringLiteral("select * from Info_ZD where ZD_Kind=") + TFdm::Quoted(QStringLiteral("YGZLXL"))
                       + QStringLiteral(" order by ZD_Code"),
                   QStringLiteral("ZD_name"), QStringLiteral("ZD_Code"));
    RzComboBox3->setCurrentIndex(RzComboBox3->findText(current));
}

void TFygzlxx::FormCreate()
{
    FillEducation();

    // Staff hold leaves of the position tree only.
    RzComboBox1->clear();
    PositionCodes.clear();
    // A leaf is a code that is no row's Parent; the root is not a row of Zwjb, so it never appears
    // here.
    m_dm->HasRows(QStringLiteral("select * from Zwjb where kinid not in(select Parent from Zwjb)"));
    for (Query *q = m_dm->ADOQpub; !q->Eof(); q->Next()) {
        RzComboBox1->addItem(q->FieldByName(QStringLiteral("kindname")).asString().trimmed());
        PositionCodes << q->FieldByName(QStringLiteral("kinid")).asString().trimmed();
    }
    // No position is preselected; saving refuses until one is chosen.
    RzComboBox1->setCurrentIndex(-1);

    RzComboBox2->addItems({QStringLiteral("男"), QStringLiteral("女")});
    RzComboBox2->setCurrentIndex(-1);
    RzComboBox4->addItems({QStringLiteral("正常"), QStringLiteral("离职")});
    // State starts at 正常 while sex is left empty.
    RzComboBox4->setCurrentIndex(0);

    // The staff code can only be typed when adding; in edit mode it is the key of the update and
    // stays fixed.
    RzEdit1->setEnabled(m_adding);
    if (m_adding)
        RzEdit1->setText(StaffOps::nextStaffCode(m_dm));
    else
        LoadRow();
}

// Edit mode: the current row of the staff list.
void TFygzlxx::LoadRow()
{
    Query *q = m_dm->ADOQcxfx;
    auto text = [q](const char *field) { return q->FieldByName(QLatin1String(field)).asString(); };
    auto pick = [](QComboBox *box, const QString &value) { box->setCurrentIndex(box->findText(value)); };

    RzEdit1->setText(text("yggh"));
    RzEdit2->setText(text("ygxm"));
    const QString position = text("ygzw").trimmed();
    // indexOf gives -1 when the stored code is no longer a leaf, which leaves the box empty and
    // makes saving ask for a position.
    RzComboBox1->setCurrentIndex(int(PositionCodes.indexOf(position)));
    const Field birth = q->FieldByName(QStringLiteral("ygsr"));
    // A NULL birth date becomes an invalid QDate, which saveStaff writes back as NULL.
    setBirthDate(birth.isNull() ? QDate() : birth.asDate());
    pick(RzComboBox2, text("ygxb").trimmed());
    RzEdit3->setText(text("lxdz"));
    RzEdit4->setText(text("ygphone").trimmed());
    RzEdit5->setText(text("ygtel").trimmed());
    pick(RzComboBox3, text("ygxl").trimmed());
    // This overwrites the mnemonic that RzEdit2Change derived when the name was set above, so the
    // stored one is shown.
    RzEdit6->setText(text("ygjp").trimmed());
    pick(RzComboBox4, text("dqzt").trimmed());
    RzEdit7->setText(text("ygbz").trimmed());
}

// The mnemonic is derived from the whole name text on every change.
void TFygzlxx::RzEdit2Change() { RzEdit6->setText(PinyinCode(RzEdit2->text(), PinyinWholeSyllables, 255)); }

// Enter moves along the fields; Enter in the remarks saves.
bool TFygzlxx::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Each pair maps a field to the one Enter moves to, e.g. RzComboBox4 to RzEdit7, where
            // Enter then saves.
            static const QList<QPair<const char *, const char *>> moves = {
                {"RzEdit1", "RzEdit2"},         {"RzEdit2", "RzComboBox1"}, {"RzComboBox1", "RzDateTimeEdit1"},
                {"RzDateTimeEdit1", "RzComboBox2"}, {"RzComboBox2", "RzEdit3"}, {"RzEdit3", "RzEdit4"},
                {"RzEdit4", "RzEdit5"},         {"RzEdit6", "RzComboBox4"}, {"RzComboBox4", "RzEdit7"}};
            if (watched == RzEdit7) {
                RzBitBtn1->click();
                return true;
            }
            for (const auto &m : moves) {
                if (watched->objectName() == QLatin1String(m.first)) {
                    if (auto *next = findChild<QWidget *>(QLatin1String(m.second)))
                        next->setFocus();
                    // Enter is consumed even if the target widget is not found.
                    return true;
                }
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFygzlxx::keyPressEvent(QKeyEvent *event)
{
    // Escape goes through the close button, which rejects the dialog.
    if (event->key() == Qt::Key_Escape) {
        RzBitBtn2->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// 更多: the education dictionary, then the education box again.
void TFygzlxx::RzBitBtn3Click()
{
    // The education dictionary kind is YGZLXL; after it closes, FillEducation reloads the box and
    // keeps the current choice if it still exists.
    TFJkzdxx::Open(m_dm, QStringLiteral("YGZLXL"), this);
    FillEducation();
}

// 保存.
void TFygzlxx::RzBitBtn1Click()
{
    const QString code = RzEdit1->text().trimmed();
    if (code.isEmpty()) {
        m_dm->Inform(QStringLiteral("工号不能为空！"));
        RzEdit1->setFocus();
        return;
    }
    if (RzEdit2->text().trimmed().isEmpty()) {
        m_dm->Inform(QStringLiteral("姓名不能为空！"));
        RzEdit2->setFocus();
        return;
    }
    // Both are checked: an index of -1 means nothing is chosen, and an empty name cannot map to a
    // position.
    if (RzComboBox1->currentText().isEmpty() || RzComboBox1->currentIndex() < 0) {
        m_dm->Inform(QStringLiteral("职务级别不能为空！"));
        RzComboBox1->setFocus();
        return;
    }

    StaffRecord s;
    s.yggh = code;
    s.ygxm = RzEdit2->text().trimmed();
    // The index was checked non-negative above, so this is the code at the chosen leaf.
    s.ygzw = PositionCodes.value(RzComboBox1->currentIndex());
    s.ygxb = RzComboBox2->currentText().trimmed();
    s.lxdz = RzEdit3->text().trimmed();
    s.ygxl = RzComboBox3->currentText().trimmed();
    s.ygphone = RzEdit4->text().trimmed();
    s.ygtel = RzEdit5->text().trimmed();
    s.ygjp = RzEdit6->text().trimmed();
    s.ygbz = RzEdit7->text().trimmed();
    s.dqzt = RzComboBox4->currentText().trimmed();
    s.ygsr = birthDate();

    // A database failure is reported and leaves every field as it was.
    try {
        // The duplicate check runs only when adding, and in the same try so a failing lookup is
        // reported like a failing save.
        if (m_adding && m_dm->HasRows(QStringLiteral("select * from ygzl where yggh=") + TFdm::Quoted(code))) {
            m_dm->Inform(QStringLiteral("员工工号已存在！"));
            RzEdit1->setFocus();
            return;
        }
        StaffOps::saveStaff(m_dm, s, m_adding);
    } catch (const DbError &e) {
        // A lost connection is rethrown for an outer handler; any other error is shown and the
        // dialog stays open with its fields.
        if (e.message() == DbError::connectionLost())
            throw;
        m_dm->Inform(QStringLiteral("保存失败！\n") + e.message());
        return;
    }

    // ADOQcxfx is reopened ordered by creation time, with the saved code and the key field yggh
    // passed along with the statement.
    m_dm->OpenQuery(m_dm->ADOQcxfx, StaffOps::staffListSql(m_dm, QString(), QStringLiteral("zjsj")), code,
                    QStringLiteral("yggh"));
    if (!m_adding) {
        accept();
        return;
    }
    // Position, sex, education, state and birth date stay for the next entry.
    RzEdit1->setText(StaffOps::nextStaffCode(m_dm));
    RzEdit2->clear();
    RzEdit3->clear();
    RzEdit4->clear();
    RzEdit5->clear();
    RzEdit7->clear();
    RzEdit1->setFocus();
    RzEdit1->selectAll();
}
