/*
 * Shows a QueryModel's query in a read-only table view and keeps the current row in step with the
 * query's record number both ways. GridModel turns the query's rows into the grid's columns:
 * either the defined columns, or one per field when none are defined. It also works out the footer
 * texts, by a loop over the held rows or, on fetch-on-demand results, by one aggregate query.
 * GridSortProxy sits between that model and the view and orders rows on title clicks. GridFooter
 * paints the footers into the bottom viewport margin that updateGeometries reserves. Every
 * structural change goes through GridModel::resetWith, so captureHeader and onModelReset can
 * restore column order and widths when the same columns come back.
 */
#include "widgets/DBGrid.h"
#include "util/DisplayFormat.h"
#include "data/Query.h"
#include "data/QueryModel.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>

// Null gives empty text, an empty picture gives the field's own text, and a date picture formats
// values that convert to a valid date. Numeric types are formatted as numbers. Other values are
// tried as trimmed numeric text, so " 12.5 " is formatted as 12.5, and text that does not parse is
// shown unchanged.
QString DisplayFormat::apply(const QVariant &value, const QString &format)
{
    const Field field(QString(), value);
    if (field.isNull())
        return QString();
    if (format.isEmpty())
        return field.asString();
    if (isDateFormat(format)) {
        const QDateTime dt = field.asDateTime();
        return dt.isValid() ? dateTime(format, dt) : field.asString();
    }
    const int type = value.typeId();
    if (type == QMetaType::Double || type == QMetaType::Int || type == QMetaType::LongLong
        || type == QMetaType::UInt || type == QMetaType::ULongLong || type == QMetaType::Float)
        return number(format, value.toDouble());
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    return ok ? number(format, d) : field.asString();
}


// The key compares column sets across a reset: the field name, "#RowNo" for the row-number column,
// or "#" plus the title for an unbound column.
QString DBGridColumn::key() const
{
    if (!field.isEmpty())
        return field;
    if (rowNumber)
        return QStringLiteral("#RowNo");
    return QStringLiteral("#") + title;
}

// ---------------------------------------------------------------------------
// The grid's model: the grid's columns over the data source's rows, in query order.
// The view sees it through a sort proxy (GridSortProxy) that orders rows by title click.

class GridModel : public QAbstractTableModel {
public:
    explicit GridModel(DBGrid *grid) : QAbstractTableModel(grid), m_grid(grid) {}

    // Recomputes columns, field positions and footers (inside a reset).
    void rebuild()
    {
        // Defined columns win; with none defined, each field of an open query becomes a column
        // named after it. Field positions must be set before sorted() is asked, because it reads
        // fieldIdx. The row count and footers come last, because they depend on both.
        Query *q = m_grid->query();
        const bool open = q && q->Active();
        if (!m_grid->m_defined.isEmpty()) {
            cols = m_grid->m_defined;
        } else {
            cols.clear();
            if (open)
                for (const QString &f : q->FieldNames())
                    cols.append(DBGridColumn(f, f));
        }
        fieldIdx.resize(cols.size());
        for (int i = 0; i < cols.size(); ++i)
            fieldIdx[i] = open && !cols.at(i).rowNumber && !cols.at(i).field.isEmpty() ? q->FieldIndex(cols.at(i).field)
                                                                                       : -1;
        // A sorted list needs every row (a long list then sorts what it fetched in full).
        if (open && sorted())
            q->fetchAll();
        rows = open ? q->RecordCount() : 0;
        computeFooters();
    }

    bool sorted() const
    {
        const int sc = m_grid->m_sortColumn;
        // A title sort takes effect only on a column bound to a field; other columns keep query
        // order.
        return sc >= 0 && sc < cols.size() && fieldIdx.value(sc, -1) >= 0;
    }

    // Rows first..last arrived at the end of the query (fetched as the view scrolled).
    void beginAppend(int first, int last) { beginInsertRows(QModelIndex(), first, last); }
    // rows must take the new count before endInsertRows, because the views ask rowCount when
    // notified.
    void endAppend()
    {
        Query *q = m_grid->query();
        rows = q ? q->RecordCount() : 0;
        endInsertRows();
    }

