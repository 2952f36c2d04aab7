/*
 * Shows a source table through a map from visible rows to source rows. rebuild fills the map with
 * the rows that pass the filter, and sourceRow translates a visible row back for reading and
 * editing. Filter changes, sorting and refreshes go through refresh, which wraps the change and
 * the rebuild in one model reset and then signals changed counts. While a source reset is open,
 * such changes are only written down, and endSourceReset rebuilds once for all of them.
 */
#include "tableviewmodel.h"

#include "tablemodel.h"

namespace {

const QVariantMap EmptyPreview{{QStringLiteral("text"), QString()},
                               {QStringLiteral("truncated"), false}};

} // namespace

TableViewModel::TableViewModel(TableModel *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    rebuild();
}

QString TableViewModel::filter() const
{
    return m_filter;
}

void TableViewModel::setFilter(const QString &filter)
{
    const QString kept = filter.left(MaximumFilterLength);
    // The comparison uses the shortened text, so a filter that differs only after its first 1024
    // code units causes no reset.
    if (kept == m_filter)
        return;
    // A model reset is already open and another thread may be filling the rows, so the filter is
    // only stored; the rebuild in endSourceReset applies it.
    if (m_sourceResetOpen) {
        m_filter = kept;
        emit filterChanged();
        return;
    }
    refresh([this, &kept] { m_filter = kept; }, true);
}

int TableViewModel::sourceRowCount() const
{
    return cachedCountOfSource();
}

int TableViewModel::rowCountReal() const
{
    return int(m_rowMap.size());
}

int TableViewModel::sourceRow(int visibleRow) const
{
    if (visibleRow < 0 || visibleRow >= m_rowMap.size() || !m_source || !m_source->rows())
        return -1;
    const int mapped = m_rowMap.at(visibleRow);
    // The source list may have shrunk since the last rebuild, so the mapped row is checked against
    // its present size.
    return mapped >= 0 && mapped < m_source->rowCount() ? mapped : -1;
}

bool TableViewModel::setColumnWidth(int column, int width)
{
    if (!hasColumn(column))
        return false;
    // Here -1 stands for "no width stored", so a first width of 0 counts as a change and is
    // signalled, while -1 on such a column stores nothing.
    const int stored = m_source->hasColumnWidth(column) ? m_source->columnWidth(column) : -1;
    if (stored != width) {
        m_source->setColumnWidth(column, width);
        emit headerDataChanged(Qt::Horizontal, column, column);
    }
    return true;
}

void TableViewModel::beginSourceReset()
{
    if (m_sourceResetOpen)
        return;
    // The counts are saved before the refill because rebuild overwrites them, and endSourceReset
    // needs the old ones to decide which signals to emit.
    m_savedVisibleRowCount = rowCountReal();
    m_savedSourceRowCount = m_sourceRowCount;
    m_sourceResetOpen = true;
    beginResetModel();
}

void TableViewModel::endSourceReset()
{
    // An end without a begin still works as a full refresh: it takes the counts and opens the
    // reset itself.
    if (!m_sourceResetOpen) {
        m_savedVisibleRowCount = rowCountReal();
        m_savedSourceRowCount = m_sourceRowCount;
        beginResetModel();
    }
    // The map must be complete before endResetModel, because views read the rows again on that
    // signal. The flag is cleared first, so a slot that then sets the filter or sorts gets a
    // normal refresh.
    rebuild();
    m_sourceResetOpen = false;
    endResetModel();
    notifyCounts(m_savedVisibleRowCount, m_savedSourceRowCount);
}

int TableViewModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rowCountReal();
}

int TableViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->columnCount();
}

QVariant TableViewModel::data(const QModelIndex &index, int role) const
{
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole: {
        const int row = sourceRow(index.row());
        if (row < 0 || !hasColumn(column))
            return QString();
        QObject *object = m_source->rows()->at(row);
        return object ? m_source->cellText(column, object) : QString();
    }
    case Qt::DecorationRole:
        return hasColumn(column) ? QVariant(sortIcon(column)) : QVariant();
    case Qt::WhatsThisRole: {
        if (!hasColumn(column))
            return {};
        const int type = m_source->columnType(column);
        // The other column types, Size and DateTime among them, use the text delegate.
        return type == TableModel::Bool    ? QStringLiteral("bool")
               : type == TableModel::Image ? QStringLiteral("image")
                                           : QStringLiteral("text");
    }
    case Qt::SizeHintRole:
        if (!hasColumn(column))
            return {};
        // The table's first question fixes the column's width at 0.
        if (!m_source->hasColumnWidth(column))
            m_source->setColumnWidth(column, 0);
        return m_source->columnWidth(column);
    default:
        return {};
    }
}

bool TableViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::SizeHintRole)
        return setColumnWidth(index.column(), value.toInt());
    // Writes to other roles are accepted without effect.
    if (role != Qt::EditRole)
        return true;
    return editCell(index, value);
}

