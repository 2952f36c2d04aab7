/*
 * Feeds hand-built DevTools events into an ExchangeTracker and checks which records it signals, in
 * which order and with what contents. Small builders make the event parameters, feed() passes them
 * on under one session, and a Recorder connected to the tracker's signals keeps a text log beside
 * the data received. Time is a plain member that the tracker reads through its clock, so a test
 * passes a wait by setting a number and calling advance(). init() gives each run a new tracker and
 * an empty recorder, so no open exchange or capture id carries over.
 */
#include "enginebridge/exchangetracker.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

// Event sequences as Chromium 102 sends them, reduced to the members the tracker
// reads. ExtraInfo events come from the network process and the others from the
// renderer, so their relative order varies; each case fixes one order.
namespace {

// Events sent through feed() run under this session. Tests that need a second session call
// handleEvent() directly with another id, such as "other" or "W1".
const QString kSession = QStringLiteral("S1");

// Text that does not parse, or whose top level is not an object, gives an empty object rather than
// an error, so a typo in a literal shows only as members the tracker does not find.
QJsonObject json(const char *text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// These headers are the renderer's view and hold no Cookie. Only requestExtra() supplies one, so a
// Cookie found in headersRaw proves that the extra info was joined to the hop.
QJsonObject request(const QString &id, const QString &url, const QString &method = "GET",
                    const QString &type = "Document")
{
    QJsonObject req{{"url", url}, {"method", method},
                    {"headers", QJsonObject{{"User-Agent", "renderer-agent"}}}};
    // wallTime counts seconds with a fraction: 1700000000.25 has to come out as startTimeMs
    // 1700000000250. The quarter second would be lost if the tracker cut the value to whole
    // seconds.
    return QJsonObject{{"requestId", id}, {"request", req}, {"type", type},
                       {"documentURL", "http://127.0.0.1:8000/"}, {"wallTime", 1700000000.25}};
}

// Holds only parsed members and no raw header text. Where extra info is absent, the tracker has to
// build the head from protocol, status, statusText and headers, which gives "HTTP/1.1 200 OK" as
// the first line for status 200.
QJsonObject response(const QString &url, int status, const QString &mime = "text/html")
{
    return QJsonObject{{"url", url},
                       {"status", status},
                       {"statusText", status == 200 ? "OK" : "Found"},
                       {"mimeType", mime},
                       {"protocol", "http/1.1"},
                       {"headers", QJsonObject{{"Content-Type", mime}}},
                       {"remoteIPAddress", "127.0.0.1"},
                       {"remotePort", 8000},
                       {"timing", json(R"({"requestTime": 100.5, "sendStart": 2.25,
                                          "receiveHeadersEnd": 10.5})")}};
}

// hasExtraInfo says whether ExtraInfo events belong to this response. With true, the tracker holds
// its records until they come or the join wait has passed; with false it records at once, so tests
// that pass false need no clock step here.
QJsonObject received(const QString &id, const QJsonObject &resp, bool hasExtraInfo)
{
    return QJsonObject{{"requestId", id}, {"response", resp}, {"hasExtraInfo", hasExtraInfo}};
}

// The marker travels as the Cookie value and so tells which extra info reached which hop.
// QJsonObject hands out its keys sorted (Accept, Cookie, Host), so the order written here is not
// what the tracker sees.
QJsonObject requestExtra(const QString &id, const QString &marker)
{
    return QJsonObject{{"requestId", id},
                       {"headers", QJsonObject{{"Host", "127.0.0.1:8000"},
                                               {"Cookie", marker},
                                               {"Accept", "*/*"}}}};
}

// The parsed headers stay empty on purpose of the join check: a raw response head that turns up in
// a record can only come from headersText.
QJsonObject responseExtra(const QString &id, const QString &headersText)
{
    return QJsonObject{{"requestId", id}, {"headers", QJsonObject{}},
                       {"headersText", headersText}, {"statusCode", 200}};
}

// A loadingFinished event built from this alone has no encodedDataLength, so the tracker cannot
// work out a received body size from it and reports -1.
QJsonObject idOnly(const QString &id) { return QJsonObject{{"requestId", id}}; }

// Keeps what the signals delivered in two forms: one log for the order across different signals,
// and typed lists for the contents. An entry's place in a list follows that signal's own order
// only.
struct Recorder
{
    // Entries carry the redirect index, not the exchange. Two separate exchanges both log "request
    // 0", so a test with several exchanges has to tell them apart by position or through the typed
    // lists.
    QStringList log;
    QList<ExtendedRequestInfo::Data> requests;
    QList<TrackedResponse> responses;
    QList<TrackedResponse> finished; // responseBodyFinished
    // uploads and uploadComplete grow together in one handler, so the same index in both describes
    // the same upload.
    QList<QPair<ExtendedRequestInfo::Data, QByteArray>> uploads;
    QList<bool> uploadComplete;
    // endReasons, endErrors and endTexts are parallel lists too. A hop that ends in a redirect
    // also adds an entry, so the first entry need not be the end of the last hop.
    QList<BodyCaptureEndReason> endReasons;
    QList<qint64> endErrors;
    QStringList endTexts;
    // Hops for which the tracker reported that no response will come. Such a hop can also have an
    // entry in endReasons, when its response was held at a pause as the session ended.
    QList<ExtendedRequestInfo::Data> unanswered;

    // The handlers capture this recorder by pointer and have no context object, so they stay
    // connected as long as the tracker lives. The recorder must therefore keep its address;
    // assigning a new value to it, as init() does, is fine.
    void attach(ExchangeTracker &tracker)
    {
        QObject::connect(&tracker, &ExchangeTracker::requestRecorded,
                         [this](const ExtendedRequestInfo::Data &d) {
                             requests.append(d);
                             log.append(QStringLiteral("request %1").arg(d.redirectIndex));
                         });
        QObject::connect(&tracker, &ExchangeTracker::responseRecorded,
                         [this](const TrackedResponse &r) {
                             responses.append(r);
                             log.append(QStringLiteral("response %1").arg(r.redirectIndex));
                         });
        QObject::connect(&tracker, &ExchangeTracker::requestBodyRecorded,
                         [this](const ExtendedRequestInfo::Data &d, const QByteArray &b,
                                bool complete) {
                             uploads.append({d, b});
                             uploadComplete.append(complete);
                             log.append(QStringLiteral("upload %1").arg(d.redirectIndex));
                         });
        QObject::connect(&tracker, &ExchangeTracker::responseBodyFinished,
                         [this](const TrackedResponse &r) {
                             finished.append(r);
                             log.append(QStringLiteral("body %1").arg(r.redirectIndex));
                         });
        QObject::connect(&tracker, &ExchangeTracker::responseBodyEnded,
                         [this](const TrackedResponse &r, BodyCaptureEndReason reason,
                                qint64 netError, const QString &text) {
                             endReasons.append(reason);
                             endErrors.append(netError);
                             endTexts.append(text);
                             // The reason is logged as text, so expected logs depend on the exact
                             // words of bodyCaptureEndReasonText(), for example "redirect" and
                             // "source error".
                             log.append(QStringLiteral("ended %1 %2")
                                            .arg(r.redirectIndex)
                                            .arg(bodyCaptureEndReasonText(reason)));
                         });
        QObject::connect(&tracker, &ExchangeTracker::requestEndedWithoutResponse,
                         [this](const ExtendedRequestInfo::Data &d, const QString &text) {
                             unanswered.append(d);
                             // The text is put in by the last arg() call, so a percent sign inside
                             // an error text cannot be taken for a placeholder.
                             log.append(QStringLiteral("unanswered %1 %2")
                                            .arg(d.redirectIndex)
                                            .arg(text));
                         });
    }
};

} // namespace

// Each private slot is a test, and a slot ending in _data fills the table for the test of the same
// name, which then runs once per row. Qt Test calls init() before each of those runs, so rows do
// not see one another's exchanges.
class tst_ExchangeTracker : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void extraInfoInEitherOrder_data();
    void extraInfoInEitherOrder();
    void redirectChainKeepsOneCaptureId();
    void internalRedirectLeavesExtraInfoToTheNextHop();
    void hopsWithoutExtraInfo_data();
    void hopsWithoutExtraInfo();
    void missingExtraInfoWaitsOnlyTheJoinWait();
    void queuedRequestWaitsForItsResponse();
    void failuresEndTheBody_data();
    void failuresEndTheBody();
    void droppedConnectionEndsOpenExchanges();
    void uploadsFromPostDataEntries();
    void timesAndRemoteAddress();
    void receivedBodySize_data();
    void receivedBodySize();
    void twoExchangesGetDistinctCaptureIds();
    void numberingGoesOnAfterStoredIds();
    void sessionEndEndsAHeldResponse();
    void heldResponseEndsInEitherOrder_data();
    void heldResponseEndsInEitherOrder();
    void pauseOfARequestOfAnotherSession_data();
    void pauseOfARequestOfAnotherSession();
    void hopsWithoutResponseAreReported_data();
    void hopsWithoutResponseAreReported();

private:
    // Works synchronously: a signal emitted while the event is handled is already in m_rec when
    // this returns, so tests can compare the log without an event loop.
    void feed(const QString &method, const QJsonObject &params)
    {
        m_tracker->handleEvent(kSession, method, params);
    }

    // The tracker's clock in milliseconds. Changing it has no effect by itself; a wait that has
    // run out is acted on when advance() is called.
    qint64 m_now = 0;
    std::unique_ptr<ExchangeTracker> m_tracker;
    Recorder m_rec;
};

// The order matters: the recorder is emptied first and connected last, to the new tracker. A
// tracker that is replaced without attach() would leave the log empty whatever it signalled.
void tst_ExchangeTracker::init()
{
    m_now = 0;
    m_rec = Recorder();
    m_tracker = std::make_unique<ExchangeTracker>();
    // The lambda reads m_now at each call instead of fixing its present value, which is what lets
    // a test move time after this setup.
    m_tracker->setClock([this] { return m_now; });
    // The tests count on this value: 999 is still inside the wait and 1000 ends it. Changing it
    // means changing the times set in the tests as well.
    m_tracker->setJoinWaitMs(1000);
    m_rec.attach(*m_tracker);
}

// The three rows hold the same five events and share one expected result. In the second, the load
// has finished before any extra info arrives, so the exchange must stay open past its own end.
void tst_ExchangeTracker::extraInfoInEitherOrder_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::newRow("extra info first")
        << QStringList{"reqExtra", "sent", "respExtra", "received", "finished"};
    QTest::newRow("extra info last")
        << QStringList{"sent", "received", "finished", "reqExtra", "respExtra"};
    QTest::newRow("interleaved")
        << QStringList{"sent", "respExtra", "received", "reqExtra", "finished"};
}

