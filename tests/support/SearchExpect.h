#pragma once
// What the search tests expect of either engine: LIKE's case folding, and which index
// path answers a term on the engine under test.
#include "TestEnv.h"

#include <QString>

// ASCII letters lowered, as LIKE folds them (other letters keep their case).
inline QString asciiLower(QString s)
{
    for (QChar &c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return s;
}

// How the index answers on the engine under test. On PostgreSQL the trigram indexes take
// a term of one or two characters through its key when it is two characters or a
// non-ASCII one; the server walks the table for a single ASCII character.
inline int enginePath(int path, const QString &term)
{
    if (!TestEnv::onPostgres() || path != 3)
        return path;
    if (term.size() == 2)
        return 2;
    for (const QChar c : term)
        if (c.unicode() > 0x7f)
            return 2;
    return 1;
}
