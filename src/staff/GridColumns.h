#pragma once
// A grid over a Query with a fixed list of columns (field, title), whose current row
// follows the query's current row both ways. Used by the staff and dictionary lists.
#include <QAbstractTableModel>
#include <QPointer>
#include <QVector>

#include "data/Query.h"

class QTableView;

struct GridColumn {
    QString field;
    QString title;
    int width = 80;
};

class ColumnQueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ColumnQueryModel(Query *query, const QVector<GridColumn> &columns, QObject *parent = nullptr);
    Query *query() const { return m_query; }
    const QVector<GridColumn> &columns() const { return m_columns; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<Query> m_query;
    QVector<GridColumn> m_columns;
};

// Puts a ColumnQueryModel for query on view (row selection, read-only, column widths)
// and keeps the view's current row and the query's current row together.
ColumnQueryModel *bindGrid(QTableView *view, Query *query, const QVector<GridColumn> &columns);
