#pragma once
// The substring index over the searched text columns of the members (Emp_jbzl): card,
// self-number, name, sex, mobile, landline, address and pinyin code. Kept by triggers;
// the member search (members/MemberSearch.h) is its one user.
#include "data/TextIndex.h"

class QSqlDatabase;

namespace MemberIndex {

enum Column : int {
    Card = 1,       // EmpCard
    SelfNo = 2,     // Empcode
    Name = 4,       // Empname
    Sex = 8,        // EmpSex
    Phone = 16,     // EmpPhone
    Landline = 32,  // Emptel
    Address = 64,   // Empdz
    Pinyin = 128,   // Emppym
};
inline constexpr int AllColumns = 255;
// Characters of each value the short-term index covers (longer values are searched plainly).
inline constexpr int ShortLength = 1024;

const TextIndex::Layout &indexLayout();
// Creates the index and its triggers when missing and fills it from the members there.
void createIndex(QSqlDatabase &db);

} // namespace MemberIndex
