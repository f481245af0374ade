#include "admin/WorkstationCipher.h"

#include <QFile>
#include <sodium.h>

namespace {
bool sodiumReady()
{
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// BLAKE2b of the machine id under a context key, so the cipher key and the tag are
// two unrelated values drawn from the same id.
QByteArray derive(const QByteArray &machineId, const char *context, size_t length)
{
    QByteArray out(int(length), Qt::Uninitialized);
    const QByteArray ctx(context);
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), length,
                       reinterpret_cast<const unsigned char *>(machineId.constData()), size_t(machineId.size()),
                       reinterpret_cast<const unsigned char *>(ctx.constData()), size_t(ctx.size()));
    return out;
}
} // namespace

WorkstationCipher::WorkstationCipher(const QByteArray &machineId)
{
    const QByteArray id = machineId.trimmed();
    if (id.isEmpty() || !sodiumReady())
        return;
    m_key = derive(id, "Lensora workstation cipher key", crypto_secretbox_KEYBYTES);
    m_tag = QString::fromLatin1(derive(id, "Lensora workstation tag.", crypto_generichash_BYTES_MIN).left(8).toHex().toUpper());
}

WorkstationCipher WorkstationCipher::local() { return WorkstationCipher(readMachineId()); }

QByteArray WorkstationCipher::readMachineId(const QStringList &paths)
{
    for (const QString &path : paths) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray id = f.readAll().trimmed();
        if (!id.isEmpty())
            return id;
    }
    return {};
}

QString WorkstationCipher::encipher(const QString &plain) const
{
    if (!isValid())
        return {};
    const QByteArray message = plain.toUtf8();
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(m_key.constData()));
    return QString::fromLatin1(out.toBase64());
}

QString WorkstationCipher::decipher(const QString &cipher, bool *ok) const
{
    if (ok)
        *ok = false;
    if (!isValid() || cipher.isEmpty())
        return {};
    const auto decoded = QByteArray::fromBase64Encoding(cipher.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const QByteArray &box = *decoded;
    const int header = int(crypto_secretbox_NONCEBYTES);
    if (box.size() < header + int(crypto_secretbox_MACBYTES))
        return {};
    QByteArray plain(box.size() - header - int(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + header,
                                   size_t(box.size() - header), nonce,
                                   reinterpret_cast<const unsigned char *>(m_key.constData()))
        != 0)
        return {};
    if (ok)
        *ok = true;
    return QString::fromUtf8(plain);
}