// The clock stays at 0 and advance() is not called, so the records can only be released by the
// arrival of the events themselves, not by a timeout.
void tst_ExchangeTracker::extraInfoInEitherOrder()
{
    QFETCH(QStringList, order);
    const QString url = "http://127.0.0.1:8000/";
    const QString raw = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nX-Raw: 1\r\n\r\n";
    for (const QString &step : order) {
        if (step == "sent")
            feed("Network.requestWillBeSent", request("1.1", url));
        else if (step == "reqExtra")
            feed("Network.requestWillBeSentExtraInfo", requestExtra("1.1", "a=1"));
        else if (step == "respExtra")
            feed("Network.responseReceivedExtraInfo", responseExtra("1.1", raw));
        else if (step == "received")
            feed("Network.responseReceived", received("1.1", response(url, 200), true));
        else
            feed("Network.loadingFinished", idOnly("1.1"));
    }
    // The request record comes before the response record even in the interleaved row, where the
    // raw response head is known before the raw request headers.
    QCOMPARE(m_rec.log, (QStringList{"request 0", "response 0", "body 0"}));
    const ExtendedRequestInfo::Data &req = m_rec.requests.first();
    // Host comes first and Cookie last although the JSON keys arrive sorted as Accept, Cookie,
    // Host. The tracker sets this order itself, and the request line takes its path from the URL.
    QCOMPARE(req.headersRaw, QByteArray("GET / HTTP/1.1\r\nHost: 127.0.0.1:8000\r\n"
                                        "Accept: */*\r\nCookie: a=1\r\n\r\n"));
    // The two marks differ: the header values are the raw ones, so nothing is unavailable, but
    // their order on the wire was not delivered and had to be rebuilt.
    QVERIFY(req.fidelity.contains(EngineFidelity::RequestHeaderOrderRebuilt));
    QVERIFY(!req.fidelity.contains(EngineFidelity::RawHeadersUnavailable));
    QCOMPARE(m_rec.responses.first().headersRaw, raw.toLatin1());
    // The response keeps its head byte for byte from headersText, so unlike the request it carries
    // no mark at all.
    QVERIFY(m_rec.responses.first().fidelity.isEmpty());
    QCOMPARE(req.devToolsRequestId, QString("1.1"));
    QCOMPARE(req.startTimeMs, qint64(1700000000250));
    // A finished exchange whose records are out must be let go, or a long session would collect
    // them.
    QCOMPARE(m_tracker->openExchangeCount(), 0);
}

