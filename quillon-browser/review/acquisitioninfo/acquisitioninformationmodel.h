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

    // No rows in this build.
    int rowCount(const QModelIndex & = QModelIndex()) const override { return 0; }
    QVariant data(const QModelIndex &, int = Qt::DisplayRole) const override { return {}; }
};
