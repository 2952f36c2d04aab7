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

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
