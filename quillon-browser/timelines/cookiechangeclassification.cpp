/*
 * Accepts cookie changes without acting on them: no cause is named and no overwrite flushed.
 */
#include "timelines/cookietimelinerecorderprivate.h"

QString chromiumChangeCauseName(int)
{
    return {};
}

void CookieTimelineRecorder::Private::handleCookieChanged(
    const QString &, const EngineCookie &, int, const CookieChangeObserver::CauseEvidence &)
{
}

void CookieTimelineRecorder::Private::flushPendingOverwrites() {}
