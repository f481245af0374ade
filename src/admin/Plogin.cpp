/*
 * Runs the start-up login: a registrar installs the runLogin hook, which shows the dialog modally
 * and reports success. The constructor lists the operators of this point of sale plus Admin, whose
 * names sit in m_names at the combo's indices; Enter moves from the code to the password and, in
 * the password box, logs in. login checks that the operator exists, is usable and typed the right
 * password, re-stores a clear-text password as a hash, loads the rights, logs the event and
 * accepts. done ends the program on every close that is not a completed login.
 */
#include "admin/Plogin.h"
#include "widgets/PasswordBox.h"
#include "widgets/FormKit.h"
#include "admin/OperatorOps.h"
#include "admin/Password.h"
#include "admin/Pmmxg.h"
#include "admin/Rights.h"
#include "widgets/Hooks.h"
#include "core/Ui.h"
#include "widgets/DbGuard.h"
#include "data/Pdm.h"

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Start-up shows the login modally; anything but a successful login ends the program.
struct LoginRegistrar {
    LoginRegistrar()
    {
        // Set once, when the static g_loginRegistrar is constructed.
        startupHooks().runLogin = [](TFdm *dm, QWidget *mainWindow) {
            // Without a database (its error was shown at start) nobody can log in.
            try {
                // The constructor itself queries users, so a DbError from building the dialog is
                // caught here and shown, and start-up gets false.
                TFlogin login(dm);
                login.setMainWindow(mainWindow);
                const int result = Ui::instance().execModal(&login);
                // True only for an accepted dialog that completed a login while the program is
                // still running.
                return result == QDialog::Accepted && login.loggedIn() && !Ui::instance().terminated();
            } catch (const DbError &e) {
                Ui::instance().inform(e.message());
                return false;
            }
        };
    }
} g_loginRegistrar;
} // namespace

TFlogin::TFlogin(TFdm *dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("Flogin"));
    setWindowTitle(QStringLiteral("用户登录"));
    // CustomizeWindowHint with only WindowTitleHint drops the default title-bar buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setMinimumSize(420, 280);

    const QString picture = m_dm->ProgramFolder + QStringLiteral("image/login.jpg");
    if (QFile::exists(picture)) {
        const QPixmap pm(picture);
        if (!pm.isNull()) {
            QPalette pal = palette();
            // The picture is scaled to cover 480×300 with its aspect kept, so an 800×400 picture
            // becomes 600×300 and the overflow is cut off.
            pal.setBrush(QPalette::Window, QBrush(pm.scaled(480, 300, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)));
            setPalette(pal);
            setAutoFillBackground(true);
        }
    }

    auto *l = new QVBoxLayout(this);
    auto *banner = new QLabel(QStringLiteral("信息综合管理系统"), this);
    banner->setObjectName(QStringLiteral("RzLabel4"));
    QFont bf = banner->font();
    bf.setPointSize(18);
    bf.setBold(true);
    banner->setFont(bf);
    banner->setAlignment(Qt::AlignCenter);
    l->addWidget(banner);

    auto *form = new QFormLayout;
    RzComboBox1 = new QComboBox(this);
    RzComboBox1->setObjectName(QStringLiteral("RzComboBox1"));
    RzComboBox1->setEditable(true);
    RzComboBox1->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("用户工号："), RzComboBox1);
    RzEdit2 = new QLineEdit(this);
    RzEdit2->setObjectName(QStringLiteral("RzEdit2"));
    RzEdit2->setReadOnly(true);
    RzEdit2->setFocusPolicy(Qt::NoFocus);
    form->addRow(QStringLiteral("用户姓名："), RzEdit2);
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    maskWithStars(RzEdit1);
    form->addRow(QStringLiteral("用户密码："), RzEdit1);
    l->addLayout(form);

    auto *hint = new QLabel(QStringLiteral("超级用户Admin，默认密码为空"), this);
    hint->setObjectName(QStringLiteral("RzLabel5"));
    l->addWidget(hint);

    l->addLayout(buttonRow(this, {{"RzBitBtn2", QStringLiteral("登录")}, {"RzBitBtn1", QStringLiteral("更改密码")},
                                  {"RzBitBtn3", QStringLiteral("取消")}}));

    connect(findChild<QPushButton *>(QStringLiteral("RzBitBtn2")), &QPushButton::clicked, this, &TFlogin::RzBitBtn2Click);
    connect(findChild<QPushButton *>(QStringLiteral("RzBitBtn1")), &QPushButton::clicked, this, &TFlogin::RzBitBtn1Click);
    connect(findChild<QPushButton *>(QStringLiteral("RzBitBtn3")), &QPushButton::clicked, this, &QDialog::reject);
    // Filtered are the combo, its line edit (which receives the keys of an editable combo) and the
    // password box.
    RzComboBox1->installEventFilter(this);
    if (RzComboBox1->lineEdit())
        RzComboBox1->lineEdit()->installEventFilter(this);
    RzEdit1->installEventFilter(this);

    // The operators of this point of sale and Admin.
    RzComboBox1->clear();
    m_dm->ADOQpub->Close();
    // Admin is listed whatever point of sale it belongs to.
    m_dm->ADOQpub->setSQL(QStringLiteral("select * from users where user_syd=") + TFdm::Quoted(m_dm->Session.posCode)
                          + QStringLiteral(" or user_bh=") + TFdm::Quoted(QStringLiteral("Admin")));
    m_dm->ADOQpub->Open();
    for (m_dm->ADOQpub->First(); !m_dm->ADOQpub->Eof(); m_dm->ADOQpub->Next()) {
        RzComboBox1->addItem(m_dm->ADOQpub->FieldByName(QStringLiteral("user_bh")).asString().trimmed());
        m_names << m_dm->ADOQpub->FieldByName(QStringLiteral("user_mc")).asString().trimmed();
    }
    connect(RzComboBox1, qOverload<int>(&QComboBox::currentIndexChanged), this, &TFlogin::RzComboBox1Change);
    // A code typed by hand shows the name of the listed operator it names (codes compare
    // without case), else no name: never the name of the code shown before.
    connect(RzComboBox1, &QComboBox::editTextChanged, this, [this](const QString &text) {
        // MatchFixedString compares without case, so typing "admin" finds "Admin"; a code in no
        // row gives -1 and clears the name.
        const int index = RzComboBox1->findText(text.trimmed(), Qt::MatchFixedString);
        RzEdit2->setText(index >= 0 && index < m_names.size() ? m_names.at(index) : QString());
    });
    // The first operator is preselected, so usually only the password needs typing.
    if (RzComboBox1->count() > 0) {
        RzComboBox1->setCurrentIndex(0);
        RzComboBox1Change(0);
    }
    RzEdit1->setFocus();
}