    bool canFetchMore(const QModelIndex &parent) const override
    {
        Query *q = m_grid->query();
        return !parent.isValid() && q && q->Active() && q->canFetchMore();
    }
    void fetchMore(const QModelIndex &parent) override
    {
        if (canFetchMore(parent))
            m_grid->query()->fetchMore();
    }

    void computeFooters()
    {
        Query *q = m_grid->query();
        // Starts every footer empty and sized to the columns, so a closed query shows blank
        // footers.
        footers.fill(QString(), cols.size());
        if (!q || !q->Active())
            return;   // nothing to count on a closed result
        // A fetch-on-demand result holds only some of its rows, so counts and sums come from the
        // database instead.
        if (q->fetchOnDemand()) {
            computeFootersByAggregate(q);
            return;
        }
        for (int i = 0; i < cols.size(); ++i) {
            const DBGridColumn &c = cols.at(i);
            switch (c.footer) {
            case DBGridColumn::Footer::None:
                break;
            case DBGridColumn::Footer::Text:
                footers[i] = c.footerFormat;
                break;
            case DBGridColumn::Footer::Count:
                // Count here is the number of rows held, which on a fully fetched result is all of
                // them.
                footers[i] = c.footerFormat.isEmpty() ? QString::number(rows)
                                                      : DisplayFormat::number(c.footerFormat, rows);
                break;
            case DBGridColumn::Footer::Sum: {
                double sum = 0;
                // Stays 0 when the column has no field. Each value goes through Field::asFloat, so
                // nulls and text are read as Field reads them.
                for (int r = 0; r < rows && fieldIdx.at(i) >= 0; ++r)
                    sum += Field(QString(), q->value(r, fieldIdx.at(i))).asFloat();
                const QString f = !c.footerFormat.isEmpty() ? c.footerFormat : c.displayFormat;
                // A date picture cannot format a sum, so the plain number text is shown instead;
                // the footer's own picture comes before the column's.
                footers[i] = f.isEmpty() || DisplayFormat::isDateFormat(f)
                                 ? Field(QString(), QVariant(sum)).asString()
                                 : DisplayFormat::number(f, sum);
                break;
            }
            }
        }
    }

    // A long list: count and sums over every row, by one aggregate query.
    void computeFootersByAggregate(Query *q)
    {
        QStringList sumFields;
        QVector<int> sumIndex(cols.size(), -1);
        bool any = false;
        for (int i = 0; i < cols.size(); ++i) {
            const DBGridColumn &c = cols.at(i);
            if (c.footer == DBGridColumn::Footer::Sum && fieldIdx.at(i) >= 0) {
                // Positions in the aggregate row are read as 0 for the count and 1, 2, … for the
                // sums, in column order. For example, with Sum footers on columns 1 and 3,
                // sumFields holds their two fields, sumIndex is -1, 1, -1, 2, and column 3 reads
                // agg[2].
                sumIndex[i] = int(sumFields.size()) + 1;
                sumFields << q->FieldNames().at(fieldIdx.at(i));
            }
            any = any || c.footer == DBGridColumn::Footer::Sum || c.footer == DBGridColumn::Footer::Count;
        }
        QVector<QVariant> agg;
        // The database is queried only when some column has a Count or Sum footer; otherwise agg
        // is empty and the count reads 0.
        if (any)
            agg = q->Aggregate(sumFields);
        const qint64 count = agg.value(0).toLongLong();
        for (int i = 0; i < cols.size(); ++i) {
            const DBGridColumn &c = cols.at(i);
            switch (c.footer) {
            case DBGridColumn::Footer::None: break;
            case DBGridColumn::Footer::Text: footers[i] = c.footerFormat; break;
            case DBGridColumn::Footer::Count:
                footers[i] = c.footerFormat.isEmpty() ? QString::number(count)
                                                      : DisplayFormat::number(c.footerFormat, double(count));
                break;
            case DBGridColumn::Footer::Sum: {
                const double sum = sumIndex.at(i) > 0 ? agg.value(sumIndex.at(i)).toDouble() : 0.0;
                const QString f = !c.footerFormat.isEmpty() ? c.footerFormat : c.displayFormat;
                footers[i] = f.isEmpty() || DisplayFormat::isDateFormat(f)
                                 ? Field(QString(), QVariant(sum)).asString()
                                 : DisplayFormat::number(f, sum);
                break;
            }
            }
        }
    }

