#pragma once

#include <QSortFilterProxyModel>

// What the review's request/response table view shows of its source table:
// the rows filtered and sorted.
class TableViewModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit TableViewModel(QAbstractItemModel *source, QObject *parent = nullptr);
    ~TableViewModel() override;
};
