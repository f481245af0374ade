#pragma once
// Short secrets (the short-message account) kept in System.ini, enciphered with a key
// bound to this workstation: libsodium secretbox under a key derived from a random secret
// kept in the file "System.key" of the program folder, readable by the program's user
// only and created on first use. A text enciphered under another secret does not decipher;
// decipher() then yields an empty text, as it does for any damaged or foreign value.
//
// Earlier versions derived the key from the machine id, which every local user can read;
// such an account is read once with that key and written again under the key file's.
#include <QByteArray>
#include <QString>
#include <QStringList>

class IniFile;

class WorkstationCipher {
public:
    // A cipher keyed from the given secret; an empty secret gives an invalid cipher.
    explicit WorkstationCipher(const QByteArray &secret);

    // The cipher of this workstation: the secret in programFolder's key file, created
    // (32 random bytes, mode 0600) when missing. Invalid when it can be neither read nor made.
    static WorkstationCipher local(const QString &programFolder);
    static QString keyFilePath(const QString &programFolder);
    // The cipher of earlier versions, keyed from the machine id; only for reading old values.
    static WorkstationCipher legacy();
    // The first non-empty machine id found in paths (trimmed); empty when none.
    static QByteArray readMachineId(const QStringList &paths = {QStringLiteral("/etc/machine-id"),
                                                                 QStringLiteral("/var/lib/dbus/machine-id")});

    bool isValid() const { return !m_key.isEmpty(); }

    // Names this workstation in System.ini (the account's section and key start with it).
    // A one-way hash of the secret, separate from the key: it tells nothing about the key.
    QString workstationTag() const { return m_tag; }

    // Base64 of nonce + box; empty when the cipher is invalid.
    QString encipher(const QString &plain) const;
    // The plain text; empty (ok false) for a value that is not ours, damaged or empty.
    QString decipher(const QString &cipher, bool *ok = nullptr) const;

private:
    QByteArray m_key;
    QString m_tag;
};

// The short-message platform account in System.ini, under section and key
// tag + "name" and tag + "Pass" of the workstation's cipher.
namespace ShortMessageAccount {

// Reads and deciphers the account; false (both texts empty) when there is none or it does
// not decipher. An account found only under the legacy cipher is written again under the
// current one and its old entries are removed.
bool read(IniFile &ini, const QString &programFolder, QString *name, QString *pass,
          const WorkstationCipher &legacy = WorkstationCipher::legacy());
// Enciphers and writes the account; false when the cipher is invalid or the file was not written.
bool write(IniFile &ini, const QString &programFolder, const QString &name, const QString &pass);

QString nameKey(const QString &programFolder);
QString passKey(const QString &programFolder);

} // namespace ShortMessageAccount
