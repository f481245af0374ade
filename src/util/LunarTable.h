#pragma once
// Chinese calendar for the solar years 1901-2050; values in the generated LunarTable.cpp.
// Per year, the run of 16 lunar months starting with the month that contains 1 January:
//   byte 0: bit 7 set = that month is month 12, clear = month 11; bits 0-6 = lunar day of 1 January
//   bytes 1-2: mask, byte 1 high; month k of the run has 30 days when bit 15 - k is set, else 29
//   byte 3: the month followed by a leap month in the run, 0 when none

namespace LunarTable {
constexpr int kFirstYear = 1901;
constexpr int kLastYear = 2050;
extern const unsigned char kYears[kLastYear - kFirstYear + 1][4];
} // namespace LunarTable
