/*
 * Sorts DevTools events into exchanges kept in one hash by session and request id, and emits
 * signals as each hop of an exchange becomes complete enough to report. handleEvent stores what an
 * event carries and then calls settle, which joins extra info to hops, delivers hops in order and
 * closes an exchange whose end is known. An event settles without force, so a hop still waiting
 * for raw headers stays back; advance and endSession settle with force. The done flags on each hop
 * let settle run repeatedly over one exchange without reporting a hop twice. Ids come from a
 * shared counter when a request is announced, or when a pause has to stand in for the
 * announcement.
 */
#include "exchangetracker.h"

#include "enginebridge/rawheaderblock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QPair>
#include <QtMath>

#include <algorithm>
#include <utility>

namespace {

const QLatin1String kRequestWillBeSent("Network.requestWillBeSent");
const QLatin1String kRequestExtra("Network.requestWillBeSentExtraInfo");
const QLatin1String kResponseReceived("Network.responseReceived");
const QLatin1String kResponseExtra("Network.responseReceivedExtraInfo");
const QLatin1String kServedFromCache("Network.requestServedFromCache");
const QLatin1String kLoadingFinished("Network.loadingFinished");
const QLatin1String kLoadingFailed("Network.loadingFailed");
const QLatin1String kDataReceived("Network.dataReceived");
// The one method here outside the Network domain, so handleEvent must test for it before it drops
// whatever lacks the "Network." prefix.
const QLatin1String kRequestPaused("Fetch.requestPaused");

QWebEngineUrlRequestInfo::ResourceType resourceTypeOf(const QString &type)
{
    using Info = QWebEngineUrlRequestInfo;
    static const QHash<QString, Info::ResourceType> types = {
        {QStringLiteral("Document"), Info::ResourceTypeMainFrame},
        {QStringLiteral("Stylesheet"), Info::ResourceTypeStylesheet},
        {QStringLiteral("Image"), Info::ResourceTypeImage},
        {QStringLiteral("Media"), Info::ResourceTypeMedia},
        {QStringLiteral("Font"), Info::ResourceTypeFontResource},
        {QStringLiteral("Script"), Info::ResourceTypeScript},
        {QStringLiteral("XHR"), Info::ResourceTypeXhr},
        {QStringLiteral("Fetch"), Info::ResourceTypeXhr},
        {QStringLiteral("Ping"), Info::ResourceTypePing},
        {QStringLiteral("CSPViolationReport"), Info::ResourceTypeCspReport},
        {QStringLiteral("Prefetch"), Info::ResourceTypePrefetch},
    };
    // A type not in the table, an empty one included, counts as a plain subresource.
    return types.value(type, Info::ResourceTypeSubResource);
}

// Chromium's codes for the errors a load commonly ends with; others are ERR_FAILED.
qint64 netErrorCodeOf(const QString &errorText)
{
    static const QHash<QString, qint64> codes = {
        {QStringLiteral("net::ERR_FAILED"), -2},
        {QStringLiteral("net::ERR_ABORTED"), -3},
        {QStringLiteral("net::ERR_TIMED_OUT"), -7},
        {QStringLiteral("net::ERR_FILE_TOO_BIG"), -8},
        {QStringLiteral("net::ERR_BLOCKED_BY_CLIENT"), -20},
        {QStringLiteral("net::ERR_BLOCKED_BY_RESPONSE"), -27},
        {QStringLiteral("net::ERR_CONNECTION_CLOSED"), -100},
        {QStringLiteral("net::ERR_CONNECTION_RESET"), -101},
        {QStringLiteral("net::ERR_CONNECTION_REFUSED"), -102},
        {QStringLiteral("net::ERR_CONNECTION_ABORTED"), -103},
        {QStringLiteral("net::ERR_CONNECTION_FAILED"), -104},
        {QStringLiteral("net::ERR_NAME_NOT_RESOLVED"), -105},
        {QStringLiteral("net::ERR_INTERNET_DISCONNECTED"), -106},
        {QStringLiteral("net::ERR_SSL_PROTOCOL_ERROR"), -107},
        {QStringLiteral("net::ERR_CERT_AUTHORITY_INVALID"), -202},
        {QStringLiteral("net::ERR_EMPTY_RESPONSE"), -324},
        {QStringLiteral("net::ERR_CONTENT_LENGTH_MISMATCH"), -354},
        {QStringLiteral("net::ERR_INCOMPLETE_CHUNKED_ENCODING"), -355},
    };
    return codes.value(errorText, -2);
}

qint64 microsecondsAt(const QJsonObject &timing, const QString &offsetName)
{
    if (timing.isEmpty())
        return 0;
    // The -1 default makes a missing offset look like a negative one, so both end as 0, while a
    // real offset of 0 still counts.
    const double offsetMs = timing.value(offsetName).toDouble(-1);
    if (offsetMs < 0)
        return 0;
    return qRound64(timing.value(QStringLiteral("requestTime")).toDouble() * 1e6
                    + offsetMs * 1e3);
}

// The engine counts the response head in both its totals: what lies between is
// the body as it came, content coding included. -1 when either is missing.
qint64 receivedBodySizeOf(const QJsonObject &finished, const QJsonObject &response)
{
    const QJsonValue total = finished.value(QStringLiteral("encodedDataLength"));
    const QJsonValue head = response.value(QStringLiteral("encodedDataLength"));
    if (!total.isDouble() || !head.isDouble())
        return -1;
    // A total of 5300 with a head of 300 gives a body of 5000. A head larger than the total would
    // give a negative size, which is reported as unknown (-1) instead.
    const qint64 body = qint64(total.toDouble()) - qint64(head.toDouble());
    return body >= 0 ? body : -1;
}

} // namespace

