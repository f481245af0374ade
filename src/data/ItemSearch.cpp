#include "data/ItemSearch.h"

#include "data/Pdm.h"
#include "data/TextIndex.h"

namespace {

const TextIndex::Layout &indexLayout()
{
    static const TextIndex::Layout s{"xfxm",
                                   "xfxm",
                                   "xfxm_search",
                                   {{ItemSearch::Code, "Xmbm", "xc", 'c'},
                                    {ItemSearch::Name, "xmmc", "xn", 'n'},
                                    {ItemSearch::Mnemonic, "Xmjp", "xj", 'j'},
                                    {ItemSearch::Barcode, "xmBar", "xb", 'b'}},
                                   ItemSearch::ShortIndexLength};
    return s;
}

} // namespace

namespace ItemSearch {

QString plainCondition(const QString &text, int columns, const QString &qualifier)
{
    return TextIndex::plainCondition(indexLayout(), text, columns & AllColumns, qualifier);
}

int pathFor(TFdm *dm, const QString &text, int columns)
{
    columns &= AllColumns;
    if (text.isEmpty() || columns == 0)
        return 0;
    const TextIndex::Path path = TextIndex::indexPath(dm, indexLayout(), text, columns);
    if (path == TextIndex::Plain)
        return 1;
    // PostgreSQL weighs its trigram indexes against a walk of the items itself.
    if (dm->isPostgres())
        return path;
    // Walking the items in order finds a first screen at once when its rows come early;
    // the index is worth it when they are few or come late.
    const qint64 screenEnds = TextIndex::rowidOfHit(dm, indexLayout(), path, text, columns, FirstScreenRows);
    if (screenEnds < 0 || screenEnds > ScanBudgetRows)
        return TextIndex::hitsUpTo(dm, indexLayout(), path, text, columns, CommonTermHits) >= CommonTermHits ? 1 : path;
    return 1;
}

QString condition(TFdm *dm, const QString &text, int columns, const QString &qualifier)
{
    const int path = pathFor(dm, text, columns);
    if (path == 0)
        return QString();
    const QString quoted = TFdm::Quoted(TextIndex::likePattern(text));
    if (dm->isPostgres() && path == TextIndex::Trigram)
        // The same tests in the form the columns' trigram indexes serve.
        return TextIndex::serverCondition(indexLayout(), text, columns & AllColumns, qualifier, quoted,
                                          TFdm::Quoted(TextIndex::keyPattern(text)), TFdm::Quoted(text));
    const QString plain = TextIndex::plainConditionWithValue(indexLayout(), columns & AllColumns, qualifier, quoted);
    if (path == 1)
        return plain;
    // The index narrows the rows by row id; the LIKE tests decide as before.
    const QString rowid = (qualifier.isEmpty() ? QString() : qualifier + QLatin1Char('.')) + QStringLiteral("rowid");
    return QStringLiteral("(%1 and %2)")
        .arg(TextIndex::rowidConditionQuoted(indexLayout(), TextIndex::Path(path), text, columns & AllColumns, rowid),
             plain);
}

bool indexPresent(TFdm *dm) { return TextIndex::indexPresent(dm, indexLayout()); }

void createIndex(QSqlDatabase &db) { TextIndex::createIndex(db, indexLayout()); }

} // namespace ItemSearch
