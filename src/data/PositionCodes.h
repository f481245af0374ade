#pragma once
// Position codes (Zwjb.kinid) are unique, compared without case. Files written before the
// unique index could hold one code on several rows (two workstations adding positions at
// once); makeUnique() renumbers such rows and then adds the index.
class QSqlDatabase;

namespace PositionCodes {

// Keeps the oldest row (lowest id) of each code; every other row of that code gets a new
// code, the four-digit number after the largest id followed by its parent's code, as new
// positions do. When the codes differ in case only, the staff and sub-positions that name
// the renumbered spelling exactly go with it (sub-position codes end with their parent's,
// so theirs change too); rows that are exactly alike cannot be told apart and stay with
// the oldest. Then creates the unique index. Runs inside the caller's transaction; throws
// DbError.
void makeUnique(QSqlDatabase &db);

} // namespace PositionCodes