bool TableViewModel::editCell(const QModelIndex &index, const QVariant &value)
{
    const int row = sourceRow(index.row());
    if (row < 0 || !hasColumn(index.column()))
        return false;
    // The source's own index: a row and column outside this model's rows.
    const QModelIndex sourceIndex = createIndex(row, index.column());
    if (!m_source->setCell(sourceIndex, value))
        return false;
    // No dataChanged inside an open reset; its end makes views read everything again.
    if (m_sourceResetOpen)
        return true;
    if (m_filter.trimmed().isEmpty()) {
        // The parameter hides the index() method, hence this->. Without a filter the edit cannot
        // change which rows are shown, so signalling one cell is enough.
        const QModelIndex own = this->index(index.row(), index.column());
        emit dataChanged(own, own, {Qt::DisplayRole, Qt::EditRole});
    } else {
        // The edit may change which rows pass the filter.
        refresh([] {});
    }
    return true;
}

QVariant TableViewModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || !hasColumn(section))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return m_source->columnTitle(section);
    case Qt::DecorationRole:
        return sortIcon(section);
    case Qt::SizeHintRole:
        // Returns -1 until a width is stored. The SizeHintRole in data stores 0 when first asked,
        // and from then on this returns 0 as well.
        return m_source->hasColumnWidth(section) ? m_source->columnWidth(section) : -1;
    default:
        return {};
    }
}

bool TableViewModel::insertRows(int, int, const QModelIndex &)
{
    // Adds no rows itself: it picks up rows that the source's owner has already put into the list.
    if (!m_sourceResetOpen)
        refresh([] {});
    return true;
}

void TableViewModel::sort(int column, Qt::SortOrder)
{
    if (!hasColumn(column))
        return;
    // sortByColumn reorders the source list itself, which makes the row map stale, so outside an
    // open reset it runs inside refresh.
    if (m_sourceResetOpen)
        m_source->sortByColumn(column);
    else
        refresh([this, column] { m_source->sortByColumn(column); });
}

QHash<int, QByteArray> TableViewModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"},
            {Qt::SizeHintRole, "colSize"},
            {Qt::WhatsThisRole, "type"}};
}

QString TableViewModel::getProperty(int r, int c)
{
    const int row = sourceRow(r);
    // Only negative columns are refused here, so callers can read the source's hidden columns
    // beyond columnCount, such as columns 6 to 8 of RRTableModel.
    if (row < 0 || c < 0)
        return QString();
    QObject *object = m_source->rows()->at(row);
    return object ? m_source->cellText(c, object) : QString();
}

QVariantMap TableViewModel::getPropertyPreview(int r, int c, int maximumCodeUnits)
{
    const int row = sourceRow(r);
    if (row < 0)
        return EmptyPreview;
    // The row object may be null; TableModel::cellPreview turns that into empty text.
    return m_source->cellPreview(c, m_source->rows()->at(row), maximumCodeUnits);
}

bool TableViewModel::hasColumn(int column) const
{
    return m_source && column >= 0 && column < m_source->columnCount();
}

int TableViewModel::cachedCountOfSource() const
{
    // Asks the source afresh on each call; the remembered count is m_sourceRowCount, which rebuild
    // sets.
    return m_source ? m_source->rowCount() : 0;
}

QString TableViewModel::sortIcon(int column) const
{
    return m_source->sortFlag(column) == 1 ? QStringLiteral("qrc:/svg/order_descending")
                                           : QStringLiteral("qrc:/svg/order_ascending");
}

void TableViewModel::rebuild()
{
    m_rowMap.clear();
    m_sourceRowCount = cachedCountOfSource();
    m_rowMap.reserve(m_sourceRowCount);
    if (!m_source || !m_source->rows())
        return;
    const QString filter = m_filter.trimmed();
    const QList<QObject *> &rows = *m_source->rows();
    // Rows are kept in source order: if only rows 1 and 3 of four pass, the map is [1, 3] and
    // visible row 1 shows source row 3.
    for (int row = 0; row < m_sourceRowCount; ++row) {
        if (filter.isEmpty() || passesFilter(rows.at(row), filter))
            m_rowMap.append(row);
    }
}

// Hidden columns (headers, bodies) are never searched.
bool TableViewModel::passesFilter(QObject *row, const QString &filter) const
{
    // Null rows vanish only while a filter is set; without one, rebuild lists them and data shows
    // them as empty cells.
    if (!row)
        return false;
    for (int column = 0; column < m_source->columnCount(); ++column) {
        if (m_source->cellText(column, row).contains(filter, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void TableViewModel::refresh(const std::function<void()> &change, bool filterWritten)
{
    // The old counts have to be read before change and rebuild run. Signals go out after
    // endResetModel, so their receivers see the finished rows.
    const int visibleBefore = rowCountReal();
    const int sourceBefore = m_sourceRowCount;
    beginResetModel();
    change();
    rebuild();
    endResetModel();
    if (filterWritten)
        emit filterChanged();
    notifyCounts(visibleBefore, sourceBefore);
}

void TableViewModel::notifyCounts(int visibleBefore, int sourceBefore)
{
    if (m_sourceRowCount != sourceBefore)
        emit sourceRowCountChanged();
    if (rowCountReal() != visibleBefore)
        emit rowCountRealChanged();
}
