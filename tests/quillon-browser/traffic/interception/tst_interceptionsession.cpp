/*
 * Records one large page load and compares three accounts of it: what the two local servers
 * logged, what the acquisition database and its body store hold, and what the published HAR says.
 * initTestCase does the work once: it starts an intercepted session, loads the page, waits until
 * the bodies are stored, finalises the HAR and reads entries and exchanges into members. The tests
 * after it mostly just compare, with the servers' logs as the reference. The last one starts a
 * second session with its own database, damages a stored body and expects no HAR.
 */
#include "traffic/interception/weburlrequestinterceptor.h"

#include "process/startup/configuration.h"

#include "database/acquisitiondatabase.h"
#include "database/capturedtraffic/firebirdstorefile.h"
#include "database/requestresponse.h"
#include "firebird/firebirdruntime.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include "capturesite.h"
#include "custodycontroller.h"
#include "custodyrows.h"
#include "enginetestsupport.h"
#include "harevents.h"
#include "harvalidation.h"
#include "interceptedprofile.h"
#include "localhttpserver.h"
#include "quillonfixture.h"
#include "signalwait.h"
#include "storedbodytamper.h"
#include "testbodies.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// One acquisition's traffic end to end: a page of 200 resources from the
// test's own servers loads in a real view of a profile that the browser's
// interceptor records, with a real configuration, acquisition database,
// captured-traffic store and chain of custody. What the database, the store
// and the published HAR hold is compared with what the servers logged.
namespace {

using Store = RequestResponseBodyStore;
using Sent = LocalHttpServer::SentResponse;

// The two agents must differ, as the servers' logs and the custody rows are told apart by them.
const QString MainAgent = QStringLiteral("SablonetCheck/26.0 (main profile)");
const QString CrossAgent = QStringLiteral("SablonetCheck/26.0 (cross host)");
const QByteArray ContentLanguage = "de-CH";
// *.localhost names reach 127.0.0.1 inside the engine without any lookup.
const QString CrossHost = QStringLiteral("cross.localhost");
// A ceiling for the waits on the large page, not a delay: each wait ends as soon as its condition
// holds.
constexpr int SlowMs = 120000;

QJsonObject entryRequest(const QJsonObject &entry)
{
    // A missing member turns into an empty object, here and in the next two helpers. Callers then
    // see empty values and fail on their own comparison.
    return entry.value(QLatin1String("request")).toObject();
}

QJsonObject entryResponse(const QJsonObject &entry)
{
    return entry.value(QLatin1String("response")).toObject();
}

QString entryUrl(const QJsonObject &entry)
{
    return entryRequest(entry).value(QLatin1String("url")).toString();
}

// The base64 "text" of a body object decoded, or null when there is none.
QByteArray decodedText(const QJsonObject &body)
{
    // Null marks an absent text, which lets a caller tell "no body recorded" from a body that was
    // decoded.
    if (!body.contains(QLatin1String("text")))
        return {};
    // Strict decoding: a text with foreign characters gives an empty result instead of being read
    // with those characters skipped.
    return QByteArray::fromBase64(body.value(QLatin1String("text")).toString().toLatin1(),
                                  QByteArray::AbortOnBase64DecodingErrors);
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(TestBodies::sha256(bytes).toHex());
}

// The named object of an array of {"name", ...} objects; empty when absent.
QJsonObject named(const QJsonArray &array, const QString &name)
{
    // The first match wins, so a name that occurs twice is not noticed here.
    for (const QJsonValue &value : array) {
        if (value.toObject().value(QLatin1String("name")).toString() == name)
            return value.toObject();
    }
    return {};
}

// The preflight and the service worker's script are fetched by the engine on
// its own, outside the page's session: neither the interceptor nor the bridge
// sees them.
bool pageAsked(const Sent &sent)
{
    // Used wherever the servers' logs are the reference. Counting such answers would make the
    // tests wait for exchanges that are never stored.
    return sent.method != "OPTIONS" && sent.target != CaptureSite::ServiceWorkerScriptPath;
}

// A state that says the body was not wholly seen.
bool markedUnobserved(const QString &state)
{
    // Any other state, even an unknown or empty one, counts as a claim that the body is whole and
    // has to be proved.
    return state == QLatin1String("incomplete") || state == QLatin1String("not-observed");
}

} // namespace

// The test functions run in the order declared and share the one recorded load.
// alteredStoredBodyStopsTheHar has to stay last: it reuses m_page and m_controller, and its own
// loads would add to the requests and custody rows that the others compare.
class tst_InterceptionSession : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void exchangesAreStoredOnce();
    void storedBodiesAreTheServersBytes();
    void harIsPublishedValidAndPrivate();
    void harHasOneEntryPerSegmentInOrder();
    void harBodiesAreTheServersBytes();
    void redirectHopsAreIncomplete();
    void cookiesQueriesAddressesAndTimings();
    void unobservableExchangesAreMarked_data();
    void unobservableExchangesAreMarked();
    void agentsAndLanguagesReachTheServers();
    void eachAgentChangeIsOneCustodyRow();
    void alteredStoredBodyStopsTheHar();

