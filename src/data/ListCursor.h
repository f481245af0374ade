#pragma once
// Letting go of a cursor that TFdm::openCursor returned. Every holder closes its cursor
// through this instead of finishing it itself.
//
// On PostgreSQL a list fetched as it scrolls streams its rows over a connection of its
// own (a statement streaming on the shared connection would be cut off by the next one),
// so that the first screen and the memory held do not grow with the rows. Closing a
// cursor that has not run dry asks the server to stop sending the rest (finishing it would
// read every remaining row), and the connection is kept for the next list.
#include <QSqlQuery>
#include <memory>

class TFdm;

void closeCursor(TFdm *dm, std::unique_ptr<QSqlQuery> &cursor);
