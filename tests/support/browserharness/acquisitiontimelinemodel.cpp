#include "review/models/acquisitiontimelinemodel.h"

#include "browserharness.h"

AcquisitionTimelineModel::AcquisitionTimelineModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

AcquisitionTimelineModel::~AcquisitionTimelineModel() = default;

bool AcquisitionTimelineModel::open(const QString &evidenceDbPath, const QString &cookieDbPath,
                                    const QString &certificateDbPath)
{
    BrowserHarness::instance().record(QStringLiteral("AcquisitionTimelineModel::open"),
                                      {evidenceDbPath, cookieDbPath, certificateDbPath});
    return true;
}

void AcquisitionTimelineModel::close()
{
    BrowserHarness::instance().record(QStringLiteral("AcquisitionTimelineModel::close"));
}