private:
    bool startSession(InterceptedProfile &session, const QString &storageName,
                      const QString &harPath, QSharedPointer<AcquisitionDatabase> database);
    void loadCapturePage(InterceptedProfile &session);
    // Polls the database, since bodies are stored after the page already reports that it is done.
    bool waitForStoredBodies(const QList<Sent> &answers);
    // Each call loads new objects, which the caller must delete.
    QList<RequestResponse *> exchanges();
    // The answers of both servers to what the page asked, with their URLs.
    QList<QPair<QString, Sent>> answersWithUrls() const;
    QString urlOf(const LocalHttpServer &server, const QByteArray &target) const;
    // Null when the exchange is missing and also when it is stored twice, so one null check covers
    // both.
    const RequestResponse *exchangeFor(const QString &method, const QString &url) const;
    QList<QJsonObject> entriesFor(const QString &method, const QString &url) const;
    // An empty object unless there is exactly one such entry.
    QJsonObject onlyEntryFor(const QString &method, const QString &url) const;
    Store::BodyInfo storedBody(const RequestResponse &exchange, Store::Direction direction) const;
    QByteArray receivedBody(const QByteArray &method, const QByteArray &target) const;

    std::unique_ptr<QuillonFixture> m_fixture;
    QSharedPointer<AcquisitionDatabase> m_database;
    std::unique_ptr<CustodyController> m_controller;
    LocalHttpServer m_page;
    LocalHttpServer m_cross;
    std::unique_ptr<InterceptedProfile> m_session;
    std::unique_ptr<EngineTestSupport::View> m_view;
    HarRecorder::Result m_result;
    // The entries as read back from the published file, not from the recorder's memory.
    QJsonArray m_entries;
    // Owned here as plain pointers and deleted in cleanupTestCase.
    QList<RequestResponse *> m_exchanges;
};

void tst_InterceptionSession::initTestCase()
{
    m_fixture = std::make_unique<QuillonFixture>();
    QVERIFY(m_fixture->isValid());
    // The runtime lives in the fixture's application data folder.
    QString error;
    // Has to come after the fixture, whose folder it uses, and before the database, whose
    // captured-traffic store needs the runtime.
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
    Configuration *configuration = m_fixture->configuration().data();
    // The configuration is completed before the database, the controller and the session are made.
    configuration->deepCollection = true;
    configuration->applicationNetworkHar = true;
    configuration->contentLanguage = QString::fromLatin1(ContentLanguage);
    m_database = AcquisitionDatabase::create(m_fixture->databasePath(),
                                             m_fixture->session()->acquisitionId(), 2, false);
    QVERIFY2(m_database->isReady(), qPrintable(m_database->lastError()));
    m_controller = std::make_unique<CustodyController>(*m_fixture, m_database);

    QVERIFY(m_page.listen());
    QVERIFY(m_cross.listen());
    // The page needs the second server's address under the cross host's name, hence both servers
    // must already be listening.
    CaptureSite::serve(m_page, m_cross, m_cross.url(QString(), CrossHost));
    m_page.setResponse("/warm", 200, "<html><body>warm</body></html>",
                       {{"Content-Type", "text/html"}});
    // The session writes to the path where the fixture's storage expects the application HAR, the
    // same path that harIsPublishedValidAndPrivate compares.
    m_session = std::make_unique<InterceptedProfile>();
    QVERIFY(startSession(*m_session, QStringLiteral("norva"),
                         m_fixture->storage()->ArtifactsNetworkApplicationHarFile(), m_database));
    loadCapturePage(*m_session);
    // A failed check inside loadCapturePage returns only from that function. Without this test the
    // HAR would be finalised over an unfinished load.
    if (QTest::currentTestFailed())
        return;
    // Called only after the bodies were seen complete in the database; an earlier call could find
    // some still on their way.
    m_result = m_session->interceptor()->finalizeHarCapture();
    QVERIFY2(m_result.ok, qPrintable(m_result.error));
    m_entries = HarEvents::readDocument(m_result.path)
                    .value(QLatin1String("log")).toObject()
                    .value(QLatin1String("entries")).toArray();
    // Loaded once after the HAR is closed and kept for the tests that follow.
    m_exchanges = exchanges();
}

void tst_InterceptionSession::cleanupTestCase()
{
    qDeleteAll(m_exchanges);
    // The view uses the session's profile, so it goes first; the session and the controller in
    // turn go before the database they record into.
    m_view.reset();
    m_session.reset();
    m_controller.reset();
    // May still be null when initTestCase stopped early, as this function runs in that case too.
    if (m_database)
        m_database->Close();
    m_database.reset();
    m_fixture.reset();
}