// 302 -> 302 -> 200 under one request id; the extra info of a hop arrives before
// the event that reveals the hop's redirect.
void tst_ExchangeTracker::redirectChainKeepsOneCaptureId()
{
    const QString a = "http://127.0.0.1:8000/a", b = "http://127.0.0.1:8000/b",
                  c = "http://127.0.0.1:8000/c";
    // A redirect has no response event of its own. The next requestWillBeSent under the same id
    // carries the previous hop's answer in redirectResponse, and redirectHasExtraInfo plays the
    // part that hasExtraInfo has in a final response.
    auto hopTo = [&](const QString &url, const QString &from) {
        QJsonObject sent = request("7.1", url);
        sent["redirectResponse"] = response(from, 302);
        sent["redirectHasExtraInfo"] = true;
        return sent;
    };
    feed("Network.requestWillBeSent", request("7.1", a));
    feed("Network.requestWillBeSentExtraInfo", requestExtra("7.1", "hop=0"));
    feed("Network.responseReceivedExtraInfo", responseExtra("7.1", "HTTP/1.1 302 Found\r\nH: 0\r\n\r\n"));
    // Only hop 0 is announced at this point and it already has its request headers, so this second
    // set has to be kept for a hop still to come. Giving it to the latest known hop would
    // overwrite "hop=0" with "hop=1".
    feed("Network.requestWillBeSentExtraInfo", requestExtra("7.1", "hop=1"));
    feed("Network.requestWillBeSent", hopTo(b, a));
    feed("Network.responseReceivedExtraInfo", responseExtra("7.1", "HTTP/1.1 302 Found\r\nH: 1\r\n\r\n"));
    feed("Network.requestWillBeSent", hopTo(c, b));
    // Here the order turns round: hop 2 is announced first and its headers follow, so one chain
    // covers both directions of the join.
    feed("Network.requestWillBeSentExtraInfo", requestExtra("7.1", "hop=2"));
    feed("Network.responseReceived", received("7.1", response(c, 200), true));
    feed("Network.responseReceivedExtraInfo", responseExtra("7.1", "HTTP/1.1 200 OK\r\nH: 2\r\n\r\n"));
    feed("Network.loadingFinished", idOnly("7.1"));

    // Each redirecting hop is closed with the reason "redirect" before the next hop's request is
    // recorded. Only the last hop gets a finished body.
    QCOMPARE(m_rec.log, (QStringList{"request 0", "response 0", "ended 0 redirect",
                                     "request 1", "response 1", "ended 1 redirect",
                                     "request 2", "response 2", "body 2"}));
    // The capture id names the whole chain and redirectIndex the hop within it, so the two
    // together identify a record. The header markers show that no hop took its neighbour's extra
    // info.
    for (int hop = 0; hop < 3; ++hop) {
        QCOMPARE(m_rec.requests[hop].captureId, m_rec.requests[0].captureId);
        QCOMPARE(m_rec.requests[hop].redirectIndex, quint64(hop));
        QVERIFY(m_rec.requests[hop].headersRaw.contains("Cookie: hop=" + QByteArray::number(hop)));
        QVERIFY(m_rec.responses[hop].headersRaw.contains("H: " + QByteArray::number(hop)));
    }
    QCOMPARE(m_rec.requests[0].requestUrl, QUrl(a));
    QCOMPARE(m_rec.requests[2].requestUrl, QUrl(c));
    // The event's type is still "Document"; the navigation type comes from the hop being the
    // target of a redirect.
    QCOMPARE(m_rec.requests[1].navigationType, QWebEngineUrlRequestInfo::NavigationTypeRedirect);
    QVERIFY(m_rec.responses[0].isRedirect);
    QCOMPARE(m_rec.responses[0].url, QUrl(a));
}

// An internal redirect (HSTS, service worker) has no raw headers: extra info that
// arrives before the redirect is known belongs to the next hop.
void tst_ExchangeTracker::internalRedirectLeavesExtraInfoToTheNextHop()
{
    const QString http = "http://a.localhost/", https = "https://a.localhost/";
    // Both extra info events below arrive while this http hop is the only one known, so they look
    // like its own until the redirect says otherwise.
    feed("Network.requestWillBeSent", request("9.1", http));
    feed("Network.requestWillBeSentExtraInfo", requestExtra("9.1", "second"));
    feed("Network.responseReceivedExtraInfo", responseExtra("9.1", "HTTP/1.1 200 OK\r\n\r\n"));
    QJsonObject sent = request("9.1", https);
    sent["redirectResponse"] = response(http, 307);
    // This flag decides the case. With true, the waiting headers would belong to the http hop;
    // with false they have to move on to the https hop, and the first one is marked as having no
    // raw headers.
    sent["redirectHasExtraInfo"] = false;
    feed("Network.requestWillBeSent", sent);
    feed("Network.responseReceived", received("9.1", response(https, 200), true));
    feed("Network.loadingFinished", idOnly("9.1"));

    QCOMPARE(m_rec.requests.size(), 2);
    QVERIFY(m_rec.requests[0].fidelity.contains(EngineFidelity::RawHeadersUnavailable));
    QVERIFY(!m_rec.requests[0].headersRaw.contains("Cookie"));
    QVERIFY(m_rec.requests[1].headersRaw.contains("Cookie: second"));
    QCOMPARE(m_rec.responses[1].headersRaw, QByteArray("HTTP/1.1 200 OK\r\n\r\n"));
}

void tst_ExchangeTracker::hopsWithoutExtraInfo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<EngineFidelity>("mark");
    // Each row is a kind of hop that brings no ExtraInfo events, together with the mark that tells
    // a reader of the record why the raw headers are missing.
    QTest::newRow("memory cache") << "memory" << EngineFidelity::MemoryCacheHit;
    QTest::newRow("CORS preflight") << "preflight" << EngineFidelity::CorsPreflight;
    // Chromium 102 itself: type "Other", the initiator says "preflight".
    QTest::newRow("CORS preflight by its initiator")
        << "preflight initiator" << EngineFidelity::CorsPreflight;
    QTest::newRow("service worker") << "worker" << EngineFidelity::ServiceWorkerResponse;
}

