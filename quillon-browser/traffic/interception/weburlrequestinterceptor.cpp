/*
 * Sets the headers of outgoing requests, blocks refused addresses in I2P mode and records the
 * traffic for the HAR, the image store and the database. interceptRequest acts before sending;
 * requestRecorded later parks an exchange in m_pending, where recordResponse completes it or
 * requestEndedWithoutResponse drops it. m_bindingLock guards the controller, database,
 * configuration and recorder, m_policyLock the agents and m_pendingLock the parked exchanges.
 * Where two locks are nested, the binding lock is taken first. The capture state has its own lock,
 * as body sinks and the social reader share it.
 */
#include "weburlrequestinterceptor.h"

#include "traffic/interception/acquisitionbodycapturesink.h"
#include "traffic/interception/acquisitionbodychunkreader.h"
#include "traffic/interception/capturekeys.h"
#include "traffic/interception/capturestate.h"
#include "traffic/interception/i2prequestguard.h"
#include "traffic/interception/imagestore.h"
#include "traffic/interception/socialresponsereader.h"
#include "evidence/recorder/evidencecontroller.h"
#include "custody/chain/chainofcustody.h"
#include "custody/chain/eventhandover.h"
#include "process/startup/configuration.h"

#include "enginebridge/engineuseragentpolicy.h"
#include "enginebridge/extendedrequestinfo.h"

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/requestresponse.h"
#include "foundation/enums.h"
#include "traffic/interception/interceptionlog.h"

#include <QDebug>
#include <QMetaObject>
#include <QMutexLocker>
#include <QReadLocker>
#include <QWriteLocker>

#include <limits>
#include <utility>

namespace {

// Redirect indexes are stored as qint64, where a larger value would turn negative and could
// collide with the -1 that stands for "no index".
constexpr quint64 MaxRedirectIndex = quint64(std::numeric_limits<qint64>::max());
const QString CreatorName = QStringLiteral("Sablonet");

bool refusedByI2pGuard(const Configuration *configuration, const QUrl &url)
{
    return configuration && configuration->i2pEnabled && !isAllowedOnI2pRoute(url);
}

// On the controller's thread.
void recordAgentChange(QObject *controller, const QString &description, const QString &url,
                       const QString &agent)
{
    // A controller of another type, or one without a chain of custody, records nothing.
    auto *evidence = dynamic_cast<EvidenceController *>(controller);
    ChainOfCustody *custody = evidence ? evidence->chainOfCustody() : nullptr;
    if (!custody)
        return;
    auto *event = new Event(Enums::EventType::System, description, url, QString(), agent,
                            QString(), QString(), QString(), Enums::EvidenceType::UA);
    custody->Add(moveEventToModelThread(evidence->eventModel(), event), true);
}

HarRecorder::RequestInfo harRequestOf(const ExtendedRequestInfo &info, const QString &captureId)
{
    HarRecorder::RequestInfo request;
    request.captureId = captureId;
    request.redirectIndex = qint64(info.redirectIndex());
    request.requestId = quint64(info.requestId());
    // The engine's own send time: this call comes later, at DevTools time.
    request.startedMs = info.startTimeMs();
    request.method = QString::fromLatin1(info.requestMethod());
    request.url = info.requestUrl();
    request.rawHeaders = QString::fromLatin1(info.headersRaw());
    return request;
}

// Holds only the request half; recordResponse adds times, MIME type, response headers and remote
// address. The caller owns the object until it goes to the database or is deleted.
RequestResponse *exchangeOf(const ExtendedRequestInfo &info, const QString &captureId)
{
    auto *exchange = new RequestResponse(
        uint32_t(info.requestId()), QString::fromLatin1(info.headersRaw()),
        int(info.resourceType()), int(info.navigationType()),
        QString::fromLatin1(info.requestMethod()), info.requestUrl(), info.firstPartyUrl(),
        info.initiator(), 0, 0);
    exchange->setCaptureId(captureId);
    exchange->setRedirectIndex(qint64(info.redirectIndex()));
    return exchange;
}

} // namespace

