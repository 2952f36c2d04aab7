/*
 * Presents a shared TableModel to Qt's views, pads short tables with blank rows and handles
 * sorting and column widths. The rows live in the TableModel; this class changes them and sends
 * the matching model signals. setItems and sortByColumn both go through sortRows, which sends no
 * signal itself and therefore runs between beginResetModel and endResetModel. Cells reach the view
 * through data and cellData, where isRealRow keeps the padding rows from being looked up in the
 * list.
 */
#include "cases/tables/tableviewmodel.h"

#include "cases/tables/rowcomparison.h"
#include "cases/tables/tablemodel.h"

#include "foundation/util.h"

#include <algorithm>

namespace {

// The table always shows this many rows at least.
constexpr int ShownRowsMinimum = 10;
const QString DescendingIcon = QStringLiteral("qrc:/svg/order_descending");
const QString AscendingIcon = QStringLiteral("qrc:/svg/order_ascending");

} // namespace

TableViewModel::TableViewModel(QSharedPointer<TableModel> model)
    : QAbstractTableModel(nullptr), m_model(std::move(model))
{
}

int TableViewModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const int rows = m_model->rowCount();
    // Up to 10 real rows show as 10, and from there on one blank row follows the last: 11 real
    // rows show as 12.
    return rows <= ShownRowsMinimum ? ShownRowsMinimum : rows + 1;
}

int TableViewModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_model->columnCount();
}

QVariant TableViewModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    return cellData(index.row(), index.column(), role);
}

QVariant TableViewModel::cellData(int row, int column, int role) const
{
    switch (role) {
    case Qt::DisplayRole:
        // Padding rows have no object behind them, so they show the empty text.
        return isRealRow(row) ? m_model->cellText(column, m_model->rows.at(row)) : QString();
    case Qt::DecorationRole:
        // The flag is flipped after each sort, so 1 here means that the rows now stand in
        // descending order.
        return m_model->sortFlag(column) == 1 ? DescendingIcon : AscendingIcon;
    case TypeRole:
        return m_model->kind(column) == TableModel::Image ? QStringLiteral("image")
                                                          : QStringLiteral("text");
    case Qt::SizeHintRole:
        return m_model->columnWidths.value(column);
    case IntegrityAlteredRole:
        return isRealRow(row)
               && m_model->rows.at(row)->property("integrityAltered").toBool();
    default:
        return QVariant();
    }
}

bool TableViewModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::SizeHintRole)
        return false;
    // A width of -1 asks for the width of the column's longest text.
    setColumnWidth(index.column(), value.toInt());
    return true;
}

QVariant TableViewModel::headerData(int section, Qt::Orientation, int role) const
{
    return role == Qt::DisplayRole ? QVariant(m_model->title(section)) : QVariant();
}

bool TableViewModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // Changes no data itself: addItem has put the item into the model's rows before insertRow
    // leads here.
    beginInsertRows(parent, row, row + count - 1);
    endInsertRows();
    return true;
}

QHash<int, QByteArray> TableViewModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"},
            {IntegrityAlteredRole, "integrityAltered"},
            {Qt::SizeHintRole, "colSize"},
            {TypeRole, "type"}};
}

int TableViewModel::rowCountReal() const
{
    return m_model->rowCount();
}

void TableViewModel::setHeaderTitle(const int &column, const QString &title)
{
    m_model->setTitle(column, title);
}

QSharedPointer<TableModel> TableViewModel::tableModel() const
{
    return m_model;
}

int TableViewModel::addItem(QObject *item)
{
    m_model->rows.prepend(item);
    const int row = m_model->rowCount() - 1;
    insertRow(row);
    return row;
}

void TableViewModel::refresh()
{
    const int rows = m_model->rowCount();
    const int columns = m_model->columnCount();
    if (rows < 1 || columns < 1)
        return;
    // Covers the real rows alone, as the padding has nothing to refresh, and names just the two
    // roles that can differ, sparing views the rest.
    emit dataChanged(index(0, 0), index(rows - 1, columns - 1),
                     {Qt::DisplayRole, IntegrityAlteredRole});
}

