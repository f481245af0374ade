#pragma once
// Member search as you type: "which members have the text in their card, self-number,
// name, phone … column", answered through an index instead of a scan of every member.
// Every answer selects exactly the rows of the plain test it replaces,
//   ((Empcode like '%k%')or(Empname like '%k%')or ...)
// including LIKE's own rules: ASCII letters compare without case (other letters keep
// theirs), a NULL column never matches, '%' and '_' in the text are wildcards, and an
// empty text gives the pattern '%%' (every member with at least one non-NULL column).
//
// How it answers (the index is data/MemberIndex.h, kept by triggers on Emp_jbzl):
// - terms of 3+ characters: a trigram full-text index narrows the rows by row id;
// - terms of 1-2 characters: a full-text table of every character and character pair of
//   the indexed columns (ASCII folded) narrows them the same way;
// - a term with a wildcard, or a term so frequent that its first rows come at once in
//   the list's order (or that 20,000+ members contain), is answered by walking the
//   members in order with the plain test, which stops at the limit.
// In every case the plain LIKE test still decides; the index only narrows.
// On PostgreSQL (trigram GIN indexes on the columns' text and search key, see
// data/TextIndex.h) a term without wildcards that has a non-ASCII character, or three or
// more ASCII ones, is the same LIKE tests in the form the indexes serve, and the server's
// planner chooses between index and walk; a shorter ASCII term and a term with wildcards
// are the plain test. A backslash stands for itself there too.
//
// Usage
//   List over a million members, fetched as it scrolls:
//     MemberSearch::Condition c = MemberSearch::condition(dm, keyword, MemberSearch::ListNameColumns);
//     query->setSQL("select * from Emp_jbzl where 1=1 and " + c.sql);
//     for (auto it = c.params.cbegin(); it != c.params.cend(); ++it) query->setParam(it.key(), it.value());
//   Picker (top 200 in registration order):
//     QStringList ids = MemberSearch::ids(dm, keyword, MemberSearch::PickerColumns, 200);
//     then "select ... from Emp_jbzl where Empid in (...)" or MemberSearch::idsCondition.
#include "data/MemberIndex.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

class TFdm;

namespace MemberSearch {

// Columns, combined with '|'.
using MemberIndex::Column;
inline constexpr int Card = MemberIndex::Card;          // EmpCard
inline constexpr int SelfNo = MemberIndex::SelfNo;      // Empcode
inline constexpr int Name = MemberIndex::Name;          // Empname
inline constexpr int Sex = MemberIndex::Sex;            // EmpSex
inline constexpr int Phone = MemberIndex::Phone;        // EmpPhone
inline constexpr int Landline = MemberIndex::Landline;  // Emptel
inline constexpr int Address = MemberIndex::Address;    // Empdz
inline constexpr int Pinyin = MemberIndex::Pinyin;      // Emppym
inline constexpr int AllColumns = MemberIndex::AllColumns;

// The column sets of the member forms.
inline constexpr int PickerColumns = SelfNo | Name | Phone | Pinyin;            // referrer picker
inline constexpr int ListNameColumns = SelfNo | Name | Sex | Pinyin;            // list "姓名/自编号/性别"
inline constexpr int ListPhoneColumns = Phone | Landline | Address;             // list "手机/固话/地址"
inline constexpr int SaleColumns = Card | Name | Phone | Pinyin;                // sale screen search box
inline constexpr int CardLookupColumns = SelfNo | Name | Phone | Landline | Card;  // points card lookup

// Tuning: a term with CommonTermHits hits or more is walked (its rows are dense); for
// ids() with a limit, so is a term whose limit-th hit (in row id order) lies within the
// first ScanBudgetRows members.
inline constexpr int FirstScreenRows = 64;
inline constexpr int ScanBudgetRows = 20000;
inline constexpr int CommonTermHits = 20000;

// Order of ids(): registration time, ties by member id ("order by Empcjsj,Empid"), or the
// table's own order (a statement without "order by": row id).
enum class Order { Registration, Table };

// A condition for a Jet statement over Emp_jbzl: text to join with " and " and the named
// parameters it uses (names start with "ms_", so they do not meet the caller's own).
struct Condition {
    QString sql;
    QHash<QString, QVariant> params;
    int path = 0;  // how it answers: 1 plain walk, 2 trigram index, 3 short-term index
};

// The plain test with the pattern quoted into the text: "((Empcode like '%k%')or(...))",
// columns in the order card, self-number, name, sex, mobile, landline, address, pinyin.
// qualifier ("Emp_jbzl", an alias, or empty) is put before each column.
QString plainCondition(const QString &text, int columns, const QString &qualifier = QString());

// The condition that selects exactly the rows of plainCondition(text, columns). text is
// used as given (callers trim it). For an empty text it is the plain '%%' test: a form
// that lists everyone for an empty box leaves the condition out instead. qualifier names
// the member table of the caller's statement (its row id is matched against the index).
Condition condition(TFdm *dm, const QString &text, int columns, const QString &qualifier = QStringLiteral("Emp_jbzl"));

// How condition() (limit 0) and ids() (its limit) answer text: 0 empty, 1 plain walk,
// 2 trigram index, 3 short-term index.
int pathFor(TFdm *dm, const QString &text, int columns, int limit = 0);

// Member ids (Empid) of the rows of the plain test, in the given order, at most limit
// (limit <= 0: all). An empty text lists every member (as the pickers do for an empty box).
QStringList ids(TFdm *dm, const QString &text, int columns, int limit, Order order = Order::Registration);

// "Empid in ('…','…')" (quoted) for a list of ids; "1=0" when the list is empty.
QString idsCondition(const QStringList &ids, const QString &qualifier = QString());

} // namespace MemberSearch
