#pragma once
// Lens stock-in sheet "镜片入库单": quantities by sphere (rows) and cylinder (columns),
// with the four attribute boxes and the signs of sphere and cylinder. The sheet keeps
// only the cells typed in, so the largest powers it allows stay cheap.
#include <QAbstractTableModel>
#include <QDialog>
#include <QMap>

class TFdm;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QSpinBox;
class QTableView;

// Row 0 holds the cylinder titles, column 0 the sphere titles, cell (0,0) "屈\散"; the
// other cells hold what was typed.
class LensSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LensSheetModel(QObject *parent = nullptr);
    // Titles "0.00", "0.25", … up to the largest powers (hundredths of a dioptre).
    void setMaxima(int sphereMax, int cylinderMax);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QString title(int row, int column) const;
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString &text);
    // The non-empty cells (row ≥ 1, column ≥ 1), rows first.
    struct Cell {
        int row, column;
        QString text;
    };
    QVector<Cell> filledCells() const;

private:
    int m_rows = 1, m_columns = 1;
    QMap<quint64, QString> m_cells;   // (row << 32 | column) -> text
};

class TFjprkxx : public QDialog {
    Q_OBJECT
public:
    explicit TFjprkxx(TFdm *dm, QWidget *parent = nullptr);

    // One entered quantity as a purchase line sees it.
    struct Entry {
        QString sphere, cylinder, quantity;
    };
    // The entered cells, rows first, with the signs put before the titles (none before "0.00").
    QVector<Entry> entries() const;
    QString coating() const;
    QString material() const;
    QString model() const;
    QString colour() const;
    LensSheetModel *sheet() const { return m_model; }

    QTableView *AdvStringGrid1;
    QComboBox *RzComboBox1;   // coating (attribute 6)
    QComboBox *RzComboBox2;   // material (attribute 5)
    QComboBox *RzComboBox3;   // model (attribute 4)
    QComboBox *RzComboBox4;   // colour (attribute 3)
    QGroupBox *RzRadioGroup1; // 球镜: "+" / "-"
    QGroupBox *RzRadioGroup2; // 柱镜: "+" / "-"
    QSpinBox *RzSpinEdit1;    // 竖最大 (sphere)
    QSpinBox *RzSpinEdit2;    // 横最大 (cylinder)
    QMenu *PopupMenu1;
    QPushButton *RzBitBtn1;   // 确定
    QPushButton *RzBitBtn2;   // 取消

    // "应用最大横竖值": rebuilds the titles from the two boxes.
    void ApplyMaxima();
    bool sphereMinus() const;
    bool cylinderMinus() const;

protected:
    void done(int result) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFdm *m_dm;
    LensSheetModel *m_model;
    QButtonGroup *m_sphereSign;
    QButtonGroup *m_cylinderSign;
};
