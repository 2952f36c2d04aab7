/*
 * Constructs the model by passing its arguments to setUp(), which stores them and prepares the
 * storage timer; nothing is scanned here, so the list is empty until a refresh() has finished.
 */
#include "acquisitioninformationmodel.h"

AcquisitionInformationModel::AcquisitionInformationModel(const QString &acquisitionId,
                                                         const QString &acquisitionDirectory,
                                                         const QString &evidenceRootDirectory,
                                                         const QString &acquisitionDbFile,
                                                         QObject *parent)
    : QAbstractListModel(parent)
{
    setUp(acquisitionId, acquisitionDirectory, evidenceRootDirectory, acquisitionDbFile);
}

AcquisitionInformationModel::~AcquisitionInformationModel() = default;
