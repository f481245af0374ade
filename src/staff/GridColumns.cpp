/*
 * Shows a Query as a read-only table. ColumnQueryModel reads each cell from the query by row
 * number and field name, and it resets whenever the query opens or closes. bindGrid installs the
 * model on a QTableView and links the view's current row with the query's record number in both
 * directions. Each side moves the other only when the two differ, so their signals do not keep
 * triggering each other.
 */
#include "staff/GridColumns.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

ColumnQueryModel::ColumnQueryModel(Query *query, const QVector<GridColumn> &columns, QObject *parent)
    : QAbstractTableModel(parent), m_query(query), m_columns(columns)
{
    // A reset on open and on close makes the view ask rowCount again, and rowCount is 0 while the
    // query is inactive.
    connect(query, &Query::opened, this, [this] { beginResetModel(); endResetModel(); });
    connect(query, &Query::closed, this, [this] { beginResetModel(); endResetModel(); });
}

int ColumnQueryModel::rowCount(const QModelIndex &parent) const
{
    // m_query is a QPointer, so a deleted query also yields 0 rows.
    return parent.isValid() || !m_query || !m_query->Active() ? 0 : m_query->RecordCount();
}

int ColumnQueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ColumnQueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_query || !m_query->Active() || index.column() >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QString &field = m_columns.at(index.column()).field;
    // A column whose field the open query lacks shows blank cells instead of failing.
    if (!m_query->HasField(field))
        return {};
    const QVariant v = m_query->value(index.row(), field);
    // DisplayRole gets the value as text through Field's asString, and EditRole gets the raw
    // value.
    return role == Qt::DisplayRole ? QVariant(Field(QString(), v).asString()) : v;
}

QVariant ColumnQueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section >= 0 && section < m_columns.size())
        return m_columns.at(section).title;
    return QAbstractTableModel::headerData(section, orientation, role);
}

ColumnQueryModel *bindGrid(QTableView *view, Query *query, const QVector<GridColumn> &columns)
{
    // The view is the model's parent, so the model is destroyed with the view.
    auto *model = new ColumnQueryModel(query, columns, view);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->verticalHeader()->setDefaultSectionSize(22);
    view->verticalHeader()->setVisible(false);
    for (int i = 0; i < columns.size(); ++i)
        view->setColumnWidth(i, columns.at(i).width);

    // The query's cursor moves the view ...
    auto showRow = [view, query] {
        if (!view->model())
            return;
        // RecNo is compared directly with view rows, so the code treats it as zero-based. An
        // inactive query counts as -1 and clears the selection.
        const int row = query->Active() ? query->RecNo() : -1;
        if (row < 0 || row >= view->model()->rowCount()) {
            view->selectionModel()->clearSelection();
            return;
        }
        const QModelIndex current = view->currentIndex();
        // When the view is already on that row, returning here avoids a needless
        // currentRowChanged.
        if (current.isValid() && current.row() == row)
            return;
        // Keeps the column the user is in, or falls back to the first column.
        const QModelIndex idx = view->model()->index(row, current.isValid() ? current.column() : 0);
        view->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    };
    QObject::connect(query, &Query::currentChanged, view, showRow);
    // After a reset the view has lost its current index, so the query's position is shown again.
    QObject::connect(model, &QAbstractItemModel::modelReset, view, showRow);
    // ... and the view's current row moves the query's cursor.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, query,
                     [query](const QModelIndex &current) {
                         // Only a real difference moves the cursor, so a move started by showRow
                         // does not set RecNo a second time.
                         if (current.isValid() && query->Active() && query->RecNo() != current.row())
                             query->setRecNo(current.row());
                     });
    return model;
}
