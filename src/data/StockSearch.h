#pragma once
// Search of the sale screen's item picker as you type: which items have the text in their
// code, name, mnemonic or barcode, or have a stock line with it in its first two
// attributes (KcZD1, KcZD2). The answer narrows the picker's statement to the items that
// can match; the picker's own LIKE tests still decide, so the rows are exactly those of
// the plain statement.
//
// The stock-line attributes have their own trigram full-text index (kept by triggers on
// kcmx); the item columns use the item search index. Terms shorter than three characters,
// terms with a LIKE wildcard, a missing index, or a term that many items hold are not
// narrowed (the plain statement walks the items and stops at its row limit).
// On PostgreSQL the attributes have trigram GIN indexes on their text and search key (as
// the item columns do, see data/TextIndex.h), and the answer is a subquery in the form
// those indexes serve, which the server's planner weighs against a walk.
#include <QSqlDatabase>
#include <QString>
#include <optional>

class TFdm;

namespace StockSearch {

// More candidate items than this: the plain statement is answered by walking instead.
inline constexpr int MaxCandidates = 2000;

// "<rowidExpr> in (…)" over the items that can match text, or nothing when the text
// cannot be narrowed (the caller then uses its plain condition alone). Throws DbError.
std::optional<QString> candidateItems(TFdm *dm, const QString &text, const QString &rowidExpr);

// Creates the stock-line attribute index and its triggers when missing and fills it from
// the stock lines already there. Safe to run again.
void createIndex(QSqlDatabase &db);
bool indexPresent(TFdm *dm);

} // namespace StockSearch