void tst_ExchangeTracker::hopsWithoutExtraInfo()
{
    QFETCH(QString, kind);
    QFETCH(EngineFidelity, mark);
    const QString url = "http://127.0.0.1:8000/x.js";
    // Both preflight rows use OPTIONS, but only the plain one has the type "Preflight". The other
    // gets the type "Other" below, so there the tracker has to recognise it by the initiator.
    QJsonObject sent = request("3.1", url, kind.startsWith("preflight") ? "OPTIONS" : "GET",
                               kind == "preflight" ? "Preflight" : "Script");
    if (kind == "preflight initiator") {
        sent["type"] = "Other";
        sent["initiator"] = QJsonObject{{"type", "preflight"}, {"url", url}, {"requestId", "3.0"}};
    }
    feed("Network.requestWillBeSent", sent);
    // The cache notice comes between the request and its response and carries only the id, so the
    // tracker has to remember it until the response is recorded.
    if (kind == "memory")
        feed("Network.requestServedFromCache", idOnly("3.1"));
    QJsonObject resp = response(url, 200, "text/javascript");
    if (kind == "worker")
        resp["fromServiceWorker"] = true;
    feed("Network.responseReceived", received("3.1", resp, false));
    feed("Network.loadingFinished", idOnly("3.1"));

    // Delivered at once: nothing is waited for.
    QCOMPARE(m_rec.log, (QStringList{"request 0", "response 0", "body 0"}));
    // The mark may sit on the request or on the response depending on the kind, so the two sets
    // are joined before looking for it.
    const EngineFidelityMarks all = m_rec.requests[0].fidelity + m_rec.responses[0].fidelity;
    QVERIFY(all.contains(mark));
    QVERIFY(m_rec.responses[0].fidelity.contains(EngineFidelity::RawHeadersUnavailable));
    QVERIFY(m_rec.responses[0].fidelity.contains(EngineFidelity::ResponseHeadersRebuilt));
    // The status line is built from parts: protocol "http/1.1" is put in upper case and followed
    // by the status and its text.
    QVERIFY(m_rec.responses[0].headersRaw.startsWith("HTTP/1.1 200 OK\r\n"));
    QCOMPARE(m_rec.responses[0].fromCache, kind == "memory");
    // A preflight's initiator URL names the request it clears, not who asked.
    if (kind == "preflight initiator")
        QVERIFY(m_rec.requests[0].initiator.isEmpty());
}

void tst_ExchangeTracker::missingExtraInfoWaitsOnlyTheJoinWait()
{
    const QString url = "http://127.0.0.1:8000/";
    feed("Network.requestWillBeSent", request("4.1", url));
    feed("Network.responseReceived", received("4.1", response(url, 200), true));
    feed("Network.loadingFinished", idOnly("4.1"));
    // The load is complete, but the response promised extra info, so nothing may be recorded yet.
    // Recording now would lose raw headers that are merely late.
    QVERIFY(m_rec.log.isEmpty());
    // One millisecond short of the wait, which began with the events at time 0.
    m_now = 999;
    m_tracker->advance();
    QVERIFY(m_rec.log.isEmpty());
    // The limit itself counts as passed: at 1000 the records go out with the headers the renderer
    // gave, marked as not raw.
    m_now = 1000;
    m_tracker->advance();
    QCOMPARE(m_rec.log, (QStringList{"request 0", "response 0", "body 0"}));
    QVERIFY(m_rec.requests[0].fidelity.contains(EngineFidelity::RawHeadersUnavailable));
    QCOMPARE(m_tracker->openExchangeCount(), 0);

    // Extra info that comes after the exchange ended is dropped without effect.
    feed("Network.requestWillBeSentExtraInfo", requestExtra("4.1", "late"));
    // The late event must neither record the request again nor leave an open exchange behind, so
    // time moves well past another full wait before the counts are checked.
    m_now = 3000;
    m_tracker->advance();
    QCOMPARE(m_rec.requests.size(), 1);
    QCOMPARE(m_tracker->openExchangeCount(), 0);
}

// A request queued for a connection has no raw headers until it is sent; it
// waits for its response however long that takes.
void tst_ExchangeTracker::queuedRequestWaitsForItsResponse()
{
    const QString url = "http://127.0.0.1:8000/slow";
    feed("Network.requestWillBeSent", request("5.1", url));
    // Sixty times the join wait. Nothing is recorded, because the wait does not run while a
    // request has neither a response nor a failure.
    m_now = 60000;
    m_tracker->advance();
    QVERIFY(m_rec.log.isEmpty());
    feed("Network.requestWillBeSentExtraInfo", requestExtra("5.1", "slow"));
    feed("Network.responseReceivedExtraInfo", responseExtra("5.1", "HTTP/1.1 200 OK\r\n\r\n"));
    feed("Network.responseReceived", received("5.1", response(url, 200), true));
    feed("Network.loadingFinished", idOnly("5.1"));
    QCOMPARE(m_rec.log, (QStringList{"request 0", "response 0", "body 0"}));
    QVERIFY(m_rec.requests[0].headersRaw.contains("Cookie: slow"));
}

void tst_ExchangeTracker::failuresEndTheBody_data()
{
    QTest::addColumn<QJsonObject>("failure");
    QTest::addColumn<BodyCaptureEndReason>("reason");
    QTest::addColumn<qint64>("netError");
    // The error text has to be turned into its Chromium number, here -101. The text itself is
    // passed on unchanged as well.
    QTest::newRow("reset mid-body")
        << json(R"({"requestId":"6.1","errorText":"net::ERR_CONNECTION_RESET"})")
        << BodyCaptureEndReason::NetworkError << qint64(-101);
    // Ends with another reason than a network error: a load that the page gave up is Aborted, with
    // -3 as its number.
    QTest::newRow("cancelled by the page")
        << json(R"({"requestId":"6.1","errorText":"net::ERR_ABORTED","canceled":true})")
        << BodyCaptureEndReason::Aborted << qint64(-3);
}

