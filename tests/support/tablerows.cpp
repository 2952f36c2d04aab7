#include "tablerows.h"

#include "cases/tables/tablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include <QObject>
#include <QVariant>

int rowOf(const TableViewModel *model, const char *property, const QString &id)
{
    const QList<QObject *> &rows = model->tableModel()->rows;
    for (int row = 0; row < rows.size(); ++row)
        if (!id.isEmpty() && rows.at(row)->property(property).toString() == id)
            return row;
    return -1;
}
