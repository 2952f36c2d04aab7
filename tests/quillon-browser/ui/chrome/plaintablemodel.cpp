/*
 * Generates columns and cell texts from indexes and object names, with no stored data of its own.
 */
#include "plaintablemodel.h"

PlainTableModel::PlainTableModel(QList<QObject *> *rows, int columns, QObject *parent)
    : TableModel(rows, parent)
{
    for (int column = 0; column < columns; ++column) {
        m_columnTitles.append(QString(QChar(u'A' + column)));
        // With three columns the kinds are Text, Text, Image; a single column is Image.
        m_columnTypes.append(column == columns - 1 ? Image : Text);
        m_sortFlags.append(0);
    }
}

QString PlainTableModel::cellText(const int &column, QObject *row) const
{
    return row->objectName() + QLatin1Char(' ') + columnTitle(column);
}

bool PlainTableModel::setCell(const QModelIndex &, const QVariant &)
{
    return false;
}

void PlainTableModel::sortByColumn(int column)
{
    m_sortFlags[column] = 1 - m_sortFlags.at(column);
}