ExchangeTracker::ExchangeTracker(QObject *parent)
    : QObject(parent)
{
    // The lambda shares ownership of the timer, which therefore lives as long as the clock does.
    // The default clock counts milliseconds from construction.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    m_clock = [timer] { return timer->elapsed(); };
}

// Set the clock before the first event: the times already stored in exchanges came from the
// previous clock, and advance subtracts them from the new one's reading.
void ExchangeTracker::setClock(Clock clock) { m_clock = std::move(clock); }
void ExchangeTracker::setJoinWaitMs(qint64 ms) { m_joinWaitMs = ms; }
qint64 ExchangeTracker::joinWaitMs() const { return m_joinWaitMs; }
// Also counts entries that hold only extra info or a pause and have no hop yet.
int ExchangeTracker::openExchangeCount() const { return m_exchanges.size(); }

void ExchangeTracker::numberAfter(quint64 captureId)
{
    // The counter only moves up: with m_nextId at 1, a call with 41 makes the next id 42, and a
    // later call with 5 changes nothing.
    if (captureId >= m_nextId)
        m_nextId = captureId + 1;
}

QString ExchangeTracker::keyOf(const QString &sessionId, const QString &requestId)
{
    // The separator keeps different pairs apart: without it, session "ab" with request "c" and
    // session "a" with request "bc" would share one key.
    return sessionId + QChar(0x1f) + requestId;
}

// Finds the exchange or creates an empty one, and restarts its join wait by stamping the time, so
// it is to be called only for an event that really came. The reference points into m_exchanges:
// use it before anything is inserted or erased there.
ExchangeTracker::Exchange &ExchangeTracker::exchangeFor(const QString &sessionId,
                                                        const QString &requestId)
{
    Exchange &exchange = m_exchanges[keyOf(sessionId, requestId)];
    exchange.sessionId = sessionId;
    exchange.devToolsId = requestId;
    exchange.lastEventMs = m_clock();
    return exchange;
}