void TFlogin::setMainWindow(QWidget *mainWindow) { m_main = mainWindow; }

void TFlogin::RzComboBox1Change(int index)
{
    // An out-of-range index leaves the name as it was; typed codes are handled by the
    // editTextChanged handler.
    if (index >= 0 && index < m_names.size())
        RzEdit2->setText(m_names.at(index));
}

bool TFlogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Returning true keeps the key from the dialog, so Enter never fires a default button: in
        // the password box it logs in, elsewhere it moves to the password.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == RzEdit1)
                RzBitBtn2Click();
            else
                RzEdit1->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFlogin::focusPassword()
{
    RzEdit1->setFocus();
    RzEdit1->selectAll();
}

void TFlogin::RzBitBtn2Click()
{
    // A database that cannot be read (locked, damaged, gone) is told, not swallowed.
    guarded(m_dm, [this] { login(); });
}

void TFlogin::login()
{
    WaitCursor wait;
    const QString code = RzComboBox1->currentText().trimmed();
    // The session takes the typed code before any check, so it holds it even when the login is
    // then refused.
    m_dm->Session.operatorCode = code;
    if (code.isEmpty()) {
        Ui::instance().inform(QStringLiteral("用户名不能为空！"));
        RzComboBox1->setFocus();
        return;
    }
    Query *q = m_dm->ADOQpub;
    q->Close();
    // Bound as a parameter; top 1 limits the result to at most one row, so RecordCount is 0 or 1.
    q->setSQL(QStringLiteral("select top 1 * from users where user_bh=:a1"));
    q->setParam(QStringLiteral("a1"), code);
    q->Open();
    if (q->RecordCount() != 1) {
        Ui::instance().inform(QStringLiteral("当前用户不存在！"));
        focusPassword();
        return;
    }
    // The status is compared as stored: "可用 " is not usable.
    if (q->FieldByName(QStringLiteral("user_ztmc")).asString() != QStringLiteral("可用")) {
        Ui::instance().inform(QStringLiteral("当前用户已被停用！"));
        focusPassword();
        return;
    }
    // Both sides are trimmed inside check; an empty stored password, like Admin's default, matches
    // only a blank entry.
    const Password::Check check = Password::check(q->FieldByName(QStringLiteral("user_pass")).asString(), RzEdit1->text());
    if (check == Password::Check::Mismatch) {
        Ui::instance().inform(QStringLiteral("用户密码错误！"));
        focusPassword();
        return;
    }
    // A clear-text password left by an older version is stored as a hash from now on.
    if (check == Password::Check::MatchClearText)
        OperatorOps::setPassword(m_dm, code, RzEdit1->text());

    // With the loadRights hook set it gets the main window; otherwise Rights::Load fills the
    // session only. A false result rejects, which through done ends the program.
    const bool rightsLoaded = startupHooks().loadRights ? startupHooks().loadRights(m_dm, m_main, code)
                                                        : Rights::Load(m_dm, code);
    if (!rightsLoaded) {
        reject();
        return;
    }
    if (mainHooks().refreshBirthdays)
        mainHooks().refreshBirthdays(m_dm);
    // Logged with type "DL" only after every check has passed.
    m_dm->WriteLog(QStringLiteral("操作员") + code + QStringLiteral("登录系统"), QStringLiteral("DL"));
    // Set before accept, because done reads it to decide whether the program ends.
    m_loggedIn = true;
    accept();
}

void TFlogin::RzBitBtn1Click()
{
    // Only the code is needed here; TFmmxg gets it before it is shown.
    const QString code = RzComboBox1->currentText().trimmed();
    if (code.isEmpty()) {
        Ui::instance().inform(QStringLiteral("请输入用户工号！"));
        RzComboBox1->setFocus();
        return;
    }
    TFmmxg dialog(m_dm, this);
    dialog.setCode(code);
    Ui::instance().execModal(&dialog);
}

void TFlogin::done(int result)
{
    // Esc, "取消" and closing the dialog before logging in end the program.
    if ((result != QDialog::Accepted || !m_loggedIn) && !Ui::instance().terminated())
        Ui::instance().terminate();
    QDialog::done(result);
}