bool tst_InterceptionSession::startSession(InterceptedProfile &session,
                                           const QString &storageName, const QString &harPath,
                                           QSharedPointer<AcquisitionDatabase> database)
{
    InterceptedProfile::Options options;
    options.storageName = storageName;
    options.harPath = harPath;
    // The main agent holds for every host except the listed one, which gets its own. Requests to
    // cross.localhost must therefore carry CrossAgent.
    options.policy = {MainAgent, {{CrossHost, CrossAgent}}, QStringLiteral("check"), {}};
    return session.start(*m_fixture, m_controller.get(), database, options);
}

void tst_InterceptionSession::loadCapturePage(InterceptedProfile &session)
{
    m_view = std::make_unique<EngineTestSupport::View>(session.profile());
    // The first navigation moves the page into a renderer of the site, which
    // the bridge may not observe; the checked load comes after it.
    QVERIFY(m_view->load(QUrl(m_page.url(QStringLiteral("/warm")))));
    // Lets what belongs to the warm page arrive before the logs are cleared, so that it isn't
    // counted with the measured page.
    EngineTestSupport::runEventLoop(1000);
    // Both of the page server's logs are emptied, requests and answers alike. The cross server has
    // not been asked for anything yet.
    m_page.clearRequests();
    m_page.clearSentResponses();
    QVERIFY(m_view->load(QUrl(m_page.url(QStringLiteral("/"))), SlowMs));
    const QString done = QString::fromLatin1(CaptureSite::doneTitle());
    // The load signal comes before the page's scripts are through. The title is set by the page
    // itself, and on a timeout the failure message shows how far it got.
    QVERIFY2(SignalWait::until(
                 m_view->item(), &QQuickWebEngineView::titleChanged,
                 [&] { return m_view->item()->title() == done; }, SlowMs),
             qPrintable(m_view->item()->title()));
    // The check for 200 answers guards the later loops: with an almost empty log they would pass
    // after comparing next to nothing.
    QList<Sent> answers = m_page.sentResponses();
    answers += m_cross.sentResponses();
    QVERIFY2(answers.size() >= 200, qPrintable(QString::number(answers.size())));
    QVERIFY(waitForStoredBodies(answers));
    EngineTestSupport::runEventLoop(1000); // late events would show up as duplicates
}

// Until the database holds an exchange for every answer the page asked for,
// and a finished response body for every successful one.
bool tst_InterceptionSession::waitForStoredBodies(const QList<Sent> &answers)
{
    qsizetype asked = 0;
    qsizetype successful = 0;
    for (const Sent &sent : answers) {
        asked += pageAsked(sent) ? 1 : 0;
        // Only answers with status 200 are expected to end in a complete body. A redirect counts
        // as asked but not as successful, because its hop never gets one.
        successful += pageAsked(sent) && sent.status == 200 ? 1 : 0;
    }
    const auto stored = [&] {
        // Read afresh at each poll and deleted again before returning, so a long wait doesn't pile
        // up rows.
        QList<RequestResponse *> rows = exchanges();
        qsizetype finished = 0;
        for (const RequestResponse *row : std::as_const(rows))
            finished += storedBody(*row, Store::Direction::Response).state
                                == Store::State::Complete
                            ? 1
                            : 0;
        const qsizetype count = rows.size();
        qDeleteAll(rows);
        // Lower limits, not equalities: the warm page was recorded too, though its answer is no
        // longer in the servers' logs.
        return count >= asked && finished >= successful;
    };
    // Asks every half second, since a poll reads all rows and looks up the body of each.
    return SignalWait::polling(stored, SlowMs, 500);
}

QList<RequestResponse *> tst_InterceptionSession::exchanges()
{
    QList<QObject *> rows;
    // The rows come as plain QObject pointers without an owner, so whoever calls exchanges() has
    // to delete them.
    m_database->LoadRR(rows);
    QList<RequestResponse *> exchanges;
    for (QObject *row : std::as_const(rows))
        exchanges.append(qobject_cast<RequestResponse *>(row));
    return exchanges;
}

QString tst_InterceptionSession::urlOf(const LocalHttpServer &server,
                                       const QByteArray &target) const
{
    const QString path = QString::fromLatin1(target);
    return &server == &m_cross ? server.url(path, CrossHost) : server.url(path);
}

QList<QPair<QString, Sent>> tst_InterceptionSession::answersWithUrls() const
{
    // Both servers' answers in one list, page server first. The order says nothing about time, so
    // harHasOneEntryPerSegmentInOrder uses a list of its own.
    QList<QPair<QString, Sent>> answers;
    for (const LocalHttpServer *server : {&m_page, &m_cross}) {
        for (const Sent &sent : server->sentResponses()) {
            if (pageAsked(sent))
                answers.append({urlOf(*server, sent.target), sent});
        }
    }
    return answers;
}

