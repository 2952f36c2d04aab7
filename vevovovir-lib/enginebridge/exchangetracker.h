#pragma once

#include "enginebridge/bodycaptureinfo.h"
#include "enginebridge/extendedrequestinfo.h"
#include "enginebridge/trackedresponse.h"
#include "vevovovirlib_global.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <functional>

// Turns the Network events of DevTools sessions into exchanges: one capture id
// per engine request id (spanning its redirect chain), one hop per request sent.
// requestWillBeSentExtraInfo and responseReceivedExtraInfo may come before or
// after the events they belong to; they are joined to hops in order, skipping
// hops the engine reports without raw headers (memory-cache hits, preflights,
// service-worker and internal redirects). For each hop the tracker reports the
// request, then its response, in order, once the response (or the end) tells
// whether raw headers come; a hop then waits for them at most the join wait
// after its last event and goes out without them (marked).
// GUI thread; time comes from the clock so that tests can drive it.
class VEVOVOVIRLIB_EXPORT ExchangeTracker : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<qint64()>; // milliseconds, monotonic

    explicit ExchangeTracker(QObject *parent = nullptr);

    void setClock(Clock clock);
    void setJoinWaitMs(qint64 ms);
    qint64 joinWaitMs() const;

    // A DevTools event of a session (Network.* methods, and Fetch.requestPaused
    // for responses held at the response stage).
    void handleEvent(const QString &sessionId, const QString &method, const QJsonObject &params);
    // Hops that waited long enough go out; call it from a timer.
    void advance();
    // The session is gone (detached, crashed, connection lost): every exchange of
    // it ends now; bodies still open end with the reason.
    void endSession(const QString &sessionId, BodyCaptureEndReason reason,
                    const QString &errorText);
    void endAllSessions(BodyCaptureEndReason reason, const QString &errorText);

    int openExchangeCount() const;
    // Exchanges that start from now on get ids above the given one, so that a run
    // on a store that already holds ids never reuses them.
    void numberAfter(quint64 captureId);

signals:
    void requestRecorded(const ExtendedRequestInfo::Data &request);
    // The upload of a hop; complete false when the engine did not give all bytes.
    void requestBodyRecorded(const ExtendedRequestInfo::Data &request, const QByteArray &bytes,
                             bool complete);
    void responseRecorded(const TrackedResponse &response);
    // The engine has the whole body of the final response: fetch it now.
    void responseBodyFinished(const TrackedResponse &response);
    // The response body cannot be fetched (redirect hop, failure, session end).
    void responseBodyEnded(const TrackedResponse &response, BodyCaptureEndReason reason,
                           qint64 netError, const QString &errorText);
    // A recorded hop ended (failed, blocked, cancelled, session gone) before its
    // response: no responseRecorded follows for it.
    void requestEndedWithoutResponse(const ExtendedRequestInfo::Data &request,
                                     const QString &errorText);

private:
    struct Hop
    {
        QJsonObject sent;       // requestWillBeSent params
        QJsonObject response;   // Network.Response
        bool haveResponse = false;
        bool isRedirect = false;
        int expectsExtra = -1;  // -1 unknown, 0 no, 1 yes
        bool servedFromMemoryCache = false;
        bool responseHeld = false; // paused at the response stage, not yet on to the page
        bool unannounced = false;  // made from a pause no announced request claimed
        QJsonObject requestExtra;
        QJsonObject responseExtra;
        bool haveRequestExtra = false;
        bool haveResponseExtra = false;
        bool requestDone = false;
        bool responseDone = false;
        ExtendedRequestInfo::Data request;
        TrackedResponse tracked;
    };

    enum class End { Open, Finished, Failed, SessionEnded };

    struct Exchange
    {
        QString sessionId;
        QString devToolsId;
        quint64 captureId = 0;
        QList<Hop> hops;
        QList<QJsonObject> requestExtras;  // not yet joined, arrival order
        QList<QJsonObject> responseExtras;
        End end = End::Open;
        // The pause (Fetch.requestPaused params) of a response held at the response
        // stage before the renderer announced the hop it answers: the pause comes
        // from the browser, the Network events from the renderer, in either order.
        QJsonObject heldAhead;
        QJsonObject failure;              // loadingFinished or loadingFailed params
        BodyCaptureEndReason sessionEndReason = BodyCaptureEndReason::SourceError;
        QString sessionEndText;
        qint64 lastEventMs = 0;
        qint64 decodedBytes = 0; // Network.dataReceived dataLength, summed
    };

    Exchange &exchangeFor(const QString &sessionId, const QString &requestId);
    void onRequestWillBeSent(Exchange &exchange, const QJsonObject &params);
    void onResponseReceived(Exchange &exchange, const QJsonObject &params);
    void onResponseHeld(const QString &sessionId, const QJsonObject &params);
    // The session whose exchange of the engine request takes its pause and ExtraInfo:
    // the given one, or the one that announced the request (a dedicated worker's
    // requests are announced on its session, and paused and given ExtraInfo on its
    // page's).
    QString sessionHolding(const QString &sessionId, const QString &requestId) const;
    // What another session's exchange got for the request before it was announced
    // here (pause, ExtraInfo), taken out; an empty exchange when none.
    Exchange takeUnannounced(const QString &sessionId, const QString &requestId);
    // A pause no announced request claimed becomes the exchange's one hop.
    void recordFromPause(Exchange &exchange);
    void settle(const QString &key, bool force);
    void joinExtraInfo(Exchange &exchange, bool force);
    bool settleHops(Exchange &exchange, bool force);
    void deliverRequest(Exchange &exchange, Hop &hop, int index);
    void deliverResponse(Exchange &exchange, Hop &hop, int index);
    void finishExchange(Exchange &exchange);
    void endUnanswered(const Exchange &exchange);
    ExtendedRequestInfo::Data buildRequest(const Exchange &exchange, const Hop &hop,
                                           int index) const;
    TrackedResponse buildResponse(const Exchange &exchange, const Hop &hop, int index) const;
    TrackedResponse heldResponse(const Exchange &exchange) const;
    void reportUpload(const Hop &hop);
    static void endReasonOfFailure(const QJsonObject &failure, BodyCaptureEndReason &reason,
                                   qint64 &netError, QString &text);
    QStringList keysInOrder() const; // by capture id
    static QString keyOf(const QString &sessionId, const QString &requestId);

    Clock m_clock;
    qint64 m_joinWaitMs = 3000;
    quint64 m_nextId = 1;
    QHash<QString, Exchange> m_exchanges;
};
