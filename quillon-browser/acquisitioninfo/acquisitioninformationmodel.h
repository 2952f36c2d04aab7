#pragma once

#include <QAbstractListModel>
#include <QString>

// The acquisition's evidence list and storage figures, read from its database
// and folders.
class AcquisitionInformationModel : public QAbstractListModel
{
    Q_OBJECT

public:
    AcquisitionInformationModel(const QString &acquisitionId, const QString &acquisitionDirectory,
                                const QString &evidenceRootDirectory,
                                const QString &acquisitionDbFile, QObject *parent = nullptr);
    ~AcquisitionInformationModel() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};