    static int compare(const QVariant &a, const QVariant &b)
    {
        // Null or invalid values sort first, and two of them count as equal.
        const bool na = a.isNull() || !a.isValid(), nb = b.isNull() || !b.isValid();
        if (na || nb)
            return na == nb ? 0 : (na ? -1 : 1);
        const auto numeric = [](const QVariant &v) {
            const int t = v.typeId();
            return t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong;
        };
        // Only Double, Int and LongLong compare as numbers. Any other pair compares as
        // case-insensitive text, so 10 against "9" puts "10" first.
        if (numeric(a) && numeric(b)) {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
    }

    QVariant raw(int row, int column) const
    {
        Query *q = m_grid->query();
        // An empty value stands for any cell without data: out of range, a column with no field,
        // or no query.
        if (!q || row < 0 || row >= rows || column < 0 || column >= cols.size() || fieldIdx.at(column) < 0)
            return {};
        return q->value(row, fieldIdx.at(column));
    }

    QString text(int row, int column) const
    {
        if (column < 0 || column >= cols.size() || row < 0 || row >= rows)
            return QString();
        // Numbers the row by query order; the proxy replaces this with the screen row.
        if (cols.at(column).rowNumber)
            return QString::number(row + 1);
        return DisplayFormat::apply(raw(row, column), cols.at(column).displayFormat);
    }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : rows;
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : cols.size();
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return {};
        switch (role) {
        case Qt::DisplayRole:
            return text(index.row(), index.column());
        case Qt::EditRole:
            return raw(index.row(), index.column());
        case Qt::TextAlignmentRole:
            // The sample is the cell's own value, so in a column without an explicit alignment a
            // null cell aligns left even when its neighbours are numbers.
            return QVariant::fromValue(alignment(index.column(), raw(index.row(), index.column())));
        default:
            return {};
        }
    }

    Qt::Alignment alignment(int column, const QVariant &sample) const
    {
        const DBGridColumn &c = cols.at(column);
        Qt::Alignment h = c.alignment & Qt::AlignHorizontal_Mask;
        if (!h) {
            const int t = sample.typeId();
            // An explicit horizontal alignment wins. Otherwise row numbers and numeric values go
            // right, and anything else goes left.
            h = c.rowNumber || t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong
                    ? Qt::AlignRight : Qt::AlignLeft;
        }
        return h | Qt::AlignVCenter;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal || section < 0 || section >= cols.size())
            return QAbstractTableModel::headerData(section, orientation, role);
        if (role == Qt::DisplayRole) {
            QString t = cols.at(section).title;
            // A '|' in a title starts a new header line.
            t.replace(QLatin1Char('|'), QLatin1Char('\n'));
            return t;
        }
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }

    // The header layout is captured while the header still has the old sections. The change then
    // runs inside the reset, so rebuild sees it. onModelReset runs after endResetModel, once the
    // view has its new sections, to restore or apply the layout.
    void resetWith(const std::function<void()> &change)
    {
        m_grid->captureHeader();
        beginResetModel();
        if (change)
            change();
        rebuild();
        endResetModel();
        m_grid->onModelReset();
    }

    // The columns shown; they are copied from the grid's definitions or made from the field names
    // on each rebuild.
    QVector<DBGridColumn> cols;
    // The query field position of each column, or -1.
    QVector<int> fieldIdx;
    int rows = 0;           // the query's rows held
    // The footer text of each column, refilled by computeFooters.
    QVector<QString> footers;

private:
    DBGrid *m_grid;
};

// ---------------------------------------------------------------------------
// Sorting by title click: a proxy over the grid's model, comparing stored values (numbers
// as numbers, text without case, nulls first); a row-number column counts screen rows.

