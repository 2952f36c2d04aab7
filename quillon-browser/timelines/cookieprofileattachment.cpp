#include "timelines/cookietimelinerecorderprivate.h"

bool CookieTimelineRecorder::Private::attachProfile(QQuickWebEngineProfile *, const QString &)
{
    return false;
}

void CookieTimelineRecorder::Private::completeStartupSnapshot(const QString &, quint64,
                                                              const QList<EngineCookie> &, bool)
{
}

void CookieTimelineRecorder::Private::handleProfileDestroyed(const QString &) {}

void CookieTimelineRecorder::Private::markIncompleteSnapshots() {}
