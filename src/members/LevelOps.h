#pragma once
// Customer categories (VIP levels, zkfs) and their item discount lines (zkmx): the
// statements behind the level window, the level dialog, the discount overview and the
// discount dialog. Run without widgets; errors are thrown as DbError.
#include <QList>
#include <QString>

class TFdm;

namespace LevelOps {

// Kind of the levels this program creates and maintains.
inline constexpr const char *VipKind = "VIP";

struct Level {
    QString code;
    QString name;
};
// Levels of a kind (Visible=1), in table order: the maintenance lists.
QList<Level> levelsOfKind(TFdm *dm, const QString &kind = QLatin1String(VipKind));
// Every level (names and codes trimmed), in table order: the member editor and list.
QList<Level> allLevels(TFdm *dm);

// The proposed code of a new level: "0000", "0001" … after the largest code of four
// digits; typed codes of another form ("VIP", "A1") are passed over.
QString proposeCode(TFdm *dm);

// Adds a level (trimmed code and name, the ratio text). Returns the refusal text
// ("编码不能为空！" …) or an empty string when the level was written. Throws DbError
// when the insert fails.
enum class AddCheck { Ok, EmptyCode, EmptyName, BadRatio, CodeTaken, NameTaken };
AddCheck checkNewLevel(TFdm *dm, const QString &code, const QString &name, const QString &ratio);
QString addCheckText(AddCheck check);
void addLevel(TFdm *dm, const QString &code, const QString &name, double ratio);

// Renames a level: the update first, then the log row "修改<old> 为 <new>" (SCXG), in one
// transaction. Throws DbError (a taken name is a unique violation: nothing changes).
void renameLevel(TFdm *dm, const QString &code, const QString &oldName, const QString &newName);

// Why a level may not be deleted: its discount lines, or the members that carry it.
enum class DeleteCheck { Ok, HasLines, HasMembers };
DeleteCheck checkDelete(TFdm *dm, const QString &code);
// Deletes the level and logs "删除<name>" (SCXG) in one transaction.
void deleteLevel(TFdm *dm, const QString &code, const QString &name);

// ---- discount lines -------------------------------------------------------------------

// The join of discount lines with the catalogue (Jet).
QString linesSql();
// The lines of the level window: of one level (empty: all), narrowed by a search text over
// item code, barcode, mnemonic and name.
QString windowLinesSql(const QString &levelCode, const QString &search);
// The lines of the overview: of one level, for a category and its descendants (category
// codes end with their ancestors' codes) or for one item; neither: all the level's lines.
QString overviewLinesSql(const QString &levelCode, const QString &categoryCode, const QString &itemCode);

// Whether the text is a rate the dialog accepts: a number from 0 to 1 inclusive.
enum class RateCheck { Ok, NotNumber, OutOfRange };
RateCheck checkRate(const QString &text, double *value);
bool checkPrice(const QString &text, double *value);

struct DiscountTarget {
    QString levelCode;
    QString code;       // item code (Xmbm) or category code (kinid)
    bool category = false;
};
// Replaces the level's lines of the target (the item, or every item of the category and
// its descendants) by a rate line ("折") or a member-price line ("价"), in one transaction.
void saveDiscount(TFdm *dm, const DiscountTarget &target, bool memberPrice, double value);

void deleteLine(TFdm *dm, qint64 lineId);
void deleteLevelLines(TFdm *dm, const QString &levelCode);
// The level's lines of the items of a category and its descendants.
void deleteCategoryLines(TFdm *dm, const QString &levelCode, const QString &categoryCode);

} // namespace LevelOps