void tst_ExchangeTracker::failuresEndTheBody()
{
    QFETCH(QJsonObject, failure);
    QFETCH(BodyCaptureEndReason, reason);
    QFETCH(qint64, netError);
    const QString url = "http://127.0.0.1:8000/big";
    feed("Network.requestWillBeSent", request("6.1", url));
    // No extra info is announced, so request and response are recorded at once and the failure
    // adds the third log entry without any wait.
    feed("Network.responseReceived", received("6.1", response(url, 200), false));
    feed("Network.loadingFailed", failure);
    QCOMPARE(m_rec.log.size(), 3);
    QCOMPARE(m_rec.endReasons, QList<BodyCaptureEndReason>{reason});
    QCOMPARE(m_rec.endErrors, QList<qint64>{netError});
    QCOMPARE(m_rec.endTexts.first(), failure.value("errorText").toString());

    // A request refused before any response has no response body to end.
    feed("Network.requestWillBeSent", request("6.2", url));
    feed("Network.loadingFailed", json(R"({"requestId":"6.2","errorText":"net::ERR_FAILED"})"));
    // The failed request never said whether extra info would come, so the tracker still allows for
    // it. The clock has to pass the join wait before the request is recorded and the exchange
    // closes.
    m_now = 1000;
    m_tracker->advance();
    QCOMPARE(m_rec.requests.size(), 2);
    // Still the one entry from 6.1: the second failure must not end a body that never began.
    QCOMPARE(m_rec.endReasons.size(), 1);
    QCOMPARE(m_tracker->openExchangeCount(), 0);
}

void tst_ExchangeTracker::droppedConnectionEndsOpenExchanges()
{
    const QString url = "http://127.0.0.1:8000/";
    feed("Network.requestWillBeSent", request("8.1", url));
    feed("Network.requestWillBeSentExtraInfo", requestExtra("8.1", "x"));
    feed("Network.responseReceivedExtraInfo", responseExtra("8.1", "HTTP/1.1 200 OK\r\n\r\n"));
    feed("Network.responseReceived", received("8.1", response(url, 200), true));
    // Left without a response, so it is not yet recorded when the session ends; the end has to
    // record it first and then report it as unanswered.
    feed("Network.requestWillBeSent", request("8.2", url + "pending"));
    // Uses the same URL in another session and must survive the end of kSession, which shows that
    // ending works by session.
    m_tracker->handleEvent("other", "Network.requestWillBeSent", request("8.3", url));
    QCOMPARE(m_rec.log, (QStringList{"request 0", "response 0"}));

    m_tracker->endSession(kSession, BodyCaptureEndReason::SourceError,
                          "devtools connection lost");
    // The first three entries belong to 8.1 and the last two to 8.2. An answered exchange gets a
    // body end, while an unanswered one gets its request record and then the notice.
    QCOMPARE(m_rec.log, (QStringList{"request 0", "response 0", "ended 0 source error",
                                     "request 0", "unanswered 0 devtools connection lost"}));
    QCOMPARE(m_rec.endTexts, QStringList{"devtools connection lost"});
    QCOMPARE(m_tracker->openExchangeCount(), 1); // the other session's
    m_tracker->endAllSessions(BodyCaptureEndReason::Aborted, "renderer crashed");
    QCOMPARE(m_tracker->openExchangeCount(), 0);
}

void tst_ExchangeTracker::uploadsFromPostDataEntries()
{
    // Runs through all 256 byte values four times, zero included, so a body handled as text or cut
    // at a zero byte would not compare equal.
    QByteArray binary;
    for (int i = 0; i < 1024; ++i)
        binary.append(char(i % 256));
    QJsonObject sent = request("10.1", "http://127.0.0.1:8000/post", "POST", "XHR");
    QJsonObject req = sent["request"].toObject();
    req["hasPostData"] = true;
    // The split at 100 bytes makes the first entry end in base64 padding, since 100 is not a
    // multiple of 3. Each entry therefore has to be decoded by itself before the bytes are joined;
    // decoding the joined text would go wrong.
    req["postDataEntries"] = QJsonArray{
        QJsonObject{{"bytes", QString::fromLatin1(binary.left(100).toBase64())}},
        QJsonObject{{"bytes", QString::fromLatin1(binary.mid(100).toBase64())}}};
    // toObject() returned a copy, so the changed request has to be put back into the event.
    sent["request"] = req;
    feed("Network.requestWillBeSent", sent);
    feed("Network.responseReceived",
         received("10.1", response("http://127.0.0.1:8000/post", 200), false));

    QJsonObject blob = request("10.2", "http://127.0.0.1:8000/post", "POST", "XHR");
    QJsonObject blobReq = blob["request"].toObject();
    blobReq["hasPostData"] = true;
    // The second entry has no bytes. The part that is known, "abc", is still recorded, but flagged
    // as incomplete and marked, so that nobody takes it for the whole upload.
    blobReq["postDataEntries"] = QJsonArray{QJsonObject{{"bytes", "YWJj"}}, QJsonObject{}};
    blob["request"] = blobReq;
    feed("Network.requestWillBeSent", blob);
    feed("Network.responseReceived",
         received("10.2", response("http://127.0.0.1:8000/post", 200), false));

    QCOMPARE(m_rec.uploads.size(), 2);
    QCOMPARE(m_rec.uploads[0].second, binary);
    QVERIFY(m_rec.uploadComplete[0]);
    QCOMPARE(m_rec.uploads[1].second, QByteArray("abc"));
    QVERIFY(!m_rec.uploadComplete[1]);
    QVERIFY(m_rec.uploads[1].first.fidelity.contains(EngineFidelity::UploadBodyUnavailable));
    // An upload follows the request it belongs to, so a receiver already knows the request when
    // its body arrives.
    QCOMPARE(m_rec.log.mid(0, 2), (QStringList{"request 0", "upload 0"}));
}

void tst_ExchangeTracker::timesAndRemoteAddress()
{
    const QString url = "http://[::1]:8000/";
    QJsonObject resp = response(url, 200);
    // An IPv6 address has colons of its own, so it needs brackets before the port is added: "::1"
    // and 8000 become "[::1]:8000".
    resp["remoteIPAddress"] = "::1";
    QJsonObject headers{{"Content-Encoding", "gzip"}};
    // Replaces the whole header object, so Content-Encoding is the only header left. It gives the
    // contentEncoding field and the mark that the body the engine hands over is already decoded.
    resp["headers"] = headers;
    feed("Network.requestWillBeSent", request("11.1", url));
    feed("Network.responseReceived", received("11.1", resp, false));
    const TrackedResponse &r = m_rec.responses.first();
    QCOMPARE(r.remoteAddress, QString("[::1]:8000"));
    // Times are whole microseconds. requestTime is in seconds and the offsets are in milliseconds:
    // 100.5 s plus 2.25 ms is 100502250, and 100.5 s plus 10.5 ms is 100510500.
    QCOMPARE(r.requestSendTime, qint64(100502250));
    QCOMPARE(r.responseHeadersTime, qint64(100510500));
    QCOMPARE(r.contentEncoding, QString("gzip"));
    QVERIFY(r.fidelity.contains(EngineFidelity::BodyDecoded));
}