const RequestResponse *tst_InterceptionSession::exchangeFor(const QString &method,
                                                            const QString &url) const
{
    const RequestResponse *found = nullptr;
    for (const RequestResponse *exchange : m_exchanges) {
        // The method is part of the match because one URL can be asked in two ways: the
        // cross-origin path gets a preflight and then a PUT.
        if (exchange->requestMethod() != method || exchange->requestUrl().toString() != url)
            continue;
        if (found)
            return nullptr; // stored twice
        found = exchange;
    }
    return found;
}

QList<QJsonObject> tst_InterceptionSession::entriesFor(const QString &method,
                                                       const QString &url) const
{
    QList<QJsonObject> found;
    for (const QJsonValue &value : m_entries) {
        const QJsonObject entry = value.toObject();
        // Every match is returned, so callers can tell none from one and from several.
        if (entryUrl(entry) == url
            && entryRequest(entry).value(QLatin1String("method")).toString() == method)
            found.append(entry);
    }
    return found;
}

QJsonObject tst_InterceptionSession::onlyEntryFor(const QString &method, const QString &url) const
{
    const QList<QJsonObject> found = entriesFor(method, url);
    // A missing and a doubled entry look the same to the caller; both fail at the first value it
    // compares.
    return found.size() == 1 ? found.first() : QJsonObject();
}

Store::BodyInfo tst_InterceptionSession::storedBody(const RequestResponse &exchange,
                                                    Store::Direction direction) const
{
    // The exchange's capture id alone is not enough: hops of a redirect chain are kept apart by
    // the redirect index, and uploads from responses by the direction.
    const Store::BodyKey key{exchange.captureId(), direction, exchange.redirectIndex(), 0};
    return m_database->requestResponseBodyInfo(key).info;
}

QByteArray tst_InterceptionSession::receivedBody(const QByteArray &method,
                                                 const QByteArray &target) const
{
    for (const LocalHttpServer *server : {&m_page, &m_cross}) {
        for (const LocalHttpServer::Request &request : server->requests()) {
            // The first request with this method and target is taken, whichever server it reached.
            // An empty result can also mean that there was none.
            if (request.method == method && request.target == target)
                return request.body;
        }
    }
    return {};
}

void tst_InterceptionSession::exchangesAreStoredOnce()
{
    // Goes from the servers' logs to the database, so an exchange that was never recorded is
    // noticed.
    for (const auto &[url, sent] : answersWithUrls()) {
        const RequestResponse *exchange = exchangeFor(QString::fromLatin1(sent.method), url);
        QVERIFY2(exchange, qPrintable(url));
        // The stored headers must open with the status line, for instance "HTTP/1.1 302" for a
        // hop. A hop stored with its target's answer would fail here.
        QVERIFY2(exchange->responseRawHeaders().startsWith(
                     QStringLiteral("HTTP/1.1 %1").arg(sent.status)),
                 qPrintable(url + ": " + exchange->responseRawHeaders()));
        QVERIFY2(exchange->requestRawHeaders().contains(QLatin1String("Host: ")), qPrintable(url));
        // Redirects may lack a MIME type; a successful answer may not.
        QVERIFY2(!exchange->responseMimeType().isEmpty() || sent.status != 200, qPrintable(url));
        // Searched within the text instead of compared whole, so that an address written with more
        // around it also passes.
        QVERIFY2(exchange->remoteAddress().toString().contains(QLatin1String("127.0.0.1")),
                 qPrintable(url + ": " + exchange->remoteAddress().toString()));
        // Equal times are accepted, as a local answer can arrive within the clock's resolution.
        QVERIFY2(exchange->requestTime > 0 && exchange->responseTime >= exchange->requestTime,
                 qPrintable(url));
    }
}

