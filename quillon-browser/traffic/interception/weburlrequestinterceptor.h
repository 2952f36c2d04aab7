#pragma once

#include "traffic/har/harrecorder.h"
#include "evidence/recorder/imageresource.h"
#include "traffic/interception/useragentpolicy.h"
#include "capture/social/socialmetadatareader.h"

#include "enginebridge/extendedurlrequestinterceptor.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QPointer>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QString>

#include <memory>

class AcquisitionDatabase;
class Configuration;
class ImageStore;
class RequestResponse;

// The request interceptor of the browser's web profiles: installed on the
// default profile by the start-up and on the main ("norva") and split
// ("norva-split") profiles by the controller. Every request gets its profile's
// user agent and the configured content language; once the controller is
// bound, each request with its response is stored in the acquisition database
// (deep collection), described to the application HAR and, through the body
// sinks, has its bodies stored. In I2P mode it blocks what could leave the
// I2P route (see i2prequestguard.h). The engine calls it on the GUI thread,
// where it never waits for another thread.
class WebUrlRequestInterceptor : public ExtendedUrlRequestInterceptor
{
    Q_OBJECT

public:
    enum ProfileIndex { MainProfile = 0, SplitProfile = 1 };

    struct CaptureState; // capturestate.h

    // The configuration may be null: nothing is then ever recorded.
    explicit WebUrlRequestInterceptor(Configuration *configuration, QObject *parent = nullptr);
    ~WebUrlRequestInterceptor() override;

    // The profile index of a profile storage name: split when it contains
    // "split", main for every other name.
    static int profileIndexFor(const QString &storageName);

    // Weak: the controller may go first.
    void setController(QObject *controller);
    void setAcquisitionDatabase(QSharedPointer<AcquisitionDatabase> database);

    // Stores the policy of profile 0 (main) or 1 (split); other indexes are
    // ignored. Requests of that profile get its agents from then on.
    void setUserAgentPolicy(int profileIndex, const UserAgentPolicy &policy);
    UserAgentPolicy userAgentPolicy(int profileIndex) const;

    // Reads the social API responses captured for a page; any thread, also
    // after the interceptor stopped.
    SocialMetadataReader createSocialMetadataReader() const;
    // The image responses kept while "dumpImages" is on; any thread.
    QList<ImageResource> imageResources() const;

    // Starts the application HAR at path; false when it already runs or the
    // path is blank.
    bool startHarRecording(const QString &path, const QString &version,
                           const QString &acquisitionId,
                           HarRecorder::Route route = HarRecorder::Route::Direct);
    // Stops body capture and writes the HAR; a default result when no
    // recording runs. Leaves reporting to the caller.
    HarRecorder::Result finalizeHarCapture();
    // Finalises what is still open and unbinds everything; may run several times.
    void stopHarCapture();

    void interceptRequest(ExtendedRequestInfo &info) override;
    void requestRecorded(const ExtendedRequestInfo &info) override;
    std::shared_ptr<BodyCaptureSink> createBodyCaptureSink(quint64 captureId, qint64 requestId,
                                                           const QUrl &url) override;
    bool responseMetadataReceived(qint64 requestId, const QString &mimeType,
                                  const QByteArray &rawHeaders, const QString &remoteAddress,
                                  qint64 requestSendTime, qint64 responseHeadersTime,
                                  bool fromCache) override;
    bool responseMetadataReceived(quint64 captureId, quint64 redirectIndex, qint64 requestId,
                                  const QString &mimeType, const QByteArray &rawHeaders,
                                  const QString &remoteAddress, qint64 requestSendTime,
                                  qint64 responseHeadersTime, bool fromCache) override;
    void requestEndedWithoutResponse(const ExtendedRequestInfo &info,
                                     const QString &errorText) override;

private:
    // One response as the engine reported it; a capture id of "" is a legacy request.
    struct Response
    {
        QString captureId;
        qint64 redirectIndex = -1;
        qint64 requestId = 0;
        QString mimeType;
        QByteArray rawHeaders;
        QString remoteAddress;
        qint64 requestSendTime = 0;
        qint64 responseHeadersTime = 0;
        bool fromCache = false;
    };

    static SocialMetadataReader socialMetadataReader(std::shared_ptr<CaptureState> state);

    void guardRedirectHops(Configuration *configuration);
    void continueStoredNumbering(AcquisitionDatabase &database);
    bool recordResponse(const Response &response);
    RequestResponse *takePending(const QString &key);
    void installBodyReader();
    // Whether the agent differs from the profile's last one, which it becomes.
    bool noteAgent(bool split, const QString &agent);
    void followLastAgent(bool split, const QString &agent);
    // The queued notices of a changed agent to the controller and the configuration.
    void postAgentChange(bool split, const QUrl &url, const QString &agent, QObject *controller,
                         Configuration *configuration);

    // Image store (request URLs and kept image bodies, with their own lock).
    std::shared_ptr<ImageStore> m_images;
    // Exchanges waiting for their response, owned until handed over or released.
    QMap<QString, RequestResponse *> m_pending;
    QMutex m_pendingLock;
    // Guards the configuration, database, controller and HAR recorder.
    mutable QReadWriteLock m_bindingLock;
    QPointer<Configuration> m_configuration;
    QSharedPointer<AcquisitionDatabase> m_database;
    QPointer<QObject> m_controller;
    std::shared_ptr<HarRecorder> m_harRecorder;
    const std::shared_ptr<CaptureState> m_captureState;
    bool m_dumpImages = false;
    bool m_deepCollection = false;
    // Guards the policies, the last agents and the content language.
    mutable QMutex m_policyLock;
    UserAgentPolicy m_policies[2];
    QString m_lastDefaultAgent;
    QString m_lastSplitAgent;
    QString m_contentLanguage;
};
