#pragma once

#include <QAbstractItemModel>
#include <QStringList>

// One role of every row a list model has loaded, as text, in row order.
inline QStringList modelColumn(const QAbstractItemModel &model, int role)
{
    QStringList values;
    for (int row = 0; row < model.rowCount(); ++row)
        values.append(model.data(model.index(row, 0), role).toString());
    return values;
}