void tst_ExchangeTracker::receivedBodySize_data()
{
    QTest::addColumn<QJsonValue>("atResponse");
    QTest::addColumn<QJsonValue>("atEnd");
    QTest::addColumn<qint64>("size");
    // 1167 bytes at the end less 143 at the response leaves 1024 for the body.
    QTest::newRow("head less the total") << QJsonValue(143) << QJsonValue(1167) << qint64(1024);
    // Equal counts mean a body known to be empty, which is 0 and must stay distinct from -1, the
    // value for an unknown size.
    QTest::newRow("no body") << QJsonValue(143) << QJsonValue(143) << qint64(0);
    QTest::newRow("none at the end") << QJsonValue(143) << QJsonValue() << qint64(-1);
    QTest::newRow("none at the response") << QJsonValue() << QJsonValue(1167) << qint64(-1);
    // 100 less 143 would give -43; a difference below zero is no size, so it is reported as
    // unknown.
    QTest::newRow("end below the head") << QJsonValue(143) << QJsonValue(100) << qint64(-1);
}

// The body as it came: the engine's count at the end of the load less its
// count at the response, which holds the head.
void tst_ExchangeTracker::receivedBodySize()
{
    QFETCH(QJsonValue, atResponse);
    QFETCH(QJsonValue, atEnd);
    const QString url = "http://127.0.0.1:8000/";
    QJsonObject resp = response(url, 200);
    // A null in the table stands for a member that is absent from the event, so the key is left
    // out instead of being sent as null.
    if (!atResponse.isNull())
        resp["encodedDataLength"] = atResponse;
    QJsonObject end = idOnly("14.1");
    if (!atEnd.isNull())
        end["encodedDataLength"] = atEnd;
    feed("Network.requestWillBeSent", request("14.1", url));
    feed("Network.responseReceived", received("14.1", resp, false));
    feed("Network.loadingFinished", end);
    QCOMPARE(m_rec.finished.size(), 1);
    QTEST(m_rec.finished.first().receivedBodySize, "size");
}

void tst_ExchangeTracker::twoExchangesGetDistinctCaptureIds()
{
    feed("Network.requestWillBeSent", request("12.1", "http://127.0.0.1:8000/1"));
    feed("Network.requestWillBeSent", request("12.2", "http://127.0.0.1:8000/2"));
    // Neither request has a response, so ending the sessions is what brings their records out
    // without a clock step.
    m_tracker->endAllSessions(BodyCaptureEndReason::Aborted, "closed");
    QCOMPARE(m_rec.requests.size(), 2);
    QVERIFY(m_rec.requests[0].captureId != m_rec.requests[1].captureId);
    QVERIFY(m_rec.requests[0].captureId != 0);
    // requestId and captureId are the same number in two integer types, so either can be used to
    // look up the exchange.
    QCOMPARE(m_rec.requests[1].requestId, qint64(m_rec.requests[1].captureId));
}

// A run on a store that holds ids numbers after them; a lower id never takes the
// numbering back.
void tst_ExchangeTracker::numberingGoesOnAfterStoredIds()
{
    feed("Network.requestWillBeSent", request("12.1", "http://127.0.0.1:8000/1"));
    // The request above already has its number, because ids are given when a request is announced
    // and not when it is recorded. That is why it keeps 1 although its record comes out at the
    // end.
    m_tracker->numberAfter(41);
    feed("Network.requestWillBeSent", request("12.2", "http://127.0.0.1:8000/2"));
    // Lower than the 42 already given out, so it has to be ignored; otherwise the next request
    // would get 6 and could meet an id already stored.
    m_tracker->numberAfter(5);
    feed("Network.requestWillBeSent", request("12.3", "http://127.0.0.1:8000/3"));
    m_tracker->endAllSessions(BodyCaptureEndReason::Aborted, "closed");
    QCOMPARE(m_rec.requests.size(), 3);
    QCOMPARE(m_rec.requests[0].captureId, quint64(1));
    QCOMPARE(m_rec.requests[1].captureId, quint64(42));
    QCOMPARE(m_rec.requests[2].captureId, quint64(43));
}

// The bridge holds text responses at the response stage to read them; the page's
// Network events see such a response only once it goes on. A session ending in
// between ends its body; a request merely waiting for its answer has none.
void tst_ExchangeTracker::sessionEndEndsAHeldResponse()
{
    const QString url = "http://127.0.0.1:8000/held.txt";
    feed("Network.requestWillBeSent", request("13.1", url, "GET", "Fetch"));
    feed("Network.requestWillBeSentExtraInfo", requestExtra("13.1", "held"));
    // Fetch events have a request id of their own. networkId is the link to the Network events,
    // and the status code shows that the pause is at the response stage.
    feed("Fetch.requestPaused", QJsonObject{{"requestId", "interception-job-1.0"},
                                            {"networkId", "13.1"},
                                            {"responseStatusCode", 200}});
    feed("Network.requestWillBeSent", request("13.2", url + "?waiting", "GET", "Fetch"));
    // No status code here: this pause is at the request stage, so no response is held and there is
    // no body to end.
    feed("Fetch.requestPaused", QJsonObject{{"requestId", "interception-job-2.0"},
                                            {"networkId", "13.2"}});
    // Neither exchange has had a Network response, so nothing is recorded yet, although the first
    // one already has its request headers.
    QVERIFY(m_rec.log.isEmpty());

    m_tracker->endSession(kSession, BodyCaptureEndReason::SourceError,
                          "devtools connection lost");
    // The held exchange gives three entries, a body end as well as the unanswered notice, since
    // its response was never recorded. The merely waiting one gives a request and the notice only.
    QCOMPARE(m_rec.log, (QStringList{"request 0", "ended 0 source error",
                                     "unanswered 0 devtools connection lost", "request 0",
                                     "unanswered 0 devtools connection lost"}));
    QCOMPARE(m_rec.endTexts, QStringList{"devtools connection lost"});
    QVERIFY(m_rec.requests[0].headersRaw.contains("Cookie: held"));
    QCOMPARE(m_tracker->openExchangeCount(), 0);
}