void ExchangeTracker::handleEvent(const QString &sessionId, const QString &method,
                                  const QJsonObject &params)
{
    // A pause carries its own kind of requestId; the one that matches Network events is its
    // networkId, which onResponseHeld reads. No settle follows, since a pause alone completes no
    // hop.
    if (method == kRequestPaused) {
        onResponseHeld(sessionId, params);
        return;
    }
    if (!method.startsWith(QLatin1String("Network.")))
        return;
    const QString requestId = params.value(QStringLiteral("requestId")).toString();
    if (requestId.isEmpty())
        return;
    // The network's ExtraInfo of a dedicated worker's request comes on the session of
    // its page, the rest on the worker's own.
    const bool extra = method == kRequestExtra || method == kResponseExtra;
    const QString holder = extra ? sessionHolding(sessionId, requestId) : sessionId;
    const QString key = keyOf(holder, requestId);
    // Looked up before the branches below, because exchangeFor would create the entry and make
    // every request look known.
    const bool known = m_exchanges.contains(key);
    if (method == kRequestWillBeSent) {
        // Taken out before exchangeFor hands out a reference, as erasing from the hash afterwards
        // could invalidate it. What the other session had gathered goes in front of this session's
        // own extras, and its pause replaces ours only if it has one.
        Exchange early = takeUnannounced(sessionId, requestId);
        Exchange &exchange = exchangeFor(sessionId, requestId);
        exchange.requestExtras = early.requestExtras + exchange.requestExtras;
        exchange.responseExtras = early.responseExtras + exchange.responseExtras;
        if (!early.heldAhead.isEmpty())
            exchange.heldAhead = early.heldAhead;
        onRequestWillBeSent(exchange, params);
    } else if (method == kRequestExtra) {
        exchangeFor(holder, requestId).requestExtras.append(params);
    } else if (method == kResponseExtra) {
        exchangeFor(holder, requestId).responseExtras.append(params);
    } else if (!known) {
        return; // events of requests this tracker never saw start
    } else if (method == kResponseReceived) {
        onResponseReceived(exchangeFor(sessionId, requestId), params);
    } else if (method == kDataReceived) {
        // Body data changes nothing that settle looks at, so this path returns early. It also
        // leaves lastEventMs alone: a long download does not prolong the wait for raw headers.
        m_exchanges[key].decodedBytes +=
            qint64(params.value(QStringLiteral("dataLength")).toDouble());
        return;
    } else if (method == kServedFromCache) {
        Exchange &exchange = exchangeFor(sessionId, requestId);
        // The hash entry may exist with no hop, when only extra info or a pause has come so far.
        if (!exchange.hops.isEmpty())
            exchange.hops.last().servedFromMemoryCache = true;
    } else if (method == kLoadingFinished || method == kLoadingFailed) {
        Exchange &exchange = exchangeFor(sessionId, requestId);
        exchange.end = method == kLoadingFinished ? End::Finished : End::Failed;
        // Holds the closing event's params for both outcomes, despite the name: finishExchange
        // reads the encoded length from them after a success and the error after a failure.
        exchange.failure = params;
    } else {
        return;
    }
    // Without force, a hop goes out only if it is known whether raw headers come and, if they do,
    // they are here. Otherwise the exchange stays for a later event or for advance.
    settle(key, false);
}

void ExchangeTracker::onRequestWillBeSent(Exchange &exchange, const QJsonObject &params)
{
    // A redirect gets no responseReceived of its own: its response arrives inside the announcement
    // of the next request under the same id, and is stored on the hop before the new one.
    const QJsonObject redirect = params.value(QStringLiteral("redirectResponse")).toObject();
    if (!redirect.isEmpty() && !exchange.hops.isEmpty()) {
        Hop &previous = exchange.hops.last();
        previous.response = redirect;
        previous.haveResponse = true;
        previous.isRedirect = true;
        // Moves the hop from unknown to a definite answer, which is what allows settle to deliver
        // it without force.
        previous.expectsExtra =
            params.value(QStringLiteral("redirectHasExtraInfo")).toBool() ? 1 : 0;
    }
    // 0 means that no id was given yet, as the counter starts at 1. Later hops of a redirect chain
    // find the id set and share it.
    if (exchange.captureId == 0)
        exchange.captureId = m_nextId++;
    Hop hop;
    hop.sent = params;
    // Consumes the waiting pause, so that only this hop is marked and a later hop of the chain
    // does not inherit it.
    hop.responseHeld = !std::exchange(exchange.heldAhead, {}).isEmpty();
    exchange.hops.append(hop);
}

void ExchangeTracker::onResponseReceived(Exchange &exchange, const QJsonObject &params)
{
    if (exchange.hops.isEmpty())
        return;
    Hop &hop = exchange.hops.last();
    hop.response = params.value(QStringLiteral("response")).toObject();
    hop.haveResponse = true;
    // Before this point the hop's expectsExtra is -1, so even its request was held back; the
    // settle after this event can now release both.
    hop.expectsExtra = params.value(QStringLiteral("hasExtraInfo")).toBool() ? 1 : 0;
}

// A response held at the response stage reaches the Network events only once
// it goes on: should the session end first, its body still has to end. The
// pause may come before the hop it holds is announced (a later hop of a
// redirect chain, or the first): that hop takes the mark when it comes.
void ExchangeTracker::onResponseHeld(const QString &sessionId, const QJsonObject &params)
{
    const QString networkId = params.value(QStringLiteral("networkId")).toString();
    // A pause without a response status has no response head to record, and one without a network
    // id cannot be tied to any Network event.
    if (!params.contains(QStringLiteral("responseStatusCode")) || networkId.isEmpty())
        return;
    Exchange &exchange = exchangeFor(sessionHolding(sessionId, networkId), networkId);
    const QString url =
        params.value(QStringLiteral("request")).toObject().value(QStringLiteral("url")).toString();
    // The URL must match as well, since the last hop may be a redirect whose response is not
    // reported yet. If the hop for page A is unanswered and the pause is for page B, the pause
    // belongs to the hop still to come and is kept ahead, not charged to A.
    if (!exchange.hops.isEmpty() && !exchange.hops.last().haveResponse
        && url == exchange.hops.last().sent.value(QStringLiteral("request")).toObject()
                      .value(QStringLiteral("url")).toString()) {
        exchange.hops.last().responseHeld = true;
        return;
    }
    exchange.heldAhead = params;
    // Its time, should no announced request claim it.
    exchange.heldAhead.insert(QStringLiteral("wallTime"),
                              double(QDateTime::currentMSecsSinceEpoch()) / 1000);
}