class GridSortProxy : public QSortFilterProxyModel {
public:
    explicit GridSortProxy(GridModel *source, QObject *parent) : QSortFilterProxyModel(parent), m_model(source)
    {
        setSourceModel(source);
        // Dynamic sorting reorders rows that arrive after a sort without a new sort call.
        setDynamicSortFilter(true);
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        // Row numbers come from the proxy's row, so they count screen rows after sorting.
        if (role == Qt::DisplayRole && index.isValid() && index.column() < m_model->cols.size()
            && m_model->cols.at(index.column()).rowNumber)
            return QString::number(index.row() + 1);
        return QSortFilterProxyModel::data(index, role);
    }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const int c = GridModel::compare(m_model->raw(left.row(), left.column()), m_model->raw(right.row(), right.column()));
        // Equal values fall back to source row order, so ties keep query order.
        return c != 0 ? c < 0 : left.row() < right.row();   // stable: equal values keep query order
    }

private:
    GridModel *m_model;
};

// ---------------------------------------------------------------------------
// The footer strip under the rows, its cells aligned with the columns.

class GridFooter : public QWidget {
public:
    explicit GridFooter(DBGrid *grid) : QWidget(grid), m_grid(grid) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().button());
        p.setPen(palette().color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);
        const QHeaderView *hh = m_grid->horizontalHeader();
        const GridModel *m = m_grid->m_model;
        // Walks logical columns and places each by its viewport position, so moved, resized and
        // horizontally scrolled columns line up with their footers.
        for (int logical = 0; logical < m->cols.size(); ++logical) {
            if (hh->isSectionHidden(logical))
                continue;
            const int x = hh->sectionViewportPosition(logical);
            const int w = hh->sectionSize(logical);
            // Skips cells wholly outside the strip, but their grid lines are drawn only for the
            // ones kept.
            if (x + w < 0 || x > width())
                continue;
            const QRect cell(x, 1, w, height() - 1);
            p.setPen(palette().color(QPalette::Mid));
            p.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
            const QString text = m->footers.value(logical);
            if (text.isEmpty())
                continue;
            const DBGridColumn &c = m->cols.at(logical);
            Qt::Alignment h = c.alignment & Qt::AlignHorizontal_Mask;
            if (!h)
                h = c.footer == DBGridColumn::Footer::Text ? Qt::AlignLeft : Qt::AlignRight;
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(cell.adjusted(3, 0, -4, 0), int(h | Qt::AlignVCenter), text);
        }
    }

private:
    DBGrid *m_grid;
};

// ---------------------------------------------------------------------------

DBGrid::DBGrid(QWidget *parent) : QTableView(parent) { init(); }

DBGrid::DBGrid(QueryModel *source, QWidget *parent) : QTableView(parent)
{
    init();
    setDataSource(source);
}

DBGrid::~DBGrid() = default;

void DBGrid::init()
{
    // The model is built before the proxy and view are attached. The footer stays hidden until a
    // column has a footer.
    m_model = new GridModel(this);
    m_model->rebuild();
    m_proxy = new GridSortProxy(m_model, this);
    setModel(m_proxy);
    m_footer = new GridFooter(this);
    m_footer->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAlternatingRowColors(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSortIndicatorShown(false);
    // The footer has to repaint whenever header sections change size or place, because its cells
    // copy their geometry.
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalHeader(), &QHeaderView::sectionMoved, m_footer, qOverload<>(&QWidget::update));
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DBGrid::onTitleClicked);
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // The signal reports the record number, not the screen row, so it stays correct after a
        // sort.
        if (index.isValid())
            emit rowDoubleClicked(recNoOfRow(index.row()));
    });
}

