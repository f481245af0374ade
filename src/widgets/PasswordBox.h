#pragma once
// Password boxes show "*" for each typed character, as the shop's operators know them
// (the desktop style would show "●").
#include <QLineEdit>

inline void maskWithStars(QLineEdit *edit)
{
    edit->setEchoMode(QLineEdit::Password);
    edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
}
