/*
 * Builds and checks the daily security code. applyRule turns a date into a code by a rule,
 * securityCode falls back to the default rule when that fails, and rule() reads the workstation's
 * rule from the configuration. verify resets the session flag and runs the dialog. The dialog's
 * confirm handler computes the expected code from the database date, or from the local clock when
 * the database fails, and sets the flag on a match.
 */
#include "admin/Pxtyzm.h"
#include "widgets/PasswordBox.h"
#include "core/Clock.h"
#include "core/Ui.h"
#include "data/Pdm.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
bool applyRule(const QString &rule, const QDate &date, QString *code)
{
    const QStringList parts = rule.split(QLatin1Char(';'));
    // A rule needs a non-empty format and either no numbers or exactly three; "yyMMdd;37" has two
    // parts and is refused.
    if (parts.first().trimmed().isEmpty() || (parts.size() != 1 && parts.size() != 4))
        return false;
    const QString text = date.toString(parts.first().trimmed());
    if (parts.size() == 1) {
        *code = text;
        return true;
    }
    bool okNumber, okMul, okAdd, okDigits;
    const qint64 n = text.toLongLong(&okNumber);
    const qint64 mul = parts.at(1).trimmed().toLongLong(&okMul);
    const qint64 add = parts.at(2).trimmed().toLongLong(&okAdd);
    const int digits = parts.at(3).trimmed().toInt(&okDigits);
    // The bounds keep the arithmetic inside qint64: n % modulus is below 10^12 and mul is at most
    // 10^6, so the product stays below 10^18 before add, at most 10^12, is summed.
    if (!okNumber || !okMul || !okAdd || !okDigits || digits < 1 || digits > 12 || n < 0
        || mul < 0 || mul > 1000000 || add < 0 || add > 1000000000000LL)
        return false;
    qint64 modulus = 1;
    for (int i = 0; i < digits; ++i)
        modulus *= 10;
    // n is cut before multiplying: with n 987654, mul 3, add 5 and digits 4, 7654 * 3 + 5 = 22967
    // and 22967 % 10000 = 2967, written "2967"; a value of 42 would be written "0042".
    const qint64 value = ((n % modulus) * mul + add) % modulus;
    *code = QStringLiteral("%1").arg(value, digits, 10, QLatin1Char('0'));
    return true;
}
} // namespace

QString TFxtyzm::securityCode(const QString &rule, const QDate &date)
{
    QString code;
    if (!applyRule(rule, date, &code))
        applyRule(defaultRule(), date, &code);
    return code;
}

QString TFxtyzm::rule(TFdm *dm)
{
    return dm->Config->readString(QStringLiteral("Security"), QStringLiteral("CodeRule"), defaultRule());
}

bool TFxtyzm::verify(TFdm *dm, QWidget *parent)
{
    // Reset first, so a verification from an earlier call cannot let this one pass.
    dm->Session.securityVerified = false;
    {
        // Scoped so the dialog is destroyed before the flag is read.
        TFxtyzm form(dm, parent);
        Ui::instance().execModal(&form);
    }
    return dm->Session.securityVerified;
}

TFxtyzm::TFxtyzm(TFdm *dm, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_dm(dm)
{
    setObjectName(QStringLiteral("Fxtyzm"));
    setWindowTitle(QStringLiteral("安全验证码"));

    auto *label = new QLabel(QStringLiteral("请在下面输入系统安全码："), this);
    RzEdit1 = new QLineEdit(this);
    RzEdit1->setObjectName(QStringLiteral("RzEdit1"));
    maskWithStars(RzEdit1);
    RzBitBtn9 = new QPushButton(QStringLiteral("确认"), this);
    RzBitBtn9->setObjectName(QStringLiteral("RzBitBtn9"));
    RzBitBtn3 = new QPushButton(QStringLiteral("取消"), this);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    // Enter is handled by the box itself; no button takes it over.
    for (QPushButton *b : {RzBitBtn9, RzBitBtn3})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn9);
    buttons->addWidget(RzBitBtn3);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(RzEdit1);
    layout->addLayout(buttons);
    setFixedSize(300, 130);

    connect(RzEdit1, &QLineEdit::returnPressed, this, &TFxtyzm::RzBitBtn9Click);
    connect(RzBitBtn9, &QPushButton::clicked, this, &TFxtyzm::RzBitBtn9Click);
    connect(RzBitBtn3, &QPushButton::clicked, this, &TFxtyzm::RzBitBtn3Click);
}

void TFxtyzm::RzBitBtn9Click()
{
    QString expected;
    try {
        expected = securityCode(rule(m_dm), m_dm->ServerTime(QStringLiteral("YYYY-MM-DD")).date());
    } catch (const DbError &) {
        // When the database date cannot be read, the local clock decides the code.
        expected = securityCode(rule(m_dm), Clock::now().date());
    }
    // The typed text is trimmed; the expected code is compared as it was built.
    if (RzEdit1->text().trimmed() != expected) {
        Ui::instance().inform(QStringLiteral("安全码错误！！"));
        RzEdit1->setFocus();
        return;
    }
    m_dm->Session.securityVerified = true;
    // The flag is already set, so a failing log write does not undo the verification.
    try {
        // The code itself stays out of the log.
        m_dm->WriteLog(m_dm->Session.operatorCode + QStringLiteral("进入设计器，验证码******"), QStringLiteral("DK"));
    } catch (const DbError &) {
    }
    accept();
}

void TFxtyzm::RzBitBtn3Click() { reject(); }
