#include "acquisitioninformationmodel.h"

#include <QDebug>

AcquisitionInformationModel::AcquisitionInformationModel(const QString &, const QString &,
                                                         const QString &, const QString &,
                                                         QObject *parent)
    : QAbstractListModel(parent)
{
    qWarning().noquote() << "The acquisition information is not available in this build";
}

AcquisitionInformationModel::~AcquisitionInformationModel() = default;
