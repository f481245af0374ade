#pragma once
// Small helpers that every form uses to build its controls in code.
#include <QHBoxLayout>
#include <QPushButton>
#include <QString>
#include <initializer_list>
#include <utility>

// Gives a widget its designer name (tests find controls by it).
template <typename T>
T *named(T *widget, const QString &name)
{
    widget->setObjectName(name);
    return widget;
}

// A push button that Enter in an edit box never presses by accident.
inline QPushButton *makeButton(QWidget *parent, const QString &name, const QString &caption)
{
    auto *b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

// A row of such buttons, given as {name, caption} pairs, optionally pushed to the right.
inline QHBoxLayout *buttonRow(QWidget *parent, std::initializer_list<std::pair<const char *, QString>> buttons,
                              bool alignRight = false)
{
    auto *row = new QHBoxLayout;
    if (alignRight)
        row->addStretch();
    for (const auto &[name, caption] : buttons)
        row->addWidget(makeButton(parent, QLatin1String(name), caption));
    return row;
}
