#pragma once
// Text <-> GBK bytes, the double-byte form in which the shop's texts are measured,
// cut and indexed, and in which Windows programs wrote System.ini.
#include <QByteArray>
#include <QString>

namespace Gbk {
// Encodes text as GBK; a character GBK cannot hold becomes '?'.
QByteArray encode(const QString &text);
// Decodes GBK bytes; an invalid sequence becomes U+FFFD.
QString decode(const QByteArray &bytes);
// True when the bytes are valid UTF-8 (ASCII included).
bool isValidUtf8(const QByteArray &bytes);
// Length of the text in GBK bytes.
int byteLength(const QString &text);
// The longest prefix of text whose GBK form fits in maxBytes, never splitting a character.
QString leftBytes(const QString &text, int maxBytes);
} // namespace Gbk
