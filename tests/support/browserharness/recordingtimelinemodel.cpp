/*
 * Logs the opening, with its three paths in argument order, and the closing in BrowserHarness
 * under the base class's name, without calling the base implementation.
 */
#include "recordingtimelinemodel.h"

#include "browserharness.h"

bool RecordingTimelineModel::open(const QString &evidenceDbPath, const QString &cookieDbPath,
                                  const QString &certificateDbPath)
{
    BrowserHarness::instance().record(QStringLiteral("AcquisitionTimelineModel::open"),
                                      {evidenceDbPath, cookieDbPath, certificateDbPath});
    return true;
}

void RecordingTimelineModel::close()
{
    BrowserHarness::instance().record(QStringLiteral("AcquisitionTimelineModel::close"));
}
