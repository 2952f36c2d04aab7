/*
 * Tests how shutdown waits for pending web authentication requests. The first cases feed
 * WebAuthnShutdownDrain scripted counts through a poll callback and record what its completion
 * callback receives, so they need no browser. The last case opens a real page with an unanswered
 * credential request and runs the whole quit path: the guard counts the request,
 * beginAuthenticationShutdown cancels it and finishBrowserShutdown lets the session loop end. Qt
 * Test runs the slots in the order of their declaration, which keeps that case last.
 */
#include "controller/end/browsershutdown.h"
#include "controller/end/webauthnshutdowndrain.h"

#include "enginebridge/webauthnguard.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "sessionloop.h"
#include "signalwait.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

namespace {

// A page whose credential request waits for an authenticator this machine does
// not have; its title tells how the request ended.
const QByteArray CreatePage = R"HTML(<!DOCTYPE html><html><head><title>pending</title></head>
<body><script>
navigator.credentials.create({ publicKey: {
    challenge: new Uint8Array(16), rp: { name: 'Test' },
    user: { id: new Uint8Array(8), name: 'user', displayName: 'User' },
    pubKeyCredParams: [{ type: 'public-key', alg: -7 }], timeout: 600000 } })
  .then(function () { document.title = 'resolved'; },
        function (error) { document.title = 'rejected:' + error.name; });
</script></body></html>)HTML";

// The start values are ones no expected completion carries: a row never expects -1 pending, so an
// untouched record cannot pass for a finished one.
struct Completion
{
    int calls = 0;
    int pending = -1;
    bool timedOut = false;
    qint64 elapsedMs = -1;
};

} // namespace

// Shutdown of the guard is for good in a process, so the browser case runs last.
class TestWebAuthnShutdownDrain : public QObject
{
    Q_OBJECT

private slots:
    void completesOnceWhenDrainedOrTimedOut_data();
    void completesOnceWhenDrainedOrTimedOut();
    void diesWithItsOwner();
    void pendingCredentialRequestHoldsTheQuitBriefly();
};

void TestWebAuthnShutdownDrain::completesOnceWhenDrainedOrTimedOut_data()
{
    QTest::addColumn<QList<int>>("counts"); // one per poll; the last repeats
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<int>("intervalMs");
    QTest::addColumn<int>("pending");
    QTest::addColumn<int>("minimumPolls");
    QTest::addColumn<int>("minimumElapsedMs");

    // A first count of 0 completes the drain with a single poll and no minimum wait.
    QTest::newRow("nothing pending") << QList<int>{0} << 2000 << 100 << 0 << 1 << 0;
    // Polls read 2, 1, 0, so the third one ends the drain, long before the 5000 ms run out.
    QTest::newRow("settles after two ticks") << QList<int>{2, 1, 0} << 5000 << 20 << 0 << 3 << 0;
    // The count stays at 1, so only the time-out can end this row: at least 300 ms pass and 1
    // request is reported as left.
    QTest::newRow("never settles") << QList<int>{1} << 300 << 50 << 1 << 2 << 300;
    QTest::newRow("no time at all") << QList<int>{3} << 0 << 100 << 3 << 1 << 0;
    // Negative values must behave like no time at all: one poll, then completion with the 2
    // requests still pending.
    QTest::newRow("negative time-out and interval") << QList<int>{2} << -5 << -5 << 2 << 1 << 0;
    QTest::newRow("one millisecond ticks") << QList<int>{1} << 40 << 0 << 1 << 2 << 40;
}

