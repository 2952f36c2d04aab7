/*
 * Adds the cookie part to RecordingTimeline: accepted profiles are listed in BrowserHarness, and
 * the others are turned away with a reason.
 */
#include "recordingcookietimeline.h"

#include <QQuickWebEngineProfile>

RecordingCookieTimeline::RecordingCookieTimeline(const QString &sqlitePath, QObject *parent)
    : RecordingTimeline(QStringLiteral("cookie"), sqlitePath, parent)
{
}

bool RecordingCookieTimeline::attachProfile(QQuickWebEngineProfile *profile,
                                            const QString &profileId)
{
    // Tested before the finalization state, so a null profile gives "no profile" even once
    // finalization was asked.
    if (!profile)
        return refuse(QStringLiteral("no profile"));
    if (finalizationAsked())
        return refuse(QStringLiteral("the cookie timeline is finalised"));
    BrowserHarness::instance().attachedProfiles.append({profile, profileId});
    return true;
}

QString RecordingCookieTimeline::sqliteFinalizationError() const
{
    return sealingError();
}
