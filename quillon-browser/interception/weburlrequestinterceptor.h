#pragma once

#include "har/harrecorder.h"
#include "interception/useragentpolicy.h"
#include "socialcapture/socialmetadatareader.h"

#include "enginebridge/engineuseragentpolicy.h"
#include "enginebridge/extendedurlrequestinterceptor.h"

#include <QMutex>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class AcquisitionDatabase;

// The request interceptor of the browser's web profiles: installed on the
// default profile by the start-up and on the main ("norva") and split
// ("norva-split") profiles by the controller. It sends the host agents of
// each profile's user-agent policy. The application HAR and the social
// responses are not recorded in this build.
class WebUrlRequestInterceptor : public ExtendedUrlRequestInterceptor
{
    Q_OBJECT

public:
    enum ProfileIndex { MainProfile = 0, SplitProfile = 1 };

    explicit WebUrlRequestInterceptor(QObject *parent = nullptr);
    ~WebUrlRequestInterceptor() override;

    // The profile index of a profile storage name; -1 for any other profile.
    static int profileIndexFor(const QString &storageName);

    // Weak: the controller may go first.
    void setController(QObject *controller);
    void setAcquisitionDatabase(QSharedPointer<AcquisitionDatabase> database);

    // Stores the policy of profile 0 (main) or 1 (split); other indexes are
    // ignored. Requests of that profile get its host agents from then on.
    void setUserAgentPolicy(int profileIndex, const UserAgentPolicy &policy);
    UserAgentPolicy userAgentPolicy(int profileIndex) const;

    // Reads the social API responses captured for a page.
    SocialMetadataReader createSocialMetadataReader() const;

    // Starts the application HAR at path; false when it cannot be recorded.
    bool startHarRecording(const QString &path, const QString &version,
                           const QString &acquisitionId);
    // The outcome of the HAR; a default result when no recording runs.
    HarRecorder::Result finalizeHarCapture();
    // Finalises what is still open and drops the controller and the database.
    void stopHarCapture();

    void interceptRequest(ExtendedRequestInfo &info) override;

private:
    mutable QMutex m_policyMutex; // guards the policies of both profiles
    UserAgentPolicy m_policies[2];
    EngineUserAgentPolicy m_agentPolicies[2]; // the same, with normalised host keys
    QPointer<QObject> m_controller;
    QSharedPointer<AcquisitionDatabase> m_database;
};
