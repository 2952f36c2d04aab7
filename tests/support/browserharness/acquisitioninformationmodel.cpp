#include "review/acquisitioninfo/acquisitioninformationmodel.h"

#include "browserharness.h"

AcquisitionInformationModel::AcquisitionInformationModel(const QString &acquisitionId,
                                                         const QString &acquisitionDirectory,
                                                         const QString &evidenceRootDirectory,
                                                         const QString &acquisitionDbFile,
                                                         QObject *parent)
    : QAbstractListModel(parent)
{
    BrowserHarness::instance().record(
        QStringLiteral("AcquisitionInformationModel"),
        {acquisitionId, acquisitionDirectory, evidenceRootDirectory, acquisitionDbFile});
    setUp(acquisitionId, acquisitionDirectory, evidenceRootDirectory, acquisitionDbFile);
}

AcquisitionInformationModel::~AcquisitionInformationModel() = default;
