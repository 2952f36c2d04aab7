#include "tableviewmodel.h"

TableViewModel::TableViewModel(QAbstractItemModel *source, QObject *parent)
    : QSortFilterProxyModel(parent)
{
    setSourceModel(source);
}

TableViewModel::~TableViewModel() = default;
