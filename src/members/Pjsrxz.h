#pragma once
// Referrer picker "介绍人选择": the 200 earliest-registered members whose self-number,
// name, mobile or pinyin code holds the keyword (all members for an empty keyword).
#include <QDialog>

class TFdm;
class DBGrid;
class Query;
class QueryModel;
class QLineEdit;
class QPushButton;

class TFjsrxz : public QDialog {
    Q_OBJECT
public:
    explicit TFjsrxz(TFdm *dm, QWidget *parent = nullptr);

    inline static constexpr int Limit = 200;

    QLineEdit *RzEdit1;       // 关键字检索
    DBGrid *DBGridEh1;
    QPushButton *RzBitBtn1;   // 确认选择
    QPushButton *RzBitBtn2;   // 关闭

    Query *query() const { return m_query; }
    // The chosen member (empty when closed without a choice).
    QString chosenId() const { return m_id; }
    QString chosenName() const { return m_name; }

    void RunSearch();
    void Confirm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFdm *m_dm;
    Query *m_query;
    QueryModel *m_model;
    QString m_id, m_name;
};
