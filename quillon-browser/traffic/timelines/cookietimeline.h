#pragma once

#include "traffic/timelines/sealedtimeline.h"

class QQuickWebEngineProfile;

// The cookie timeline as the session drives it: the profiles whose cookies it
// records, then its sealing.
class CookieTimeline : public SealedTimeline
{
public:
    // False (see lastError) when refused.
    virtual bool attachProfile(QQuickWebEngineProfile *profile, const QString &profileId) = 0;
    // Why the sealing failed; empty when it did not.
    virtual QString sqliteFinalizationError() const = 0;

protected:
    ~CookieTimeline() = default;
};
