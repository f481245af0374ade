#pragma once
// Moving a shop from its SQLite file to a PostgreSQL server: every table of the schema is
// copied into an empty server database in one transaction; each table's row count and
// checksum are compared between the file and the server before the transaction commits,
// so success is reported only for a complete, verified copy (a failure leaves the server
// database without a single copied row).
#include <QList>
#include <QString>

class TFdm;

namespace DatabaseCopy {

struct TableResult {
    QString table;
    qint64 rows = 0;
    QString checksum;   // hex, equal on both sides
};

struct Result {
    bool ok = false;
    QString error;              // Chinese, for the operator
    QString detail;             // the driver's text, for support
    QList<TableResult> tables;
};

// The checksum of a set of rows, independent of their order: the sum of a hash of each
// row, its values written canonically (numbers as numbers, so an integer column read as
// 5 and a real column read as 5.0 agree).
QString checksumOf(const QList<QList<QVariant>> &rows);

// Copies the shop database of `source` (a SQLite connection, brought up to date) into the
// PostgreSQL database named by the [Database] section of the INI file `targetIni`
// (Driver=QPSQL, Host, Port, Name, User, Password). The target database must hold no
// tables of the shop. Nothing is written to the source.
Result copyTo(TFdm *source, const QString &targetIni);

} // namespace DatabaseCopy
