/*
 * Keeps a table's column descriptions in parallel lists indexed by column number, all extended
 * together by addColumn. The getters check the number through hasColumn, so a column that does not
 * exist gives a neutral value.
 */
#include "cases/tables/tablemodel.h"

#include <QFont>

TableModel::TableModel()
    : fontMetrics(QSharedPointer<QFontMetrics>::create(
          QFont(QStringLiteral("times"), 11, QFont::Normal, false)))
{
}

TableModel::~TableModel() = default;

int TableModel::columnCount() const
{
    return int(columnTitles.size());
}

int TableModel::rowCount() const
{
    return int(rows.size());
}

int TableModel::kind(int column) const
{
    return hasColumn(column) ? columnKinds.at(column) : 0;
}

int TableModel::sortFlag(int column) const
{
    return hasColumn(column) ? sortDescending.at(column) : 0;
}

QString TableModel::title(int column) const
{
    return hasColumn(column) ? columnTitles.at(column) : QString();
}

void TableModel::setTitle(int column, const QString &title)
{
    if (hasColumn(column))
        columnTitles[column] = title;
}

void TableModel::addColumn(const QString &title, ColumnKind kind, int width)
{
    // Must come before the title is appended: columnCount() counts titles, so here it is still the
    // new column's index, 2 for the third column.
    columnWidths.insert(columnCount(), width);
    columnTitles.append(title);
    columnKinds.append(kind);
    sortDescending.append(0);
}

bool TableModel::hasColumn(int column) const
{
    return column >= 0 && column < columnCount();
}
