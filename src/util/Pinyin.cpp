/*
 * Builds pinyin search codes by walking GBK bytes. Single bytes and lone lead bytes are kept or
 * dropped according to the flags. Two-byte codes go to special handlers for rows 0xA2 (numbered
 * symbols), 0xA3 (full-width ASCII) and 0xA6 (Greek letters); every other code is looked up in
 * PinyinTable. Output is in upper case, except full-width letters, which keep their case. Output
 * stops at maxLength. PinyinCode is PinyinCodeOfGbk applied to the text's GBK encoding.
 */
#include "util/Pinyin.h"

#include "util/Gbk.h"
#include "util/PinyinTable.h"

namespace {

bool isAsciiAlnum(unsigned c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Row 0xA2: the number of a numbered symbol (roman numerals, dotted and
// bracketed numbers, circled digits, bracketed ideographic numbers); 0 for none.
int numberedSymbol(unsigned trail)
{
    struct Run { unsigned first, last; };
    // The trail byte's distance from a run's first code, plus 1, is the number; for example trail
    // 0xB3 in run 0xB1-0xC4 gives 3.
    static constexpr Run runs[] = {
        {0xA1, 0xAA},  // small roman numerals i-x
        {0xB1, 0xC4},  // 1. - 20.
        {0xC5, 0xD8},  // (1) - (20)
        {0xD9, 0xE2},  // circled 1-10
        {0xE5, 0xEE},  // parenthesised ideographic 1-10
        {0xF1, 0xFC},  // roman numerals I-XII
    };
    for (const Run &r : runs) {
        if (trail >= r.first && trail <= r.last)
            return int(trail - r.first) + 1;
    }
    return 0;
}

// Row 0xA6: Greek letters, upper case at 0xA1-0xB8, lower case at 0xC1-0xD8.
const char *greek(unsigned trail)
{
    static const char *const letters[24] = {
        "A", "B", "G", "D", "E", "Z", "E", "TH", "I", "K", "L", "M",
        "N", "X", "O", "P", "R", "S", "T", "U", "PH", "KH", "PS", "O"};
    // Both cases use one table of 24 Latin spellings, so upper and lower case give the same code.
    if (trail >= 0xA1 && trail <= 0xB8)
        return letters[trail - 0xA1];
    if (trail >= 0xC1 && trail <= 0xD8)
        return letters[trail - 0xC1];
    return nullptr;
}

void appendUpper(QString &out, const char *ascii)
{
    for (; *ascii; ++ascii) {
        const char c = *ascii;
        out.append(QLatin1Char(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c));
    }
}

} // namespace

QString PinyinCodeOfGbk(const QByteArray &gbk, int flags, int maxLength)
{
    if (maxLength <= 0)
        return QString();
    const bool whole = flags & PinyinWholeSyllables;
    const bool mark = flags & PinyinMarkUnknown;
    const bool keepAll = flags & PinyinKeepAll;
    const auto *p = reinterpret_cast<const unsigned char *>(gbk.constData());
    const int n = gbk.size();

    QString out;
    // A whole syllable can add several letters per two-byte character, hence n * 6 when whole
    // syllables are on.
    out.reserve(qMin(maxLength, n * (whole ? 6 : 1)));
    int i = 0;
    // Stop once the result is full: what follows would be cut anyway.
    while (i < n && out.size() < maxLength) {
        const unsigned c = p[i];
        const unsigned next = i + 1 < n ? p[i + 1] : 0;
        // A byte below 0x81, or one followed by a byte below 0x40 or by nothing, is taken as one
        // single-byte character. Without PinyinKeepAll only ASCII letters and digits survive, and
        // letters are upper-cased.
        if (c < 0x81 || next < 0x40) {
            if (keepAll || isAsciiAlnum(c)) {
                if (c < 0x80)
                    out.append(QLatin1Char(c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : char(c)));
                else
                    out.append(QChar(0xFFFD)); // a byte that is no character on its own
            }
            ++i;
            continue;
        }
        switch (c) {
        case 0xA2:
            if (next > 0xA0) {
                // The number is written in decimal, so circled 10 adds two characters.
                if (const int number = numberedSymbol(next))
                    out.append(QString::number(number));
            } else if (mark) {
                out.append(QLatin1Char('?'));
            }
            break;
        case 0xA3: {
            // Full-width ASCII keeps its case.
            const unsigned ascii = next - 0x80;
            if (ascii >= 0x21 && ascii <= 0x7E && (keepAll || isAsciiAlnum(ascii)))
                out.append(QLatin1Char(char(ascii)));
            break;
        }
        case 0xA6:
            if (const char *letter = greek(next))
                appendUpper(out, letter);
            else if (mark)
                out.append(QLatin1Char('?'));
            break;
        default:
            // With initials only, the first letter of the syllable is upper-cased, so one
            // character adds one letter. Code 0 means no reading; it adds '?' only when
            // PinyinMarkUnknown is set.
            if (const int s = PinyinTable::syllableOf(c, next)) {
                const char *syllable = PinyinTable::kSyllables[s];
                if (whole)
                    appendUpper(out, syllable);
                else if (*syllable)
                    out.append(QLatin1Char(char(syllable[0] - 'a' + 'A')));
            } else if (mark) {
                out.append(QLatin1Char('?'));
            }
            break;
        }
        i += 2;
    }
    // The loop only checks the length before each character, so a syllable or number can go past
    // maxLength. For example, with maxLength 3, a five-letter syllable makes 5 characters, which
    // are cut back to 3.
    if (out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}

QString PinyinCode(const QString &text, int flags, int maxLength)
{
    return PinyinCodeOfGbk(Gbk::encode(text), flags, maxLength);
}
