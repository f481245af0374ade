#pragma once
// Serial numbers: a text prefix followed by a zero-padded running number (bill numbers
// "AHOT2401050007", card numbers "2401050000", member ids "0000240105" …).
//
// Unlike TFdm::NextCode, which takes the text maximum and its last n characters, these
// helpers count only values of the generated form and compare them as numbers, so
//  - a typed value such as "240105AB" or "24010500001" neither stops nor skews the
//    sequence;
//  - the sequence goes on past the width: "…9999" is followed by "…10000", "…10001".
//
// Both read through an index on (length(field), field) when the table has one (see
// Schema: the serial indexes); without it they are still correct, only slower.
#include <QString>
#include <functional>

class TFdm;

// The next serial number of `prefix` in table.field.
//
// Values that count: prefix (compared without case, as the text columns are) followed by
// digits only, either exactly width = zeroPattern.size() digits, or more digits without
// a leading zero (what the sequence produces past the width); at most 18 digits. The
// largest of them, as a number, plus one, zero-padded to the width, behind the prefix.
// When none counts: prefix + zeroPattern as given (so a pattern may also be a start
// value, e.g. the date "240105" as the pattern of member ids). An empty pattern counts
// as "0".
//
//   NextSerial(dm, "Zdh", "Jzzd", "0000", "AHOT240105")  -> "AHOT2401050000", then "…0001";
//   after "AHOT2401059999" -> "AHOT24010510000".
//
// field and table are names written in code, never user input. Throws DbError.
QString NextSerial(TFdm *dm, const QString &field, const QString &table, const QString &zeroPattern,
                   const QString &prefix);

// Same contract as TFdm::InsertWithNextCode, drawing with NextSerial: runs insert(code)
// inside a savepoint of the caller's transaction (or its own transaction when there is
// none) with `drawn` (a number drawn earlier) or else a fresh NextSerial. When the insert
// breaks a unique index (another workstation took the number), that attempt is rolled back
// to its savepoint and a number above the one that collided is drawn, up to `attempts`
// times. Returns the code stored. Any other error is rethrown unchanged.
QString InsertWithNextSerial(TFdm *dm, const QString &field, const QString &table, const QString &zeroPattern,
                             const QString &prefix, const std::function<void(const QString &code)> &insert,
                             const QString &drawn = QString(), int attempts = 20);

// The index that makes NextSerial a few index seeks on a large table:
// "CREATE INDEX IF NOT EXISTS ix_<table>_serial_<field> ON <table>(length(<field>), <field>)".
QString SerialIndexSql(const QString &table, const QString &field);

// The statement that finds the largest value of the generated form of one length: four
// '?' values (length, lower bound, upper bound, the first position after the prefix).
// field and table are already quoted for the engine.
QString SerialDrawSql(bool postgres, const QString &quotedTable, const QString &quotedField);
