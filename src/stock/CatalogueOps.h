#pragma once
// Catalogue changes run without widgets: items (xfxm), categories (xmlb), units (jldw)
// and attribute values (XMZDList). The item list and the editors gather the values;
// these post them.
#include <QString>

class TFdm;

// One item as an editor hands it over (texts trimmed, prices already rounded).
struct ItemRecord {
    QString code;            // Xmbm
    QString name;            // xmmc
    QString unit;            // Xmdw: the unit's name
    QString category;        // xmlb: code of a leaf category
    double salePrice = 0;    // xmxsj
    double purchasePrice = 0;// xmjhj
    double cost = 0;         // xmcbj
    double stock = 0;        // xmqckc and xmkc, written when the item is created
    QString mnemonic;        // Xmjp
    QString barcode;         // xmBar
    bool stopped = false;    // xmStop
    bool stockTracked = true;// xmzs
    bool points = false;     // xmjf
    bool discount = false;   // xmzk
    bool commission = false; // xmtc
    bool consumable = false; // xmxhp
    QString models;          // xmgg: further models separated by "|"
    int upperLimit = 0;      // xmtop
    int lowerLimit = 0;      // xmBotom
    QString manufacturer;    // xmcj
    QString approval;        // xmwh
};

// The values of a category node that new categories derive theirs from.
struct CategoryNode {
    QString code;        // kinid ("XFXMFL" for the root)
    QString parentCode;  // Parent
    int depth = -1;      // leve (-1 for the root)
    QString remark;      // Remark
    QString sremark;     // SRemark
};

// A category as inserted.
struct NewCategory {
    QString code, parentCode, remark, sremark;
    int depth = 0;
};

namespace CatalogueOps {

// Rounds an amount to two decimals as the forms store it ("0.00" and back).
double round2(double value);
// Reads an amount typed into a box; false when it is not a number.
bool parseAmount(const QString &text, double *value);

// ---- items ---------------------------------------------------------------------------

// The next item code of the day: the workstation date "yymmdd" and a four-digit sequence.
QString nextItemCode(TFdm *dm);
bool itemCodeExists(TFdm *dm, const QString &code);

// Inserts the item as a new item of itemType (created now by the current operator) and
// logs it. When codeAsDrawn is true the code is the one drawn for the form; if another
// workstation took it meanwhile the next free code is drawn and used. Returns the code
// saved under. Throws DbError (nothing written).
QString addItem(TFdm *dm, const ItemRecord &item, const QString &itemType, bool codeAsDrawn);
// Updates the item's changeable values (never code, type, opening stock or creation)
// and logs it. Throws DbError (nothing written).
void updateItem(TFdm *dm, const ItemRecord &item);

// True when a stock line of the item holds a quantity other than zero.
bool itemHasStock(TFdm *dm, const QString &code);
// Deletes the item; its stock lines, documents and bills are left as they are.
// Throws DbError (nothing written).
void deleteItem(TFdm *dm, const QString &code);

// The statement of the item list: items of itemType joined with their category, within
// the category (and its descendants) when categoryCode is given, matching search text
// in code, name or mnemonic, without stopped items when hideStopped.
QString itemListSql(TFdm *dm, const QString &itemType, const QString &categoryCode, const QString &searchText,
                    bool hideStopped);

// ---- categories ----------------------------------------------------------------------

// max(id) of xmlb formatted "0000".
QString categoryNumber(TFdm *dm);
// The values of a new category beside / below the given node.
NewCategory siblingOf(TFdm *dm, const CategoryNode &node);
NewCategory childOf(TFdm *dm, const CategoryNode &node);
// Inserts a category named name of itemType. Throws DbError (nothing written).
void insertCategory(TFdm *dm, const NewCategory &category, const QString &name, const QString &itemType);
// True when items are filed under exactly this category code.
bool categoryHoldsItems(TFdm *dm, const QString &code);
// Renames; the log entry is written only after the change succeeded. False on failure.
bool renameCategory(TFdm *dm, const QString &code, const QString &oldName, const QString &newName);
// Deletes the row; the log entry follows only a successful delete. False on failure.
bool deleteCategory(TFdm *dm, const QString &code, const QString &name);

// ---- units ---------------------------------------------------------------------------

QString nextUnitCode(TFdm *dm);
bool unitExists(TFdm *dm, const QString &name);
// Inserts a unit under the next code (drawn again if another workstation took it).
// Returns the code. Throws DbError.
QString addUnit(TFdm *dm, const QString &name);
void deleteUnit(TFdm *dm, const QString &code);

// ---- attribute values ----------------------------------------------------------------

// Default captions of the six attributes, and the caption in use (System.ini XFXMZDY).
QString defaultAttributeCaption(int number);
QString attributeCaption(TFdm *dm, int number);
bool attributeValueExists(TFdm *dm, const QString &value, int number);
// One statement each, so that any text (also one with "~") can be added and deleted.
// Throw DbError.
void addAttributeValue(TFdm *dm, const QString &value, int number);
void deleteAttributeValue(TFdm *dm, const QString &value, int number);

} // namespace CatalogueOps
