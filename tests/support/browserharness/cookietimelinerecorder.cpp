#include "timelines/cookietimelinerecorder.h"

#include "browserharness.h"

#include <QQuickWebEngineProfile>

CookieTimelineRecorder::CookieTimelineRecorder(const QString &sqlitePath, QObject *parent, int)
    : QObject(parent)
    , m_sqlitePath(sqlitePath)
{
}

CookieTimelineRecorder::~CookieTimelineRecorder() = default;

bool CookieTimelineRecorder::attachProfile(QQuickWebEngineProfile *profile,
                                           const QString &profileId)
{
    if (!profile || m_finalized) {
        m_lastError = profile ? QStringLiteral("the cookie timeline is finalised")
                              : QStringLiteral("no profile");
        return false;
    }
    BrowserHarness::instance().attachedProfiles.append({profile, profileId});
    return true;
}

void CookieTimelineRecorder::finalize()
{
    m_finalized = BrowserHarness::instance().finishRecorder(QStringLiteral("cookie"), m_sqlitePath,
                                                            &m_finalizationError);
}