void DBGrid::setDataSource(QueryModel *source)
{
    if (m_source == source)
        return;
    // Drops every connection from the old source and from its query before the new source is
    // taken.
    if (m_source)
        disconnect(m_source, nullptr, this, nullptr);
    if (m_queryConn)
        disconnect(m_queryConn);
    // m_source changes inside the reset, so captureHeader still reads the old columns.
    m_model->resetWith([this, source] { m_source = source; });
    if (source) {
        // The data source resets whenever its query opens or closes.
        connect(source, &QAbstractItemModel::modelReset, this, [this] { m_model->resetWith({}); });
        connect(source, &QAbstractItemModel::layoutChanged, this, [this] { m_model->resetWith({}); });
        // Rows fetched as the list scrolls are appended; a sorted list is ordered anew.
        connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex &, int first, int last) {
            // An insert counts as an append only when it starts at the current row count. The flag
            // carries this to rowsInserted, because other inserts need a full reset.
            m_appending = first == m_model->rows;
            if (m_appending)
                m_model->beginAppend(first, last);
        });
        connect(source, &QAbstractItemModel::rowsInserted, this, [this] {
            if (m_appending) {
                m_appending = false;
                m_model->endAppend();
                Query *q = query();
                // Aggregate footers already cover every row, so only fully fetched results recount
                // after an append.
                if (q && !q->fetchOnDemand())
                    m_model->computeFooters();
                m_footer->update();
            } else {
                m_model->resetWith({});
            }
        });
        connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { m_model->resetWith({}); });
        connect(source, &QAbstractItemModel::dataChanged, this, [this] { m_model->resetWith({}); });
        // When the query's current record moves, the grid's current row follows it.
        if (Query *q = source->query())
            m_queryConn = connect(q, &Query::currentChanged, this, &DBGrid::followQuery);
        if (Query *q = query())
            followQuery(q->RecNo());
    }
}

QueryModel *DBGrid::dataSource() const { return m_source; }

Query *DBGrid::query() const { return m_source ? m_source->query() : nullptr; }

void DBGrid::setColumns(const QVector<DBGridColumn> &columns)
{
    // Clearing m_headerValid inside the reset makes onModelReset apply the new definitions instead
    // of restoring the old layout. The sort is dropped because column numbers may now mean other
    // columns.
    m_model->resetWith([this, columns] {
        m_defined = columns;
        m_sortColumn = -1;
        m_headerValid = false;
    });
    applyColumnSettings();
}

void DBGrid::addColumn(const DBGridColumn &column)
{
    // Starts from the defined columns only. On a grid showing one column per field, adding a
    // column leaves just that one.
    QVector<DBGridColumn> cols = m_defined;
    cols.append(column);
    setColumns(cols);
}

void DBGrid::clearColumns() { setColumns({}); }

QVector<DBGridColumn> DBGrid::columns() const { return m_model->cols; }

int DBGrid::columnCount() const { return m_model->cols.size(); }

