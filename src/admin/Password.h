#pragma once
// Stored passwords (operators, member cards): salted Argon2id hashes from libsodium.
// Both sides are trimmed before they are compared; an empty stored value means "no
// password", which only an empty (or blank) typed password matches. A value written by
// an older version in clear text is still compared as text and reported for re-storing.
#include <QString>

namespace Password {
// The value to store for a typed password: empty for a blank one, else a hash of the
// trimmed text.
QString hash(const QString &typed);
// True when the stored value is a hash made by hash().
bool isHash(const QString &stored);

enum class Check { Mismatch, Match, MatchClearText };
// Compares a stored value with a typed password. MatchClearText: the stored value is an
// old clear-text password that matched; the caller re-stores it with hash().
Check check(const QString &stored, const QString &typed);
inline bool matches(const QString &stored, const QString &typed) { return check(stored, typed) != Check::Mismatch; }
} // namespace Password
