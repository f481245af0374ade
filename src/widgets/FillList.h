#pragma once
// Fills a drop-down from a query of the data module.
#include <QString>

class QComboBox;
class TFdm;

// Fills combo from sql: the display field of each row; the key field's values go to
// dm->KeyList in the same order (one extra empty entry at the end).
void FillList(TFdm *dm, QComboBox *combo, const QString &sql, const QString &displayField,
              const QString &keyField = QString());
