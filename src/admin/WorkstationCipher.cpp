/*
 * Implements the workstation-bound cipher and the short-message account stored with it. local()
 * finds or creates the random secret in the key file. From that secret, the constructor derives a
 * secretbox key and a short hexadecimal tag with keyed BLAKE2b. encipher and decipher wrap
 * libsodium secretbox with a fresh nonce for each value. ShortMessageAccount names its INI section
 * and key with the tag, reads with the current cipher first and the legacy machine-id cipher
 * second, and moves a legacy account to the current key.
 */
#include "admin/WorkstationCipher.h"
#include "core/IniFile.h"
#include "core/OwnerOnly.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <sodium.h>

namespace {
bool sodiumReady()
{
    // sodium_init returns 0, or 1 when libsodium is already initialised, and -1 on failure; the
    // result of the first call is kept.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// BLAKE2b of the machine id under a context key, so the cipher key and the tag are
// two unrelated values drawn from the same id.
QByteArray derive(const QByteArray &machineId, const char *context, size_t length)
{
    QByteArray out(int(length), Qt::Uninitialized);
    const QByteArray ctx(context);
    // The context string is the BLAKE2b key and the id is the message, so each context gives its
    // own output from the same id.
    crypto_generichash(reinterpret_cast<unsigned char *>(out.data()), length,
                       reinterpret_cast<const unsigned char *>(machineId.constData()), size_t(machineId.size()),
                       reinterpret_cast<const unsigned char *>(ctx.constData()), size_t(ctx.size()));
    return out;
}
} // namespace

WorkstationCipher::WorkstationCipher(const QByteArray &secret)
{
    const QByteArray id = secret.trimmed();
    // Returning here leaves m_key and m_tag empty, so isValid() is false and workstationTag() is
    // empty.
    if (id.isEmpty() || !sodiumReady())
        return;
    m_key = derive(id, "Lensora workstation cipher key", crypto_secretbox_KEYBYTES);
    // Only the first 8 bytes of the 16-byte hash are kept, which gives a 16-character uppercase
    // hex tag.
    m_tag = QString::fromLatin1(derive(id, "Lensora workstation tag.", crypto_generichash_BYTES_MIN).left(8).toHex().toUpper());
}

namespace {
constexpr int kSecretBytes = 32;

QByteArray readSecret(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // One byte more than needed is read, so a file longer than 32 bytes is refused, just as a
    // shorter one is.
    const QByteArray secret = f.read(kSecretBytes + 1);
    return secret.size() == kSecretBytes ? secret : QByteArray();
}
} // namespace

QString WorkstationCipher::keyFilePath(const QString &programFolder)
{
    return QDir(programFolder).filePath(QStringLiteral("System.key"));
}

WorkstationCipher WorkstationCipher::local(const QString &programFolder)
{
    const QString path = keyFilePath(programFolder);
    // An existing file is never replaced, even when it is unreadable or the wrong size; such a
    // file gives an invalid cipher.
    if (QFile::exists(path))
        return WorkstationCipher(readSecret(path));
    if (!sodiumReady() || !OwnerOnly::makePath(programFolder))
        return WorkstationCipher(QByteArray());
    // Written to a private temporary file, then moved into place unless another copy of
    // the program made the key meanwhile: that key is used then.
    QByteArray secret(kSecretBytes, Qt::Uninitialized);
    randombytes_buf(secret.data(), size_t(secret.size()));
    {
        // The temporary file sits next to the key file, so the rename stays within one folder.
        QTemporaryFile tmp(path + QStringLiteral(".XXXXXX"));
        if (tmp.open() && tmp.setPermissions(OwnerOnly::FileMode) && tmp.write(secret) == secret.size() && tmp.flush()) {
            tmp.close();
            // QFile::rename does not overwrite an existing file. When another process made the key
            // first, the rename fails and the temporary file is removed on scope exit.
            if (QFile::rename(tmp.fileName(), path))
                tmp.setAutoRemove(false);
        }
    }
    // Reading back from the path gives both racing processes the same secret, the one that got
    // there first.
    return WorkstationCipher(readSecret(path));
}

WorkstationCipher WorkstationCipher::legacy() { return WorkstationCipher(readMachineId()); }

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
    // The layout is nonce, then MAC, then ciphertext. With libsodium's 24-byte nonce and 16-byte
    // MAC, a 5-byte message gives 45 bytes, which is 60 Base64 characters.
    QByteArray out(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(), Qt::Uninitialized);
    auto *nonce = reinterpret_cast<unsigned char *>(out.data());
    // A fresh random nonce per call, so the same text enciphers differently each time.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char *>(message.constData()), size_t(message.size()), nonce,
                          reinterpret_cast<const unsigned char *>(m_key.constData()));
    return QString::fromLatin1(out.toBase64());
}

