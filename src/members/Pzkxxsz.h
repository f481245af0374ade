#pragma once
// Discount overview "VIP等级信息设置": the item tree (categories and items, filled as
// nodes open), the level box and the level's discount lines of the chosen node.
#include <QDialog>

class TFdm;
class DBGrid;
class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFzkxxsz : public QDialog {
    Q_OBJECT
public:
    explicit TFzkxxsz(TFdm *dm, QWidget *parent = nullptr);
    ~TFzkxxsz() override;

    enum Role { KindRole = Qt::UserRole + 1, CodeRole, LoadedRole };
    enum Kind { RootNode = 0, CategoryNode = 1, ItemNode = 2 };

    QTreeWidget *RzTreeView1;
    QComboBox *RzComboBox1;   // 请选择客户等级:
    DBGrid *DBGridEh1;
    QPushButton *RzBitBtn1;   // 设置折扣
    QPushButton *RzBitBtn2;   // 移除右边
    QPushButton *RzBitBtn3;   // 全部删除
    QPushButton *RzBitBtn4;   // 退出

    // Loads the children of a node once (items first, then sub-categories).
    void loadChildren(QTreeWidgetItem *node);
    // Finds a loaded node by kind and code.
    QTreeWidgetItem *findNode(int kind, const QString &code) const;
    void RunList();
    QString levelCode() const;

    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    TFdm *m_dm;
    QStringList m_levelCodes;
    bool m_shown = false;
};