// The expected logs show which hop the held body is attached to. Redirect rows must attach it to
// hop 1 whichever event came first; the last row has no such hop, so the end of the session gives
// it to hop 0 in spite of the other URL.
void tst_ExchangeTracker::heldResponseEndsInEitherOrder_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<QStringList>("log");
    const QString lost = "devtools connection lost";
    QTest::newRow("pause before its request")
        << QStringList{"paused", "sent", "reqExtra"}
        << QStringList{"request 0", "ended 0 source error", "unanswered 0 " + lost};
    QTest::newRow("pause before its redirect hop")
        << QStringList{"first", "paused", "sent after redirect"}
        << QStringList{"request 0", "response 0", "ended 0 redirect", "request 1",
                       "ended 1 source error", "unanswered 1 " + lost};
    QTest::newRow("redirect hop before its pause")
        << QStringList{"first", "sent after redirect", "paused"}
        << QStringList{"request 0", "response 0", "ended 0 redirect", "request 1",
                       "ended 1 source error", "unanswered 1 " + lost};
    // A pause naming another URL than the hop waiting, and no hop after it.
    QTest::newRow("pause of no later hop")
        << QStringList{"first", "paused"}
        << QStringList{"request 0", "ended 0 source error", "unanswered 0 " + lost};
}

// The pause comes from the browser, the Network events from the renderer:
// whichever comes first, a held body ends with the session.
void tst_ExchangeTracker::heldResponseEndsInEitherOrder()
{
    QFETCH(QStringList, order);
    QFETCH(QStringList, log);
    const QString first = "http://127.0.0.1:8000/first", url = "http://127.0.0.1:8000/held.txt";
    for (const QString &step : order) {
        if (step == "paused") {
            // The URL in the pause is what separates it from an earlier hop under the same network
            // id: while only /first is announced, a pause for /held.txt has to wait for the hop
            // that matches.
            feed("Fetch.requestPaused",
                 QJsonObject{{"requestId", "interception-job-1.0"}, {"networkId", "13.1"},
                             {"request", QJsonObject{{"url", url}, {"method", "GET"}}},
                             {"responseStatusCode", 200}});
        } else if (step == "sent") {
            feed("Network.requestWillBeSent", request("13.1", url, "GET", "Fetch"));
        } else if (step == "reqExtra") {
            feed("Network.requestWillBeSentExtraInfo", requestExtra("13.1", "held"));
        } else if (step == "first") {
            feed("Network.requestWillBeSent", request("13.1", first, "GET", "Fetch"));
        } else {
            QJsonObject sent = request("13.1", url, "GET", "Fetch");
            sent["redirectResponse"] = response(first, 302);
            // With no extra info to expect, the first hop is recorded and closed as soon as the
            // redirect is seen, without a clock step.
            sent["redirectHasExtraInfo"] = false;
            feed("Network.requestWillBeSent", sent);
        }
    }
    m_tracker->endSession(kSession, BodyCaptureEndReason::SourceError,
                          "devtools connection lost");
    QCOMPARE(m_rec.log, log);
    // Looks at the last entry because the redirect rows end hop 0 first, which adds an entry of
    // its own.
    QCOMPARE(m_rec.endTexts.constLast(), QString("devtools connection lost"));
    QCOMPARE(m_tracker->openExchangeCount(), 0);
}

void tst_ExchangeTracker::pauseOfARequestOfAnotherSession_data()
{
    // The check column picks the detailed checks after the log comparison: "raw" for joined extra
    // info, "from pause" for a record made without an announcement, and empty for none.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("check");
    // The worker's end closes the held body even though the pause arrived on the page's session,
    // so the pause must have been tied to the worker's exchange.
    const QStringList claimed{"request 0", "ended 0 source error", "unanswered 0 worker gone"};
    const QStringList recorded{"request 0", "response 0", "body 0"};
    // A dedicated worker's request: announced on the worker's session, paused and
    // given its ExtraInfo on its page's, in any order.
    QTest::newRow("announced, then paused") << QStringList{"announced", "paused", "worker ends"}
                                            << claimed << "";
    // The pause finds no request at first and has to be kept, since the announcement may follow on
    // any session.
    QTest::newRow("paused, then announced") << QStringList{"paused", "announced", "worker ends"}
                                            << claimed << "";
    // Both the extra info and the pause come before the announcement, so they have to be stored by
    // request id and claimed across sessions once the worker announces it.
    QTest::newRow("extra info and pause first")
        << QStringList{"page request extra", "paused", "announced", "answered",
                       "page response extra", "finished"}
        << recorded << "raw";
    QTest::newRow("announced first")
        << QStringList{"announced", "page request extra", "page response extra", "paused",
                       "answered", "finished"}
        << recorded << "raw";
    // Announced nowhere: recorded from the pause itself, its body to be read.
    QTest::newRow("never announced, the wait passes")
        << QStringList{"paused", "wait"} << recorded << "from pause";
    // The page ends before the join wait is over. The pause must then be recorded right away, with
    // the response and a finished body instead of a source error.
    QTest::newRow("never announced, the page ends")
        << QStringList{"paused", "page ends"} << recorded << "from pause";
}

