/*
 * Converts between Qt strings and GBK bytes through iconv, and measures and cuts text by its GBK
 * length. Encoding keeps one converter per thread and converts each non-ASCII character on its
 * own, so a character GBK lacks costs only itself. Decoding opens a converter for each call and
 * works one lead-trail pair at a time, turning bad bytes into U+FFFD. byteLength and leftBytes are
 * both built on encode, so they count a character GBK lacks as one byte.
 */
#include "util/Gbk.h"

#include <iconv.h>
#include <cerrno>

namespace {
// One character at a time so that an unencodable character can be replaced
// without losing the rest.
QByteArray encodeChar(iconv_t cd, const QByteArray &utf8)
{
    char out[8];
    char *in = const_cast<char *>(utf8.constData());
    size_t inLeft = utf8.size();
    char *o = out;
    size_t outLeft = sizeof out;
    // Resets the converter's shift state before each character, so a failed earlier conversion
    // cannot affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Any failure, such as a character GBK has no code for, yields a single '?' in place of the
    // whole character.
    if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1))
        return QByteArray("?");
    return QByteArray(out, int(sizeof out - outLeft));
}
} // namespace

namespace Gbk {

QByteArray encode(const QString &text)
{
    QByteArray result;
    result.reserve(text.size() * 2);
    // Opening a converter looks up the character set tables: once per thread.
    struct Converter {
        iconv_t cd = iconv_open("GBK", "UTF-8");
        ~Converter()
        {
            if (cd != iconv_t(-1))
                iconv_close(cd);
        }
    };
    // Opened on the first call in each thread and closed by the destructor when that thread ends.
    thread_local const Converter converter;
    iconv_t cd = converter.cd;
    // If iconv cannot convert to GBK, the text falls back to Latin-1 bytes.
    if (cd == iconv_t(-1))
        return text.toLatin1();
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // ASCII is the same in GBK, so it is copied without calling iconv.
        if (c.unicode() < 0x80) {
            result.append(char(c.unicode()));
            continue;
        }
        QString one(c);
        // A surrogate pair is passed as one character, so an emoji becomes one '?' rather than
        // two.
        if (c.isHighSurrogate() && i + 1 < text.size())
            one.append(text.at(++i));
        result.append(encodeChar(cd, one.toUtf8()));
    }
    return result;
}

QString decode(const QByteArray &bytes)
{
    QString result;
    result.reserve(bytes.size());
    // Unlike encode, this opens and closes its own converter on every call.
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == iconv_t(-1))
        return QString::fromLatin1(bytes);
    int i = 0;
    const int n = bytes.size();
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            result.append(QChar(c));
            ++i;
            continue;
        }
        // 0x80 and 0xFF never start a two-byte code, and a lead byte in the last position has no
        // trail, so each becomes U+FFFD on its own.
        if (c == 0x80 || c == 0xFF || i + 1 >= n) {
            result.append(QChar(0xFFFD));
            ++i;
            continue;
        }
        char pair[2] = {bytes[i], bytes[i + 1]};
        char out[8];
        char *in = pair;
        size_t inLeft = 2;
        char *o = out;
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        // On failure only the lead byte is consumed, so the following byte is read again as the
        // possible start of the next character.
        if (iconv(cd, &in, &inLeft, &o, &outLeft) == size_t(-1)) {
            result.append(QChar(0xFFFD));
            ++i;
            continue;
        }
        result.append(QString::fromUtf8(out, int(sizeof out - outLeft)));
        i += 2;
    }
    iconv_close(cd);
    return result;
}

bool isValidUtf8(const QByteArray &bytes)
{
    const unsigned char *p = reinterpret_cast<const unsigned char *>(bytes.constData());
    const int n = bytes.size();
    int i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        int extra;
        // Lead bytes 0xC0 and 0xC1 are refused because they could only start overlong two-byte
        // forms; leads above 0xF4 are refused as well.
        if (c < 0x80) extra = 0;
        else if ((c & 0xE0) == 0xC0 && c >= 0xC2) extra = 1;
        else if ((c & 0xF0) == 0xE0) extra = 2;
        else if ((c & 0xF8) == 0xF0 && c <= 0xF4) extra = 3;
        else return false;
        for (int k = 1; k <= extra; ++k) {
            // Each continuation byte must exist and have the form 10xxxxxx.
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += extra + 1;
    }
    return true;
}

int byteLength(const QString &text) { return encode(text).size(); }

// Measures one character at a time and stops at the first one that would not fit. For example,
// with "ab中" and maxBytes 3, 'a' and 'b' use 2 bytes, and 中 would make 4, so "ab" is returned.
QString leftBytes(const QString &text, int maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    int used = 0;
    int i = 0;
    while (i < text.size()) {
        int len = 1;
        if (text.at(i).isHighSurrogate() && i + 1 < text.size())
            len = 2;
        const int bytes = encode(text.mid(i, len)).size();
        if (used + bytes > maxBytes)
            break;
        used += bytes;
        i += len;
    }
    return text.left(i);
}

} // namespace Gbk
