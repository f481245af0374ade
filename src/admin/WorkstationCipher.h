#pragma once
// Short secrets (the short-message account) kept in System.ini, enciphered with a key
// bound to this workstation: libsodium secretbox, the key derived from the machine id.
// A text enciphered on one machine does not decipher on another; decipher() then
// yields an empty text, as it does for any damaged or foreign value.
#include <QByteArray>
#include <QString>
#include <QStringList>

class WorkstationCipher {
public:
    // A cipher keyed from the given machine id; an empty id gives an invalid cipher.
    explicit WorkstationCipher(const QByteArray &machineId);

    // The cipher of this workstation: /etc/machine-id, else /var/lib/dbus/machine-id.
    static WorkstationCipher local();
    // The first non-empty machine id found in paths (trimmed); empty when none.
    static QByteArray readMachineId(const QStringList &paths = {QStringLiteral("/etc/machine-id"),
                                                                 QStringLiteral("/var/lib/dbus/machine-id")});

    bool isValid() const { return !m_key.isEmpty(); }

    // Names this workstation in System.ini (the account's section and key start with it).
    // A one-way hash of the machine id, separate from the key: it tells nothing about the key.
    QString workstationTag() const { return m_tag; }

    // Base64 of nonce + box; empty when the cipher is invalid.
    QString encipher(const QString &plain) const;
    // The plain text; empty (ok false) for a value that is not ours, damaged or empty.
    QString decipher(const QString &cipher, bool *ok = nullptr) const;

private:
    QByteArray m_key;
    QString m_tag;
};
