/*
 * Joins two views of one request: Qt's early callback, which brings initiator, first party and
 * types, and the DevTools events, which the tracker turns into recorded hops, responses and
 * bodies. onIntercept files the Qt call with the correlator, and onRequestRecorded takes the match
 * out again to complete the hop before the virtual hook sees it. DevTools events go to the tracker
 * and then to the fetcher, which the tracker's signals also drive. The request gate, the set of
 * installed profiles and the one-time Fetch setup are shared by all interceptors of the process.
 */
#include "extendedurlrequestinterceptor.h"

#include "enginebridge/bodyfetcher.h"
#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/exchangetracker.h"
#include "enginebridge/interceptoradapter.h"
#include "enginebridge/profilecontextprobe.h"
#include "enginebridge/requestcorrelator.h"

#include <QDateTime>
#include <QJsonArray>
#include <QQuickWebEngineProfile>
#include <QTimer>
#include <QWebEngineProfile>

namespace {

// Period of tick: 250 ms, so about four passes a second over the tracker and the correlator.
constexpr int kTickMs = 250;

// A header of a Fetch.requestPaused header list (name compared without regard to case).
QString headerValueOf(const QJsonArray &headers, const QString &name)
{
    for (const QJsonValue &header : headers) {
        const QJsonObject entry = header.toObject();
        if (entry.value(QStringLiteral("name")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return entry.value(QStringLiteral("value")).toString();
    }
    // An absent header and an empty one give the same empty result; refusedAtRequestStage takes
    // both as no redirect.
    return {};
}

// The two profile classes share no base with this setter, so each is tried in turn. The cast gives
// null for a null or foreign object, which ends in false. A null interceptor takes the current one
// off the profile.
bool setProfileInterceptor(QObject *profile, QWebEngineUrlRequestInterceptor *interceptor)
{
    if (auto *widgets = qobject_cast<QWebEngineProfile *>(profile)) {
        widgets->setUrlRequestInterceptor(interceptor);
        return true;
    }
    if (auto *quick = qobject_cast<QQuickWebEngineProfile *>(profile)) {
        quick->setUrlRequestInterceptor(interceptor);
        return true;
    }
    return false;
}

} // namespace

ExtendedUrlRequestInterceptor::ExtendedUrlRequestInterceptor(QObject *parent)
    : QObject(parent)
    , m_tracker(new ExchangeTracker(this))
    , m_fetcher(new BodyFetcher(DevToolsClient::instance(), this))
    , m_correlator(std::make_unique<RequestCorrelator>())
    , m_timer(new QTimer(this))
{
    auto *client = DevToolsClient::instance();
    auto *registry = DevToolsSessionRegistry::instance();
    connect(registry, &DevToolsSessionRegistry::eventReceived, this,
            &ExtendedUrlRequestInterceptor::onEvent);
    connect(client, &DevToolsClient::eventReceived, this,
            &ExtendedUrlRequestInterceptor::onBrowserEvent);
    // One connection carries all sessions, so its loss ends them all.
    connect(client, &DevToolsClient::connectionLost, this, [this](const QString &reason) {
        m_tracker->endAllSessions(BodyCaptureEndReason::SourceError,
                                  QStringLiteral("devtools connection lost: %1").arg(reason));
    });
    connect(registry, &DevToolsSessionRegistry::sessionAttached, this,
            &ExtendedUrlRequestInterceptor::onSessionAttached);
    connect(registry, &DevToolsSessionRegistry::sessionDetached, this,
            &ExtendedUrlRequestInterceptor::onSessionDetached);

    // Requests take a detour through onRequestRecorded, which completes their data. Responses go
    // straight to the virtual responseRecorded; a pointer to a virtual method still reaches the
    // override.
    connect(m_tracker, &ExchangeTracker::requestRecorded, this,
            &ExtendedUrlRequestInterceptor::onRequestRecorded);
    connect(m_tracker, &ExchangeTracker::responseRecorded, this,
            &ExtendedUrlRequestInterceptor::responseRecorded);
    connect(m_tracker, &ExchangeTracker::requestEndedWithoutResponse, this,
            [this](const ExtendedRequestInfo::Data &request, const QString &errorText) {
                // Built from the data as the tracker sends it; the additions of onRequestRecorded
                // are not made here.
                requestEndedWithoutResponse(ExtendedRequestInfo(request), errorText);
            });
    connect(m_tracker, &ExchangeTracker::requestBodyRecorded, m_fetcher,
            [this](const ExtendedRequestInfo::Data &request, const QByteArray &bytes, bool complete) {
                // The switch is read at each signal, so turning capture off or on acts from the
                // next body, without reconnecting.
                if (m_bodyCapture)
                    m_fetcher->captureUpload(request, bytes, complete);
            });
    connect(m_tracker, &ExchangeTracker::responseBodyFinished, m_fetcher,
            [this](const TrackedResponse &response) {
                if (m_bodyCapture)
                    m_fetcher->captureResponse(response);
            });
    connect(m_tracker, &ExchangeTracker::responseBodyEnded, m_fetcher,
            [this](const TrackedResponse &response, BodyCaptureEndReason reason, qint64 netError,
                   const QString &text) {
                if (m_bodyCapture)
                    m_fetcher->endResponse(response, reason, netError, text);
            });
    // The virtual is called when a sink is wanted, not now, so a derived class's override is
    // reached although its constructor has not run yet.
    m_fetcher->setSinkFactory([this](quint64 captureId, qint64 requestId, const QUrl &url) {
        return createBodyCaptureSink(captureId, requestId, url);
    });
    connect(m_timer, &QTimer::timeout, this, &ExtendedUrlRequestInterceptor::tick);
    m_timer->start(kTickMs);
}

ExtendedUrlRequestInterceptor::~ExtendedUrlRequestInterceptor()
{
    // The keys are copied first because uninstallFrom removes entries from m_adapters during the
    // loop.
    const QList<QObject *> profiles = m_adapters.keys();
    for (QObject *profile : profiles)
        uninstallFrom(profile);
}

bool ExtendedUrlRequestInterceptor::installOn(QObject *profile, const QString &storageName)
{
    auto *adapter = new InterceptorAdapter(
        storageName, [this](ExtendedRequestInfo &info) { onIntercept(info); }, this);
    // A failed install leaves nothing behind: no profile has the adapter yet, so it can be deleted
    // at once.
    if (!setProfileInterceptor(profile, adapter)) {
        delete adapter;
        return false;
    }
    // On a second install for the same profile the new adapter is already set, so the profile does
    // not point at the old one when that is deleted.
    if (auto old = m_adapters.value(profile))
        old->deleteLater();
    // Must precede registerProfile: onSessionAttached and observes look the profile up here, and
    // would ignore a session announced during the registration.
    m_adapters.insert(profile, adapter);
    installedProfiles().insert(profile);
    // The pointer serves only as a key here, as the profile is already being destroyed and must
    // not be used.
    connect(profile, &QObject::destroyed, this, [this, profile] {
        m_adapters.remove(profile);
        installedProfiles().remove(profile);
    });
    // Runs before the profile is registered, so that the registry already holds the Fetch.enable
    // setup when it learns of the profile.
    setUpTextInterception();
    DevToolsSessionRegistry::instance()->registerProfile(profile, storageName);
    return true;
}

void ExtendedUrlRequestInterceptor::uninstallFrom(QObject *profile)
{
    // Taking the entry out first makes a second call, or one for a profile never installed here,
    // return without effect. Entries also go when their profile is destroyed, so
    // setProfileInterceptor gets no dead pointer.
    const QPointer<InterceptorAdapter> adapter = m_adapters.take(profile);
    if (!adapter)
        return;
    setProfileInterceptor(profile, nullptr);
    installedProfiles().remove(profile);
    DevToolsSessionRegistry::instance()->unregisterProfile(profile);
    adapter->deleteLater();
}

void ExtendedUrlRequestInterceptor::setBodyCaptureLimit(qint64 bytes)
{
    m_fetcher->setCaptureLimit(bytes);
}

void ExtendedUrlRequestInterceptor::setBodyCaptureSettle(std::function<void()> settle)
{
    m_fetcher->setSinkSettle(std::move(settle));
}

void ExtendedUrlRequestInterceptor::setBodyCaptureEnabled(bool enabled) { m_bodyCapture = enabled; }

void ExtendedUrlRequestInterceptor::numberCapturesAfter(quint64 captureId)
{
    m_tracker->numberAfter(captureId);
}

void ExtendedUrlRequestInterceptor::endBodiesInFlight(const QString &errorText)
{
    // The tracker goes first: what it emits while ending its sessions reaches the fetcher through
    // the constructor's connections, and endPending then ends whatever the fetcher still holds.
    m_tracker->endAllSessions(BodyCaptureEndReason::CaptureStopped, errorText);
    m_fetcher->endPending(BodyCaptureEndReason::CaptureStopped, errorText);
}

void ExtendedUrlRequestInterceptor::setRequestGate(RequestGate gate)
{
    requestGate() = std::move(gate);
}

// One gate for the process, made on first use. An empty function means that no gate is set.
ExtendedUrlRequestInterceptor::RequestGate &ExtendedUrlRequestInterceptor::requestGate()
{
    static RequestGate gate;
    return gate;
}

// True means that the pause has been answered with a failure and the caller must not answer it
// again; false leaves it to the caller to let the request go on.
bool ExtendedUrlRequestInterceptor::refusedAtRequestStage(const QString &sessionId,
                                                          const QJsonObject &params)
{
    const RequestGate &gate = requestGate();
    // A response stage reached through a network error has no redirect target to judge.
    if (!gate || params.contains(QStringLiteral("responseErrorReason")))
        return false;
    const QUrl url(params.value(QStringLiteral("request")).toObject()
                       .value(QStringLiteral("url")).toString());
    QUrl next = url;
    // A redirect held at the response stage is stopped before the engine follows it.
    if (params.contains(QStringLiteral("responseStatusCode"))) {
        const QString location = headerValueOf(
            params.value(QStringLiteral("responseHeaders")).toArray(), QStringLiteral("location"));
        // The status number is not examined: without a Location there is no next URL to ask about,
        // and the request's own URL was put to the gate at the request stage.
        if (location.isEmpty())
            return false;
        // A relative Location is resolved against the request's URL: for path /a/b, the value "c"
        // gives /a/c. An absolute one stays as it is.
        next = url.resolved(QUrl(location));
    }
    if (gate(next))
        return false;
    // The id is the one from the pause event and is valid in the session that sent it, so the
    // command goes to that session.
    DevToolsClient::instance()->send(
        QStringLiteral("Fetch.failRequest"),
        QJsonObject{{QStringLiteral("requestId"), params.value(QStringLiteral("requestId"))},
                    {QStringLiteral("errorReason"), QStringLiteral("BlockedByClient")}},
        sessionId);
    return true;
}

void ExtendedUrlRequestInterceptor::interceptRequest(ExtendedRequestInfo &) {}
void ExtendedUrlRequestInterceptor::requestRecorded(const ExtendedRequestInfo &) {}

void ExtendedUrlRequestInterceptor::requestEndedWithoutResponse(const ExtendedRequestInfo &,
                                                                const QString &)
{
}

std::shared_ptr<BodyCaptureSink>
ExtendedUrlRequestInterceptor::createBodyCaptureSink(quint64, qint64, const QUrl &)
{
    return nullptr;
}

bool ExtendedUrlRequestInterceptor::responseMetadataReceived(qint64, const QString &,
                                                             const QByteArray &, const QString &,
                                                             qint64, qint64, bool)
{
    return true;
}

bool ExtendedUrlRequestInterceptor::responseMetadataReceived(quint64, quint64, qint64,
                                                             const QString &, const QByteArray &,
                                                             const QString &, qint64, qint64, bool)
{
    return true;
}

// The result of responseMetadataReceived is not used. An override that does not call this version
// stops the metadata form from being called.
void ExtendedUrlRequestInterceptor::responseRecorded(const TrackedResponse &response)
{
    responseMetadataReceived(response.captureId, response.redirectIndex, response.requestId,
                             response.mimeType, response.headersRaw, response.remoteAddress,
                             response.requestSendTime, response.responseHeadersTime,
                             response.fromCache);
}

void ExtendedUrlRequestInterceptor::onIntercept(ExtendedRequestInfo &info)
{
    // The bridge's own probe requests are kept from the correlator and from derived classes;
    // onRequestRecorded drops them on the DevTools side with the same test.
    if (ProfileContextProbe::isProbeUrl(info.requestUrl()))
        return;
    RequestCorrelator::Intercepted call;
    call.profileStorageName = info.profileStorageName();
    call.method = info.requestMethod();
    call.url = info.requestUrl();
    call.timeMs = info.startTimeMs();
    call.firstPartyUrl = info.firstPartyUrl();
    call.initiator = info.initiator();
    call.resourceType = info.resourceType();
    call.navigationType = info.navigationType();
    // Filed before the hook runs, so the record exists even if the override blocks the request. A
    // record that is not taken is left to expire in tick.
    m_correlator->recordIntercept(call);
    interceptRequest(info);
}

bool ExtendedUrlRequestInterceptor::observes(const QString &sessionId) const
{
    QObject *profile = DevToolsSessionRegistry::instance()->profileForSession(sessionId);
    return profile && m_adapters.contains(profile);
}

// A session without a known profile gives null, which is not in the set, because installOn adds
// only objects that passed the profile cast.
bool ExtendedUrlRequestInterceptor::anyObserves(const QString &sessionId)
{
    QObject *profile = DevToolsSessionRegistry::instance()->profileForSession(sessionId);
    return installedProfiles().contains(profile);
}

void ExtendedUrlRequestInterceptor::setUpTextInterception()
{
    static bool done = false;
    // exchange returns the old value: false on the first call, which goes on, and true on later
    // ones. The gate is therefore read once, and one set afterwards adds no request-stage pattern.
    if (std::exchange(done, true))
        return;
    auto *registry = DevToolsSessionRegistry::instance();
    QJsonObject params = BodyFetcher::textInterceptionParams();
    if (requestGate()) {
        // The JSON array is a copy, so it has to be put back into params after the pattern is
        // added.
        QJsonArray patterns = params.value(QStringLiteral("patterns")).toArray();
        patterns.append(QJsonObject{{QStringLiteral("urlPattern"), QStringLiteral("*")},
                                    {QStringLiteral("requestStage"), QStringLiteral("Request")}});
        params.insert(QStringLiteral("patterns"), patterns);
    }
    registry->addSessionSetup(QStringLiteral("Fetch.enable"), params);
    // Every observed session pauses text responses, also those of profiles no
    // interceptor captures (or no longer does, or not yet known): those go on at
    // once, unless the request gate refuses them.
    connect(registry, &DevToolsSessionRegistry::eventReceived, registry,
            [](const QString &sessionId, const QString &method, const QJsonObject &params) {
                // Each pause needs one answer, or the request hangs. Observed sessions are left to
                // their interceptor's onEvent, and a refusal has already sent its own; only the
                // rest are continued. The registry is the context object, so this goes on after an
                // interceptor is gone.
                if (method != QLatin1String("Fetch.requestPaused") || anyObserves(sessionId)
                    || refusedAtRequestStage(sessionId, params))
                    return;
                DevToolsClient::instance()->send(
                    QStringLiteral("Fetch.continueRequest"),
                    QJsonObject{{QStringLiteral("requestId"),
                                 params.value(QStringLiteral("requestId"))}},
                    sessionId);
            });
}

// Raw pointers used only as keys; installOn adds them, and uninstallFrom or the profile's
// destruction removes them.
QSet<QObject *> &ExtendedUrlRequestInterceptor::installedProfiles()
{
    static QSet<QObject *> profiles;
    return profiles;
}

void ExtendedUrlRequestInterceptor::onEvent(const QString &sessionId, const QString &method,
                                            const QJsonObject &params)
{
    if (!observes(sessionId))
        return;
    // Comes before the capture check so that the gate holds with capture off too. A refused pause
    // reaches neither tracker nor fetcher.
    if (method == QLatin1String("Fetch.requestPaused") && refusedAtRequestStage(sessionId, params))
        return;
    // Switching capture off does not undo the Fetch setup, so pauses still arrive and have to be
    // released here. Other events go on, and metadata is still reported.
    if (!m_bodyCapture && method == QLatin1String("Fetch.requestPaused")) {
        m_fetcher->releasePaused(sessionId, params);
        return;
    }
    if (method == QLatin1String("Inspector.targetCrashed")) {
        endCrashed(sessionId);
        return;
    }
    // The tracker comes first, so the signals it emits for an event reach the fetcher before the
    // fetcher handles that event itself.
    m_tracker->handleEvent(sessionId, method, params);
    m_fetcher->handleEvent(sessionId, method, params);
}

void ExtendedUrlRequestInterceptor::onBrowserEvent(const QString &sessionId,
                                                   const QString &method,
                                                   const QJsonObject &params)
{
    // Only events of the browser connection itself, which have no session id, count here; they
    // name the page by target, hence the lookup.
    if (!sessionId.isEmpty() || method != QLatin1String("Target.targetCrashed"))
        return;
    const QString session = m_sessionByTarget.value(params.value(QStringLiteral("targetId")).toString());
    if (!session.isEmpty())
        endCrashed(session);
}

// The session's tab id and target entry stay, since a crash does not detach the session;
// onSessionDetached removes them.
void ExtendedUrlRequestInterceptor::endCrashed(const QString &sessionId)
{
    const QString text = QStringLiteral("the page's renderer crashed");
    m_tracker->endSession(sessionId, BodyCaptureEndReason::Aborted, text);
    m_fetcher->endSession(sessionId, BodyCaptureEndReason::Aborted, text);
}

void ExtendedUrlRequestInterceptor::onSessionAttached(const QString &sessionId,
                                                      const QString &targetId, QObject *profile)
{
    if (!m_adapters.contains(profile))
        return;
    // Numbers start at 1 and are not reused, so the 0 that a failed lookup gives means no known
    // tab. A page that attaches again gets a new number.
    m_tabIds.insert(sessionId, m_nextTabId++);
    m_sessionByTarget.insert(targetId, sessionId);
}

void ExtendedUrlRequestInterceptor::onSessionDetached(const QString &sessionId,
                                                      const QString &reason)
{
    const QString text = QStringLiteral("the page's DevTools session ended: %1").arg(reason);
    // The bodies are ended before the maps are cleared, so that a hop recorded during the ending
    // still finds its tab id.
    m_tracker->endSession(sessionId, BodyCaptureEndReason::SourceError, text);
    m_fetcher->endSession(sessionId, BodyCaptureEndReason::SourceError, text);
    m_tabIds.remove(sessionId);
    // The map runs from target to session, so the target is searched by value; for a session that
    // was never stored, nothing is removed.
    m_sessionByTarget.remove(m_sessionByTarget.key(sessionId));
}

// Takes its own copy of the data, because it fills in fields the tracker does not hand over.
void ExtendedUrlRequestInterceptor::onRequestRecorded(ExtendedRequestInfo::Data data)
{
    if (ProfileContextProbe::isProbeUrl(data.requestUrl))
        return;
    auto *registry = DevToolsSessionRegistry::instance();
    data.profileStorageName =
        registry->storageNameForProfile(registry->profileForSession(data.devToolsSessionId));
    data.browserTabId = m_tabIds.value(data.devToolsSessionId);
    // A view without this property yields 0, the value for an unknown renderer.
    if (QObject *view = registry->viewForSession(data.devToolsSessionId))
        data.rendererId = view->property("renderProcessPid").toLongLong();
    // The storage name is part of the lookup, so it must be filled in before this call.
    const RequestCorrelator::Match match = m_correlator->take(
        data.profileStorageName, data.requestMethod, data.requestUrl, data.startTimeMs);
    if (match.found) {
        data.firstPartyUrl = match.call.firstPartyUrl;
        data.initiator = match.call.initiator;
        data.resourceType = match.call.resourceType;
        data.navigationType = match.call.navigationType;
    }
    // Outside the test for a match, so that marks the correlator gives for a missing match are
    // recorded as well.
    for (const EngineFidelity mark : match.fidelity)
        addEngineFidelity(data.fidelity, mark);
    requestRecorded(ExtendedRequestInfo(data));
}

void ExtendedUrlRequestInterceptor::tick()
{
    m_tracker->advance();
    // Uses the same wall clock that stamped the intercepted calls, so their ages can be compared.
    m_correlator->expire(QDateTime::currentMSecsSinceEpoch());
}