void TestWebAuthnShutdownDrain::completesOnceWhenDrainedOrTimedOut()
{
    QFETCH(QList<int>, counts);
    QFETCH(int, timeoutMs);
    QFETCH(int, intervalMs);
    QFETCH(int, pending);
    QFETCH(int, minimumPolls);
    QFETCH(int, minimumElapsedMs);

    QObject owner;
    int polls = 0;
    // The callback shares ownership of the record, so the record lives as long as either side
    // still needs it.
    const auto completion = std::make_shared<Completion>();
    // For {2, 1, 0} the poll index runs 0, 1, 2; from index 3 on, value() falls back to the last
    // entry, 0.
    WebAuthnShutdownDrain::start(
        &owner, [&polls, counts] { return counts.value(polls++, counts.last()); },
        [completion](int left, bool timedOut, qint64 elapsedMs) {
            ++completion->calls;
            completion->pending = left;
            completion->timedOut = timedOut;
            completion->elapsedMs = elapsedMs;
        },
        timeoutMs, intervalMs);

    // Accepts a completion made inside start() as well as a later one. The 10 s limit lies above
    // the longest time-out in the table, 5000 ms.
    QTRY_COMPARE_WITH_TIMEOUT(completion->calls, 1, 10000);
    QCOMPARE(completion->pending, pending);
    // The time-out flag follows from the count: 0 left means drained, anything above means the
    // time ran out.
    QCOMPARE(completion->timedOut, pending > 0);
    QVERIFY2(completion->elapsedMs >= minimumElapsedMs,
             QByteArray::number(completion->elapsedMs));
    QVERIFY(polls >= minimumPolls);
    // Done for good: no further poll, no second completion, the drain is gone.
    const int pollsAtEnd = polls;
    QTRY_VERIFY_WITH_TIMEOUT(owner.children().isEmpty(), 5000);
    // 250 ms spans more than two of the longest interval used, 100 ms, so a timer left running
    // would show up as an extra poll.
    EngineTestSupport::runEventLoop(250);
    QCOMPARE(completion->calls, 1);
    QCOMPARE(polls, pollsAtEnd);
}

void TestWebAuthnShutdownDrain::diesWithItsOwner()
{
    auto owner = std::make_unique<QObject>();
    int calls = 0;
    WebAuthnShutdownDrain::start(
        owner.get(), [] { return 1; }, [&calls](int, bool, qint64) { ++calls; }, 200, 10);
    // The drain is a child of the owner, which is what ties its life to it.
    QCOMPARE(owner->children().size(), 1);
    owner.reset();
    // Twice the 200 ms time-out: a drain that outlived its owner would have completed by now, as
    // the count never drops to 0.
    EngineTestSupport::runEventLoop(400);
    QCOMPARE(calls, 0);
}

void TestWebAuthnShutdownDrain::pendingCredentialRequestHoldsTheQuitBriefly()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/create", 200, CreatePage, {{"Content-Type", "text/html; charset=utf-8"}});
    EngineTestSupport::View view;
    // The guard is attached before the load because the page asks for the credential as soon as
    // its script runs.
    WebAuthnGuard::instance()->attachView(view.item());
    // The engine accepts web authentication on a named host, not on an address.
    QVERIFY(view.load(QUrl(QStringLiteral("http://localhost:%1/create").arg(server.port()))));
    // A finished load does not mean that the request has been counted yet, and shutting down
    // earlier would find nothing to cancel.
    QTRY_COMPARE_WITH_TIMEOUT(WebAuthnGuard::instance()->pendingOperations(), 1, 15000);

    LogCapture log;
    const QString acquisitionId = QStringLiteral("A-20240102-030405678UTC");
    QObject owner;
    QElapsedTimer elapsed;
    elapsed.start();
    // Begin comes before finish: the cancellation starts here, and the quit then waits for its
    // outcome.
    beginAuthenticationShutdown(acquisitionId);
    finishBrowserShutdown(&owner, acquisitionId);
    QCOMPARE(runSessionLoop(30000), 0);
    // The quit must take less than 3500 ms, far below the page's own 600000 ms time-out, so that
    // time-out cannot be what ended the request.
    QVERIFY2(elapsed.elapsed() < 2000 + 1500, QByteArray::number(elapsed.elapsed()));

    QCOMPARE(log.messagesContaining(QStringLiteral("Authentication shutdown requested acquisition "
                                                   "A-20240102-030405678UTC cancelledRequests 1"))
                 .size(),
             1);
    QCOMPARE(log.messagesContaining(QStringLiteral("Authentication shutdown drained acquisition "
                                                   "A-20240102-030405678UTC elapsedMs"))
                 .size(),
             1);
    // The title changes in the page's promise handler and reaches the view later, so the test
    // waits for it to leave "pending".
    SignalWait::until(view.item(), &QQuickWebEngineView::titleChanged,
                      [&view] { return view.item()->title() != QLatin1String("pending"); }, 5000);
    QCOMPARE(view.item()->title(), QStringLiteral("rejected:AbortError"));
}

ENGINE_TEST_MAIN(TestWebAuthnShutdownDrain)

#include "tst_webauthnshutdowndrain.moc"
