#pragma once
// The item category tree (xmlb) in a tree control: the item list, the stock forms and
// the sales queries fill their trees through LoadCategoryTree. The caller creates the
// root node itself (code "XFXMFL") and hands it over.
#include <QString>
#include <Qt>

class QTreeWidgetItem;
class TFdm;

namespace CategoryTree {

// The fixed root of the tree; it is not a row of xmlb.
inline constexpr const char *RootCode = "XFXMFL";
inline constexpr const char *RootName = "项目分类";

// Data of a node (column 0).
enum Role {
    CodeRole = Qt::UserRole,   // kinid
    NameRole,                  // kindname as stored
    SignRole,                  // sign: "0" delivered, "1" created here
    RemarkRole,                // code of the level-1 ancestor
    DepthRole,                 // leve (-1 for the root)
    SRemarkRole,               // code of the level-0 ancestor (kept untrimmed)
    ParentRole,                // Parent
};

// Icons: 0 the root, 1 a category created here, 3 a delivered one; 2 when selected.
enum Icon { RootIcon = 0, UserIcon = 1, SelectedIcon = 2, DeliveredIcon = 3 };

// Makes a node under parent (a top-level node of nothing when parent is null and tree
// is given) carrying the values of one category.
QTreeWidgetItem *makeNode(QTreeWidgetItem *parent, const QString &code, const QString &name, const QString &sign,
                          const QString &remark, int depth, const QString &sremark, const QString &parentCode);
// The root node "项目分类" (code "XFXMFL", sign "0", depth -1).
QTreeWidgetItem *makeRoot();

// Loads every category below parentCode, recursively and in the stored order, under
// node. An empty itemType loads the categories of every item type; otherwise only those
// of that type (xmlb.lbfl). Throws DbError.
void LoadCategoryTree(TFdm *dm, QTreeWidgetItem *node, const QString &parentCode,
                      const QString &itemType = QString());

// The node of a category code below (and including) node; nullptr when absent.
QTreeWidgetItem *findNode(QTreeWidgetItem *node, const QString &code);

} // namespace CategoryTree
