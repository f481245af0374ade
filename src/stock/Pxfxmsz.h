#pragma once
// Item list "项目设置" of the session's current item type: the category tree on the
// left (maintained in place), the items (the data module's ADOQcxfx, fetched as the
// grid scrolls) on the right, a search box, the hide-stopped box and the item buttons.
#include <QDialog>

class TFdm;
class DBGrid;
class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

class TFxfxmsz : public QDialog {
    Q_OBJECT
public:
    explicit TFxfxmsz(TFdm *dm, QWidget *parent = nullptr);

    // Whether items of a type are edited with Tfxfxmxx (lenses, reading glasses, contact
    // lenses) rather than Tfjjcpsz.
    static bool usesLensEditor(const QString &itemType);

    QTreeWidgetItem *findNode(const QString &code) const;
    QTreeWidgetItem *rootNode() const;

    // Runs the list now for the current search text, category and hide-stopped box.
    void RunList();
    // A search typed while one is pending is folded into it; list actions run the
    // pending one first so that they act on the final text.
    bool searchPending() const { return m_searchPending; }
    void FlushSearch();
    // The statement of the list shown.
    QString listSql() const { return m_listSql; }

    QTreeWidget *RzTreeView1;
    QLineEdit *RzEdit1;         // 检索
    QCheckBox *RzCheckBox1;     // 不显示停止的项目
    DBGrid *DBGridEh1;
    QPushButton *RzBitBtn1;     // 添加项目
    QPushButton *RzBitBtn2;     // 修改项目
    QPushButton *RzBitBtn3;     // 删除项目
    QPushButton *RzBitBtn4;     // 查询
    QPushButton *RzBitBtn5;     // 导入资料
    QPushButton *RzBitBtn6;     // 打印标签
    QPushButton *RzBitBtn7;     // 退出
    QPushButton *RzBitBtn8;     // 新增同级分类
    QPushButton *RzBitBtn9;     // 新增子类别
    QPushButton *RzBitBtn10;    // 修改当前类名
    QPushButton *RzBitBtn11;    // 删除当前类别
    QMenu *PopupMenu1;          // tree
    QAction *N1, *N2, *N3, *N4; // the four category actions
    QMenu *PopupMenu2;          // grid
    QAction *N5;                // 导出资料

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void LoadTree();
    void UpdateTreeButtons();
    void RzTreeView1Change();
    void RzEdit1Change();
    void RzCheckBox1Click();
    void AddSiblingClick();
    void AddChildClick();
    void RenameClick();
    void DeleteCategoryClick();
    void RzTreeView1Edited(QTreeWidgetItem *item, int column);
    void StartRename(QTreeWidgetItem *item);
    void AddItemClick();
    void EditItemClick();
    void DeleteItemClick();
    void ImportClick();
    void PrintLabelsClick();
    void OpenEditor(bool adding);
    QString selectedCategory() const;

    TFdm *m_dm;
    QTimer *m_searchTimer;
    bool m_searchPending = false;
    bool m_loading = false;
    QString m_listSql;
};