// A null configuration is allowed: both capture options are then off, and no agents are read or
// followed.
WebUrlRequestInterceptor::WebUrlRequestInterceptor(Configuration *configuration, QObject *parent)
    : ExtendedUrlRequestInterceptor(parent)
    , m_images(std::make_shared<ImageStore>())
    , m_configuration(configuration)
    , m_captureState(std::make_shared<CaptureState>())
    , m_dumpImages(configuration && configuration->dumpImages)
    , m_deepCollection(configuration && configuration->deepCollection)
{
    m_captureState->deepCollection = m_deepCollection;
    m_captureState->noteTakesBodies();
    // The sinks' worker commits the whole bodies of each burst together.
    m_captureState->groupsWholeBodies = true;
    // The callback holds the shared state and not this object, so it does not depend on the
    // interceptor's lifetime.
    setBodyCaptureSettle([state = m_captureState] { state->settle(); });
    // The state learns of the image store only when images are to be kept.
    if (m_dumpImages)
        m_captureState->images = m_images;
    if (!configuration)
        return;
    if (configuration->i2pEnabled)
        guardRedirectHops(configuration);
    {
        QReadLocker binding(&m_bindingLock);
        QMutexLocker lock(&m_policyLock);
        m_lastDefaultAgent = configuration->lastDefaultAgent();
        m_lastSplitAgent = configuration->lastSplitAgent();
        m_contentLanguage = configuration->contentLanguage;
    }
    const QPointer<Configuration> guard(configuration);
    // The last agents can also be changed through the configuration. Following them keeps
    // noteAgent comparing with the current value, so it does not report a change that is already
    // known.
    connect(configuration, &Configuration::lastDefaultAgentChanged, this, [this, guard] {
        if (guard)
            followLastAgent(false, guard->lastDefaultAgent());
    });
    connect(configuration, &Configuration::lastSplitAgentChanged, this, [this, guard] {
        if (guard)
            followLastAgent(true, guard->lastSplitAgent());
    });
}

WebUrlRequestInterceptor::~WebUrlRequestInterceptor()
{
    stopHarCapture();
}

// Qt's interceptor sees a redirect hop to a refused address but cannot stop
// it on this platform: the bridge fails such hops at the DevTools request stage.
void WebUrlRequestInterceptor::guardRedirectHops(Configuration *configuration)
{
    const QPointer<Configuration> guard(configuration);
    // The gate answers whether a URL may go on, hence the negation. The configuration is consulted
    // at each call, not once here.
    setRequestGate([guard](const QUrl &url) { return !refusedByI2pGuard(guard, url); });
    qCInfo(lcInterception).noquote() << "I2P mode: a redirect to a refused address is failed through the "
                         "bridge, which holds every new view before its first request";
}

int WebUrlRequestInterceptor::profileIndexFor(const QString &storageName)
{
    // The match is case-sensitive, and a name without "split" counts as the main profile.
    return storageName.contains(QLatin1String("split")) ? SplitProfile : MainProfile;
}

void WebUrlRequestInterceptor::setController(QObject *controller)
{
    // The write lock waits for requests in progress, which use the controller under the read lock.
    QWriteLocker binding(&m_bindingLock);
    m_controller = controller;
}

void WebUrlRequestInterceptor::setAcquisitionDatabase(QSharedPointer<AcquisitionDatabase> database)
{
    // The numbering moves on before the database is published, so exchanges stored in it through
    // this object follow the ids it already holds.
    if (database)
        continueStoredNumbering(*database);
    QWriteLocker binding(&m_bindingLock);
    m_database = std::move(database);
    // Needs m_database set and the write lock held. startHarRecording calls it too, because the
    // recorder and the database can arrive in either order.
    installBodyReader();
    QMutexLocker state(&m_captureState->lock);
    m_captureState->database = m_database;
    m_captureState->noteTakesBodies();
    // The listed responses refer to bodies in the previous database, so they are dropped together
    // with it.
    m_captureState->socialResponses.clear();
}

