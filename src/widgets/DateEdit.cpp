/*
 * A date box built on a line edit, with a calendar popup. Typed text is only committed when
 * editing finishes. commitText parses it with parse and either hands the date to setDate or beeps
 * and restores the last good text. setDate is the one place m_date changes; it rewrites the text
 * in kFormat and emits dateChanged only when the date really differs. date() and calendarStart
 * read typed text before it is committed, so a shortcut that skips editingFinished still sees what
 * the operator typed.
 */
#include "widgets/DateEdit.h"

#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QWidgetAction>

#include "core/Clock.h"

namespace {
// The one shown form: setDate writes it and commitText restores it after a refused entry.
const QString kFormat = QStringLiteral("yyyy-MM-dd");
}

DateEdit::DateEdit(QWidget *parent) : QLineEdit(parent)
{
    setMaxLength(20);

    // The calendar sits inside a QMenu through a QWidgetAction, so the popup closes by itself when
    // the operator clicks outside it.
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("calendarPopup"));
    m_calendar = new QCalendarWidget(m_popup);
    m_calendar->setObjectName(QStringLiteral("calendar"));
    m_calendar->setGridVisible(true);
    m_calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    auto *holder = new QWidgetAction(m_popup);
    holder->setDefaultWidget(m_calendar);
    m_popup->addAction(holder);
    // Mouse clicks on a day arrive as clicked, while Enter or a double click arrive as activated,
    // so both set the date and close the popup.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](const QDate &d) {
        setDate(d);
        m_popup->close();
    });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate &d) {
        setDate(d);
        m_popup->close();
    });

    QAction *pick = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("openCalendar"));
    pick->setToolTip(QStringLiteral("选择日期"));
    connect(pick, &QAction::triggered, this, &DateEdit::openCalendar);

    // editingFinished fires on Enter or when focus leaves, which is when typed text becomes the
    // stored date.
    connect(this, &QLineEdit::editingFinished, this, &DateEdit::commitText);
}

// The compact eight-digit form is tried first, then the separated form. For example, "19850615"
// gives 1985, 06, 15, and "1985 / 6 / 15" gives 1985, 6, 15. A matching pattern with an impossible
// day, such as "19851315", yields an invalid QDate, and years before 1800 are refused as well.
QDate DateEdit::parse(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    static const QRegularExpression eight(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression parts(QStringLiteral("^(\\d{4})\\s*[-/.年]\\s*(\\d{1,2})\\s*[-/.月]\\s*(\\d{1,2})\\s*日?$"));
    QRegularExpressionMatch m = eight.match(t);
    if (!m.hasMatch())
        m = parts.match(t);
    if (!m.hasMatch())
        return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    return d.isValid() && d.year() >= 1800 ? d : QDate();
}

QDate DateEdit::date() const
{
    // Text typed but not yet committed counts as well (a button pressed by a shortcut).
    const QString t = text().trimmed();
    if (t.isEmpty())
        return {};
    // Typed text that parses wins over the stored date; unparsable text falls back to m_date, but
    // empty text always means no date.
    const QDate typed = parse(t);
    return typed.isValid() ? typed : m_date;
}

// Any invalid input is normalised to a null QDate, so every "no date" compares equal and clearing
// twice emits once.
void DateEdit::setDate(const QDate &date)
{
    const QDate d = date.isValid() ? date : QDate();
    const bool changed = d != m_date;
    m_date = d;
    const QString shown = d.isValid() ? d.toString(kFormat) : QString();
    // Text is only replaced when it differs, so a box already showing the formatted date is left
    // untouched.
    if (text() != shown)
        setText(shown);
    if (changed)
        emit dateChanged(m_date);
}

void DateEdit::commitText()
{
    const QString t = text().trimmed();
    // An emptied box clears the date, which emits dateChanged only if a date was held.
    if (t.isEmpty()) {
        setDate(QDate());
        return;
    }
    const QDate d = parse(t);
    if (d.isValid()) {
        setDate(d);
        return;
    }
    // Not a date: back to what the box held.
    QApplication::beep();
    setText(m_date.isValid() ? m_date.toString(kFormat) : QString());
}

QDate DateEdit::calendarStart() const
{
    const QDate current = date();
    if (current.isValid())
        return current;
    // With no date, the calendar opens m_yearsBack years before today; with the default 0 it opens
    // on today.
    return Clock::now().date().addYears(-m_yearsBack);
}

void DateEdit::openCalendar()
{
    const QDate start = calendarStart();
    m_calendar->setSelectedDate(start);
    // The page is set explicitly so the calendar shows the month of start, not the month it last
    // showed.
    m_calendar->setCurrentPage(start.year(), start.month());
    // The popup's top-left is placed at the box's bottom-left corner in screen coordinates.
    m_popup->popup(mapToGlobal(QPoint(0, height())));
    m_calendar->setFocus();
}

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    // Alt+Down or F4 opens the calendar, as date boxes do.
    if ((event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) || event->key() == Qt::Key_F4) {
        openCalendar();
        return;
    }
    // Every other key keeps the ordinary line edit behaviour.
    QLineEdit::keyPressEvent(event);
}
