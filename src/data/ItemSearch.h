#pragma once
// Item search as you type: "which items have the text in their code, name, mnemonic or
// barcode", answered through an index instead of a scan of every item. The answer is a
// condition that a caller puts into its own Jet statement in place of the plain
//   ((Xmbm like '%s%')or(xmmc like '%s%')or(Xmjp like '%s%')or(xmBar like '%s%'))
// and it selects exactly the rows that the plain condition selects: the index only
// narrows the rows, the same LIKE tests still decide.
//
// The index (SQLite): a trigram full-text table for terms of three or more characters
// and a table of one- and two-character pieces for shorter terms, both kept by triggers
// on xfxm. A term that the index cannot answer exactly (one with LIKE wildcards, an index
// that is missing) and a term whose first screen of rows comes early among the items
// (where walking the items finds it at once) use the plain condition. On PostgreSQL a
// term without wildcards that has a non-ASCII character, or three or more ASCII ones, is
// the same LIKE tests in the form the columns' trigram GIN indexes serve (see
// data/TextIndex.h); other terms use the plain condition.
#include <QString>

class QSqlDatabase;
class TFdm;

namespace ItemSearch {

enum Column : int {
    Code = 1,      // Xmbm
    Name = 2,      // xmmc
    Mnemonic = 4,  // Xmjp
    Barcode = 8,   // xmBar
};
// The columns of the item lists: code, name, mnemonic.
inline constexpr int ListColumns = Code | Name | Mnemonic;
inline constexpr int AllColumns = Code | Name | Mnemonic | Barcode;

// The plain condition: one "(column like '%text%')" per chosen column, joined by "or",
// in the order code, name, mnemonic, barcode, the whole in parentheses. qualifier
// ("Xfxm", an alias, or empty) is put before each column. text is used as given.
QString plainCondition(const QString &text, int columns, const QString &qualifier = QString());

// The condition for text (callers trim it first; empty text gives an empty condition).
// Jet SQL with the values quoted, to be joined with " and ". qualifier names the item
// table of the caller's statement (the row id of that table is matched against the
// index), e.g. "Xfxm".
QString condition(TFdm *dm, const QString &text, int columns, const QString &qualifier = QStringLiteral("Xfxm"));

// How condition() answers text: 0 empty, 1 plain scan, 2 trigram index, 3 short-term index.
int pathFor(TFdm *dm, const QString &text, int columns);

// Creates the index tables and triggers when missing and fills the index from the items
// already there. Safe to run again.
void createIndex(QSqlDatabase &db);
// Whether the index and its triggers are present on the data module's connection.
bool indexPresent(TFdm *dm);

// How a term is answered: when the first screen's worth of hits (in row id order) lies
// within the first ScanBudgetRows items, walking the items finds it at once (plain
// condition); otherwise the index narrows the rows, unless the term has CommonTermHits
// hits or more, where walking is no dearer than gathering them.
inline constexpr int FirstScreenRows = 64;
inline constexpr int ScanBudgetRows = 6000;
inline constexpr int CommonTermHits = 20000;
// The short-term index covers this many characters of each value; items with a longer
// value are listed apart and searched by the plain condition.
inline constexpr int ShortIndexLength = 4096;

} // namespace ItemSearch
