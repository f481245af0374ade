/*
 * Describes the member search index to the shared text index code: the members table, two further
 * names, and for each searched column its bit, column name, short name and letter, with values
 * covered up to ShortLength characters. createIndex passes this one layout to TextIndex.
 */
#include "data/MemberIndex.h"

namespace MemberIndex {

const TextIndex::Layout &indexLayout()
{
    // A function-local static, built once on first call, so every caller, createIndex included,
    // shares the same Layout.
    static const TextIndex::Layout s{"Emp_jbzl",
                                   "emp",
                                   "emp_search",
                                   {{Card, "EmpCard", "ec", 'c'},
                                    {SelfNo, "Empcode", "eo", 'o'},
                                    {Name, "Empname", "en", 'n'},
                                    {Sex, "EmpSex", "es", 's'},
                                    {Phone, "EmpPhone", "ep", 'p'},
                                    {Landline, "Emptel", "et", 't'},
                                    {Address, "Empdz", "ed", 'd'},
                                    {Pinyin, "Emppym", "ey", 'y'}},
                                   ShortLength};
    return s;
}

void createIndex(QSqlDatabase &db) { TextIndex::createIndex(db, indexLayout()); }

} // namespace MemberIndex
