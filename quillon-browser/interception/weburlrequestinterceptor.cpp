#include "weburlrequestinterceptor.h"

#include "interception/capturestate.h"
#include "interception/imagestore.h"
#include "startup/configuration.h"

#include "enginebridge/engineuseragentpolicy.h"
#include "enginebridge/extendedrequestinfo.h"

#include <QDebug>
#include <QJsonArray>
#include <QMutexLocker>

#include <utility>

WebUrlRequestInterceptor::WebUrlRequestInterceptor(Configuration *configuration, QObject *parent)
    : ExtendedUrlRequestInterceptor(parent)
    , m_images(std::make_shared<ImageStore>())
    , m_configuration(configuration)
    , m_captureState(std::make_shared<CaptureState>())
{
}

WebUrlRequestInterceptor::~WebUrlRequestInterceptor() = default;

int WebUrlRequestInterceptor::profileIndexFor(const QString &storageName)
{
    if (storageName == QLatin1String("norva"))
        return MainProfile;
    if (storageName == QLatin1String("norva-split"))
        return SplitProfile;
    return -1;
}

void WebUrlRequestInterceptor::setController(QObject *controller)
{
    m_controller = controller;
}

void WebUrlRequestInterceptor::setAcquisitionDatabase(QSharedPointer<AcquisitionDatabase> database)
{
    m_database = std::move(database);
}

void WebUrlRequestInterceptor::setUserAgentPolicy(int profileIndex, const UserAgentPolicy &policy)
{
    if (profileIndex != MainProfile && profileIndex != SplitProfile) {
        qWarning() << "Ignoring the user-agent policy of unknown profile index" << profileIndex;
        return;
    }
    QMutexLocker lock(&m_policyLock);
    m_policies[profileIndex] = policy;
}

UserAgentPolicy WebUrlRequestInterceptor::userAgentPolicy(int profileIndex) const
{
    if (profileIndex != MainProfile && profileIndex != SplitProfile)
        return {};
    QMutexLocker lock(&m_policyLock);
    return m_policies[profileIndex];
}

// No social API response is captured in this build: every page has none.
SocialMetadataReader WebUrlRequestInterceptor::createSocialMetadataReader() const
{
    return [](const QUrl &) { return QJsonArray(); };
}

bool WebUrlRequestInterceptor::startHarRecording(const QString &, const QString &,
                                                 const QString &)
{
    qWarning().noquote() << "Application HAR recording is not available in this build";
    return false;
}

HarRecorder::Result WebUrlRequestInterceptor::finalizeHarCapture()
{
    return {};
}

void WebUrlRequestInterceptor::stopHarCapture()
{
    m_controller.clear();
    m_database.reset();
}

QList<ImageResource> WebUrlRequestInterceptor::imageResources() const
{
    return {};
}

void WebUrlRequestInterceptor::requestRecorded(const ExtendedRequestInfo &) {}

std::shared_ptr<BodyCaptureSink> WebUrlRequestInterceptor::createBodyCaptureSink(quint64, qint64,
                                                                                 const QUrl &)
{
    return nullptr;
}

bool WebUrlRequestInterceptor::responseMetadataReceived(qint64, const QString &,
                                                        const QByteArray &, const QString &,
                                                        qint64, qint64, bool)
{
    return true;
}

bool WebUrlRequestInterceptor::responseMetadataReceived(quint64, quint64, qint64,
                                                        const QString &, const QByteArray &,
                                                        const QString &, qint64, qint64, bool)
{
    return true;
}

void WebUrlRequestInterceptor::requestEndedWithoutResponse(const ExtendedRequestInfo &,
                                                           const QString &)
{
}

// The engine sends the profile agent by itself; a host agent exists only as
// the header set here, in the phase where the request can still be changed.
void WebUrlRequestInterceptor::interceptRequest(ExtendedRequestInfo &info)
{
    if (info.phase() != ExtendedRequestInfo::Phase::Intercept)
        return;
    const int profileIndex = profileIndexFor(info.profileStorageName());
    if (profileIndex < 0)
        return;
    QByteArray agent;
    {
        QMutexLocker lock(&m_policyLock);
        const UserAgentPolicy &policy = m_policies[profileIndex];
        agent = EngineUserAgentPolicy(policy.userAgent, policy.hostUserAgents)
                    .headerFor(info.requestUrl());
    }
    if (!agent.isEmpty())
        info.setHttpHeader(QByteArrayLiteral("User-Agent"), agent);
}
