#pragma once
// Dictionary editor "字典信息": the entries of one kind of Info_ZD. The kind is the
// session's current dictionary kind, which the opener sets before creating the form
// (and reads again for every statement); an opener may replace the caption.
#include <QDialog>

class TFdm;
class QPushButton;
class DBGrid;

class TFJkzdxx : public QDialog {
    Q_OBJECT
public:
    explicit TFJkzdxx(TFdm *dm, QWidget *parent = nullptr);

    // Reopens the list of the current kind; with a name, positions on that entry.
    void OpenList(const QString &locateName = QString());

    // Sets the kind, opens the editor modally and returns; the opener then reloads its
    // pick list from the same kind.
    static void Open(TFdm *dm, const QString &kind, QWidget *parent = nullptr,
                     const QString &caption = QString());

    DBGrid *DBGridEh1;
    QPushButton *RzBitBtn1;  // 增加
    QPushButton *RzBitBtn2;  // 删除
    QPushButton *RzBitBtn3;  // 关闭

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void RzBitBtn1Click();
    void RzBitBtn2Click();

    TFdm *m_dm;
};