void tst_InterceptionSession::storedBodiesAreTheServersBytes()
{
    for (const auto &[url, sent] : answersWithUrls()) {
        // Redirects are left to redirectHopsAreIncomplete, since they have no complete body to
        // compare.
        if (sent.status != 200)
            continue;
        const RequestResponse *exchange = exchangeFor(QString::fromLatin1(sent.method), url);
        QVERIFY2(exchange, qPrintable(url));
        const Store::BodyInfo body = storedBody(*exchange, Store::Direction::Response);
        QVERIFY2(body.state == Store::State::Complete, qPrintable(url + ": " + body.errorText));
        // Size and digest are those the server noted for the plain content, so the store must hold
        // that content.
        QCOMPARE(body.capturedSize, sent.plainSize);
        // The store gives the digest as hex text and the server as raw bytes, hence toHex().
        QCOMPARE(body.sha256, sent.plainSha256.toHex());
    }
    // The uploads the page made, as the servers received them.
    for (const auto &[method, target] :
         QList<QPair<QString, QByteArray>>{{QStringLiteral("POST"), "/post"},
                                           {QStringLiteral("PUT"), CaptureSite::CrossOriginPath}}) {
        // The POST went to the page's own server and the PUT to the other; this picks the right
        // host for the URL.
        const LocalHttpServer &server = method == QLatin1String("PUT") ? m_cross : m_page;
        const RequestResponse *exchange = exchangeFor(method, urlOf(server, target));
        QVERIFY2(exchange, target.constData());
        const Store::BodyInfo body = storedBody(*exchange, Store::Direction::Request);
        QVERIFY2(body.state == Store::State::Complete, target.constData());
        QCOMPARE(body.sha256, TestBodies::sha256(receivedBody(method.toLatin1(), target)).toHex());
    }
    // The comparison above only shows that store and server agree. This one also ties them to the
    // bytes the page was meant to send, so an upload lost on both sides can't pass.
    QCOMPARE(receivedBody("POST", "/post"), TestBodies::pattern(CaptureSite::options().uploadSize));
}

// Path, digest, size and entry count reported by the recorder are each checked against the file
// itself, and then the document goes through the validator script.
void tst_InterceptionSession::harIsPublishedValidAndPrivate()
{
    QCOMPARE(m_result.path, m_fixture->storage()->ArtifactsNetworkApplicationHarFile());
    QCOMPARE(m_result.sha256, sha256sum(m_result.path));
    QCOMPARE(m_result.bytesWritten, QFileInfo(m_result.path).size());
    QCOMPARE(qsizetype(m_result.statistics.entriesWritten), m_entries.size());
    const QString errors = HarValidation::errors(
        QStringLiteral(HAR_VALIDATOR_SCRIPT), m_result.path);
    QVERIFY2(errors.isEmpty(), qPrintable(errors));
    // Cookies, authorisation headers and bodies: for the owner only.
    const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther
                                      | QFile::WriteOther;
    // The mask leaves only the bits of other users. With owner-only 0600 the result is empty; with
    // 0644 the two read bits remain and the check fails.
    QCOMPARE(QFileInfo(m_result.path).permissions() & others, QFile::Permissions());
}

void tst_InterceptionSession::harHasOneEntryPerSegmentInOrder()
{
    // Every hop of a redirect chain has a logged answer of its own, so each must have an entry of
    // its own too.
    for (const auto &[url, sent] : answersWithUrls())
        QVERIFY2(entriesFor(QString::fromLatin1(sent.method), url).size() == 1, qPrintable(url));
    // The page's script asked for these one after the other.
    QStringList ordered{m_page.url(QStringLiteral("/r1")), m_page.url(QStringLiteral("/r2")),
                        m_page.url(QStringLiteral("/r3"))};
    for (int n = 1; n <= CaptureSite::JsonApis; ++n)
        ordered << m_page.url(QString::fromLatin1(CaptureSite::jsonApiTarget(n)));
    ordered << m_page.url(QString::fromLatin1(CaptureSite::CookieSetPath))
            << m_page.url(QString::fromLatin1(CaptureSite::CookieCheckPath))
            << urlOf(m_cross, CaptureSite::CrossOriginPath)
            << m_page.url(QString::fromLatin1(CaptureSite::BlobPath));
    // Starting at -1 lets the first URL stand at index 0. If /r1 is found at 4, /r2 must be at 5
    // or later; entries of other resources may lie between them.
    qsizetype last = -1;
    for (const QString &url : std::as_const(ordered)) {
        qsizetype at = -1;
        // Finds the first entry with this URL. If there is none, the index stays at -1, which is
        // never greater than last, so a missing entry fails the same check.
        for (qsizetype i = 0; i < m_entries.size() && at < 0; ++i)
            at = entryUrl(m_entries.at(i).toObject()) == url ? i : -1;
        QVERIFY2(at > last, qPrintable(url));
        last = at;
    }
}

