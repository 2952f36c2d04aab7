#pragma once

#include "recordingtimeline.h"

#include "traffic/timelines/cookietimeline.h"

// A cookie timeline that records the profiles attached and its sealing in
// BrowserHarness.
class RecordingCookieTimeline final : public RecordingTimeline<CookieTimeline>
{
public:
    RecordingCookieTimeline(const QString &sqlitePath, QObject *parent);

    bool attachProfile(QQuickWebEngineProfile *profile, const QString &profileId) override;
    QString sqliteFinalizationError() const override;
};
