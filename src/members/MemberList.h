#pragma once
// The statement of the member list: a date condition, a keyword condition and a level.
// The first two keyword modes go through the member search (an index), the others are
// plain LIKE tests over their columns.
#include <QDate>
#include <QHash>
#include <QString>
#include <QVariant>

class TFdm;

namespace MemberList {

enum DateMode { Registered = 0, Visited = 1, Everyone = 2 };
enum KeywordMode { NameSelfNoSex = 0, PhoneAddress = 1, SourceNotes = 2, DoctorAllergy = 3, Examination = 4 };

struct Statement {
    QString sql;
    QHash<QString, QVariant> params;
};

// from/to: both days count in full. levelCode empty: every level.
Statement build(TFdm *dm, int dateMode, const QDate &from, const QDate &to, int keywordMode, const QString &keyword,
                const QString &levelCode);

} // namespace MemberList