// A run on an acquisition that already holds captured traffic (runs append) keys
// its exchanges and bodies after the earlier runs' ones: a reused id would be
// refused by the body store and tie this run's bodies to the earlier rows.
void WebUrlRequestInterceptor::continueStoredNumbering(AcquisitionDatabase &database)
{
    const RequestResponseBodyStore::CaptureIdResult last = database.lastRequestResponseCaptureId();
    if (last.code == RequestResponseBodyStore::ErrorCode::Ok)
        numberCapturesAfter(last.captureId);
    else if (last.code != RequestResponseBodyStore::ErrorCode::Unavailable)
        qCWarning(lcInterception).noquote()
            << "Unable to read the capture ids of earlier runs:" << last.message;
}

void WebUrlRequestInterceptor::setUserAgentPolicy(int profileIndex, const UserAgentPolicy &policy)
{
    // The index addresses the policy array directly, so an unknown one must be turned away first.
    if (profileIndex != MainProfile && profileIndex != SplitProfile) {
        qCWarning(lcInterception) << "Ignoring the user-agent policy of unknown profile index" << profileIndex;
        return;
    }
    QMutexLocker lock(&m_policyLock);
    m_policies[profileIndex] = policy;
}

UserAgentPolicy WebUrlRequestInterceptor::userAgentPolicy(int profileIndex) const
{
    // An unknown profile gets an empty policy, whose null user agent interceptRequest treats as
    // "leave the engine's agent alone".
    if (profileIndex != MainProfile && profileIndex != SplitProfile)
        return {};
    QMutexLocker lock(&m_policyLock);
    return m_policies[profileIndex];
}

SocialMetadataReader WebUrlRequestInterceptor::createSocialMetadataReader() const
{
    return socialMetadataReader(m_captureState);
}

SocialMetadataReader
WebUrlRequestInterceptor::socialMetadataReader(std::shared_ptr<CaptureState> state)
{
    // The reader shares ownership of the state, so it can outlive the interceptor. After
    // stopHarCapture it finds no database there and returns an empty array.
    return [state = std::move(state)](const QUrl &page) {
        return readCapturedSocialResponses(state, page);
    };
}

QList<ImageResource> WebUrlRequestInterceptor::imageResources() const
{
    QSharedPointer<AcquisitionDatabase> database;
    {
        // Only the pointer is copied under the lock. The images are read without it, so a long
        // read does not hold up setAcquisitionDatabase or shutdown.
        QReadLocker binding(&m_bindingLock);
        database = m_database;
    }
    return m_images->read(database);
}

// The recorder's document has no member for the acquisition id: the HAR is
// tied to its acquisition by its place and its hash in the evidence.
bool WebUrlRequestInterceptor::startHarRecording(const QString &path, const QString &version,
                                                 const QString & /*acquisitionId*/,
                                                 HarRecorder::Route route)
{
    QWriteLocker binding(&m_bindingLock);
    // stopHarCapture leaves m_harRecorder set, so one interceptor records at most one HAR, and a
    // later start returns false.
    if (m_harRecorder || path.trimmed().isEmpty())
        return false;
    m_harRecorder = std::make_shared<HarRecorder>(path, CreatorName, version, route);
    installBodyReader();
    // The body sinks see the recorder through the shared state, so it is published there as well,
    // and takesBodies is brought up to date under the same lock.
    QMutexLocker state(&m_captureState->lock);
    m_captureState->harRecorder = m_harRecorder;
    m_captureState->noteTakesBodies();
    return true;
}

HarRecorder::Result WebUrlRequestInterceptor::finalizeHarCapture()
{
    // Bodies the engine is still handing over end before the sinks stop taking
    // them: otherwise the record would say they were never observed.
    endBodiesInFlight(QStringLiteral("body capture stopped during acquisition shutdown"));
    // Captures stop before the recorder closes, so bodies no longer arrive while the HAR is being
    // written.
    m_captureState->stopAllCaptures();
    std::shared_ptr<HarRecorder> recorder;
    {
        // The lock covers only the copy; closing and finalising may take long and must not block
        // the request callbacks.
        QReadLocker binding(&m_bindingLock);
        recorder = m_harRecorder;
    }
    if (!recorder)
        return {};
    recorder->close();
    return recorder->finalize();
}