void tst_InterceptionSession::harBodiesAreTheServersBytes()
{
    for (const auto &[url, sent] : answersWithUrls()) {
        if (sent.status != 200)
            continue;
        const QJsonObject entry = onlyEntryFor(QString::fromLatin1(sent.method), url);
        const QJsonObject content = entryResponse(entry).value(QLatin1String("content")).toObject();
        // The state is checked before the bytes, so an entry marked incomplete is reported as such
        // and not as a wrong digest.
        QVERIFY2(content.value(QLatin1String("_captureState")).toString() == "complete",
                 qPrintable(url));
        const QByteArray bytes = decodedText(content);
        // A missing text is accepted only for an answer that was empty.
        QVERIFY2(!bytes.isNull() || sent.plainSize == 0, qPrintable(url));
        // The bytes must match twice: the digest written beside them in the HAR, and the one the
        // server took when it sent them. The first alone would only show that the HAR agrees with
        // itself.
        QCOMPARE(sha256Hex(bytes), content.value(QLatin1String("_sha256")).toString());
        QCOMPARE(TestBodies::sha256(bytes), sent.plainSha256);
    }
    for (const auto &[method, target] :
         QList<QPair<QString, QByteArray>>{{QStringLiteral("POST"), "/post"},
                                           {QStringLiteral("PUT"), CaptureSite::CrossOriginPath}}) {
        const LocalHttpServer &server = method == QLatin1String("PUT") ? m_cross : m_page;
        const QJsonObject postData = entryRequest(onlyEntryFor(method, urlOf(server, target)))
                                         .value(QLatin1String("postData")).toObject();
        const QByteArray bytes = decodedText(postData);
        // Uploads are compared byte for byte with what the server received; the digest in the HAR
        // is checked separately.
        QCOMPARE(bytes, receivedBody(method.toLatin1(), target));
        QCOMPARE(sha256Hex(bytes), postData.value(QLatin1String("_sha256")).toString());
    }
}

void tst_InterceptionSession::redirectHopsAreIncomplete()
{
    // /r3 is left out: it ends the chain and has a body like any other answer.
    for (const char *hop : {"/r1", "/r2"}) {
        const QJsonObject entry = onlyEntryFor(QStringLiteral("GET"),
                                               m_page.url(QString::fromLatin1(hop)));
        const QJsonObject response = entryResponse(entry);
        // The entry must show the hop's own status and not that of the final answer.
        QCOMPARE(response.value(QLatin1String("status")).toInt(), 302);
        QVERIFY(!response.value(QLatin1String("redirectURL")).toString().isEmpty());
        const QJsonObject content = response.value(QLatin1String("content")).toObject();
        QCOMPARE(content.value(QLatin1String("_captureState")).toString(),
                 QStringLiteral("incomplete"));
        // The bridge's reason why a hop has no body.
        QVERIFY2(!content.value(QLatin1String("_error")).toString().isEmpty(), hop);
        // The entry as a whole carries the mark too, so a reader need not look into its content to
        // learn that something is missing.
        QVERIFY(entry.value(QLatin1String("_sablonet")).toObject()
                    .value(QLatin1String("incomplete")).toBool());
    }
}

void tst_InterceptionSession::cookiesQueriesAddressesAndTimings()
{
    // Follows one cookie through the HAR: first as set by a response with its attributes, then as
    // sent back with a later request.
    const QJsonArray set = entryResponse(onlyEntryFor(
        QStringLiteral("GET"), m_page.url(QString::fromLatin1(CaptureSite::CookieSetPath))))
                               .value(QLatin1String("cookies")).toArray();
    const QJsonObject evidence = named(set, QStringLiteral("evidence"));
    QCOMPARE(evidence.value(QLatin1String("value")).toString(), QStringLiteral("kept"));
    // The attribute is kept as text, so "3600" is compared as a string and not as a number.
    QCOMPARE(evidence.value(QLatin1String("_maxAge")).toString(), QStringLiteral("3600"));
    QCOMPARE(evidence.value(QLatin1String("_sameSite")).toString(), QStringLiteral("Lax"));
    QCOMPARE(evidence.value(QLatin1String("path")).toString(), QStringLiteral("/"));
    const QJsonObject strict = named(set, QStringLiteral("strict"));
    QCOMPARE(strict.value(QLatin1String("_sameSite")).toString(), QStringLiteral("Strict"));
    QVERIFY(strict.value(QLatin1String("httpOnly")).toBool());
    const QString check = m_page.url(QString::fromLatin1(CaptureSite::CookieCheckPath));
    const QJsonArray sent = entryRequest(onlyEntryFor(QStringLiteral("GET"), check))
                                .value(QLatin1String("cookies")).toArray();
    // Only the name and value travel back to a server, so there are no attributes to compare here.
    QCOMPARE(named(sent, QStringLiteral("evidence")).value(QLatin1String("value")).toString(),
             QStringLiteral("kept"));

    const QJsonArray query = entryRequest(onlyEntryFor(
        QStringLiteral("GET"), m_page.url(QString::fromLatin1(CaptureSite::jsonApiTarget(3)))))
                                 .value(QLatin1String("queryString")).toArray();
    // The parameters must be decoded into pairs and keep the order of the URL; the same pairs the
    // other way round would fail, because JSON arrays compare in order.
    QCOMPARE(query, (QJsonArray{QJsonObject{{"name", "lang"}, {"value", "de"}},
                                QJsonObject{{"name", "n"}, {"value", "3"}}}));
    for (const auto &[url, answer] : answersWithUrls()) {
        const QJsonObject entry = onlyEntryFor(QString::fromLatin1(answer.method), url);
        QVERIFY2(entry.value(QLatin1String("serverIPAddress")).toString() == "127.0.0.1",
                 qPrintable(url));
        // A missing wait reads as -1 and fails the next check, while a real wait of 0 passes.
        const double wait = entry.value(QLatin1String("timings")).toObject()
                                .value(QLatin1String("wait")).toDouble(-1);
        QVERIFY2(wait >= 0, qPrintable(url));
        // The wait is the only phase that takes part here, so the entry's total has to equal it.
        QCOMPARE(entry.value(QLatin1String("time")).toDouble(), wait);
    }
}

