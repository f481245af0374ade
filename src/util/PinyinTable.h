#pragma once
// Pinyin data behind PinyinCode: the syllable table and the syllable number of
// every two-byte GBK code. The values live in the generated PinyinTable.cpp.

namespace PinyinTable {
constexpr int kSyllableCount = 405;   // numbered from 1; entry 0 is empty
constexpr int kFirstLead = 0x81;
constexpr int kFirstTrail = 0x40;
constexpr int kRows = 126;            // lead bytes 0x81-0xFE
constexpr int kColumns = 191;         // trail bytes 0x40-0xFE

// Toneless lower-case syllables, kSyllables[1] .. kSyllables[405].
extern const char *const kSyllables[kSyllableCount + 1];
// Syllable number of code (lead, trail) at (lead - 0x81) * 191 + (trail - 0x40); 0 = no reading.
extern const unsigned short kIndex[kRows * kColumns];

// Syllable number of a two-byte code; 0 outside the table.
inline int syllableOf(unsigned char lead, unsigned char trail)
{
    if (lead < kFirstLead || trail < kFirstTrail || trail - kFirstTrail >= kColumns
        || lead - kFirstLead >= kRows)
        return 0;
    return kIndex[(lead - kFirstLead) * kColumns + (trail - kFirstTrail)];
}
} // namespace PinyinTable
