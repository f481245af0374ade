#include "data/MemberIndex.h"

namespace MemberIndex {

const TextIndex::Spec &spec()
{
    static const TextIndex::Spec s{"Emp_jbzl",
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

void createIndex(QSqlDatabase &db) { TextIndex::createIndex(db, spec()); }

} // namespace MemberIndex