void TableViewModel::sortByColumn(int column)
{
    beginResetModel();
    sortRows(column);
    endResetModel();
}

// Replaces the list without deleting the objects that were in it. With the flag of column 0 set to
// 0, the sort that follows always starts descending, whatever order was chosen before; the other
// columns keep their flags.
void TableViewModel::setItems(const QList<QObject *> &items)
{
    beginResetModel();
    m_model->rows = items;
    if (m_model->columnCount() > 0) {
        m_model->sortDescending[0] = 0;
        sortRows(0);
    }
    endResetModel();
}

void TableViewModel::refreshRow(int row)
{
    if (row < 0 || row >= rowCount())
        return;
    // Column 0 holds the identifier in the case, acquisition and evidence tables and is left out;
    // a table with fewer columns ends the loop earlier.
    for (int column = 1; column <= 5 && column < m_model->columnCount(); ++column) {
        const QModelIndex cell = index(row, column);
        emit dataChanged(cell, cell);
    }
}

void TableViewModel::refreshItem(QObject *item)
{
    // indexOf gives -1 for an object that is not in the table, which refreshRow turns away.
    if (item)
        refreshRow(int(m_model->rows.indexOf(item)));
}

void TableViewModel::clear()
{
    beginResetModel();
    // Done inside the reset, so that no view is told it may ask for cells while their objects are
    // going.
    Util::freeQObjectList(m_model->rows);
    endResetModel();
}

bool TableViewModel::isRealRow(int row) const
{
    return row >= 0 && row < m_model->rowCount();
}

void TableViewModel::sortRows(int column)
{
    if (column < 0 || column >= m_model->columnCount())
        return;
    // RowComparison reads the flag while it is still the old one: with 0 it sorts descending and
    // the flag becomes 1, and the next call sorts ascending and sets it back to 0. Rows with equal
    // values may change places, since std::sort is not stable.
    std::sort(m_model->rows.begin(), m_model->rows.end(), RowComparison(*m_model, column));
    int &flag = m_model->sortDescending[column];
    flag = flag == 1 ? 0 : 1;
}

// The table keeps its total width: the last column takes up the difference,
// keeping at least the minimum itself. A last column that fills what remains
// (-1) does so by itself.
void TableViewModel::setColumnWidth(int column, int width)
{
    QMap<int, int> &widths = m_model->columnWidths;
    const int minimum = m_model->minimumColumnWidth;
    // The minimum applies to measured widths as well: a longest text of 60 pixels still gives 100
    // with the default minimum.
    const int wanted = std::max(width == -1 ? longestTextWidth(column) : width, minimum);
    const int last = m_model->columnCount() - 1;
    const int old = widths.value(column);
    const int lastOld = widths.value(last);
    // If the last column fills the remaining width, nothing has to be taken from it; if this
    // column did so, it has no old width to reckon with.
    if (old == -1 || lastOld == -1) {
        widths[column] = wanted;
        return;
    }
    // With widths of 150 and 300 for this and the last column, asking for 200 leaves 250 for the
    // last. Asking for 400 would leave 50, below the minimum of 100, so the last gets 100 and this
    // column 350; the sum stays 450 both times.
    const int rest = lastOld + old - wanted;
    if (rest < minimum) {
        widths[last] = minimum;
        widths[column] = lastOld + old - minimum;
    } else {
        widths[last] = rest;
        widths[column] = wanted;
    }
}

// Of the first row with the most characters; 0 without rows.
int TableViewModel::longestTextWidth(int column) const
{
    QString longest;
    for (QObject *row : std::as_const(m_model->rows)) {
        const QString text = m_model->cellText(column, row);
        // Measures by characters and calls the font metrics once at the end, rather than for each
        // row.
        if (text.size() > longest.size())
            longest = text;
    }
    return longest.isEmpty() ? 0 : m_model->fontMetrics->horizontalAdvance(longest);
}
