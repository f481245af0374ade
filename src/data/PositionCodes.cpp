/*
 * Renumbers position rows in Zwjb whose kinid codes collide without regard to case, then adds a
 * unique index on kinid. makeUnique reads every row in id order and hands each later duplicate a
 * fresh code from a Renumberer, which tracks every code in use. When the duplicate's spelling
 * differs from the kept one, the Renumberer moves that spelling's staff rows and sub-positions
 * over to the new code, recursively.
 */
#include "data/PositionCodes.h"
#include "data/DbError.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <QVector>

namespace {

QSqlQuery run(QSqlDatabase &db, const QString &sql, const QVariantList &values = {})
{
    QSqlQuery q(db);
    if (!q.prepare(sql))
        throw DbError::fromSql(q.lastError(), sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        throw DbError::fromSql(q.lastError(), sql);
    return q;
}

struct Renumberer {
    explicit Renumberer(QSqlDatabase &database) : db(database) {}

    QSqlDatabase &db;
    QSet<QString> taken;   // every code in use, lower case
    qint64 next = 0;
    QSet<qint64> visited;

    // Counts up from next, padding it to at least four digits and appending the trimmed parent
    // code, and returns the first code whose lower-case form is not taken. For example, next 57
    // with parent "01" tries "005701". It marks the code taken and leaves next one past it.
    QString freshCode(const QString &parent)
    {
        for (;; ++next) {
            const QString code = QStringLiteral("%1").arg(next, 4, 10, QLatin1Char('0')) + parent.trimmed();
            if (!taken.contains(code.toLower())) {
                taken.insert(code.toLower());
                ++next;
                return code;
            }
        }
    }

    // The row id now carries newCode instead of oldCode; what names oldCode exactly follows.
    void follow(qint64 id, const QString &oldCode, const QString &newCode)
    {
        // A row already followed is skipped, so a parent chain leading back to it cannot recurse
        // without end.
        if (visited.contains(id))
            return;
        visited.insert(id);
        // COLLATE BINARY matches only the exact spelling, so staff naming a differently cased
        // duplicate keep their code.
        run(db, QStringLiteral("UPDATE ygzl SET ygzw = ? WHERE ygzw = ? COLLATE BINARY"), {newCode, oldCode});
        QSqlQuery children = run(db, QStringLiteral("SELECT id, kinid FROM Zwjb WHERE Parent = ? COLLATE BINARY AND id <> ?"),
                                 {oldCode, id});
        QVector<QPair<qint64, QString>> rows;
        while (children.next())
            rows.append({children.value(0).toLongLong(), children.value(1).toString()});
        // The children are collected and the statement finished before the updates below run on
        // the same connection.
        children.finish();
        for (const auto &[childId, childCode] : rows) {
            QString childNew = childCode;
            // A child code ending with the old code takes the new one as its suffix: with old
            // "0301" and new "005801", "120301" becomes "12005801".
            if (childCode.endsWith(oldCode))
                childNew = childCode.left(childCode.size() - oldCode.size()) + newCode;
            // A rewritten code already in use is replaced by a fresh one under the new parent. Old
            // codes are never removed from taken, so they are not handed out again.
            if (childNew != childCode && taken.contains(childNew.toLower()))
                childNew = freshCode(newCode);
            taken.insert(childNew.toLower());
            run(db, QStringLiteral("UPDATE Zwjb SET Parent = ?, kinid = ? WHERE id = ?"), {newCode, childNew, childId});
            if (childNew != childCode)
                follow(childId, childCode, childNew);
        }
    }
};

} // namespace

namespace PositionCodes {

void makeUnique(QSqlDatabase &db)
{
    struct Row {
        qint64 id;
        QString code;
        QString parent;
    };
    QVector<Row> rows;
    Renumberer r(db);
    {
        // Ordering by id makes the first row seen for each lower-case code the oldest one, which
        // keeps its code.
        QSqlQuery q = run(db, QStringLiteral("SELECT id, kinid, Parent FROM Zwjb ORDER BY id"));
        while (q.next()) {
            rows.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
            r.taken.insert(q.value(1).toString().toLower());
            r.next = std::max(r.next, q.value(0).toLongLong());
        }
    }
    QHash<QString, QString> kept;   // lower-case code -> spelling of its oldest row
    for (const Row &row : rows) {
        const QString key = row.code.toLower();
        auto it = kept.constFind(key);
        if (it == kept.constEnd()) {
            kept.insert(key, row.code);
            continue;
        }
        const QString fresh = r.freshCode(row.parent);
        run(db, QStringLiteral("UPDATE Zwjb SET kinid = ? WHERE id = ?"), {fresh, row.id});
        // Only a spelling of its own can be followed.
        if (row.code != it.value())
            r.follow(row.id, row.code, fresh);
    }
    run(db, QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS ux_Zwjb_kinid ON Zwjb(kinid)"));
}

} // namespace PositionCodes