void WebUrlRequestInterceptor::stopHarCapture()
{
    // Body capture stops first, inside the finalisation.
    const HarRecorder::Result result = finalizeHarCapture();
    // A result without a path is passed over in silence, since that is what a run without a
    // recorder gives.
    if (!result.path.isEmpty() && !result.ok)
        qCWarning(lcInterception).noquote() << "Unable to finalize HAR capture:" << result.error;
    {
        // Once this lock has been held, requestRecorded finds no configuration and returns early.
        // No exchange is therefore added to m_pending after the swap below, which makes the order
        // of these steps matter.
        QWriteLocker binding(&m_bindingLock);
        m_controller.clear();
        m_database.reset();
        m_configuration.clear();
    }
    {
        QMutexLocker state(&m_captureState->lock);
        m_captureState->database.reset();
        m_captureState->harRecorder.reset();
        m_captureState->noteTakesBodies();
        m_captureState->socialResponses.clear();
    }
    QMap<QString, RequestResponse *> pending;
    {
        QMutexLocker lock(&m_pendingLock);
        // Swapping empties the shared map in one step, so a late recordResponse cannot take an
        // exchange that is deleted here.
        pending.swap(m_pending);
    }
    // deleteLater leaves the deletion to the thread each exchange lives in, which need not be this
    // one.
    for (RequestResponse *exchange : std::as_const(pending))
        exchange->deleteLater();
}

// Qt time: the only phase in which the request can still be blocked or
// changed; ids and raw headers come later, in requestRecorded.
void WebUrlRequestInterceptor::interceptRequest(ExtendedRequestInfo &info)
{
    // Held to the end of the method, so setController and stopHarCapture wait until this request
    // has been dealt with.
    QReadLocker binding(&m_bindingLock);
    Configuration *configuration = m_configuration.data();
    // Tested before the controller check, so a refused address is blocked even while no controller
    // is bound.
    if (refusedByI2pGuard(configuration, info.requestUrl())) {
        info.block(true);
        return;
    }
    QObject *controller = m_controller.data();
    if (!controller || !configuration)
        return;
    const bool split = profileIndexFor(info.profileStorageName()) == SplitProfile;
    UserAgentPolicy policy;
    QString contentLanguage;
    {
        // Policy and language are copied in one locked step, so the whole request uses one
        // consistent policy even if setUserAgentPolicy replaces it meanwhile.
        QMutexLocker lock(&m_policyLock);
        policy = m_policies[split ? SplitProfile : MainProfile];
        contentLanguage = m_contentLanguage;
    }
    // The key must have the same form as the keys of hostUserAgents, or the lookup below would
    // miss and fall back to the general agent.
    const QString hostKey = EngineUserAgentPolicy::hostKey(info.requestUrl().host(QUrl::FullyDecoded));
    // With general agent A and an entry B for one host, requests to that host get B and all others
    // get A.
    const QString agent = policy.hostUserAgents.value(hostKey, policy.userAgent);
    // A null agent means that no policy was set. noteAgent stands last because it also stores the
    // agent, which must not happen when none is going to be sent.
    if (!policy.userAgent.isNull() && noteAgent(split, agent)) {
        // The form is used for the log only. Web-app hosts are tested first, since such a host can
        // have an entry in hostUserAgents too.
        const QString form = policy.webAppHosts.contains(hostKey)       ? QStringLiteral("webapp")
                             : policy.hostUserAgents.contains(hostKey) ? QStringLiteral("default")
                                                                       : policy.source;
        qCDebug(lcInterception) << "setting UA form" << form << agent << split << hostKey;
        postAgentChange(split, info.requestUrl(), agent, controller, configuration);
    }
    if (!policy.userAgent.isNull())
        info.setHttpHeader(QByteArrayLiteral("User-Agent"), agent.toUtf8());
    if (!contentLanguage.isEmpty()) {
        info.setHttpHeader(QByteArrayLiteral("Accept-Language"), contentLanguage.toUtf8());
        info.setHttpHeader(QByteArrayLiteral("Content-Language"), contentLanguage.toUtf8());
    }
}