// The rows read the servers' ports and logs, so they can only be built after initTestCase has
// loaded the page.
void tst_InterceptionSession::unobservableExchangesAreMarked_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("bytes"); // what a complete body must hold
    QTest::addColumn<bool>("request");
    // The bytes matter only if the HAR calls the body complete. In that case it must be this
    // answer, even though the preflight never passed through the page's session.
    QTest::newRow("preflight") << QStringLiteral("OPTIONS")
                               << urlOf(m_cross, CaptureSite::CrossOriginPath)
                               << QByteArray("{\"cross\":\"answered\"}") << false;
    QTest::newRow("memory cache") << QStringLiteral("GET")
                                  << m_page.url(QString::fromLatin1(
                                         CaptureSite::MemoryCachedImagePath))
                                  << TestBodies::png(0) << false;
    QTest::newRow("service worker") << QStringLiteral("GET")
                                    << m_page.url(QString::fromLatin1(
                                           CaptureSite::ServiceWorkerAnswerPath))
                                    << QByteArray("from the service worker") << false;
    // Taken from the server's log instead of being written out again. If the script was sent more
    // than once, the last answer is used.
    QByteArray script;
    for (const Sent &sent : m_page.sentResponses())
        script = sent.target == CaptureSite::ServiceWorkerScriptPath ? sent.body : script;
    QTest::newRow("service worker script")
        << QStringLiteral("GET")
        << m_page.url(QString::fromLatin1(CaptureSite::ServiceWorkerScriptPath)) << script << false;
    // The one row that looks at the upload instead of the response, hence true in the last column.
    QTest::newRow("blob upload") << QStringLiteral("POST")
                                 << m_page.url(QString::fromLatin1(CaptureSite::BlobPath))
                                 << CaptureSite::blobBytes() << true;
}

// Whatever the engine lets the bridge see of these: an entry that is not
// marked incomplete or "not-observed" holds exactly the bytes that went over.
void tst_InterceptionSession::unobservableExchangesAreMarked()
{
    QFETCH(QString, method);
    QFETCH(QString, url);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, request);
    // The number of entries depends on the engine, so it is logged and not checked; with no entry
    // the loop has nothing to compare.
    const QList<QJsonObject> entries = entriesFor(method, url);
    qInfo() << entries.size() << "entries for" << method << url;
    for (const QJsonObject &entry : entries) {
        const QJsonObject body =
            request ? entryRequest(entry).value(QLatin1String("postData")).toObject()
                    : entryResponse(entry).value(QLatin1String("content")).toObject();
        const QString state = body.value(QLatin1String("_captureState")).toString();
        qInfo() << "  state" << state << body.value(QLatin1String("_error")).toString();
        if (!markedUnobserved(state)) {
            // Being neither "incomplete" nor "not-observed" is not enough: the state must be
            // exactly "complete", and then the bytes must be right.
            QCOMPARE(state, QStringLiteral("complete"));
            QCOMPARE(decodedText(body), bytes);
        }
    }
}

// Looks at the headers as they arrived at the servers, not as recorded. That shows what was really
// sent after the interceptor had set them.
void tst_InterceptionSession::agentsAndLanguagesReachTheServers()
{
    for (const LocalHttpServer *server : {&m_page, &m_cross}) {
        const QByteArray agent = (server == &m_cross ? CrossAgent : MainAgent).toUtf8();
        // Only the preflight is passed over. A request for the service worker's script has to
        // carry the agent and the languages as well, although the interceptor doesn't see it.
        for (const LocalHttpServer::Request &request : server->requests()) {
            if (request.method == "OPTIONS")
                continue; // agentsOfThePreflight
            QCOMPARE(request.header("User-Agent"), agent);
            QCOMPARE(request.header("Accept-Language"), ContentLanguage);
            QCOMPARE(request.header("Content-Language"), ContentLanguage);
        }
    }
    // The engine sends the preflight itself, past the interceptor.
    for (const LocalHttpServer::Request &request : m_cross.requests()) {
        if (request.method == "OPTIONS")
            qInfo() << "preflight agent" << request.header("User-Agent") << "languages"
                    << request.header("Accept-Language") << request.header("Content-Language");
    }
    // Makes sure that the loops above had requests to look at.
    QVERIFY(m_page.requests().size() + m_cross.requests().size() >= 200);
}