QString ExchangeTracker::sessionHolding(const QString &sessionId, const QString &requestId) const
{
    // An exact match on the given session wins. Only on a miss are all exchanges searched by
    // request id alone, and if none has it the given session is returned, so a new entry is
    // created there.
    if (m_exchanges.contains(keyOf(sessionId, requestId)))
        return sessionId;
    for (const Exchange &exchange : m_exchanges) {
        if (exchange.devToolsId == requestId)
            return exchange.sessionId;
    }
    return sessionId;
}

ExchangeTracker::Exchange ExchangeTracker::takeUnannounced(const QString &sessionId,
                                                          const QString &requestId)
{
    for (auto it = m_exchanges.begin(); it != m_exchanges.end(); ++it) {
        // Only an exchange without hops may be taken: one that has hops was announced on its own
        // session and stays there. The copy is made before the erase destroys the entry.
        if (it->devToolsId == requestId && it->sessionId != sessionId && it->hops.isEmpty()) {
            const Exchange early = *it;
            m_exchanges.erase(it);
            return early;
        }
    }
    return {};
}

void ExchangeTracker::recordFromPause(Exchange &exchange)
{
    // Empties heldAhead while reading it, so the pause is turned into a hop once. Called by settle
    // only under force and only when the exchange has no hop.
    const QJsonObject pause = std::exchange(exchange.heldAhead, {});
    const QJsonObject request = pause.value(QStringLiteral("request")).toObject();
    QJsonObject headers;
    for (const QJsonValue &value : pause.value(QStringLiteral("responseHeaders")).toArray()) {
        const QJsonObject header = value.toObject();
        const QString name = header.value(QStringLiteral("name")).toString();
        const QString text = header.value(QStringLiteral("value")).toString();
        // The engine joins the values of a repeated header with newlines.
        const QString before = headers.value(name).toString();
        // Rebuilds the object form that Network events use from the pause's list of name and value
        // pairs. Two set-cookie entries "a=1" and "b=2" become one value with a newline between
        // them.
        headers.insert(name, before.isEmpty() ? text : before + QLatin1Char('\n') + text);
    }
    Hop hop;
    // The hop gets the same keys as a real announcement, so buildRequest needs no special case.
    // There is no document URL or initiator here, and those fields stay empty.
    hop.sent = QJsonObject{{QStringLiteral("request"), request},
                           {QStringLiteral("type"), pause.value(QStringLiteral("resourceType"))},
                           {QStringLiteral("wallTime"), pause.value(QStringLiteral("wallTime"))}};
    // Shaped like Network.Response for buildResponse. The MIME type is the part of content-type
    // before the semicolon: "Text/HTML; charset=utf-8" gives "text/html".
    hop.response = QJsonObject{
        {QStringLiteral("url"), request.value(QStringLiteral("url"))},
        {QStringLiteral("status"), pause.value(QStringLiteral("responseStatusCode"))},
        {QStringLiteral("statusText"), pause.value(QStringLiteral("responseStatusText"))},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("mimeType"),
         RawHeaderBlock::headerValue(headers, QStringLiteral("content-type"))
             .section(QLatin1Char(';'), 0, 0).trimmed().toLower()}};
    hop.haveResponse = true;
    // No extra info is awaited for this hop, so it is deliverable at once; its request and
    // response are marked as lacking raw headers.
    hop.expectsExtra = 0;
    hop.unannounced = true;
    // No announcement has numbered this exchange, so it takes its id here.
    exchange.captureId = m_nextId++;
    exchange.hops.append(hop);
    // The body is what the pause's read got, or what the engine still keeps.
    exchange.end = End::Finished;
}

