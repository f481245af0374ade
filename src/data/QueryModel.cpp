#include "data/QueryModel.h"

QueryModel::QueryModel(Query *query, QObject *parent) : QAbstractTableModel(parent), m_query(query)
{
    connect(query, &Query::opened, this, [this] { beginResetModel(); endResetModel(); });
    connect(query, &Query::closed, this, [this] { beginResetModel(); endResetModel(); });
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_query || !m_query->Active() ? 0 : m_query->RecordCount();
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_query || !m_query->Active() ? 0 : m_query->FieldCount();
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
    if (role == Qt::DisplayRole && orientation == Qt::Horizontal && m_query && section < m_query->FieldCount())
        return m_query->FieldNames().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
