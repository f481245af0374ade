/*
 * Turns typed passwords into libsodium Argon2 hash strings and checks typed passwords against
 * stored values, initialising libsodium once on first use.
 */
#include "admin/Password.h"

#include <sodium.h>
#include <stdexcept>

namespace {
void ensureSodium()
{
    // A function-local static, so sodium_init runs once per process; a failure is kept, and every
    // later call throws.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not be initialised");
}
} // namespace

namespace Password {
QString hash(const QString &typed)
{
    const QByteArray plain = typed.trimmed().toUtf8();
    if (plain.isEmpty())
        return QString();
    ensureSodium();
    // crypto_pwhash_str writes a NUL-terminated ASCII string of at most crypto_pwhash_STRBYTES
    // bytes, so fromLatin1 reads it whole.
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, plain.constData(), static_cast<unsigned long long>(plain.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return QString::fromLatin1(out);
}

bool isHash(const QString &stored)
{
    const QString s = stored.trimmed();
    return s.startsWith(QLatin1String("$argon2id$")) || s.startsWith(QLatin1String("$argon2i$"));
}

Check check(const QString &stored, const QString &typed)
{
    const QString p = stored.trimmed();
    const QString t = typed.trimmed();
    // Order matters: an empty stored value and a clear-text value are settled before verification,
    // and a blank typed password never reaches libsodium.
    if (p.isEmpty())
        return t.isEmpty() ? Check::Match : Check::Mismatch;
    if (!isHash(p))
        return p == t ? Check::MatchClearText : Check::Mismatch;
    if (t.isEmpty())
        return Check::Mismatch;
    ensureSodium();
    const QByteArray h = p.toLatin1();
    const QByteArray plain = t.toUtf8();
    return crypto_pwhash_str_verify(h.constData(), plain.constData(), static_cast<unsigned long long>(plain.size())) == 0
               ? Check::Match
               : Check::Mismatch;
}
} // namespace Password
