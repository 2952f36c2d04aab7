/*
 * Drives the process's one DevToolsClient against the real engine: replies, events, time-outs,
 * detached sessions, a dropped connection and another process on the port. Tests mostly use
 * command(), which sends and turns the event loop until the reply handler has filled an Answer,
 * and attachToPage(), which gives the session that page commands need. The client, its time-out
 * and its connection outlive each test, so a test that changes the time-out or switches on events
 * sets it back. Commands that must stay unanswered wait for a promise that never settles.
 */
#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolsendpoint.h"
#include "enginebridge/devtoolsportwatcher.h"
#include "enginebridge/devtoolstransport.h"
#include "enginebridge/loopbacksockettable.h"
#include "enginetestsupport.h"
#include "foreignportclient.h"
#include "localhttpserver.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

// Generous: the suite runs engine tests side by side.
constexpr int SlowMs = 15000;

// Filled by a reply handler. The count stands beside the flag because a handler called twice would
// look the same in the flag alone.
struct Answer
{
    bool done = false;
    int calls = 0;
    QJsonObject result;
    QString error;
};

// Sends and waits for the reply; counts the calls to catch a second one.
Answer command(const QString &method, const QJsonObject &params = {},
               const QString &sessionId = {}, int waitMs = 15000)
{
    // Shared with the handler, which may still run after the wait below gave up and this function
    // returned.
    auto answer = std::make_shared<Answer>();
    DevToolsClient::instance()->send(method, params, sessionId,
                                     [answer](const QJsonObject &result, const QString &error) {
                                         answer->done = true;
                                         ++answer->calls;
                                         answer->result = result;
                                         answer->error = error;
                                     });
    if (QTest::qWaitFor([answer] { return answer->done; }, waitMs))
        QTest::qWait(50); // room for a wrong second call
    // A copy of the state at this moment: without a reply in time it has done false, no calls and
    // an empty error, and later calls no longer show in it.
    return *answer;
}

// A flat session on the page's target, made by the test itself.
QString attachToPage(const QUrl &url)
{
    // Takes the first target whose address matches, so two open pages with the same address could
    // not be told apart. The result is empty when none matches or the attach fails, which callers
    // check before using it.
    const Answer targets = command(QStringLiteral("Target.getTargets"));
    for (const auto &value : targets.result.value("targetInfos").toArray()) {
        const QJsonObject info = value.toObject();
        if (info.value("url").toString() == url.toString())
            return command(QStringLiteral("Target.attachToTarget"),
                           {{"targetId", info.value("targetId")}, {"flatten", true}})
                .result.value("sessionId").toString();
    }
    return {};
}

// Finds the transport among the client's child objects, so that a test can break the connection
// beneath the client.
DevToolsTransport *clientSocket()
{
    return DevToolsClient::instance()->findChild<DevToolsTransport *>();
}

} // namespace

