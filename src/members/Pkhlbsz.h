#pragma once
// Window "客户类别及折扣设置": the levels as a tree (renamed in place), the discount lines
// of the chosen level, and the buttons that add and delete levels and lines.
#include <QDialog>

class TFdm;
class DBGrid;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

class TFkhlbsz : public QDialog {
    Q_OBJECT
public:
    explicit TFkhlbsz(TFdm *dm, QWidget *parent = nullptr);
    ~TFkhlbsz() override;

    enum Role { CodeRole = Qt::UserRole + 1, NameRole };

    QTreeWidget *RzTreeView1;
    QLineEdit *RzEdit1;          // 项目信息检索
    DBGrid *DBGridEh1;
    QPushButton *RzBitBtn1;      // 增加客户等级
    QPushButton *RzBitBtn2;      // 删除客户等级
    QPushButton *RzBitBtn3;      // 折扣信息设置
    QPushButton *RzBitBtn4;      // 单个删除信息
    QPushButton *RzBitBtn5;      // 批量清除信息
    QPushButton *RzBitBtn6;      // 打印
    QPushButton *RzBitBtn7;      // 导出
    QMenu *PopupMenu1;
    QAction *N1, *N2, *N3;       // 增加 / 修改 / 删除客户等级

    void LoadTree();
    QTreeWidgetItem *rootNode() const;
    QTreeWidgetItem *findLevel(const QString &code) const;
    void RunList();
    // Ends an in-place rename of a level node with text (what the tree's editor does).
    void renameNode(QTreeWidgetItem *node, const QString &text);

    void RzBitBtn1Click();
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void RzBitBtn4Click();
    void RzBitBtn5Click();
    void N2Click();

private:
    void nodeEdited(QTreeWidgetItem *item, int column);
    TFdm *m_dm;
    bool m_loading = false;
};
