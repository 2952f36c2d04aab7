/*
 * Ends a browser session in the middle of its traffic and checks that nothing reported as
 * delivered is lost. A page in an intercepted profile fetches numbered bodies from a local server,
 * which answers the first hundred and holds the rest. Once enough bodies are stored, the capture
 * is stopped and the database closed, in that order. The database is then opened again and
 * compared with the HAR: each body entry marked complete needs a complete stored body, and both
 * digests must match the bytes the server was given.
 */
#include "traffic/interception/weburlrequestinterceptor.h"
#include "process/startup/configuration.h"

#include "database/acquisitiondatabase.h"
#include "database/requestresponse.h"
#include "firebird/firebirdruntime.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include "custodycontroller.h"
#include "enginetestsupport.h"
#include "harevents.h"
#include "interceptedprofile.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "signalwait.h"
#include "testbodies.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include <memory>

// A session ended as the browser ends it (the interceptor's capture stopped, then
// the acquisition database closed) while the page's bodies are still arriving:
// every body the HAR reports complete is in the store, whole, once it is closed.
class tst_SessionEndBodies : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyDeliveredBodyIsInTheClosedStore();

private:
    std::unique_ptr<QuillonFixture> m_fixture;
    LocalHttpServer m_page;
};

namespace {

using Store = RequestResponseBodyStore;

constexpr int Resources = 120;
// From here on the server holds its answers: the page never has all its bodies.
constexpr int HeldFrom = 100;
// Bodies stored before the end; more are on their way.
constexpr int StoredBeforeEnd = 20;
// Upper limit in milliseconds for the page load and for the wait on stored bodies, not a fixed
// delay.
constexpr int SlowMs = 120000;

// Whole small bodies (stored in groups) and bodies of several chunks (streamed).
QByteArray bodyOf(int index)
{
    // Index 3 gives 200003 bytes, index 4 gives 1388. No two indexes share a size, so a body
    // stored under the wrong URL cannot pass the digest check.
    const int size = index % 3 == 0 ? 200000 + index : 1000 + index * 97;
    QByteArray bytes = TestBodies::pattern(size);
    bytes[0] = char('a' + index % 26);
    return bytes;
}

// Each fetch waits until the previous body has been read in full. With the answers from 100 on
// held, the loop stops there and the title is not set to done.
QByteArray pageHtml()
{
    // One after another, so that answers keep coming until the session ends.
    return "<html><head><title>busy</title></head><body><script>"
           "(async () => { for (let i = 0; i < " + QByteArray::number(Resources) + "; ++i)"
           " { await fetch('/body/' + i).then(r => r.arrayBuffer()); }"
           " document.title = 'done'; })();"
           "</script></body></html>";
}

// The page's bodies the store holds complete so far.
int storedBodies(AcquisitionDatabase &database)
{
    // Can be called while the capture is still writing. LoadRR() makes new row objects on each
    // call, and they are deleted here before returning.
    QList<QObject *> rows;
    database.LoadRR(rows);
    int stored = 0;
    for (QObject *row : std::as_const(rows)) {
        const auto *exchange = qobject_cast<RequestResponse *>(row);
        const Store::BodyKey key{exchange->captureId(), Store::Direction::Response,
                                 exchange->redirectIndex(), 0};
        // The path is tested first, so the two HTML pages are neither looked up nor counted. A
        // body still being written is not Complete and counts as 0.
        stored += exchange->requestUrl().path().startsWith(QLatin1String("/body/"))
                          && database.requestResponseBodyInfo(key).info.state
                                 == Store::State::Complete
                      ? 1
                      : 0;
    }
    qDeleteAll(rows);
    return stored;
}

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(TestBodies::sha256(bytes).toHex());
}

} // namespace

void tst_SessionEndBodies::initTestCase()
{
    m_fixture = std::make_unique<QuillonFixture>();
    QVERIFY(m_fixture->isValid());
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
    Configuration *configuration = m_fixture->configuration().data();
    // Both settings are made before the test function starts the session.
    configuration->deepCollection = true;
    configuration->applicationNetworkHar = true;
    QVERIFY(m_page.listen());
    m_page.setResponse("/", 200, pageHtml(), {{"Content-Type", "text/html"}});
    m_page.setResponse("/warm", 200, "<html><body>warm</body></html>",
                       {{"Content-Type", "text/html"}});
    for (int i = 0; i < Resources; ++i) {
        LocalHttpServer::Response response;
        response.headers = {{"Content-Type", "application/octet-stream"}};
        response.body = bodyOf(i);
        response.delayMs = 15;
        // Held answers keep requests open at the end of the session, so the shutdown meets
        // unfinished traffic however fast the machine is.
        response.held = i >= HeldFrom;
        // Index 0 goes out as four chunks of 50000 bytes; index 3 needs a fifth for its last three
        // bytes. The pauses between chunks make it likely that the end falls inside a body.
        if (i % 3 == 0) {
            response.chunkBytes = 50000;
            response.chunkDelayMs = 10;
        }
        m_page.setResponse("/body/" + QByteArray::number(i), response);
    }
}

