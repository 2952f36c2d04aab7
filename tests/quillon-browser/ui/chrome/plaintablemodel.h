#pragma once

#include "traffic/interception/tablemodel.h"

// Columns "A", "B", ... without stored widths over rows whose cells show the row's object name
// and the column's title; the last column is of the image kind, which no list of the system's
// own reports. For the layouts and kinds those lists do not give.
class PlainTableModel : public TableModel
{
    Q_OBJECT

public:
    PlainTableModel(QList<QObject *> *rows, int columns, QObject *parent = nullptr);

    QString cellText(const int &column, QObject *row) const override;
    // Nothing to mark in these rows: refused.
    bool setCell(const QModelIndex &sourceIndex, const QVariant &value) override;
    // The rows keep their order; only the direction alternates.
    void sortByColumn(int column) override;
};