int DBGrid::columnIndex(const QString &fieldName) const
{
    for (int i = 0; i < m_model->cols.size(); ++i)
        if (m_model->cols.at(i).field.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

DBGridColumn DBGrid::column(int i) const { return m_model->cols.value(i); }

void DBGrid::setColumnTitle(int i, const QString &title)
{
    if (i < 0 || i >= m_model->cols.size())
        return;
    // Writing to m_defined as well keeps the title through later rebuilds; the header is refreshed
    // without a reset.
    if (i < m_defined.size())
        m_defined[i].title = title;
    m_model->cols[i].title = title;
    emit m_model->headerDataChanged(Qt::Horizontal, i, i);
}

void DBGrid::setColumnVisible(int i, bool visible)
{
    if (i < 0 || i >= m_model->cols.size())
        return;
    if (i < m_defined.size())
        m_defined[i].visible = visible;
    m_model->cols[i].visible = visible;
    setColumnHidden(i, !visible);
    m_footer->update();
}

void DBGrid::setColumnFormat(int i, const QString &format)
{
    // Works only on defined columns. A reset is needed because Sum footers can use the display
    // format.
    if (i < 0 || i >= m_defined.size())
        return;
    m_model->resetWith([this, i, format] { m_defined[i].displayFormat = format; });
}

QString DBGrid::cellText(int row, int column) const
{
    // row is a screen row. Row-number columns count screen rows; other cells map to the record
    // through the proxy, and an out-of-range row gives -1 and so empty text.
    if (column >= 0 && column < m_model->cols.size() && m_model->cols.at(column).rowNumber)
        return row >= 0 && row < rowCount() ? QString::number(row + 1) : QString();
    return m_model->text(recNoOfRow(row), column);
}

int DBGrid::rowCount() const { return m_proxy->rowCount(); }

int DBGrid::recNoOfRow(int row) const
{
    if (row < 0 || row >= m_proxy->rowCount())
        return -1;
    // Maps a screen row to the query's row number through the sort proxy.
    return m_proxy->mapToSource(m_proxy->index(row, 0)).row();
}

int DBGrid::rowOfRecNo(int recNo) const
{
    if (recNo < 0 || recNo >= m_model->rows)
        return -1;
    return m_proxy->mapFromSource(m_model->index(recNo, 0)).row();
}

bool DBGrid::hasFooter() const
{
    for (const DBGridColumn &c : m_model->cols)
        if (c.footer != DBGridColumn::Footer::None)
            return true;
    return false;
}

QString DBGrid::footerText(int column) const { return m_model->footers.value(column); }

// Reserves a footer line only when some column has a footer.
int DBGrid::footerHeight() const { return hasFooter() ? fontMetrics().height() + 8 : 0; }

void DBGrid::setTitleSort(bool on)
{
    m_titleSort = on;
    // Only enables clicks; onTitleClicked ignores them while m_titleSort is off.
    horizontalHeader()->setSectionsClickable(true);
}

void DBGrid::sortRows(int column, Qt::SortOrder order)
{
    // The sort column is set before rebuild, so a sort on a bound column fetches every row first.
    m_model->resetWith([this, column, order] {
        m_sortColumn = column;
        m_sortOrder = order;
    });
    if (m_model->sorted())
        m_proxy->sort(column, order);
    else
        m_proxy->sort(-1);
    if (Query *q = query())
        followQuery(q->RecNo());
}

void DBGrid::clearSort() { sortRows(-1, Qt::AscendingOrder); }

QVector<int> DBGrid::visualColumns() const
{
    QVector<int> out;
    const QHeaderView *hh = horizontalHeader();
    for (int v = 0; v < hh->count(); ++v) {
        const int logical = hh->logicalIndex(v);
        if (!hh->isSectionHidden(logical))
            out.append(logical);
    }
    return out;
}

void DBGrid::onTitleClicked(int logical)
{
    if (!m_titleSort)
        return;
    // A second click on the ascending column reverses it. Any other click, including a third click
    // on the same column, sorts ascending.
    const Qt::SortOrder order = m_sortColumn == logical && m_sortOrder == Qt::AscendingOrder
                                    ? Qt::DescendingOrder : Qt::AscendingOrder;
    sortRows(logical, order);
}

void DBGrid::captureHeader()
{
    const QHeaderView *hh = horizontalHeader();
    m_headerKeys.clear();
    m_headerVisual.clear();
    m_headerSizes.clear();
    // Per logical column it keeps the key, screen position and width, as far as both the model and
    // the header reach.
    for (int i = 0; i < m_model->cols.size() && i < hh->count(); ++i) {
        m_headerKeys << m_model->cols.at(i).key();
        m_headerVisual << hh->visualIndex(i);
        m_headerSizes << hh->sectionSize(i);
    }
    m_headerValid = !m_headerKeys.isEmpty();
}

void DBGrid::onModelReset()
{
    // A reopened result keeps the screen layout of the same columns; new columns start
    // from their definitions.
    QStringList keys;
    for (const DBGridColumn &c : m_model->cols)
        keys << c.key();
    // The old layout is restored only when the keys match in the same order.
    if (m_headerValid && keys == m_headerKeys) {
        QHeaderView *hh = horizontalHeader();
        for (int v = 0; v < m_headerVisual.size(); ++v) {
            // For each screen position v, the column that sat at v is moved back there. For
            // example, saved positions 1, 0 move logical column 1 to position 0.
            const int logical = int(m_headerVisual.indexOf(v));
            if (logical >= 0 && hh->visualIndex(logical) != v)
                hh->moveSection(hh->visualIndex(logical), v);
        }
        for (int i = 0; i < m_headerSizes.size(); ++i)
            hh->resizeSection(i, m_headerSizes.at(i));
        for (int i = 0; i < m_model->cols.size(); ++i)
            setColumnHidden(i, !m_model->cols.at(i).visible);
    } else {
        applyColumnSettings();
    }
    // The capture is used once, so a later reset that takes no capture cannot restore a stale
    // layout.
    m_headerValid = false;
    QHeaderView *hh = horizontalHeader();
    if (m_sortColumn >= 0 && m_sortColumn < m_model->cols.size()) {
        hh->setSortIndicatorShown(true);
        hh->setSortIndicator(m_sortColumn, m_sortOrder);
    } else {
        hh->setSortIndicatorShown(false);
    }
    m_footer->setVisible(hasFooter());
    updateGeometries();
    m_footer->update();
    if (Query *q = query())
        followQuery(q->RecNo());
}

void DBGrid::applyColumnSettings()
{
    for (int i = 0; i < m_model->cols.size(); ++i) {
        const DBGridColumn &c = m_model->cols.at(i);
        setColumnHidden(i, !c.visible);
        // Width 0 or less keeps the header's default width.
        if (c.width > 0)
            setColumnWidth(i, c.width);
    }
    // Titles on several lines need a taller header.
    horizontalHeader()->resizeSection(0, horizontalHeader()->sectionSize(0));
    m_footer->setVisible(hasFooter());
    updateGeometries();
}

void DBGrid::followQuery(int recNo)
{
    // m_syncing stops the echo between the query's currentChanged and the view's currentChanged.
    if (m_syncing)
        return;
    const int row = rowOfRecNo(recNo);
    if (row < 0)
        return;
    int col = currentIndex().isValid() ? currentIndex().column() : -1;
    // The current column is kept while it is visible; otherwise the first visible column in screen
    // order is used.
    if (col < 0 || isColumnHidden(col)) {
        const QVector<int> vis = visualColumns();
        col = vis.isEmpty() ? 0 : vis.first();
    }
    // Nothing is done when already on the target cell, so the view does not scroll again.
    if (currentIndex().row() == row && currentIndex().column() == col)
        return;
    m_syncing = true;
    setCurrentIndex(m_proxy->index(row, col));
    scrollTo(m_proxy->index(row, col));
    m_syncing = false;
}

void DBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_syncing || !current.isValid())
        return;
    Query *q = query();
    const int recNo = recNoOfRow(current.row());
    // Selecting a row moves the query to its record. The guard keeps followQuery from reacting to
    // the move it causes.
    if (q && recNo >= 0 && q->RecNo() != recNo) {
        m_syncing = true;
        q->setRecNo(recNo);
        m_syncing = false;
    }
}

