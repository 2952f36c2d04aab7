/*
 * Builds the profile first, then a fully bound interceptor, and installs the one on the other as
 * the last step before waiting for the bridge. A failing step returns at once, and the accessors
 * still hand out what was made up to then.
 */
#include "interceptedprofile.h"

#include "enginetestsupport.h"
#include "quillonfixture.h"

#include "traffic/interception/weburlrequestinterceptor.h"
#include "process/startup/configuration.h"

#include "session/sessioninfo.h"


InterceptedProfile::InterceptedProfile() = default;

InterceptedProfile::~InterceptedProfile() = default;

bool InterceptedProfile::start(QuillonFixture &fixture, QObject *controller,
                               QSharedPointer<AcquisitionDatabase> database,
                               const Options &options)
{
    m_profile = std::make_unique<QQuickWebEngineProfile>();
    m_profile->setStorageName(options.storageName);
    m_profile->setOffTheRecord(true);
    m_profile->setHttpCacheType(QQuickWebEngineProfile::NoCache);
    // As the controller does: the profile gets the agent, then the interceptor.
    if (!options.policy.userAgent.isNull())
        m_profile->setHttpUserAgent(options.policy.userAgent);
    m_interceptor = std::make_unique<WebUrlRequestInterceptor>(fixture.configuration().data());
    // Recording starts before the interceptor is installed, so no request of this profile can pass
    // before the HAR is open. An empty path skips the step and is no failure.
    if (!options.harPath.isEmpty()
        && !m_interceptor->startHarRecording(options.harPath, QStringLiteral("26.0.0"),
                                             fixture.session()->acquisitionId()))
        return false;
    m_interceptor->setController(controller);
    m_interceptor->setAcquisitionDatabase(database);
    m_interceptor->setUserAgentPolicy(WebUrlRequestInterceptor::MainProfile, options.policy);
    // The bridge is waited for only when the installation succeeded.
    return m_interceptor->installOn(m_profile.get(), options.storageName)
           && EngineTestSupport::waitForBridge();
}
