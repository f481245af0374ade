#pragma once
// Model confirmation sheet "入库信息确认": one row per further model of the item, with a
// quantity each, and the material and colour boxes.
#include <QDialog>
#include <QStringList>
#include <QVector>

class TFdm;
class QComboBox;
class QPushButton;
class QTableWidget;

class TFjjrkxx : public QDialog {
    Q_OBJECT
public:
    // models: the item's xmgg.
    TFjjrkxx(TFdm *dm, const QString &models, QWidget *parent = nullptr);

    // The entries of xmgg: split at "|", blanks also separating.
    static QStringList splitModels(const QString &models);

    struct Entry {
        QString model, quantity;
    };
    // The rows with a quantity.
    QVector<Entry> entries() const;
    QString material() const;
    QString colour() const;

    QTableWidget *AdvStringGrid1;   // 序号, 型号, 数量
    QComboBox *RzComboBox1;         // 材质
    QComboBox *RzComboBox2;         // 颜色
    QPushButton *RzBitBtn1;         // 确定
    QPushButton *RzBitBtn2;         // 取消

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