void tst_InterceptionSession::eachAgentChangeIsOneCustodyRow()
{
    EngineTestSupport::runEventLoop(200); // the queued notices
    // Collects the URLs at which the agent changed, in the order of the rows. A request that keeps
    // the previous agent must add none, so three rows stand for the whole load.
    QStringList changes;
    for (const QString &row : custodyRows(m_fixture->databasePath())) {
        if (!row.contains(QLatin1String("User agent changed")))
            continue;
        // Drops the first two columns and keeps everything from the third on, including any
        // further bars: "a|b|url" gives "url".
        changes << row.section(QLatin1Char('|'), 2);
    }
    // The first request of the profile carries its agent, which no request had
    // before; then the page asked the listed host once and came back to its own
    // with the blob upload. The bridge's own profile probe is no request here.
    QCOMPARE(changes, (QStringList{m_page.url(QStringLiteral("/warm")),
                                   urlOf(m_cross, CaptureSite::CrossOriginPath),
                                   m_page.url(QString::fromLatin1(CaptureSite::BlobPath))}));
}

// A second interceptor numbers its captures afresh: it records into an
// acquisition database of its own, as a browser process of its own would.
void tst_InterceptionSession::alteredStoredBodyStopsTheHar()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString databasePath = dir.filePath(QStringLiteral("A-2-DB.sqlite"));
    auto database = AcquisitionDatabase::create(databasePath, QStringLiteral("A-2"), 2, false);
    QVERIFY2(database->isReady(), qPrintable(database->lastError()));
    // The HAR's folder lies in the temporary folder, so nothing of this session touches the
    // fixture's HAR.
    const QString harPath = dir.filePath(QStringLiteral("Application-HAR/A-2.har"));
    // A small page is enough: two images that CaptureSite already serves, of which the second will
    // be damaged.
    m_page.setResponse("/altered", 200,
                       "<html><body><img src=\"/i1.png\"><img src=\"/i2.png\"></body></html>",
                       {{"Content-Type", "text/html"}});
    auto altered = std::make_unique<InterceptedProfile>();
    // A storage name of its own keeps this profile apart from the first session, which is still
    // open.
    QVERIFY(startSession(*altered, QStringLiteral("norva-altered"), harPath, database));
    auto view = std::make_unique<EngineTestSupport::View>(altered->profile());
    // The warm page comes first for the same reason as in loadCapturePage: the page after it is
    // the one to be observed.
    QVERIFY(view->load(QUrl(m_page.url(QStringLiteral("/warm")))));
    QVERIFY(view->load(QUrl(m_page.url(QStringLiteral("/altered")))));
    const QUrl image(m_page.url(QStringLiteral("/i2.png")));
    // Stays empty until the second image is stored complete; that is what the poll waits for.
    QString captureId;
    QVERIFY(SignalWait::polling(
        [&] {
            QList<QObject *> rows;
            database->LoadRR(rows);
            for (QObject *row : std::as_const(rows)) {
                const auto *exchange = qobject_cast<RequestResponse *>(row);
                const Store::BodyKey key{exchange->captureId(), Store::Direction::Response,
                                         exchange->redirectIndex(), 0};
                // Complete is required, not just present: a body still being written could not
                // stand for one altered after its capture.
                if (exchange->requestUrl() == image
                    && database->requestResponseBodyInfo(key).info.state
                           == Store::State::Complete)
                    captureId = exchange->captureId();
            }
            // The id was copied as a string, so the rows can be deleted at each poll.
            qDeleteAll(rows);
            return !captureId.isEmpty();
        },
        30000, 200));
    // The store's batch must reach the file before another connection sees it.
    database->flushRequestResponseBodies();
    // The byte is changed through the store's file, past the code that wrote it, so the recorded
    // digests remain as they were and no longer fit.
    QVERIFY(flipFirstStoredByte(FirebirdStoreFile::targetFor(databasePath), captureId));
    const HarRecorder::Result result = altered->interceptor()->finalizeHarCapture();
    // Taken down before the checks, because a failed check returns at once and would skip Close().
    view.reset();
    altered.reset();
    database->Close();
    QVERIFY(!result.ok);
    // The store checks each chunk against its own digest before the HAR's
    // whole-body check can.
    QCOMPARE(result.error, QStringLiteral("Could not stream the complete HAR document: Could not "
                                          "read the stored response body at offset 0: body chunk "
                                          "failed length or SHA-256 validation"));
    // A failed finalisation must leave nothing under the final name, not even the entries written
    // before the damaged body was reached.
    QVERIFY(!QFileInfo::exists(harPath));
}

ENGINE_TEST_MAIN(tst_InterceptionSession)

#include "tst_interceptionsession.moc"
