#pragma once
// The database clock behind now(), date() and ServerTime. Tests fix it to an instant.
#include <QDateTime>

class Clock {
public:
    static QDateTime now();          // local time, whole seconds
    static void setFixed(const QDateTime &instant);   // freeze the clock
    static void advance(qint64 seconds);             // move a frozen clock on
    static void release();                           // back to the system clock
    static bool isFixed();
};
