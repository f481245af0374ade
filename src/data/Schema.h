#pragma once
// The database schema: every table of the shop, its columns, unique keys and lookup
// indexes, the rows a new shop needs, and the ordered migrations that bring an
// older file up to date (PRAGMA user_version).
#include <QSqlDatabase>
#include <QStringList>

namespace Schema {
// The user_version of a database that is up to date.
int currentVersion();
// Creates the full schema on an empty database, or runs the migrations after the
// file's user_version; each migration runs in its own transaction and is idempotent.
// Seeds the rows a new shop needs. Throws DbError on failure (nothing of the failed
// migration is left behind).
void upgrade(QSqlDatabase &db);
// Every table the schema creates.
QStringList tableNames();
// A result column's name as the schema spells it ("fkfsmc" -> "Fkfsmc"): PostgreSQL hands
// back every unquoted name in lower case. Names the schema does not declare come back as given.
QString columnName(const QString &name);
} // namespace Schema
