#pragma once
// Saving and deleting operators: users and Userqx change together in one transaction.
#include <QHash>
#include <QString>

class TFdm;

struct OperatorData {
    bool addMode = true;
    QString code;                 // trimmed by the operation
    QString name;
    QString posCode;              // point of sale of a new operator
    QHash<QString, bool> boxes;   // check-box values keyed by box column (Rights::table().box)
};

namespace OperatorOps {
// The operator list: operators of one point of sale with their rights.
QString listSql(const QString &posCode);
bool exists(TFdm *dm, const QString &code);
// Inserts or updates the users row (status "可用") and replaces the Userqx row. Throws
// DbError; nothing is left behind on failure.
void save(TFdm *dm, const OperatorData &data);
// Deletes the operator's Userqx and users rows and writes the "XGSC" log row, all in one
// transaction. Throws DbError; nothing is left behind on failure.
void remove(TFdm *dm, const QString &code);
// Stores a new password (hashed) for an operator; returns the number of rows changed.
int setPassword(TFdm *dm, const QString &code, const QString &typedPassword);
} // namespace OperatorOps
