#pragma once
// Staff list "员工资料设置": the position tree Zwjb on the left, the staff of the
// workstation's point of sale (ADOQcxfx) on the right, and the buttons that maintain
// both. Closing it raises the session's staff-lists-outdated flag.
#include <QDialog>
#include <QSet>

class TFdm;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;
class DBGrid;
class QTreeWidget;
class QTreeWidgetItem;

class TFygzl : public QDialog {
    Q_OBJECT
public:
    explicit TFygzl(TFdm *dm, QWidget *parent = nullptr);

    // Node data roles of the position tree.
    enum NodeRole { CodeRole = Qt::UserRole, NameRole, SignRole, DepthRole };

    // Finds the tree node of a position code (nullptr when absent).
    QTreeWidgetItem *findNode(const QString &code) const;

    QTreeWidget *RzTreeView1;
    QLineEdit *RzEdit1;        // 员工信息检索
    DBGrid *DBGridEh1;
    QPushButton *RzBitBtn1;    // 增加职务
    QPushButton *RzBitBtn2;    // 删除职务
    QPushButton *RzBitBtn3;    // 添加员工资料
    QPushButton *RzBitBtn4;    // 修改员工资料
    QPushButton *RzBitBtn5;    // 删除员工资料
    QPushButton *RzBitBtn6;    // 打印
    QPushButton *RzBitBtn7;    // 导出
    QPushButton *RzBitBtn8;    // 关闭
    QMenu *PopupMenu1;
    QAction *N1;               // 增加同级目录
    QAction *N2;               // 增加子目录
    QAction *N3;               // 修改当前类别

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormShow();
    void LoadTree();
    void AddChildren(QTreeWidgetItem *parent, QSet<QString> &shown);
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, const QString &code, const QString &name,
                             const QString &sign, int depth);
    void RzEdit1Change();
    void RzTreeView1Change();
    void RzBitBtn1Click();
    void N1Click();
    void N3Click();
    void RzTreeView1Edited(QTreeWidgetItem *item, int column);
    void RzBitBtn2Click();
    void RzBitBtn3Click();
    void RzBitBtn4Click();
    void RzBitBtn5Click();
    void PopupMenu1Popup();
    void StartRename(QTreeWidgetItem *item);
    void OpenEditor(bool adding);

    TFdm *m_dm;
    bool m_loading = false;
};
