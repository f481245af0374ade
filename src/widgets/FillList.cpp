/*
 * Fills a combo box from the rows that dm->ADOQpub holds after dm->HasRows(sql), keeping
 * dm->KeyList index-aligned with the combo's item indexes. An empty keyField leaves every KeyList
 * entry empty.
 */
#include "widgets/FillList.h"
#include "data/Pdm.h"

#include <QComboBox>

void FillList(TFdm *dm, QComboBox *combo, const QString &sql, const QString &displayField, const QString &keyField)
{
    combo->clear();
    dm->HasRows(sql);
    dm->KeyList.clear();
    // RecordCount() + 1 empty slots are made first, so KeyList[i] can be assigned by index while
    // the rows are walked.
    for (int i = 0; i <= dm->ADOQpub->RecordCount(); ++i)
        dm->KeyList.append(QString());
    int i = 0;
    for (dm->ADOQpub->First(); !dm->ADOQpub->Eof(); dm->ADOQpub->Next(), ++i) {
        if (!keyField.isEmpty())
            dm->KeyList[i] = dm->ADOQpub->FieldByName(keyField).asString().trimmed();
        combo->addItem(dm->ADOQpub->FieldByName(displayField).asString().trimmed());
    }
}

