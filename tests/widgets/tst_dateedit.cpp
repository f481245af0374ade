// The date box that may stay empty: typed dates in several forms, empty is no date,
// text that is no date goes back, the calendar opens near today or years back.
#include "core/Clock.h"
#include "widgets/DateEdit.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

class TestDateEdit : public QObject {
    Q_OBJECT

private slots:
    // Each test sees the clock fixed at 10:00 on 5 January 2024, which the calendar rows rely on
    // as today; cleanup releases it so the fixed time does not carry into later tests.
    void init() { Clock::setFixed(QDateTime(QDate(2024, 1, 5), QTime(10, 0, 0))); }
    void cleanup() { Clock::release(); }

    void typing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shown");
        // Every accepted form is shown as yyyy-MM-dd once focus leaves the box, with a short month
        // or day padded to two digits.
        QTest::newRow("iso") << "1985-06-15" << QDate(1985, 6, 15) << "1985-06-15";
        QTest::newRow("eight digits") << "19850615" << QDate(1985, 6, 15) << "1985-06-15";
        QTest::newRow("short month and day") << "1985-6-5" << QDate(1985, 6, 5) << "1985-06-05";
        QTest::newRow("slashes") << "1985/6/15" << QDate(1985, 6, 15) << "1985-06-15";
        QTest::newRow("dots") << "1985.06.15" << QDate(1985, 6, 15) << "1985-06-15";
        QTest::newRow("blanks around") << " 1985-06-15 " << QDate(1985, 6, 15) << "1985-06-15";
        QTest::newRow("empty stays empty") << "" << QDate() << "";
        QTest::newRow("blanks are empty") << "   " << QDate() << "";
        // A day that does not exist, such as 30 February, or only six digits gives no date;
        // because the box started empty, it stays empty.
        QTest::newRow("no such day") << "19850230" << QDate() << "";
        QTest::newRow("not a date") << "abc" << QDate() << "";
        QTest::newRow("too few digits") << "198506" << QDate() << "";
    }
    // Typed into an empty box and left with Tab.
    void typing()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        QFETCH(QString, shown);
        QWidget host;
        auto *box = new DateEdit(&host);
        auto *next = new QLineEdit(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        box->setFocus();
        QTest::keyClicks(box, typed);
        // Moving focus away is what makes the box read its text, so the checks follow it.
        next->setFocus();   // leaving the box
        QCOMPARE(box->date(), date);
        QCOMPARE(box->text(), shown);
    }

    // Text that is no date puts back the date the box held.
    void badTextGoesBack()
    {
        QWidget host;
        auto *box = new DateEdit(&host);
        auto *next = new QLineEdit(&host);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        box->setDate(QDate(1990, 5, 6));
        box->setFocus();
        box->selectAll();
        // Month 13 does not parse, so leaving the box puts back 1990-05-06 instead of clearing it.
        QTest::keyClicks(box, "1990-13-01");
        next->setFocus();
        QCOMPARE(box->date(), QDate(1990, 5, 6));
        QCOMPARE(box->text(), QStringLiteral("1990-05-06"));
        // Emptied, it holds no date.
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        next->setFocus();
        QVERIFY(!box->date().isValid());
        QCOMPARE(box->text(), QString());
    }

    void setDateAndSignal()
    {
        DateEdit box;
        QSignalSpy changed(&box, &DateEdit::dateChanged);
        box.setDate(QDate(2001, 2, 3));
        QCOMPARE(box.text(), QStringLiteral("2001-02-03"));
        // Setting the same date again emits nothing, so the spy counts only the first date and the
        // clearing: 2.
        box.setDate(QDate(2001, 2, 3));
        box.setDate(QDate());
        QCOMPARE(box.text(), QString());
        QCOMPARE(changed.count(), 2);
    }

    void calendarOpensNearToday_data()
    {
        QTest::addColumn<int>("yearsBack");
        QTest::addColumn<QDate>("held");
        QTest::addColumn<QDate>("opensAt");
        QTest::newRow("empty: today") << 0 << QDate() << QDate(2024, 1, 5);
        // With no date held, the calendar opens yearsBack years before today: 2024-01-05 less 30
        // years is 1994-01-05.
        QTest::newRow("empty birth date: 30 years back") << 30 << QDate() << QDate(1994, 1, 5);
        QTest::newRow("a date: that date") << 30 << QDate(1985, 6, 15) << QDate(1985, 6, 15);
    }
    void calendarOpensNearToday()
    {
        QFETCH(int, yearsBack);
        QFETCH(QDate, held);
        QFETCH(QDate, opensAt);
        DateEdit box;
        box.setYearsBack(yearsBack);
        box.setDate(held);
        box.show();
        box.openCalendar();
        QCalendarWidget *cal = box.calendar();
        QCOMPARE(cal->selectedDate(), opensAt);
        QCOMPARE(cal->yearShown(), opensAt.year());
        QCOMPARE(cal->monthShown(), opensAt.month());
        // Picking a day sets it and closes the calendar.
        emit cal->clicked(QDate(1986, 7, 8));
        QCOMPARE(box.date(), QDate(1986, 7, 8));
        QVERIFY(!box.calendarPopup()->isVisible());
        // The text is checked only for the row that started with a date.
        QVERIFY(!held.isValid() || box.text() == QStringLiteral("1986-07-08"));
    }
};

QTEST_MAIN(TestDateEdit)
#include "tst_dateedit.moc"
