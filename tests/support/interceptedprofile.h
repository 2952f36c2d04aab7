#pragma once

#include "traffic/interception/useragentpolicy.h"

#include <QQuickWebEngineProfile>
#include <QSharedPointer>
#include <QString>

#include <memory>

class AcquisitionDatabase;
class QObject;
class QuillonFixture;
class WebUrlRequestInterceptor;

// An off-the-record profile without HTTP cache whose requests pass the
// browser's own interceptor, bound as the controller binds it: to the
// fixture's configuration (read when start() makes the interceptor), a
// controller and an acquisition database, with the application HAR started
// when a path is given. Main thread only.
class InterceptedProfile
{
public:
    struct Options
    {
        QString storageName = QStringLiteral("norva");
        QString harPath; // empty: no HAR
        // Given to the profile and, as the main profile's policy, to the
        // interceptor; a null agent sets none.
        UserAgentPolicy policy;
    };

    InterceptedProfile();
    ~InterceptedProfile();
    InterceptedProfile(const InterceptedProfile &) = delete;
    InterceptedProfile &operator=(const InterceptedProfile &) = delete;

    // Makes and binds the interceptor, installs it and waits until the bridge
    // observes new pages; false when any step failed.
    bool start(QuillonFixture &fixture, QObject *controller,
               QSharedPointer<AcquisitionDatabase> database, const Options &options);

    QQuickWebEngineProfile *profile() const { return m_profile.get(); }
    WebUrlRequestInterceptor *interceptor() const { return m_interceptor.get(); }

private:
    std::unique_ptr<QQuickWebEngineProfile> m_profile;
    // Destroyed before the profile: it uninstalls itself from it.
    std::unique_ptr<WebUrlRequestInterceptor> m_interceptor;
};
