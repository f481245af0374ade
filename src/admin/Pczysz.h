#pragma once
// The operator list of this point of sale with the rights of the current operator row.
#include <QDialog>
#include <QHash>

class QCheckBox;
class DBGrid;
class TFdm;

class TFczysz : public QDialog {
    Q_OBJECT
public:
    explicit TFczysz(TFdm *dm, QWidget *parent = nullptr);
    ~TFczysz() override;

    void RzBitBtn3Click();   // 添加操作员
    void RzBitBtn6Click();   // 修改操作员信息
    void RzBitBtn9Click();   // 删除操作员

    QHash<QString, QCheckBox *> boxes;   // read-only, keyed by box column

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reopen(const QString &locateCode = QString());
    void showCurrentRights();

    TFdm *m_dm;
    DBGrid *DBGridEh1;
};
