#pragma once

#include <QAbstractTableModel>
#include <QList>

class AcquisitionDatabase;

// The review's table of the requests and responses captured during the
// acquisition, over the records the database loaded.
class RRTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    RRTableModel(QList<QObject *> &records, AcquisitionDatabase *database,
                 QObject *parent = nullptr);
    ~RRTableModel() override;

    // No rows in this build.
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return {}; }
};