// The DevTools endpoint and the one connection to it, against the real engine.
class TestDevToolsClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        m_server.setResponse("/", 200, "<html><body>page</body></html>",
                             {{"Content-Type", "text/html"}});
        // No profile yet: the client starts the engine, whose endpoint comes with it.
        QTRY_VERIFY_WITH_TIMEOUT(DevToolsClient::instance()->isAvailable(), 15000);
        m_profile = std::make_unique<QWebEngineProfile>(); // off the record
    }

    void endpointIsRandomLoopbackOnly()
    {
        const quint16 port = DevToolsEndpoint::port();
        QVERIFY(port >= 1024);
        // The engine takes its debugging address from this variable, so it must name the port that
        // the client uses.
        QCOMPARE(qgetenv("QTWEBENGINE_REMOTE_DEBUGGING"),
                 "127.0.0.1:" + QByteArray::number(port));
        int listeners = 0;
        for (const auto &entry : LoopbackSocketTable::read()) {
            if (entry.state == LoopbackSocketTable::Listen && entry.localPort == port) {
                QCOMPARE(entry.localAddress, QStringLiteral("127.0.0.1"));
                ++listeners;
            }
        }
        // Without this, a table with no entry for the port would pass, as the address check in the
        // loop would never run.
        QVERIFY(listeners > 0);
        // No other address of the machine answers on the port.
        for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
            // Loopback addresses are the permitted ones, and a link-local address may not be
            // reachable without naming its interface.
            if (address.isLoopback() || address.isLinkLocal())
                continue;
            QTcpSocket socket;
            socket.connectToHost(address, port);
            QVERIFY2(!socket.waitForConnected(2000), qPrintable(address.toString()));
        }
    }

    // Each row expects either a result key or an error text and leaves the other empty.
    void repliesComeOnceWithResultOrError_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("resultKey");
        QTest::addColumn<QString>("errorText");
        QTest::newRow("result") << "Browser.getVersion" << "protocolVersion" << "";
        QTest::newRow("unknown method") << "Nothing.atAll" << "" << "'Nothing.atAll' wasn't found";
    }

    void repliesComeOnceWithResultOrError()
    {
        QFETCH(QString, method);
        QFETCH(QString, resultKey);
        QFETCH(QString, errorText);
        const Answer answer = command(method);
        QVERIFY(answer.done);
        QCOMPARE(answer.calls, 1);
        // An empty expected text means success, so this one comparison serves both rows.
        QCOMPARE(answer.error, errorText);
        if (!resultKey.isEmpty())
            QCOMPARE(answer.result.value(resultKey).toString(), QStringLiteral("1.3"));
    }

    void eventsArrive()
    {
        // The spy stands before discovery is switched on, so that early events are caught as well.
        QSignalSpy events(DevToolsClient::instance(), &DevToolsClient::eventReceived);
        QVERIFY(command("Target.setDiscoverTargets", {{"discover", true}}).error.isEmpty());
        QWebEnginePage page(m_profile.get());
        QVERIFY(EngineTestSupport::loadPage(page, m_server.url()));
        // Loading can bring several events, for other targets and addresses too, so one match
        // among them is enough. Argument 1 is the event's method and argument 2 its parameters.
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(events.cbegin(), events.cend(), [this](const QVariantList &args) {
            return args.at(1).toString() == "Target.targetInfoChanged"
                && args.at(2).toJsonObject().value("targetInfo").toObject().value("url")
                       == m_server.url();
        }), SlowMs);
        // Switched off again, as the connection is shared with the tests that follow.
        command("Target.setDiscoverTargets", {{"discover", false}});
    }

    void unansweredCommandTimesOut()
    {
        QWebEnginePage page(m_profile.get());
        QVERIFY(EngineTestSupport::loadPage(page, m_server.url()));
        const QString session = attachToPage(m_server.url());
        QVERIFY(!session.isEmpty());
        // Well below the 5000 ms that command() waits here, so the error must come from the
        // client; if command() gave up first, the error would be empty.
        DevToolsClient::instance()->setCommandTimeout(600);
        const Answer answer = command("Runtime.evaluate",
                                      {{"expression", "new Promise(() => {})"},
                                       {"awaitPromise", true}},
                                      session, 5000);
        // Restored before the comparisons, because a failing one leaves the test at once and would
        // hand the short time-out to the next tests.
        DevToolsClient::instance()->setCommandTimeout(30000);
        QCOMPARE(answer.error, QStringLiteral("timeout"));
        QCOMPARE(answer.calls, 1);
    }

    // The engine answers nothing more on a detached session: a command still waiting
    // there fails then, not after its time-out.
    void detachedSessionFailsItsCommands()
    {
        QWebEnginePage page(m_profile.get());
        QVERIFY(EngineTestSupport::loadPage(page, m_server.url()));
        const QString session = attachToPage(m_server.url());
        QVERIFY(!session.isEmpty());
        auto waiting = std::make_shared<Answer>();
        // Sent directly, since command() would wait for the reply and the session has to be
        // detached while this one is pending.
        DevToolsClient::instance()->send(
            "Runtime.evaluate", {{"expression", "new Promise(() => {})"}, {"awaitPromise", true}},
            session, [waiting](const QJsonObject &, const QString &error) {
                waiting->done = true;
                ++waiting->calls;
                waiting->error = error;
            });
        QCOMPARE(command("Target.detachFromTarget", {{"sessionId", session}}).error, QString());
        // The command time-out was last set to 30000 ms, twice this wait, so a failure seen here
        // comes from the detaching.
        QTRY_VERIFY_WITH_TIMEOUT(waiting->done, SlowMs);
        QCOMPARE(waiting->error, QStringLiteral("devtools session detached"));
        QCOMPARE(waiting->calls, 1);
    }

    // A long blocking call in a reply handler, then an event loop: the next reply,
    // written by the engine before the hold-up, is read and delivered, not timed
    // out. (The engine answers nothing during the hold-up itself: its browser
    // side runs on this thread.)
    void heldUpThreadDoesNotTimeOutWaitingReplies()
    {
        auto *client = DevToolsClient::instance();
        // Far shorter than the hold-up: the second command is overdue after 500 ms, while the
        // thread sleeps for 2500 ms. When the loop turns again, both its time-out and its reply
        // can be due, and the reply has to win.
        client->setCommandTimeout(500);
        auto first = std::make_shared<Answer>();
        auto second = std::make_shared<Answer>();
        client->send("Browser.getVersion", {}, {}, [first](const QJsonObject &, const QString &error) {
            first->error = error;
            QThread::msleep(2500);
            // Turns the loop while still inside the first handler, so the client must be able to
            // deliver a reply during another reply's handler.
            QTest::qWait(800);
            first->done = true;
        });
        client->send("Browser.getVersion", {}, {},
                     [second](const QJsonObject &result, const QString &error) {
                         second->done = true;
                         ++second->calls;
                         second->result = result;
                         second->error = error;
                     });
        // Both are needed: the second reply may arrive inside the first handler, which sets its
        // own flag only at its end.
        QTRY_VERIFY_WITH_TIMEOUT(first->done && second->done, SlowMs);
        client->setCommandTimeout(30000);
        QCOMPARE(first->error, QString());
        QCOMPARE(second->error, QString());
        QCOMPARE(second->calls, 1);
        QCOMPARE(second->result.value("protocolVersion").toString(), QStringLiteral("1.3"));
    }

    // A dropped connection: the waiting command fails, the loss is reported and
    // the client connects again.
    void lostConnectionFailsPendingAndReconnects()
    {
        QWebEnginePage page(m_profile.get());
        QVERIFY(EngineTestSupport::loadPage(page, m_server.url()));
        const QString session = attachToPage(m_server.url());
        QVERIFY(!session.isEmpty());
        auto *client = DevToolsClient::instance();
        QSignalSpy lost(client, &DevToolsClient::connectionLost);
        // Starts while the client is available, so the changes it records are the loss and then
        // the return.
        QSignalSpy availability(client, &DevToolsClient::availabilityChanged);
        auto answer = std::make_shared<Answer>();
        client->send("Runtime.evaluate",
                     {{"expression", "new Promise(() => {})"}, {"awaitPromise", true}}, session,
                     [answer](const QJsonObject &, const QString &error) {
                         answer->done = true;
                         ++answer->calls;
                         answer->error = error;
                     });
        // Leaves time for the command to go out, so that it is waiting for its reply when the
        // connection drops.
        QTest::qWait(100);
        clientSocket()->abort();
        QTRY_VERIFY_WITH_TIMEOUT(answer->done, SlowMs);
        QCOMPARE(answer->error, QStringLiteral("devtools connection lost"));
        QCOMPARE(lost.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(client->isAvailable(), 15000);
        // Exactly two changes, false and then true: a repeated signal for the same state would
        // fail here.
        QCOMPARE(availability.size(), 2);
        QCOMPARE(availability.at(0).at(0).toBool(), false);
        QCOMPARE(availability.at(1).at(0).toBool(), true);
        // Checked only after the reconnection, so that a second call made on the way there would
        // be counted.
        QCOMPARE(answer->calls, 1);
        // Shows that the new connection carries commands. It needs no session, since the old one
        // belonged to the lost connection.
        QVERIFY(command("Browser.getVersion").error.isEmpty());
    }

    // Another local process on the endpoint is named in a warning.
    void foreignClientIsReported()
    {
        auto *watcher = DevToolsPortWatcher::instance();
        QSignalSpy detected(watcher, &DevToolsPortWatcher::foreignClientDetected);
        // A separate process whose command line carries the marker, by which the report below is
        // recognised.
        ForeignPortClient intruder;
        const QString marker = QStringLiteral("devtools-intruder-marker");
        QVERIFY(intruder.connectTo(DevToolsEndpoint::port(), marker));
        QTRY_VERIFY_WITH_TIMEOUT(!detected.isEmpty(), 5000);
        QCOMPARE(detected.size(), 1);
        // The signal carries the process id, a text naming the client, and the full warning, in
        // that order.
        QCOMPARE(detected.at(0).at(0).toLongLong(), intruder.processId());
        QVERIFY(detected.at(0).at(1).toString().contains(marker));
        const QString warning = detected.at(0).at(2).toString();
        QVERIFY(warning.contains(QString::number(intruder.processId())));
        QVERIFY(warning.contains(QString::number(DevToolsEndpoint::port())));
        QCOMPARE(watcher->clients().last().pid, intruder.processId());
        // Once per connection, and never this process's own connection.
        QTest::qWait(3 * DevToolsPortWatcher::IntervalMs);
        QCOMPARE(detected.size(), 1);
    }

    void cleanupTestCase()
    {
        // Pages on this profile are locals of their tests, so none is left when it goes. Resetting
        // it here ends it within the run instead of leaving it to the destruction of the test
        // object.
        m_profile.reset();
    }

private:
    LocalHttpServer m_server;
    // A pointer, so that the profile can be made after the client has started the engine by
    // itself; a plain member would exist before the first test.
    std::unique_ptr<QWebEngineProfile> m_profile;
};

ENGINE_TEST_MAIN(TestDevToolsClient)
#include "tst_devtoolsclient.moc"
