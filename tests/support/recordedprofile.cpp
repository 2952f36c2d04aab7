/*
 * Sets up an in-memory browser profile and, as a separate step that can fail, attaches the
 * recorder that lives beside it.
 */
#include "recordedprofile.h"

#include "enginetestsupport.h"

RecordedProfile::RecordedProfile(const QString &storageName)
    : m_storageName(storageName)
    , m_profile(std::make_unique<QQuickWebEngineProfile>())
    , m_interceptor(std::make_unique<RecordingInterceptor>())
{
    m_profile->setStorageName(storageName);
    m_profile->setOffTheRecord(true);
    m_profile->setHttpCacheType(QQuickWebEngineProfile::NoCache);
}

bool RecordedProfile::install()
{
    // A failed installation returns false at once; waiting for the bridge makes sense only with
    // the interceptor on the profile.
    return m_interceptor->installOn(m_profile.get(), m_storageName)
           && EngineTestSupport::waitForBridge();
}

QQuickWebEngineProfile *RecordedProfile::profile() const
{
    return m_profile.get();
}

RecordingInterceptor *RecordedProfile::interceptor() const
{
    return m_interceptor.get();
}