QStringList ExchangeTracker::keysInOrder() const
{
    // Sorted on copies of the ids: looking exchanges up in the comparison would
    // copy each one again and again.
    QList<QPair<quint64, QString>> order;
    order.reserve(m_exchanges.size());
    // Exchanges not yet announced have capture id 0: they come first, in no particular order among
    // themselves.
    for (auto it = m_exchanges.cbegin(); it != m_exchanges.cend(); ++it)
        order.append({it->captureId, it.key()});
    std::sort(order.begin(), order.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList keys;
    keys.reserve(order.size());
    for (const auto &entry : std::as_const(order))
        keys.append(entry.second);
    return keys;
}

void ExchangeTracker::advance()
{
    const qint64 now = m_clock();
    // Works on a snapshot of the keys, because settling removes entries and the signals it emits
    // may change the hash; each key is therefore looked up again before use.
    const QStringList keys = keysInOrder();
    for (const QString &key : keys) {
        const auto it = m_exchanges.constFind(key);
        if (it == m_exchanges.constEnd())
            continue;
        // A request not yet answered may still wait for a connection, and its raw
        // headers come once it is on the wire: it goes out with its response.
        const bool unanswered = it->end == End::Open && !it->hops.isEmpty()
                                && !it->hops.constLast().haveResponse;
        // With a join wait of 3000 and the last event at 10000, the exchange is forced from 13000
        // on. A failed request without a response is not "unanswered" here, as its end is known,
        // so it goes out by this path. Forcing an exchange again while its body is still loading
        // reports nothing new.
        if (!unanswered && now - it->lastEventMs >= m_joinWaitMs)
            settle(key, true);
    }
}

void ExchangeTracker::endSession(const QString &sessionId, BodyCaptureEndReason reason,
                                 const QString &errorText)
{
    const QStringList keys = keysInOrder();
    for (const QString &key : keys) {
        // Settling one may have taken another out (a pause adopted meanwhile).
        const auto it = m_exchanges.find(key);
        if (it == m_exchanges.end() || it->sessionId != sessionId)
            continue;
        Exchange &exchange = *it;
        // An exchange that already finished or failed keeps that outcome and was only waiting for
        // raw headers. These changes are made in the hash itself, before settle takes its copy.
        if (exchange.end == End::Open) {
            exchange.end = End::SessionEnded;
            exchange.sessionEndReason = reason;
            exchange.sessionEndText = errorText;
        }
        // No later hop will come for a pause not yet matched: it held the last.
        if (!exchange.heldAhead.isEmpty() && !exchange.hops.isEmpty()) {
            exchange.heldAhead = {};
            exchange.hops.last().responseHeld = true;
        }
        settle(key, true);
    }
}

void ExchangeTracker::endAllSessions(BodyCaptureEndReason reason, const QString &errorText)
{
    // The session ids are gathered first because endSession removes exchanges from the hash this
    // loop walks.
    QStringList sessions;
    for (const Exchange &exchange : std::as_const(m_exchanges)) {
        if (!sessions.contains(exchange.sessionId))
            sessions.append(exchange.sessionId);
    }
    for (const QString &sessionId : sessions)
        endSession(sessionId, reason, errorText);
}

// Brings one exchange as far as it can go: join, deliver, then close or store back. The order
// matters, since delivery looks at what the join attached. Force gives up waiting for raw headers
// but does not end an exchange whose end is still open.
void ExchangeTracker::settle(const QString &key, bool force)
{
    auto it = m_exchanges.find(key);
    if (it == m_exchanges.end())
        return;
    // Signals may reach code that feeds this tracker again: work on a copy.
    Exchange exchange = *it;
    if (force && exchange.hops.isEmpty() && !exchange.heldAhead.isEmpty())
        recordFromPause(exchange);
    joinExtraInfo(exchange, force);
    const bool allDelivered = settleHops(exchange, force);
    // Both conditions are needed: the end may be known while raw headers are awaited, and all hops
    // may be out while the body is still loading.
    if (allDelivered && exchange.end != End::Open && !exchange.hops.isEmpty()) {
        // Removed before the closing signals, so code they reach no longer finds or counts this
        // exchange.
        m_exchanges.remove(key);
        finishExchange(exchange);
        return;
    }
    if (exchange.hops.isEmpty() && force) { // extra info of a request never seen
        m_exchanges.remove(key);
        return;
    }
    // Stores the done flags, the joined extras and the shortened queues; without this the next
    // settle would deliver the same hops again.
    m_exchanges[key] = exchange;
}

// Extra info carries no hop number, so it is matched by order. With hops A, B and C, where B
// expects none, and two request extras queued, A takes the first and C the second, once A also has
// its response extra. A hop already sent out without its extras still takes them when they come
// late, which keeps them from sliding to a later hop.
void ExchangeTracker::joinExtraInfo(Exchange &exchange, bool force)
{
    for (Hop &hop : exchange.hops) {
        if (hop.expectsExtra == 0)
            continue;
        // An unknown hop takes extra info only when forced: it may belong to a
        // later hop if this one turns out to have none.
        if (hop.expectsExtra < 0 && !force)
            break;
        if (!hop.haveRequestExtra && !exchange.requestExtras.isEmpty()) {
            hop.requestExtra = exchange.requestExtras.takeFirst();
            hop.haveRequestExtra = true;
        }
        if (!hop.haveResponseExtra && !exchange.responseExtras.isEmpty()) {
            hop.responseExtra = exchange.responseExtras.takeFirst();
            hop.haveResponseExtra = true;
        }
        if (!hop.haveRequestExtra || !hop.haveResponseExtra)
            break; // later extra info belongs to this hop first
    }
}

// Walks the hops from the first and stops at the first that must wait, so a later hop's request
// never overtakes an earlier hop's response. Returns true when nothing is left to deliver, apart
// from a last hop that has no response.
bool ExchangeTracker::settleHops(Exchange &exchange, bool force)
{
    for (int index = 0; index < exchange.hops.size(); ++index) {
        Hop &hop = exchange.hops[index];
        const bool extraKnown = hop.expectsExtra == 0 || hop.haveRequestExtra;
        if (!hop.requestDone) {
            // Having the request extra is not enough while expectsExtra is -1: the hop also has to
            // be told whether it expects any.
            if (!force && !(hop.expectsExtra >= 0 && extraKnown))
                return false;
            deliverRequest(exchange, hop, index);
        }
        if (hop.responseDone)
            continue;
        // Only the last hop may lack a response and still count as delivered; finishExchange then
        // treats it as unanswered.
        if (!hop.haveResponse)
            return index == exchange.hops.size() - 1;
        const bool responseKnown = hop.expectsExtra == 0 || hop.haveResponseExtra;
        if (!force && !responseKnown)
            return false;
        deliverResponse(exchange, hop, index);
    }
    return true;
}

void ExchangeTracker::deliverRequest(Exchange &exchange, Hop &hop, int index)
{
    // The built request is kept on the hop, because reportUpload, endUnanswered and heldResponse
    // read it later.
    hop.request = buildRequest(exchange, hop, index);
    hop.requestDone = true;
    emit requestRecorded(hop.request);
    reportUpload(hop);
}

void ExchangeTracker::deliverResponse(Exchange &exchange, Hop &hop, int index)
{
    hop.tracked = buildResponse(exchange, hop, index);
    hop.responseDone = true;
    emit responseRecorded(hop.tracked);
    // A redirect's body ends right after its response is reported, so finishExchange has nothing
    // more to send when the last hop is a redirect.
    if (hop.isRedirect) {
        emit responseBodyEnded(hop.tracked, BodyCaptureEndReason::Redirect, 0,
                               QStringLiteral("the engine does not keep redirect bodies"));
    }
}

void ExchangeTracker::reportUpload(const Hop &hop)
{
    const QJsonObject request = hop.sent.value(QStringLiteral("request")).toObject();
    // Either sign of a body is enough; a request with neither emits no upload signal at all.
    if (!request.value(QStringLiteral("hasPostData")).toBool()
        && !request.contains(QStringLiteral("postData")))
        return;
    QByteArray bytes;
    bool complete = true;
    const QJsonArray entries = request.value(QStringLiteral("postDataEntries")).toArray();
    for (const QJsonValue &entry : entries) {
        const QJsonValue part = entry.toObject().value(QStringLiteral("bytes"));
        // The parts that do have bytes are still joined, so an incomplete upload may carry some of
        // its data.
        if (part.isUndefined())
            complete = false; // a blob or file element: its bytes are not reported
        bytes += QByteArray::fromBase64(part.toString().toLatin1());
    }
    // Without entries the engine left the body out (too large, or not bytes).
    if (entries.isEmpty())
        complete = false;
    // The mark goes on a copy: the request kept on the hop, which later signals use, does not
    // carry it.
    ExtendedRequestInfo::Data data = hop.request;
    if (!complete)
        addEngineFidelity(data.fidelity, EngineFidelity::UploadBodyUnavailable);
    emit requestBodyRecorded(data, bytes, complete);
}

void ExchangeTracker::finishExchange(Exchange &exchange)
{
    if (exchange.hops.isEmpty())
        return;
    const Hop &last = exchange.hops.last();
    // The request went out but no response did, so there is no tracked response to end.
    if (!last.responseDone) {
        endUnanswered(exchange);
        return;
    }
    if (last.isRedirect)
        return; // no response body was ever started
    if (exchange.end == End::Finished) {
        TrackedResponse finished = last.tracked;
        finished.decodedBodySize = exchange.decodedBytes;
        // For a finished exchange, failure holds the loadingFinished params with the total length.
        // An exchange made from a pause has none, so its size is -1.
        finished.receivedBodySize = receivedBodySizeOf(exchange.failure, last.response);
        emit responseBodyFinished(finished);
        return;
    }
    BodyCaptureEndReason reason = exchange.sessionEndReason;
    qint64 netError = 0;
    QString text = exchange.sessionEndText;
    // A failure replaces the reason and text of the session end with its own. A session end keeps
    // its reason, with a standard text if it was given none.
    if (exchange.end == End::Failed)
        endReasonOfFailure(exchange.failure, reason, netError, text);
    else if (text.isEmpty())
        text = QStringLiteral("the engine did not report the end of the body");
    emit responseBodyEnded(last.tracked, reason, netError, text);
}

void ExchangeTracker::endUnanswered(const Exchange &exchange)
{
    const Hop &last = exchange.hops.last();
    // A response held at the pause gets two signals when the session ends: the end of its body
    // here, then the end of the request below. After a failure only the second is sent.
    if (last.responseHeld && exchange.end == End::SessionEnded) {
        emit responseBodyEnded(heldResponse(exchange), exchange.sessionEndReason, 0,
                               exchange.sessionEndText);
    }
    QString text = exchange.sessionEndText;
    if (exchange.end == End::Failed)
        text = exchange.failure.value(QStringLiteral("errorText")).toString();
    else if (exchange.end == End::Finished)
        text = QStringLiteral("the engine reported no response");
    emit requestEndedWithoutResponse(last.request, text);
}

void ExchangeTracker::endReasonOfFailure(const QJsonObject &failure,
                                         BodyCaptureEndReason &reason, qint64 &netError,
                                         QString &text)
{
    text = failure.value(QStringLiteral("errorText")).toString();
    netError = netErrorCodeOf(text);
    // The canceled flag decides the reason, while code and text still come from the error: a
    // cancelled load with "net::ERR_ABORTED" gives Aborted and -3.
    reason = failure.value(QStringLiteral("canceled")).toBool()
                 ? BodyCaptureEndReason::Aborted
                 : BodyCaptureEndReason::NetworkError;
}

ExtendedRequestInfo::Data ExchangeTracker::buildRequest(const Exchange &exchange,
                                                        const Hop &hop, int index) const
{
    const QJsonObject request = hop.sent.value(QStringLiteral("request")).toObject();
    ExtendedRequestInfo::Data data;
    data.requestUrl = QUrl(request.value(QStringLiteral("url")).toString());
    data.requestMethod = request.value(QStringLiteral("method")).toString().toLatin1();
    data.firstPartyUrl = QUrl(hop.sent.value(QStringLiteral("documentURL")).toString());
    const QJsonObject initiatorInfo = hop.sent.value(QStringLiteral("initiator")).toObject();
    const QString initiatorType = initiatorInfo.value(QStringLiteral("type")).toString();
    // Only scheme, host and port of the initiator are kept; path, query, fragment and user info
    // are cut off.
    const QUrl initiator(initiatorInfo.value(QStringLiteral("url")).toString());
    // A preflight's initiator URL is the request it clears, not who asked.
    if (initiator.isValid() && initiatorType != QLatin1String("preflight"))
        data.initiator = initiator.adjusted(QUrl::RemovePath | QUrl::RemoveQuery
                                            | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
    const QString type = hop.sent.value(QStringLiteral("type")).toString();
    data.resourceType = resourceTypeOf(type);
    if (index > 0)
        data.navigationType = QWebEngineUrlRequestInfo::NavigationTypeRedirect;
    // All hops of a chain share captureId and requestId, so the index is what tells them apart: 0
    // for the first request, 1 after one redirect.
    data.redirectIndex = quint64(index);
    data.captureId = exchange.captureId;
    data.requestId = qint64(exchange.captureId);
    // From seconds to milliseconds: 1000.25 becomes 1000250.
    data.startTimeMs = qRound64(hop.sent.value(QStringLiteral("wallTime")).toDouble() * 1000);
    data.devToolsRequestId = exchange.devToolsId;
    data.devToolsSessionId = exchange.sessionId;
    // The headers from the extra info are preferred; those of the announcement are the fallback,
    // and their use is marked in the fidelity below.
    const QJsonObject headers = hop.haveRequestExtra
        ? hop.requestExtra.value(QStringLiteral("headers")).toObject()
        : request.value(QStringLiteral("headers")).toObject();
    const RawHeaderBlock::Result block =
        RawHeaderBlock::request(data.requestMethod, data.requestUrl, headers);
    data.headersRaw = block.block;
    data.fidelity = block.fidelity;
    if (!hop.haveRequestExtra)
        addEngineFidelity(data.fidelity, EngineFidelity::RawHeadersUnavailable);
    if (hop.servedFromMemoryCache)
        addEngineFidelity(data.fidelity, EngineFidelity::MemoryCacheHit);
    if (hop.unannounced)
        addEngineFidelity(data.fidelity, EngineFidelity::RequestUnannounced);
    // This engine reports a preflight as type "Other" with a "preflight" initiator.
    if (type == QLatin1String("Preflight") || initiatorType == QLatin1String("preflight"))
        addEngineFidelity(data.fidelity, EngineFidelity::CorsPreflight);
    return data;
}

TrackedResponse ExchangeTracker::buildResponse(const Exchange &exchange, const Hop &hop,
                                               int index) const
{
    const QJsonObject &response = hop.response;
    TrackedResponse tracked;
    tracked.devToolsSessionId = exchange.sessionId;
    tracked.devToolsRequestId = exchange.devToolsId;
    tracked.captureId = exchange.captureId;
    tracked.requestId = qint64(exchange.captureId);
    tracked.redirectIndex = quint64(index);
    tracked.url = QUrl(response.value(QStringLiteral("url")).toString());
    tracked.status = response.value(QStringLiteral("status")).toInt();
    tracked.mimeType = response.value(QStringLiteral("mimeType")).toString();
    tracked.isRedirect = hop.isRedirect;
    const QJsonObject headers = hop.haveResponseExtra
        ? hop.responseExtra.value(QStringLiteral("headers")).toObject()
        : response.value(QStringLiteral("headers")).toObject();
    // Without response extra info the object is empty, so headersText is an empty string and the
    // other arguments describe the head.
    const RawHeaderBlock::Result block = RawHeaderBlock::response(
        hop.responseExtra.value(QStringLiteral("headersText")).toString(), tracked.status,
        response.value(QStringLiteral("statusText")).toString(),
        response.value(QStringLiteral("protocol")).toString(), headers);
    tracked.headersRaw = block.block;
    tracked.fidelity = block.fidelity;
    if (!hop.haveResponseExtra)
        addEngineFidelity(tracked.fidelity, EngineFidelity::RawHeadersUnavailable);
    tracked.remoteAddress = RawHeaderBlock::remoteAddress(
        response.value(QStringLiteral("remoteIPAddress")).toString(),
        response.value(QStringLiteral("remotePort")).toInt());
    const QJsonObject timing = response.value(QStringLiteral("timing")).toObject();
    tracked.requestSendTime = microsecondsAt(timing, QStringLiteral("sendStart"));
    tracked.responseHeadersTime = microsecondsAt(timing, QStringLiteral("receiveHeadersEnd"));
    // Any of the three caches sets the flag, but only a memory-cache hit also adds a fidelity
    // mark.
    tracked.fromCache = hop.servedFromMemoryCache
                        || response.value(QStringLiteral("fromDiskCache")).toBool()
                        || response.value(QStringLiteral("fromPrefetchCache")).toBool();
    if (hop.servedFromMemoryCache)
        addEngineFidelity(tracked.fidelity, EngineFidelity::MemoryCacheHit);
    if (response.value(QStringLiteral("fromServiceWorker")).toBool())
        addEngineFidelity(tracked.fidelity, EngineFidelity::ServiceWorkerResponse);
    if (hop.unannounced)
        addEngineFidelity(tracked.fidelity, EngineFidelity::RequestUnannounced);
    tracked.contentEncoding = RawHeaderBlock::headerValue(headers, QStringLiteral("content-encoding"))
                                  .trimmed().toLower();
    // A coding other than identity marks the body as decoded. The value was trimmed and lowercased
    // first, so " GZIP" is kept as "gzip".
    if (!tracked.contentEncoding.isEmpty() && tracked.contentEncoding != QLatin1String("identity"))
        addEngineFidelity(tracked.fidelity, EngineFidelity::BodyDecoded);
    return tracked;
}

// Stands in for a response that never reached the Network events: status, headers and times keep
// their defaults, and the URL is the request's. The exchange must have a hop, and its last request
// must have been delivered, as the URL is read from it.
TrackedResponse ExchangeTracker::heldResponse(const Exchange &exchange) const
{
    TrackedResponse held;
    held.devToolsSessionId = exchange.sessionId;
    held.devToolsRequestId = exchange.devToolsId;
    held.captureId = exchange.captureId;
    held.requestId = qint64(exchange.captureId);
    // The held response belongs to the last hop: with three hops the index is 2.
    held.redirectIndex = quint64(exchange.hops.size() - 1);
    held.url = exchange.hops.last().request.requestUrl;
    return held;
}
