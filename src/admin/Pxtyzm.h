#pragma once
// The security code dialog "安全验证码": guards the receipt format designer, data
// initialisation and the removal of a member's data. The right code is built from the
// database date by a rule kept in System.ini ([Security] CodeRule).
#include <QDate>
#include <QDialog>

class QLineEdit;
class QPushButton;
class TFdm;

class TFxtyzm : public QDialog {
    Q_OBJECT
public:
    // The rule used when System.ini names none: yyMMdd read as a number, times 37,
    // plus 2468, the last six digits.
    static QString defaultRule() { return QStringLiteral("yyMMdd;37;2468;6"); }

    // A rule is "format[;multiplier;addend;digits]": the date written with the Qt date
    // format; with the three numbers, that text read as a number, multiplied, added to
    // and cut to its last digits (zero-padded). An unreadable rule falls back to the default.
    static QString securityCode(const QString &rule, const QDate &date);
    // The rule of this workstation.
    static QString rule(TFdm *dm);

    // Clears the session's verification flag, shows the dialog modally and tells
    // whether the right code was typed (the flag is set then).
    static bool verify(TFdm *dm, QWidget *parent = nullptr);

    explicit TFxtyzm(TFdm *dm, QWidget *parent = nullptr);

    QLineEdit *RzEdit1;
    QPushButton *RzBitBtn9;
    QPushButton *RzBitBtn3;

    void RzBitBtn9Click();
    void RzBitBtn3Click();

private:
    TFdm *m_dm;
};