// DevTools time, once per request and redirect hop, with its ids.
void WebUrlRequestInterceptor::requestRecorded(const ExtendedRequestInfo &info)
{
    QReadLocker binding(&m_bindingLock);
    const Configuration *configuration = m_configuration.data();
    if (!m_controller || !configuration || refusedByI2pGuard(configuration, info.requestUrl()))
        return;
    if (m_dumpImages)
        m_images->noteRequest(info.requestId(), info.requestUrl());
    // Checked before the casts to qint64 below. The image store has already noted the request, as
    // it does not use the redirect index.
    if (info.redirectIndex() > MaxRedirectIndex) {
        qCWarning(lcInterception) << "Ignoring request metadata with an unsupported redirect index";
        return;
    }
    const QString captureId = captureIdText(info.captureId());
    // The HAR gets the request with or without deep collection; only the database exchange below
    // depends on that option.
    if (m_harRecorder)
        m_harRecorder->recordRequest(harRequestOf(info, captureId));
    if (!m_database || !m_deepCollection)
        return;
    RequestResponse *earlier = nullptr;
    {
        QMutexLocker lock(&m_pendingLock);
        // The redirect index is part of the key, so the hops of one request wait side by side: a
        // single redirect leaves exchanges for index 0 and index 1.
        const QString key =
            pendingExchangeKey(captureId, qint64(info.redirectIndex()), info.requestId());
        // An exchange already waiting under this key is taken out first, because insert would
        // overwrite its pointer and nobody would delete it.
        earlier = m_pending.take(key);
        m_pending.insert(key, exchangeOf(info, captureId));
    }
    if (earlier)
        earlier->deleteLater();
}

std::shared_ptr<BodyCaptureSink>
WebUrlRequestInterceptor::createBodyCaptureSink(quint64 captureId, qint64 requestId,
                                                const QUrl &url)
{
    // Bodies of other schemes, such as data or blob, are not captured.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return nullptr;
    if (!m_captureState || captureId == 0 || requestId < 0 || !m_captureState->takesBodies)
        return nullptr;
    // The sink checks again, under the lock, when the body starts.
    return std::make_shared<AcquisitionBodyCaptureSink>(m_captureState, captureId, requestId);
}

bool WebUrlRequestInterceptor::responseMetadataReceived(qint64 requestId, const QString &mimeType,
                                                        const QByteArray &rawHeaders,
                                                        const QString &remoteAddress,
                                                        qint64 requestSendTime,
                                                        qint64 responseHeadersTime, bool fromCache)
{
    // This form carries no capture id or redirect index, so an empty id and -1 take their places
    // in the key.
    return recordResponse({QString(), -1, requestId, mimeType, rawHeaders, remoteAddress,
                           requestSendTime, responseHeadersTime, fromCache});
}

bool WebUrlRequestInterceptor::responseMetadataReceived(
    quint64 captureId, quint64 redirectIndex, qint64 requestId, const QString &mimeType,
    const QByteArray &rawHeaders, const QString &remoteAddress, qint64 requestSendTime,
    qint64 responseHeadersTime, bool fromCache)
{
    // requestRecorded skipped such a hop too, so no exchange is waiting for this response.
    if (redirectIndex > MaxRedirectIndex)
        return true;
    return recordResponse({captureIdText(captureId), qint64(redirectIndex), requestId, mimeType,
                           rawHeaders, remoteAddress, requestSendTime, responseHeadersTime,
                           fromCache});
}

// The hop failed, was blocked or cancelled: no response will ever complete
// its exchange. The HAR keeps the request as recorded.
void WebUrlRequestInterceptor::requestEndedWithoutResponse(const ExtendedRequestInfo &info,
                                                           const QString & /*errorText*/)
{
    if (info.redirectIndex() > MaxRedirectIndex)
        return;
    // Taking the exchange out keeps m_pending from growing with failed requests. The result is
    // null when requestRecorded parked nothing for this hop.
    RequestResponse *exchange = takePending(pendingExchangeKey(
        captureIdText(info.captureId()), qint64(info.redirectIndex()), info.requestId()));
    if (exchange)
        exchange->deleteLater();
}

