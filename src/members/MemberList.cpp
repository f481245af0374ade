/*
 * Builds the member list's Jet statement over Emp_jbzl in three appended steps: a date condition
 * chosen by dateMode, a keyword condition, then an optional level test. Each step adds its named
 * parameters to one hash. The member search's parameter names start with "ms_", so they sit beside
 * aa, ab, ak and al without clashing.
 */
#include "members/MemberList.h"

#include "data/Pdm.h"
#include "members/MemberSearch.h"

#include <QStringList>

namespace MemberList {

Statement build(TFdm *dm, int dateMode, const QDate &from, const QDate &to, int keywordMode, const QString &keyword,
                const QString &levelCode)
{
    Statement s;
    // Bounds as dates alone: a visit date ("2025-05-01") and a registration time
    // ("2025-05-01 09:30:00") of the start day are both >= "2025-05-01", and both of
    // the day after the end are not < it.
    const QString start = from.toString(QStringLiteral("yyyy-MM-dd"));
    const QString end = to.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    // Registered, and any unknown mode, filters on registration time Empcjsj, while Visited
    // filters on Empxfsj. Everyone adds "1=1" so that every later condition can begin with " and
    // ".
    switch (dateMode) {
    case Visited:
        s.sql = QStringLiteral(" select * from Emp_jbzl where Empxfsj<:aa and Empxfsj>=:ab");
        s.params = {{"aa", end}, {"ab", start}};
        break;
    case Everyone:
        s.sql = QStringLiteral("select * from Emp_jbzl where 1=1");
        break;
    default:
        s.sql = QStringLiteral(" select * from Emp_jbzl where Empcjsj<:aa and Empcjsj>=:ab");
        s.params = {{"aa", end}, {"ab", start}};
        break;
    }
    const QString k = keyword.trimmed();
    // Modes 0 and 1, and any number outside 0..4, go through the member search. Modes 2..4 use
    // plain LIKE tests over their own columns.
    if (keywordMode == PhoneAddress || keywordMode == NameSelfNoSex || keywordMode < 0 || keywordMode > Examination) {
        const int columns = keywordMode == PhoneAddress ? MemberSearch::ListPhoneColumns : MemberSearch::ListNameColumns;
        const MemberSearch::Condition c = MemberSearch::condition(dm, k, columns, QStringLiteral("Emp_jbzl"));
        s.sql += QStringLiteral(" and ") + c.sql;
        for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
            s.params.insert(it.key(), it.value());
    } else {
        static const char *const columns[][4] = {{"Emply", "Empbz", "Empczbz", "EmpRemark"},
                                                 {"Empdoc", "Empgms", nullptr, nullptr},
                                                 {"Empxzb", "Empxyb", "Empcrb", "Empqt"}};
        QStringList parts;
        // The mode picks its row of columns: SourceNotes (2) gives row 0, DoctorAllergy (3) gives
        // row 1, whose two null slots are skipped, and Examination (4) gives row 2.
        for (const char *c : columns[keywordMode - SourceNotes])
            if (c)
                parts << QStringLiteral("(%1 like :ak)").arg(QLatin1String(c));
        // Each part is parenthesised, so joining with a bare "or" still gives valid text: "((Emply
        // like :ak)or(Empbz like :ak)...)".
        s.sql += QStringLiteral(" and (") + parts.join(QStringLiteral("or")) + QLatin1Char(')');
        s.params.insert(QStringLiteral("ak"), QLatin1Char('%') + k + QLatin1Char('%'));
    }
    if (!levelCode.isEmpty()) {
        s.sql += QStringLiteral(" and Empdj=:al");
        s.params.insert(QStringLiteral("al"), levelCode);
    }
    return s;
}

} // namespace MemberList
