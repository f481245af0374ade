#pragma once
// Purchase form "库房进货": supplier, warehouse and date; the category tree and the item
// search on the left, the entry grid with its total on the right; add, import and save.
#include "stock/StockPosting.h"

#include <QDialog>

class TFdm;
class DateEdit;
class DBGrid;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSplitter;
class QTableWidget;
class QTimer;
class QTreeWidget;

class TFkfjh : public QDialog {
    Q_OBJECT
public:
    explicit TFkfjh(TFdm *dm, QWidget *parent = nullptr);
    ~TFkfjh() override;

    // Columns of the entry grid.
    enum Col {
        cCode, cName, cMaterial, cModel, cCoating, cColour, cPrice, cQuantity, cAmount,
        cSphere, cCylinder, cExpiry, cBatch, cQuality, cPackaging, ColCount
    };
    static constexpr int InitialRows = 1000;

    // Grid rows are numbered from 1, as the messages name them.
    QString cell(int row, int column) const;
    // Sets a cell as typing would: the amount, the expiry form and the total follow.
    void setCell(int row, int column, const QString &text);
    int rowCount() const;
    // Rows with a code.
    int lineCount() const;
    QString totalText() const;
    // Item searches run so far (a scanned code and Enter should cost one).
    int searchCount() const { return m_searches; }

    // Runs the item search now for the current text and category.
    void RunSearch();
    // Runs a search still pending from typing.
    void FlushSearch();
    // Supplier pop-up: lists the suppliers for the typed text; takes the current one.
    void SupplierSearch();
    void TakeSupplier();
    QString supplierCode() const { return m_supplierCode; }
    QString supplierName() const { return m_supplierName; }

    // "添加": the current item of the search list.
    void AddClick();
    void ImportClick();
    void SaveClick();
    void DeleteSelected();
    void ClearAll();
    // The lines the grid holds, as a save reads them.
    QVector<PurchaseLine> gridLines() const;

    QLineEdit *RzEdit1;         // supplier box
    QPushButton *RzBitBtn1;     // 浏览
    QLabel *labghsmc;           // supplier name
    QLabel *labghsbm;           // supplier code
    QWidget *RzPanel1;          // supplier pop-up
    DBGrid *DBGridEh2;          // suppliers (ADOQcxfx1)
    QPushButton *RzBitBtn2;     // 确认[F3]
    QPushButton *RzBitBtn3;     // 取消[F4]
    QComboBox *RzComboBox1;     // warehouse
    DateEdit *RzDateTimePicker1;
    QLineEdit *RzEdit2;         // remark
    QTreeWidget *RzTreeView1;
    QLineEdit *RzEdit3;         // item search
    DBGrid *DBGridEh1;          // items (ADOQcpxm)
    QTableWidget *AdvStringGrid1;
    QLineEdit *RzEdit4;         // 消费合计
    QPushButton *RzBitBtn4;     // 添加
    QPushButton *RzBitBtn5;     // 导入进货表格
    QPushButton *RzBitBtn6;     // 保存[F5]
    QPushButton *RzBitBtn7;     // 退出
    QMenu *PopupMenu1;
    QAction *N1;                // 删除选择
    QAction *N2;                // 全部清除
    QSplitter *RzSplitter1;

    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void LoadTree();
    void CellChanged(int row, int column);
    void UpdateTotal();
    void SupplierKey(int key);
    void SearchEnter();
    // The first row (0-based) at or after `from` whose code is empty; the grid grows.
    int freeRow(int from);
    void putLine(int row, const QStringList &cells);
    QString raw(int row, int column) const;
    void setRaw(int row, int column, const QString &text);
    QString selectedCategory() const;

    TFdm *m_dm;
    QTimer *m_searchTimer;
    bool m_searchPending = false;
    int m_searches = 0;
    bool m_updating = false;
    QString m_supplierCode, m_supplierName;
    QStringList m_warehouseCodes;
};
