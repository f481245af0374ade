#pragma once
// Pinyin search codes: the initials (or whole syllables) of a text's characters,
// stored with members, items, staff and dictionary entries.
#include <QByteArray>
#include <QString>

enum PinyinFlag {
    PinyinWholeSyllables = 1,  // whole syllables instead of initials
    PinyinMarkUnknown = 2,     // "?" for a double-byte character without a reading
    PinyinKeepAll = 4,         // keep every single-byte and full-width character
};

// The pinyin code of text, worked out on its GBK bytes, at most maxLength characters.
QString PinyinCode(const QString &text, int flags, int maxLength);

// The same on GBK bytes as they stand (a lone lead byte at the end counts as a single byte).
QString PinyinCodeOfGbk(const QByteArray &gbk, int flags, int maxLength);
