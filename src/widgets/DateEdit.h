#pragma once
// A date box that may stay empty: the operator types "1985-06-15", "1985-6-15",
// "1985/6/15", "1985.6.15" or "19850615" (shown as "yyyy-MM-dd" once the box is left), or
// picks the date from a calendar opened by the button at the box's right. An empty box is
// "no date" (an invalid QDate, stored as NULL). Text that is no date is refused on leaving
// the box: the box goes back to the last date it held and beeps.
#include <QDate>
#include <QLineEdit>

class QCalendarWidget;
class QMenu;

class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

    // The date shown; invalid when the box is empty or holds no date.
    QDate date() const;
    // An invalid date empties the box.
    void setDate(const QDate &date);
    void clearDate() { setDate(QDate()); }

    // Where the calendar opens while the box is empty: today, moved back this many years
    // (30 for birth dates).
    void setYearsBack(int years) { m_yearsBack = years; }
    int yearsBack() const { return m_yearsBack; }
    // The month the calendar shows when it opens now.
    QDate calendarStart() const;

    // Opens the calendar below the box; choosing a day sets it and closes the calendar.
    void openCalendar();
    QCalendarWidget *calendar() const { return m_calendar; }
    QMenu *calendarPopup() const { return m_popup; }

    // Reads typed text as a date; invalid for empty text or text that is no date.
    static QDate parse(const QString &text);

signals:
    void dateChanged(const QDate &date);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void commitText();

    QDate m_date;
    int m_yearsBack = 0;
    QMenu *m_popup = nullptr;
    QCalendarWidget *m_calendar = nullptr;
};
