#pragma once

#include <QDateTime>

class QObject;
class TableModel;

// Orders the rows of a table by one column as the column's kind says: dates as
// points in time, numbers as decimal integers, everything else by the UTF-16
// code units of the cell texts. Ascending while the column's sort flag is 1,
// descending while it is 0.
class RowComparison
{
public:
    RowComparison(const TableModel &model, int column);

    // True when first goes before second.
    bool operator()(QObject *first, QObject *second) const;

private:
    // Below, equal to or above zero as first's value is smaller, equal or greater.
    int compare(QObject *first, QObject *second) const;
    qint64 number(QObject *row) const;
    static QDateTime date(QObject *row);

    const TableModel &m_model;
    int m_column;
    int m_kind;
    bool m_ascending;
};
