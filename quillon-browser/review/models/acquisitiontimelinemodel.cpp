#include "acquisitiontimelinemodel.h"

#include <QDebug>

AcquisitionTimelineModel::AcquisitionTimelineModel(QObject *parent)
    : QAbstractListModel(parent)
{
    qWarning().noquote() << "The review timeline is not available in this build";
}

AcquisitionTimelineModel::~AcquisitionTimelineModel() = default;

bool AcquisitionTimelineModel::open(const QString &, const QString &, const QString &)
{
    return false;
}

void AcquisitionTimelineModel::close() {}