QString WorkstationCipher::decipher(const QString &cipher, bool *ok) const
{
    // Set false first, so every early return reports failure.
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
    // Checked before sizing plain, so a short value cannot give a negative length.
    if (box.size() < header + int(crypto_secretbox_MACBYTES))
        return {};
    QByteArray plain(box.size() - header - int(crypto_secretbox_MACBYTES), Qt::Uninitialized);
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // Fails when the MAC does not verify, which covers a wrong key as well as damaged text.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + header,
                                   size_t(box.size() - header), nonce,
                                   reinterpret_cast<const unsigned char *>(m_key.constData()))
        != 0)
        return {};
    if (ok)
        *ok = true;
    return QString::fromUtf8(plain);
}

namespace ShortMessageAccount {

namespace {
// The same text names both the section and the key of each entry.
QString nameKeyOf(const WorkstationCipher &c) { return c.workstationTag() + QStringLiteral("name"); }
QString passKeyOf(const WorkstationCipher &c) { return c.workstationTag() + QStringLiteral("Pass"); }

bool readWith(const IniFile &ini, const WorkstationCipher &c, QString *name, QString *pass)
{
    // Only the name entry is checked for presence; a missing pass entry fails later, when it does
    // not decipher.
    if (!c.isValid() || !ini.hasKey(nameKeyOf(c), nameKeyOf(c)))
        return false;
    bool okName = false, okPass = false;
    const QString n = c.decipher(ini.readString(nameKeyOf(c), nameKeyOf(c)), &okName);
    const QString p = c.decipher(ini.readString(passKeyOf(c), passKeyOf(c)), &okPass);
    // Both entries must decipher; otherwise the outputs are left as they were.
    if (!okName || !okPass)
        return false;
    *name = n;
    *pass = p;
    return true;
}
} // namespace

// When the key file can be neither read nor made, the tag is empty and the key is just "name" or
// "Pass".
QString nameKey(const QString &programFolder) { return nameKeyOf(WorkstationCipher::local(programFolder)); }
QString passKey(const QString &programFolder) { return passKeyOf(WorkstationCipher::local(programFolder)); }

bool read(IniFile &ini, const QString &programFolder, QString *name, QString *pass, const WorkstationCipher &legacy)
{
    // Cleared first, so a false result always leaves both texts empty.
    name->clear();
    pass->clear();
    const WorkstationCipher current = WorkstationCipher::local(programFolder);
    if (readWith(ini, current, name, pass))
        return true;
    QString n, p;
    if (!readWith(ini, legacy, &n, &p))
        return false;
    // Enciphered the old way: written again under the key file's key, the old entries go.
    if (write(ini, programFolder, n, p)) {
        // The old entries are erased only after the new ones were written, so a failed write keeps
        // the account readable the old way.
        ini.eraseSection(nameKeyOf(legacy));
        ini.eraseSection(passKeyOf(legacy));
    }
    *name = n;
    *pass = p;
    return true;
}

bool write(IniFile &ini, const QString &programFolder, const QString &name, const QString &pass)
{
    const WorkstationCipher c = WorkstationCipher::local(programFolder);
    const QString nameBox = c.encipher(name);
    const QString passBox = c.encipher(pass);
    // Nothing is written when either value could not be enciphered; if the name is written but the
    // pass write fails, the name entry stays.
    return !nameBox.isEmpty() && !passBox.isEmpty() && ini.writeString(nameKeyOf(c), nameKeyOf(c), nameBox)
           && ini.writeString(passKeyOf(c), passKeyOf(c), passBox);
}

} // namespace ShortMessageAccount
