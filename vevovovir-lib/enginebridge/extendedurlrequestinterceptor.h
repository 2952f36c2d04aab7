#pragma once

#include "enginebridge/bodycapturesink.h"
#include "enginebridge/extendedrequestinfo.h"
#include "enginebridge/trackedresponse.h"
#include "vevovovirlib_global.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <functional>
#include <memory>

class BodyFetcher;
class ExchangeTracker;
class InterceptorAdapter;
class QTimer;
class RequestCorrelator;

// Base of the request interceptors that need more than Qt 6.4 gives: ids, raw
// headers, response metadata and bodies, observed through DevTools. Qt calls
// interceptRequest before the engine has ids (block and setHttpHeader work
// there); requestRecorded follows at DevTools time once per request and redirect
// hop; then the response metadata of the hop, and the bodies through the sinks
// that createBodyCaptureSink hands out. Everything runs on the GUI thread but
// the sinks' calls, which run on the body fetcher's hand-off worker.
class VEVOVOVIRLIB_EXPORT ExtendedUrlRequestInterceptor : public QObject
{
    Q_OBJECT

public:
    explicit ExtendedUrlRequestInterceptor(QObject *parent = nullptr);
    ~ExtendedUrlRequestInterceptor() override;

    // Installs on a QWebEngineProfile or QQuickWebEngineProfile and registers the
    // profile with the session registry; false for any other object.
    bool installOn(QObject *profile, const QString &storageName);
    void uninstallFrom(QObject *profile);

    // Bodies above the limit are reported incomplete, not fetched (at most
    // 75,000,000 bytes: a DevTools message above 100 MiB drops the connection).
    void setBodyCaptureLimit(qint64 bytes);
    // Run on the sinks' worker after each burst of their calls; see BodyFetcher.
    void setBodyCaptureSettle(std::function<void()> settle);
    // Off: no body is read and responses are never paused.
    void setBodyCaptureEnabled(bool enabled);
    // Requests that start from now on get capture ids above the given one (the
    // highest one an earlier run stored).
    void numberCapturesAfter(quint64 captureId);
    // The capture stops: every body still on its way (its load not finished, or
    // its bytes not yet handed over) ends now, incomplete with the text, so that
    // none is left unreported. Returns once the sinks have taken every body.
    void endBodiesInFlight(const QString &errorText);

    // Whether a request may go out, for every page of the process (also before
    // the bridge knows a page's profile). Qt's interceptor cannot stop a
    // redirect hop here (block() on it is ignored): with a gate, every request
    // is also held at the DevTools request stage, redirect hops included, and
    // failed there when the gate refuses its URL; a redirect held at the
    // response stage is failed when the gate refuses its target. Set it before the first
    // installOn of the process: the engine's sessions are set up once.
    using RequestGate = std::function<bool(const QUrl &url)>;
    static void setRequestGate(RequestGate gate);

    // Whether this interceptor captures the session: its profile is installed here and
    // the registry observes the session.
    bool observes(const QString &sessionId) const;

    // Qt time, once per request and redirect hop.
    virtual void interceptRequest(ExtendedRequestInfo &info);
    // DevTools time, once per request and redirect hop, before its response.
    virtual void requestRecorded(const ExtendedRequestInfo &info);
    // Null: the body is not captured.
    virtual std::shared_ptr<BodyCaptureSink> createBodyCaptureSink(quint64 captureId,
                                                                   qint64 requestId,
                                                                   const QUrl &url);
    // Request-id form: never called by this layer, which always has capture ids.
    virtual bool responseMetadataReceived(qint64 requestId, const QString &mimeType,
                                          const QByteArray &rawHeaders,
                                          const QString &remoteAddress, qint64 requestSendTime,
                                          qint64 responseHeadersTime, bool fromCache);
    virtual bool responseMetadataReceived(quint64 captureId, quint64 redirectIndex,
                                          qint64 requestId, const QString &mimeType,
                                          const QByteArray &rawHeaders,
                                          const QString &remoteAddress, qint64 requestSendTime,
                                          qint64 responseHeadersTime, bool fromCache);
    // The whole response as observed, fidelity marks included; by default passes
    // it on to the capture form of responseMetadataReceived.
    virtual void responseRecorded(const TrackedResponse &response);
    // A recorded request hop that ended without a response (failed, blocked,
    // cancelled, or its session gone): no response metadata will follow for it.
    virtual void requestEndedWithoutResponse(const ExtendedRequestInfo &info,
                                             const QString &errorText);

private:
    void onIntercept(ExtendedRequestInfo &info);
    void onEvent(const QString &sessionId, const QString &method, const QJsonObject &params);
    void onBrowserEvent(const QString &sessionId, const QString &method,
                        const QJsonObject &params);
    void endCrashed(const QString &sessionId);
    void onSessionAttached(const QString &sessionId, const QString &targetId, QObject *profile);
    void onSessionDetached(const QString &sessionId, const QString &reason);
    void onRequestRecorded(ExtendedRequestInfo::Data data);
    // Whether an interceptor of this process captures the session's profile.
    static bool anyObserves(const QString &sessionId);
    static QSet<QObject *> &installedProfiles();
    static void setUpTextInterception();
    // Fails a held request whose URL, or whose redirect's target, the gate refuses.
    static bool refusedAtRequestStage(const QString &sessionId, const QJsonObject &params);
    static RequestGate &requestGate();
    void tick();

    ExchangeTracker *m_tracker;
    BodyFetcher *m_fetcher;
    std::unique_ptr<RequestCorrelator> m_correlator;
    QTimer *m_timer;
    QHash<QObject *, QPointer<InterceptorAdapter>> m_adapters;
    QHash<QString, qint64> m_tabIds; // session -> browser tab id
    QHash<QString, QString> m_sessionByTarget;
    qint64 m_nextTabId = 1;
    bool m_bodyCapture = true;
};
