#pragma once

#include <QString>
#include <QVariant>
#include <QVector>

class TFdm;

// Runs a statement in the engine's own SQL ('?' placeholders, values in their order),
// prepared once for the life of the connection like enginePrepared()'s; rows receive its
// result when given. On PostgreSQL it runs through libpq itself. Throws DbError.
void runEngineStatement(TFdm *dm, const QString &engineSql, const QVector<QVariant> &values,
                        QVector<QVector<QVariant>> *rows = nullptr);
