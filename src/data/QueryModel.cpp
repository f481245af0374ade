/*
 * Presents the rows a Query holds as a flat, read-only table for Qt views. Open and Close reach
 * the model as one model reset, and rows appended by fetch-on-demand arrive as inserted rows. A
 * view's canFetchMore/fetchMore requests are forwarded to the query.
 */
#include "data/QueryModel.h"

// The model follows the query's own notices: a reset brackets Open and Close, and rows
// appended by fetch-on-demand arrive as inserted rows, so proxies and views stay in step.
QueryModel::QueryModel(Query *query, QObject *parent) : QAbstractTableModel(parent), m_query(query)
{
    connect(query, &Query::aboutToReset, this, [this] {
        // m_resetting pairs each beginResetModel with exactly one endResetModel. A repeated
        // aboutToReset is ignored, and opened or closed without a pending reset does nothing.
        if (!m_resetting) {
            m_resetting = true;
            beginResetModel();
        }
    });
    auto endReset = [this] {
        if (m_resetting) {
            m_resetting = false;
            endResetModel();
        }
    };
    connect(query, &Query::opened, this, endReset);
    connect(query, &Query::closed, this, endReset);
    connect(query, &Query::rowsAboutToBeAppended, this,
            [this](int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(query, &Query::rowsAppended, this, [this] { endInsertRows(); });
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    // A query that is inactive, or destroyed (the QPointer reads null), shows as an empty table.
    return parent.isValid() || !m_query || !m_query->Active() ? 0 : m_query->RecordCount();
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_query || !m_query->Active() ? 0 : m_query->FieldCount();
}

bool QueryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_query && m_query->Active() && m_query->canFetchMore();
}

void QueryModel::fetchMore(const QModelIndex &parent)
{
    // Called with no count, so the query picks how many rows to read. Its append signals wrap the
    // new rows in beginInsertRows/endInsertRows.
    if (canFetchMore(parent))
        m_query->fetchMore();
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_query)
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        const QVariant v = m_query->value(index.row(), index.column());
        if (role == Qt::DisplayRole)
            return Field(QString(), v).asString();
        return v;
    }
    return {};
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Column headers are the field names. Every other header request goes to the base class.
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && m_query && section < m_query->FieldCount())
        return m_query->FieldNames().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
