/*
 * Builds the item category tree as QTreeWidgetItems from the xmlb table. LoadCategoryTree reads
 * the table once and groups its rows by lower-cased parent code. addBelow then recurses
 * depth-first from the given parent code, creating each node through makeNode, which stores the
 * row's columns under the Role values of column 0 and picks the icon. A set of codes already
 * placed is passed through the whole recursion, so each code is placed once and loops in the
 * parent links end. findNode searches a built tree by code without regard to case.
 */
#include "stock/CategoryTree.h"

#include "data/Pdm.h"

#include <QApplication>
#include <QHash>
#include <QSet>
#include <QStyle>
#include <QTreeWidgetItem>
#include <QVector>

namespace CategoryTree {

namespace {

QIcon icon(int index)
{
    // Without a QApplication there is no style to draw from, so nodes get an empty icon.
    if (!qApp)
        return QIcon();
    QStyle *style = QApplication::style();
    static const QStyle::StandardPixmap pixmaps[] = {QStyle::SP_ComputerIcon, QStyle::SP_DirIcon,
                                                      QStyle::SP_DirOpenIcon, QStyle::SP_FileIcon};
    // index must lie in 0..3; it picks the computer, folder, open-folder or file pixmap.
    QIcon i = style->standardIcon(pixmaps[index]);
    // Each icon carries the open-folder pixmap for the Selected mode, so a selected node shows it
    // whatever its kind.
    i.addPixmap(style->standardIcon(pixmaps[SelectedIcon]).pixmap(16, 16), QIcon::Selected);
    return i;
}

struct Row {
    QString code, name, sign, remark, sremark, parent;
    int depth;
};

void addBelow(QTreeWidgetItem *node, const QString &parentCode, const QHash<QString, QVector<Row>> &byParent,
              QSet<QString> &seen)
{
    // Keys are lower-cased parent codes; a code with no children returns at once.
    const auto it = byParent.constFind(parentCode.toLower());
    if (it == byParent.constEnd())
        return;
    for (const Row &r : *it) {
        // A category that names one of its own descendants as parent would never end.
        if (seen.contains(r.code.toLower()))
            continue;
        // Marked before descending, so a row that points back up the branch is skipped, and a code
        // met again elsewhere is not placed twice.
        seen.insert(r.code.toLower());
        QTreeWidgetItem *child = makeNode(node, r.code, r.name, r.sign, r.remark, r.depth, r.sremark, r.parent);
        addBelow(child, r.code, byParent, seen);
    }
}

} // namespace

QTreeWidgetItem *makeNode(QTreeWidgetItem *parent, const QString &code, const QString &name, const QString &sign,
                          const QString &remark, int depth, const QString &sremark, const QString &parentCode)
{
    auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem;
    item->setText(0, name);
    item->setData(0, CodeRole, code);
    item->setData(0, NameRole, name);
    item->setData(0, SignRole, sign);
    item->setData(0, RemarkRole, remark);
    item->setData(0, DepthRole, depth);
    item->setData(0, SRemarkRole, sremark);
    item->setData(0, ParentRole, parentCode);
    int index = DeliveredIcon;
    // Only a parentless node with negative depth gets the root icon; makeRoot produces exactly
    // that.
    if (!parent && depth < 0)
        index = RootIcon;
    else if (sremark == QLatin1String("XYL") || sign.toInt() != 0 || parentCode == QLatin1String("XMFL"))
        index = UserIcon;
    item->setIcon(0, icon(index));
    return item;
}

QTreeWidgetItem *makeRoot()
{
    return makeNode(nullptr, QLatin1String(RootCode), QString::fromUtf8(RootName), QStringLiteral("0"), QString(), -1,
                    QString(), QString());
}

void LoadCategoryTree(TFdm *dm, QTreeWidgetItem *node, const QString &parentCode, const QString &itemType)
{
    // One read of the table; children keep the order in which the table returns them.
    QString sql = QStringLiteral("select * from xmlb");
    QHash<QString, QVariant> params;
    if (!itemType.isEmpty()) {
        sql += QStringLiteral(" where lbfl=:lbfl");
        params.insert(QStringLiteral("lbfl"), itemType);
    }
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    dm->execute(sql, params, &fields, &rows);
    // Column lookup by name ignores case and gives -1 when the name is absent.
    auto col = [&](const char *name) {
        for (int i = 0; i < fields.size(); ++i)
            if (fields.at(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    const int cCode = col("kinid"), cName = col("kindname"), cParent = col("Parent"), cSign = col("sign"),
              cRemark = col("Remark"), cDepth = col("leve"), cSRemark = col("SRemark");
    QHash<QString, QVector<Row>> byParent;
    for (const auto &r : rows) {
        Row row;
        row.code = r.at(cCode).toString().trimmed();
        row.name = r.at(cName).toString().trimmed();
        row.sign = r.at(cSign).toString().trimmed();
        row.remark = r.at(cRemark).toString().trimmed();
        row.depth = r.at(cDepth).toInt();
        // SRemark and Parent are kept untrimmed, unlike the other texts.
        row.sremark = r.at(cSRemark).toString();
        row.parent = r.at(cParent).toString();
        // Codes compare without case, as the database compares them.
        byParent[row.parent.toLower()].append(row);
    }
    QSet<QString> seen;
    // The start code counts as already seen, so no row can place it below itself.
    seen.insert(parentCode.trimmed().toLower());
    addBelow(node, parentCode.trimmed(), byParent, seen);
}

QTreeWidgetItem *findNode(QTreeWidgetItem *node, const QString &code)
{
    if (!node)
        return nullptr;
    // Pre-order and depth-first: the node itself, then each child's subtree in order. The first
    // match wins.
    if (node->data(0, CodeRole).toString().compare(code, Qt::CaseInsensitive) == 0)
        return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem *found = findNode(node->child(i), code))
            return found;
    return nullptr;
}

} // namespace CategoryTree