void DBGrid::updateGeometries()
{
    // The table view lays out its headers with the viewport margins; the footer takes
    // the bottom margin, and the vertical range is fixed up for the smaller viewport.
    QTableView::updateGeometries();
    // The footer height counts only when the footer would be visible, so a grid with no footer
    // keeps its full viewport.
    const int fh = m_footer && m_footer->isVisibleTo(this) ? footerHeight() : 0;
    const QMargins m = viewportMargins();
    // Margins are set only when they differ, so repeated layout passes do not set the same value
    // again.
    if (m.bottom() != fh)
        setViewportMargins(m.left(), m.top(), m.right(), fh);
    if (verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
        const int h = viewport()->height();
        verticalScrollBar()->setPageStep(h);
        // The range is the total row height minus the visible height; for example 20 rows of 24
        // pixels in a 300-pixel viewport give 0 to 180.
        verticalScrollBar()->setRange(0, qMax(0, verticalHeader()->length() - h));
    }
    placeFooter();
}

void DBGrid::placeFooter()
{
    if (!m_footer)
        return;
    const QRect vg = viewport()->geometry();
    // Lies just under the viewport, in the margin reserved for it, with the same left edge and
    // width.
    m_footer->setGeometry(vg.left(), vg.bottom() + 1, vg.width(), footerHeight());
    m_footer->update();
}

void DBGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // Only horizontal scrolling moves footer cells; vertical scrolling leaves them in place.
    if (dx && m_footer)
        m_footer->update();
}