void tst_SessionEndBodies::cleanupTestCase()
{
    m_fixture.reset();
}

void tst_SessionEndBodies::everyDeliveredBodyIsInTheClosedStore()
{
    QSharedPointer<AcquisitionDatabase> database = AcquisitionDatabase::create(
        m_fixture->databasePath(), m_fixture->session()->acquisitionId(), 2, false);
    QVERIFY2(database->isReady(), qPrintable(database->lastError()));
    CustodyController controller(*m_fixture, database);
    auto session = std::make_unique<InterceptedProfile>();
    InterceptedProfile::Options options;
    options.harPath = m_fixture->storage()->ArtifactsNetworkApplicationHarFile();
    QVERIFY(session->start(*m_fixture, &controller, database, options));
    auto view = std::make_unique<EngineTestSupport::View>(session->profile());
    QVERIFY(view->load(QUrl(m_page.url(QStringLiteral("/warm")))));
    // A finished load does not mean finished fetches: the script goes on requesting bodies
    // afterwards, hence the separate wait.
    QVERIFY(view->load(QUrl(m_page.url(QStringLiteral("/"))), SlowMs));
    // Asks every 500 ms. StoredBeforeEnd must not exceed HeldFrom, or the count could not be
    // reached and the wait would run out.
    QVERIFY(SignalWait::polling([&] { return storedBodies(*database) >= StoredBeforeEnd; },
                                SlowMs, 500));

    // Starts before the shutdown, so that a flush warning from either of the two steps is caught.
    LogCapture log;
    // As the browser ends: the capture first, then the database with its store.
    session->interceptor()->stopHarCapture();
    const QString harPath = m_fixture->storage()->ArtifactsNetworkApplicationHarFile();
    // View and session are still alive here, with requests open, so the close has to cope with
    // bodies that have not ended.
    database->Close();
    QVERIFY(QFileInfo::exists(harPath));
    QCOMPARE(log.messagesContaining(QStringLiteral("Unable to flush")), QStringList());

    // What the closed files hold, read back as the review reads them.
    const QSharedPointer<AcquisitionDatabase> closed = AcquisitionDatabase::create(
        m_fixture->databasePath(), m_fixture->session()->acquisitionId(), 1, true);
    QVERIFY2(closed->isReady(), qPrintable(closed->lastError()));
    QList<QObject *> rows;
    closed->LoadRR(rows);
    // A URL seen twice would keep the key of its last row; the page requests each body once.
    QHash<QString, Store::BodyKey> keys; // url -> its response body
    for (QObject *row : std::as_const(rows)) {
        const auto *exchange = qobject_cast<RequestResponse *>(row);
        keys.insert(exchange->requestUrl().toString(),
                    {exchange->captureId(), Store::Direction::Response,
                     exchange->redirectIndex(), 0});
    }
    qDeleteAll(rows);
    const QJsonArray entries = HarEvents::readDocument(harPath)
                                   .value(QLatin1String("log")).toObject()
                                   .value(QLatin1String("entries")).toArray();
    // Counts the complete entries that were checked. Entries in another state are passed over, as
    // the end of the session may cut a body short.
    int delivered = 0;
    for (int i = 0; i < Resources; ++i) {
        const QString url = m_page.url(QStringLiteral("/body/%1").arg(i));
        for (const QJsonValue &value : entries) {
            const QJsonObject entry = value.toObject();
            const QJsonObject content = entry.value(QLatin1String("response")).toObject()
                                            .value(QLatin1String("content")).toObject();
            if (entry.value(QLatin1String("request")).toObject().value(QLatin1String("url"))
                    != url
                || content.value(QLatin1String("_captureState")) != QLatin1String("complete"))
                continue;
            ++delivered;
            QVERIFY2(keys.contains(url), qPrintable(url));
            const Store::BodyInfo info = closed->requestResponseBodyInfo(keys.value(url)).info;
            QVERIFY2(info.state == Store::State::Complete, qPrintable(url));
            // The expected digest is computed anew from bodyOf(), so the store and the HAR are
            // each measured against the served bytes and not just against each other.
            QCOMPARE(QString::fromLatin1(info.sha256), sha256Hex(bodyOf(i)));
            QCOMPARE(content.value(QLatin1String("_sha256")).toString(), sha256Hex(bodyOf(i)));
        }
    }
    // Without this, a HAR that has no complete entries would pass, since the loop would have
    // compared nothing.
    QVERIFY2(delivered >= StoredBeforeEnd, qPrintable(QString::number(delivered)));
    closed->Close();
    // Lets the held requests go before the browser side is taken down. The view goes before the
    // session because it was built on the session's profile.
    m_page.releaseHeld();
    view.reset();
    session.reset();
}

ENGINE_TEST_MAIN(tst_SessionEndBodies)

#include "tst_sessionendbodies.moc"
