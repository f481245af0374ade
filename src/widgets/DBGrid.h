#pragma once
// The data-bound grid: a read-only table view over a data source (QueryModel) whose
// current row is the query's current row, with defined columns (field, title, width,
// display format, alignment, visibility), a footer row (sum, count or fixed text) and
// optional sorting by title click. With no columns defined it shows every field of the
// result under its own name.
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <QVector>

#include "util/DisplayFormat.h"

class Query;
class QueryModel;
class QDateTime;


namespace DisplayFormat {
// A stored value as a grid shows it: an empty format gives the plain text, a null value
// gives empty text, text that is neither a number nor a date is left as it is.
QString apply(const QVariant &value, const QString &format);
}

struct DBGridColumn {
    enum class Footer { None, Sum, Count, Text };

    DBGridColumn() = default;
    // A title containing "|" or "\n" is shown on several lines.
    DBGridColumn(const QString &fieldName, const QString &titleText = QString())
        : field(fieldName), title(titleText) {}

    // Fluent setters, for one-line column definitions in forms.
    DBGridColumn &format(const QString &f) { displayFormat = f; return *this; }
    DBGridColumn &withWidth(int w) { width = w; return *this; }
    DBGridColumn &align(Qt::Alignment a) { alignment = a; return *this; }
    DBGridColumn &hidden() { visible = false; return *this; }
    DBGridColumn &sumFooter(const QString &f = QString()) { footer = Footer::Sum; footerFormat = f; return *this; }
    DBGridColumn &countFooter(const QString &f = QString()) { footer = Footer::Count; footerFormat = f; return *this; }
    DBGridColumn &textFooter(const QString &text) { footer = Footer::Text; footerFormat = text; return *this; }
    // The column shows the running row number (1, 2, …) instead of a field.
    DBGridColumn &rowNumbers() { rowNumber = true; return *this; }

    // The name a layout is kept under: the field, or the title for a field-less column.
    QString key() const;

    QString field;
    QString title;
    int width = 0;                 // 0: the view's default
    QString displayFormat;
    Qt::Alignment alignment = {};  // none: numbers right, everything else left
    Footer footer = Footer::None;
    QString footerFormat;          // picture for sum/count (sum falls back to displayFormat); the text for Text
    bool visible = true;
    bool rowNumber = false;
};

class GridFooter;
class GridModel;
class GridSortProxy;

class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(QWidget *parent = nullptr);
    explicit DBGrid(QueryModel *source, QWidget *parent = nullptr);
    ~DBGrid() override;

    // The data source; nullptr unbinds.
    void setDataSource(QueryModel *source);
    QueryModel *dataSource() const;
    Query *query() const;   // the data source's query, or nullptr

    // Column definitions, by position (position = logical column of the view).
    void setColumns(const QVector<DBGridColumn> &columns);
    void addColumn(const DBGridColumn &column);
    void clearColumns();
    // The effective columns: the defined ones, or one per field of the open result.
    QVector<DBGridColumn> columns() const;
    int columnCount() const;
    int columnIndex(const QString &fieldName) const;   // -1 when no column shows that field
    DBGridColumn column(int i) const;
    void setColumnTitle(int i, const QString &title);
    void setColumnVisible(int i, bool visible);
    void setColumnFormat(int i, const QString &format);

    // The displayed text of a cell (grid row order, logical column).
    QString cellText(int row, int column) const;
    int rowCount() const;
    // Query row shown on a grid row, and the reverse (they differ once sorted).
    int recNoOfRow(int row) const;
    int rowOfRecNo(int recNo) const;

    // Footer: shown when any column has one.
    bool hasFooter() const;
    QString footerText(int column) const;
    int footerHeight() const;

    // Sorting by title click (off by default). The marker of the sorted column is a
    // header sort indicator; -1 / no order when unsorted.
    void setTitleSort(bool on);
    bool titleSort() const { return m_titleSort; }
    void sortRows(int column, Qt::SortOrder order);
    void clearSort();
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }

    // The visible columns in screen order (logical indexes).
    QVector<int> visualColumns() const;

signals:
    // A double click on a data row; the query is already on that row.
    void rowDoubleClicked(int recNo);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void init();
    void applyColumnSettings();
    void followQuery(int recNo);
    void captureHeader();
    void onModelReset();
    void placeFooter();
    void onTitleClicked(int logical);

    GridModel *m_model = nullptr;
    GridSortProxy *m_proxy = nullptr;
    GridFooter *m_footer = nullptr;
    QVector<DBGridColumn> m_defined;
    QPointer<QueryModel> m_source;
    QMetaObject::Connection m_queryConn;
    // Header layout kept across a reset of the same columns.
    QStringList m_headerKeys;
    QVector<int> m_headerVisual, m_headerSizes;
    bool m_headerValid = false;
    bool m_syncing = false;
    bool m_appending = false;
    bool m_titleSort = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;

    friend class GridModel;
    friend class GridFooter;
};