// A pause belongs to its request whichever session announced it; one no announced
// request claims is still recorded, never dropped.
void tst_ExchangeTracker::pauseOfARequestOfAnotherSession()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, log);
    QFETCH(QString, check);
    const QString worker = "W1", url = "http://127.0.0.1:8000/data.txt";
    // Fetch gives response headers as a list of name and value pairs, so one name can occur twice.
    // A step that turned the list into a JSON object would keep only one X-Twice.
    const QJsonArray headers{QJsonObject{{"name", "Content-Type"}, {"value", "text/plain"}},
                             QJsonObject{{"name", "X-Twice"}, {"value", "a"}},
                             QJsonObject{{"name", "X-Twice"}, {"value", "b"}}};
    for (const QString &step : steps) {
        if (step == "announced") {
            m_tracker->handleEvent(worker, "Network.requestWillBeSent",
                                   request("13.6", url, "GET", "Fetch"));
        } else if (step == "paused") {
            feed("Fetch.requestPaused",
                 QJsonObject{{"requestId", "interception-job-6.0"}, {"networkId", "13.6"},
                             {"request", QJsonObject{{"url", url}, {"method", "GET"},
                                                     {"headers", QJsonObject{{"Accept", "*/*"}}}}},
                             {"resourceType", "Fetch"}, {"responseStatusCode", 200},
                             {"responseHeaders", headers}});
        } else if (step == "page request extra") {
            feed("Network.requestWillBeSentExtraInfo", requestExtra("13.6", "worker"));
        } else if (step == "page response extra") {
            feed("Network.responseReceivedExtraInfo",
                 responseExtra("13.6", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n"));
        } else if (step == "answered") {
            m_tracker->handleEvent(worker, "Network.responseReceived",
                                   received("13.6", response(url, 200, "text/plain"), true));
        } else if (step == "finished") {
            m_tracker->handleEvent(worker, "Network.loadingFinished", idOnly("13.6"));
        } else if (step == "worker ends") {
            m_tracker->endSession(worker, BodyCaptureEndReason::SourceError, "worker gone");
        } else if (step == "page ends") {
            m_tracker->endSession(kSession, BodyCaptureEndReason::SourceError, "page gone");
        } else {
            // Moves exactly one join wait ahead, the least that makes an unclaimed pause due.
            m_now += m_tracker->joinWaitMs();
            m_tracker->advance();
        }
    }
    QCOMPARE(m_rec.log, log);
    QCOMPARE(m_tracker->openExchangeCount(), 0);
    const ExtendedRequestInfo::Data &sent = m_rec.requests.first();
    if (check == "raw") {
        // The record belongs to the session that announced the request, not to the page's session
        // that delivered its raw headers and its pause.
        QCOMPARE(sent.devToolsSessionId, worker);
        QVERIFY(sent.headersRaw.contains("Cookie: worker"));
        // No marks means that the raw head from the page's session was joined to the worker's
        // response.
        QVERIFY(m_rec.responses.first().fidelity.isEmpty());
        QCOMPARE(m_rec.finished.first().devToolsSessionId, worker);
    }
    if (check != "from pause")
        return;
    QCOMPARE(sent.requestUrl, QUrl(url));
    QVERIFY(sent.captureId > 0);
    QVERIFY(sent.headersRaw.contains("Accept: */*"));
    QVERIFY(sent.fidelity.contains(EngineFidelity::RequestUnannounced));
    // The headers come from the request inside the pause, which is the engine's view and not the
    // bytes sent, so this mark is needed beside the one for the missing announcement.
    QVERIFY(sent.fidelity.contains(EngineFidelity::RawHeadersUnavailable));
    const TrackedResponse &body = m_rec.finished.first();
    QCOMPARE(body.captureId, sent.captureId);
    // Without an announcement, the session of the pause is the only one known, so the record
    // carries that one.
    QCOMPARE(body.devToolsSessionId, kSession);
    QCOMPARE(body.devToolsRequestId, QString("13.6"));
    QCOMPARE(body.status, 200);
    QCOMPARE(body.mimeType, QString("text/plain"));
    QVERIFY(body.headersRaw.contains("X-Twice: a"));
    QVERIFY(body.headersRaw.contains("X-Twice: b"));
    QVERIFY(body.fidelity.contains(EngineFidelity::RequestUnannounced));
}

// Whoever keeps a hop until its response must learn when none will come.
void tst_ExchangeTracker::hopsWithoutResponseAreReported_data()
{
    // This column picks the way the exchange ends: "session" and "finished" are keywords, and
    // another value is sent as the error text of loadingFailed.
    QTest::addColumn<QString>("end");
    QTest::addColumn<bool>("redirected");
    QTest::addColumn<QStringList>("log");
    QTest::newRow("refused") << "net::ERR_CONNECTION_REFUSED" << false
                             << QStringList{"request 0", "unanswered 0 net::ERR_CONNECTION_REFUSED"};
    QTest::newRow("blocked") << "net::ERR_BLOCKED_BY_CLIENT" << false
                             << QStringList{"request 0", "unanswered 0 net::ERR_BLOCKED_BY_CLIENT"};
    QTest::newRow("session gone") << "session" << false
                                  << QStringList{"request 0", "unanswered 0 session gone"};
    QTest::newRow("answered") << "finished" << false
                              << QStringList{"request 0", "response 0", "body 0"};
    // Only the last hop is unanswered. Hop 0 got its answer through the redirect and must not be
    // reported again when hop 1 fails.
    QTest::newRow("redirect refused")
        << "net::ERR_CONNECTION_REFUSED" << true
        << QStringList{"request 0", "response 0", "ended 0 redirect", "request 1",
                       "unanswered 1 net::ERR_CONNECTION_REFUSED"};
}

void tst_ExchangeTracker::hopsWithoutResponseAreReported()
{
    QFETCH(QString, end);
    QFETCH(bool, redirected);
    QFETCH(QStringList, log);
    const QString first = "http://127.0.0.1:8000/first", url = "http://127.0.0.1:8000/u";
    if (redirected) {
        feed("Network.requestWillBeSent", request("12.1", first));
        QJsonObject sent = request("12.1", url);
        sent["redirectResponse"] = response(first, 302);
        sent["redirectHasExtraInfo"] = false;
        feed("Network.requestWillBeSent", sent);
    } else {
        feed("Network.requestWillBeSent", request("12.1", url));
    }
    if (end == "session") {
        m_tracker->endSession(kSession, BodyCaptureEndReason::SourceError, "session gone");
    } else if (end == "finished") {
        feed("Network.responseReceived", received("12.1", response(url, 200), false));
        feed("Network.loadingFinished", idOnly("12.1"));
    } else {
        feed("Network.loadingFailed", QJsonObject{{"requestId", "12.1"}, {"errorText", end}});
        // A failed request may still get its extra info, so the record and the notice wait until
        // the join wait has passed. The other two endings need no clock step.
        m_now = 1000;
        m_tracker->advance();
    }
    QCOMPARE(m_rec.log, log);
    // The notice must carry the recorded request's capture id and the URL of the hop that failed,
    // not /first. In the "answered" row the list is empty and the log comparison above does the
    // work.
    for (const ExtendedRequestInfo::Data &hop : std::as_const(m_rec.unanswered)) {
        QCOMPARE(hop.captureId, m_rec.requests.constLast().captureId);
        QCOMPARE(hop.requestUrl, QUrl(url));
    }
    // Holds for each ending in the table: once the outcome is reported, the tracker keeps nothing
    // of the exchange.
    QCOMPARE(m_tracker->openExchangeCount(), 0);
}

// Runs with a QCoreApplication, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ExchangeTracker)
#include "tst_exchangetracker.moc"