// Completes the parked exchange with its response half and hands it to the database. It returns
// true on every path, also when there was nothing to complete.
bool WebUrlRequestInterceptor::recordResponse(const Response &response)
{
    QReadLocker binding(&m_bindingLock);
    if (m_dumpImages)
        m_images->noteResponse(response.requestId, response.mimeType);
    // The HAR gets the response even when no exchange is waiting, as happens without deep
    // collection.
    if (m_harRecorder) {
        m_harRecorder->recordResponse(
            {response.captureId, response.redirectIndex, quint64(response.requestId),
             response.mimeType, QString::fromLatin1(response.rawHeaders),
             response.remoteAddress, response.requestSendTime, response.responseHeadersTime,
             response.fromCache});
    }
    // From here on this method owns the exchange, so each way out must either delete it or hand it
    // over.
    RequestResponse *exchange = takePending(
        pendingExchangeKey(response.captureId, response.redirectIndex, response.requestId));
    if (!exchange)
        return true;
    // The database may have been unbound since the request was recorded.
    if (!m_database || !m_deepCollection) {
        exchange->deleteLater();
        return true;
    }
    // All fields are filled before AddRequestResponse; the exchange is not touched after that
    // call.
    exchange->requestTime = response.requestSendTime;
    exchange->responseTime = response.responseHeadersTime;
    exchange->setResponseMimeType(response.mimeType);
    exchange->setResponseRawHeaders(QString::fromLatin1(response.rawHeaders));
    // fromUserInput also accepts text without a scheme, such as a bare IP address.
    exchange->setRemoteAddress(QUrl::fromUserInput(response.remoteAddress, QString()));
    m_database->AddRequestResponse(exchange);
    return true;
}

RequestResponse *WebUrlRequestInterceptor::takePending(const QString &key)
{
    QMutexLocker lock(&m_pendingLock);
    // Taking removes the entry under the lock, so only one caller ever receives a given exchange;
    // an unknown key gives null.
    return m_pending.take(key);
}

// The caller holds the binding lock for writing.
void WebUrlRequestInterceptor::installBodyReader()
{
    // Does nothing until both parts exist. The reader shares ownership of the database, so the
    // recorder can still fetch bodies while it finalises.
    if (m_harRecorder && m_database)
        m_harRecorder->setBodyChunkReader(std::make_shared<AcquisitionBodyChunkReader>(m_database));
}

bool WebUrlRequestInterceptor::noteAgent(bool split, const QString &agent)
{
    // Comparing and storing happen under one lock, so two requests that bring the same new agent
    // at once report one change. With last agent A, requests using B, B, A return true, false,
    // true.
    QMutexLocker lock(&m_policyLock);
    QString &last = split ? m_lastSplitAgent : m_lastDefaultAgent;
    if (last == agent)
        return false;
    last = agent;
    return true;
}

// Only updates the remembered agent and reports nothing, since the change came from the
// configuration itself.
void WebUrlRequestInterceptor::followLastAgent(bool split, const QString &agent)
{
    QMutexLocker lock(&m_policyLock);
    (split ? m_lastSplitAgent : m_lastDefaultAgent) = agent;
}

void WebUrlRequestInterceptor::postAgentChange(bool split, const QUrl &url, const QString &agent,
                                               QObject *controller, Configuration *configuration)
{
    const QString description = split ? tr("User agent changed (Split)")
                                      : tr("User agent changed");
    const QPointer<QObject> controllerGuard(controller);
    // Queued, because requests may be intercepted on another thread and the caller still holds the
    // binding lock; the custody entry is then made on the controller's thread. The URL and agent
    // are captured as copies, as the request may be over by then.
    QMetaObject::invokeMethod(
        controller,
        [controllerGuard, description, urlText = url.toString(), agent] {
            if (controllerGuard)
                recordAgentChange(controllerGuard, description, urlText, agent);
        },
        Qt::QueuedConnection);
    const QPointer<Configuration> configurationGuard(configuration);
    // The setting is written on the configuration's own thread. Its change signal comes back to
    // followLastAgent, which takes m_policyLock; the caller no longer holds that lock.
    QMetaObject::invokeMethod(
        configuration,
        [configurationGuard, split, agent] {
            if (!configurationGuard)
                return;
            if (split)
                configurationGuard->setLastSplitAgent(agent);
            else
                configurationGuard->setLastDefaultAgent(agent);
        },
        Qt::QueuedConnection);
}
