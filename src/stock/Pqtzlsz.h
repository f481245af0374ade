#pragma once
// "其它资料设置": the value lists of the custom item attributes (XMZDList). A tree of
// attributes 6, 5, 4, 3 and a grid (ADOQcxfx) of the chosen attribute's values; before
// a node is chosen the grid shows attribute 1.
#include <QDialog>

class TFdm;
class DBGrid;
class QPushButton;
class QTreeWidget;

class TFqtzlsz : public QDialog {
    Q_OBJECT
public:
    explicit TFqtzlsz(TFdm *dm, QWidget *parent = nullptr);

    enum { NumberRole = Qt::UserRole };

    int currentAttribute() const { return m_attribute; }
    void OpenList();

    QTreeWidget *RzTreeView1;
    DBGrid *DBGridEh1;
    QPushButton *RzBitBtn1;  // 增加
    QPushButton *RzBitBtn2;  // 删除
    QPushButton *RzBitBtn3;  // 退出

    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void RzTreeView1Change();
    void RzBitBtn1Click();
    void RzBitBtn2Click();

    TFdm *m_dm;
    int m_attribute = 1;
};
