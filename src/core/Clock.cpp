/*
 * A process-wide clock. While g_fixed holds a valid instant, now() returns it unchanged. Otherwise
 * now() gives local system time truncated to whole seconds.
 */
#include "core/Clock.h"

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now()
{
    if (g_fixed.isValid())
        return g_fixed;
    QDateTime t = QDateTime::currentDateTime();
    // The milliseconds are dropped, so 10:15:30.742 becomes 10:15:30.
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

void Clock::setFixed(const QDateTime &instant) { g_fixed = instant; }

void Clock::advance(qint64 seconds)
{
    // advance has no effect on the running system clock.
    if (g_fixed.isValid())
        g_fixed = g_fixed.addSecs(seconds);
}

void Clock::release() { g_fixed = QDateTime(); }

bool Clock::isFixed() { return g_fixed.isValid(); }
