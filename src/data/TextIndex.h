#pragma once
// A substring index over chosen text columns of one table, for searches as you type
// that must select exactly the rows of a plain "(column like '%text%')or(...)" test.
// The index only narrows the rows by row id; the same LIKE tests still decide, so the
// answer never depends on how the index folds case or splits text.
//
// SQLite: a contentless trigram full-text table for terms of three or more characters
// and a full-text table of one- and two-character pieces for shorter terms, both kept
// by triggers that fire only when an indexed column changes. Values longer than the
// short index covers are listed apart (short terms then use the plain test). An engine
// without full-text search keeps no index and every search is the plain test.
//
// PostgreSQL: per column, one trigram GIN index (pg_trgm) on the column's text
// ("col::text") and one on its search key (lensora_search_key: the UTF-8 bytes of the
// text, ASCII letters lowered, in hex). In a database whose character class is C, pg_trgm
// takes only ASCII letters and digits for word characters, so it finds no trigram in a
// Chinese term; the key spells every character in hex digits, so a term with any
// non-ASCII character (of any length) or of two characters is found through the key
// indexes, and an ASCII term of three or more characters through the text indexes
// (serverCondition). The same
// LIKE tests still decide, and the server's planner chooses between index and walk.
// A single ASCII character uses the plain test (pg_trgm cannot narrow it).
// Used by the item search and the member search; this is the only place that knows
// how the index is stored.
#include <QHash>
#include <QString>
#include <QVariant>
#include <vector>

class QSqlDatabase;
class TFdm;

namespace TextIndex {

struct Column {
    int flag;               // bit the callers choose the column by
    const char *column;     // column of the indexed table
    const char *ftsColumn;  // column of the trigram table
    char tag;               // tag of the column's short pieces (a letter)
};

struct Layout {
    const char *table;          // the indexed table, e.g. "xfxm"
    const char *prefix;         // index objects: <prefix>_tri, _gram, _long, _seq
    const char *triggerPrefix;  // triggers <triggerPrefix>_ai, _ad, _au
    std::vector<Column> columns;
    int shortLength;            // characters of each value the short index covers
};

enum Path : int {
    Empty = 0,    // no text: no condition
    Plain = 1,    // the plain LIKE test alone
    Trigram = 2,  // narrowed by the trigram table
    Short = 3,    // narrowed by the short-piece table
};

// "(col like 'pattern')or(...)" over the chosen columns in the layout's order, the whole in
// parentheses; qualifier ("Xfxm", an alias, or empty) goes before each column. The
// pattern is '%' + text + '%', quoted; text is used as given (empty gives '%%').
QString plainCondition(const Layout &layout, const QString &text, int columns, const QString &qualifier);
// The same with the pattern as the named parameter ":<param>".
QString plainConditionWithParam(const Layout &layout, int columns, const QString &qualifier, const QString &param);
// The same with value (a quoted pattern or ":param") as the right side of each LIKE.
QString plainConditionWithValue(const Layout &layout, int columns, const QString &qualifier, const QString &value);

// Whether text holds a LIKE wildcard ('%' or '_'), which the index cannot answer.
bool hasWildcard(const QString &text);

// The LIKE pattern '%' + text + '%' (a backslash stands for itself on either engine: the
// translator gives PostgreSQL's LIKE no escape character, as SQLite's has none).
QString likePattern(const QString &text);

// Whether PostgreSQL searches text by its key: a character outside ASCII, or two
// characters without a wildcard.
bool needsKey(const QString &text);
// PostgreSQL: the LIKE pattern of the search key of text: '%' + hex of its UTF-8 bytes
// (ASCII letters lowered) + '%'.
QString keyPattern(const QString &text);

// Whether LIKE's answer for text depends on case: it holds an ASCII letter (the only
// letters LIKE folds).
bool hasCase(const QString &text);

// PostgreSQL: the condition for text (Trigram path) over the chosen columns, the whole in
// parentheses. For an ASCII term of three or more characters
// "(cast(col as text) like <pattern>)or(...)"; for a keyed term (needsKey)
// "(strpos(lower(cast(col as text)), lower(cast(<term> as text))) <> 0 and
// lensora_search_key(cast(col as text)) like <key>)or(...)". A term without ASCII letters
// (!hasCase) is found by "strpos(cast(col as text), cast(<term> as text)) <> 0" instead
// of the lowered test, and its unkeyed form puts that test before the LIKE. pattern, key
// and term are quoted values or ":param" (likePattern, keyPattern, the text itself); term
// is used only when serverUsesTerm(text). It selects the rows of the plain test (LIKE
// compares without case on the server as on SQLite) in the form the indexes serve.
QString serverCondition(const Layout &layout, const QString &text, int columns, const QString &qualifier,
                        const QString &pattern, const QString &key, const QString &term);
bool serverUsesTerm(const QString &text);

// Which index can narrow the rows for text: Trigram (3+ characters), Short (1-2), or Plain
// (empty columns or text, a wildcard, no index, a short term while over-long values exist).
// Empty for empty text. On PostgreSQL: Trigram (no wildcard, the indexes present, and
// any non-ASCII character, two characters, or three or more ASCII ones with a letter or
// digit among them: use serverCondition) or Plain.
Path indexPath(TFdm *dm, const Layout &layout, const QString &text, int columns);

// The full-text table of a path and the match query for text over the chosen columns.
QString indexTable(const Layout &layout, Path path);
QString matchQuery(const Layout &layout, Path path, const QString &text, int columns);

// The index tables (SQLite only; callers on PostgreSQL use serverCondition instead).
// Hits of the index for text, counted up to limit.
int hitsUpTo(TFdm *dm, const Layout &layout, Path path, const QString &text, int columns, int limit);
// Row id of the n-th hit (hits come in row id order), -1 when there are fewer.
qint64 rowidOfHit(TFdm *dm, const Layout &layout, Path path, const QString &text, int columns, int n);

// "rowidExpr in (select rowid from <table> where <table>=:<param>)" with the match query
// as the parameter's value (added to params).
QString rowidCondition(const Layout &layout, Path path, const QString &text, int columns, const QString &rowidExpr,
                       const QString &param, QHash<QString, QVariant> &params);
// The same with the match query quoted into the text.
QString rowidConditionQuoted(const Layout &layout, Path path, const QString &text, int columns,
                             const QString &rowidExpr);

// Creates the index tables and triggers when missing and fills the index from the rows
// already there. Safe to run again.
void createIndex(QSqlDatabase &db, const Layout &layout);
// Whether the index and its triggers (PostgreSQL: the columns' trigram indexes) are
// present on the data module's connection.
bool indexPresent(TFdm *dm, const Layout &layout);

} // namespace TextIndex
