#include "useragentrequestinterceptor.h"

#include "enginebridge/engineuseragentpolicy.h"

UserAgentRequestInterceptor::UserAgentRequestInterceptor(QObject *profile,
                                                         QWebEngineUrlRequestInterceptor *next,
                                                         QObject *parent)
    : QWebEngineUrlRequestInterceptor(parent)
    , m_profile(profile)
    , m_next(next)
{
}

void UserAgentRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo &info)
{
    EngineUserAgentPolicy::forProfile(m_profile).applyTo(info);
    if (m_next)
        m_next->interceptRequest(info);
}
