/*
 * Sends Telemetry events to a local HTTP server and inspects the recorded request, the time the
 * call took and the log output. Most tests build an object with makeTelemetry(), send in waiting
 * mode through sendAndReceive() and examine headers or body; the remaining ones cover background
 * sending, failures and the deadline. The service address and the application type live in the
 * SystemVars singleton and the API key is a static setting, so init() and cleanup() set and
 * restore them around each run.
 */
#include "foundation/telemetry.h"
#include "foundation/systemvars.h"

#include "localhttpserver.h"
#include "logcapture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUuid>

#include <memory>

using Action = Enums::TelemetryActionTypes;

namespace {

// Distinctive enough that secretsNeverLogged() can search the log for it without matching
// unrelated text.
const QString HardwareId = QStringLiteral("HW-1234-unique-machine");

// The fourth argument, the launcher hash, is left empty on purpose; requestContent() uses it to
// tell an empty header from a missing one. An empty session id makes Telemetry generate its own.
Telemetry makeTelemetry(bool enabled = true, const QString &sessionId = QString())
{
    return Telemetry(enabled, QStringLiteral("mainhash"), QStringLiteral("browserhash"),
                     QString(), QStringLiteral("D6.4.6110.4"), HardwareId, sessionId);
}

// Keeps names in the order received and with their original letter case, both of which
// headerOrder() depends on.
QList<QByteArray> headerNames(const LocalHttpServer::Request &request)
{
    QList<QByteArray> names;
    for (const auto &header : request.headers)
        names.append(header.first);
    return names;
}

} // namespace

class TestTelemetry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void requestContent_data();
    void requestContent();
    void headerOrder();
    void body_data();
    void body();
    void sessionIds();
    void productCode_data();
    void productCode();
    void apiKeySetting();
    void disabledSendsNothing();
    void backgroundSend();
    void failuresAreLogged_data();
    void failuresAreLogged();
    void deadline();
    void secretsNeverLogged();

private:
    LocalHttpServer::Request sendAndReceive(const Telemetry &telemetry, Action action,
                                            const QString &details = QString(),
                                            const QString &crash = QString());

    std::unique_ptr<LocalHttpServer> m_server;
};

// A new server for each run means that recorded requests and prepared answers cannot carry over.
// The body "ignored" is not JSON, and a successful send does not mind.
void TestTelemetry::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    m_server->setResponse("/telemetry", 200, "ignored");
    SystemVars::GetInstance()->telemetry = m_server->url(QStringLiteral("/telemetry"));
}

// These settings outlive a single test. requestContent() expects the case manager's product code
// without setting the type itself, so it relies on the value restored here.
void TestTelemetry::cleanup()
{
    m_server.reset();
    SystemVars::GetInstance()->telemetry.clear();
    SystemVars::GetInstance()->appType = Enums::AppTypes::Sablonet;
    Telemetry::setApiKey(Telemetry::DefaultApiKey);
}

// The last argument of send is false, which makes it wait for the answer, so the request is
// already recorded when the list is read.
LocalHttpServer::Request TestTelemetry::sendAndReceive(const Telemetry &telemetry, Action action,
                                                       const QString &details,
                                                       const QString &crash)
{
    telemetry.send(action, details, crash, false);
    const QList<LocalHttpServer::Request> requests = m_server->requests();
    // Calling constLast() on an empty list is not allowed; an empty request lets the caller's
    // comparison fail with a readable message instead.
    return requests.isEmpty() ? LocalHttpServer::Request() : requests.constLast();
}

// The session id accompanies Start and Close, while version and hashes go with Start alone. The
// other actions carry neither.
void TestTelemetry::requestContent_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<QByteArray>("actionType");
    QTest::addColumn<bool>("withSession");
    QTest::addColumn<bool>("withStartFacts");
    QTest::newRow("Start") << Action::Start << QByteArray("Start") << true << true;
    QTest::newRow("Close") << Action::Close << QByteArray("Close") << true << false;
    QTest::newRow("AppCrash") << Action::AppCrash << QByteArray("AppCrash") << false << false;
    QTest::newRow("TabCrash") << Action::TabCrash << QByteArray("TabCrash") << false << false;
    QTest::newRow("NewTimestamp") << Action::NewTimestamp << QByteArray("NewTimestamp") << false
                                  << false;
    QTest::newRow("NewCase") << Action::NewCase << QByteArray("NewCase") << false << false;
    QTest::newRow("NewAcquisition") << Action::NewAcquisition << QByteArray("NewAcquisition")
                                    << false << false;
    QTest::newRow("NewEvidence") << Action::NewEvidence << QByteArray("NewEvidence") << false
                                 << false;
}

void TestTelemetry::requestContent()
{
    QFETCH(Action, action);
    QFETCH(QByteArray, actionType);
    QFETCH(bool, withSession);
    QFETCH(bool, withStartFacts);
    const Telemetry telemetry = makeTelemetry(true, QStringLiteral("{session-1}"));
    const LocalHttpServer::Request request = sendAndReceive(telemetry, action);
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, QByteArray("/telemetry"));
    QCOMPARE(request.header("X-apiauthkey"), QByteArray("k7pwz3dm9xr4hv!8Q5J@@6t"));
    QCOMPARE(request.header("X-domain"), QByteArray("ZKCOM"));
    QCOMPARE(request.header("X-uhwid"), HardwareId.toUtf8());
    QCOMPARE(request.header("X-Action_type"), actionType);
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    // For a header that must be absent, an empty value is expected. That cannot tell absent from
    // empty, which is why the launcher hash is also checked with hasHeader().
    const auto expected = [](bool present, const char *value) {
        return present ? QByteArray(value) : QByteArray();
    };
    QCOMPARE(request.header("X-SessionID"), expected(withSession, "{session-1}"));
    QCOMPARE(request.header("X-version"), expected(withStartFacts, "D6.4.6110.4"));
    QCOMPARE(request.header("X-Hash_Main"), expected(withStartFacts, "mainhash"));
    QCOMPARE(request.header("X-Hash_Browser"), expected(withStartFacts, "browserhash"));
    // The launcher hash is empty, yet the start event still names it.
    QCOMPARE(request.hasHeader("X-Hash_Launcher"), withStartFacts);
    QCOMPARE(request.header("X-Hash_Launcher"), expected(withStartFacts, ""));
}

// Other headers may stand between the expected ones; what counts is their relative order. The name
// comparison is case-sensitive, so the exact spelling on the wire is checked too.
void TestTelemetry::headerOrder()
{
    const LocalHttpServer::Request request = sendAndReceive(makeTelemetry(), Action::Start);
    const QList<QByteArray> names = headerNames(request);
    const QList<QByteArray> expected{"X-apiauthkey",    "X-domain",       "X-uhwid",
                                     "X-SessionID",     "X-version",      "X-Hash_Launcher",
                                     "X-Hash_Browser",  "X-Hash_Main",    "X-Action_type"};
    // indexOf gives -1 for a missing name. Starting at -1 with a strict comparison makes even a
    // missing first header fail, and a later one fails because the previous index is at least 0.
    qsizetype previous = -1;
    for (const QByteArray &name : expected) {
        const qsizetype index = names.indexOf(name);
        QVERIFY2(index > previous, name.constData());
        previous = index;
    }
}

// An empty text leaves its key out, and with both empty the body is still a JSON object, just
// without members.
void TestTelemetry::body_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("crash");
    QTest::addColumn<QJsonObject>("expected");
    QTest::newRow("nothing") << "" << "" << QJsonObject();
    QTest::newRow("details") << "caseID 1 acquisitionID 2" << ""
                             << QJsonObject{{"X-Action_Details", "caseID 1 acquisitionID 2"}};
    QTest::newRow("crash") << "" << "Unhandled exception"
                           << QJsonObject{{"X-Crash_Details", "Unhandled exception"}};
    // The non-ASCII letter and the quotation marks check UTF-8 output and JSON escaping in one
    // row.
    QTest::newRow("both") << QString::fromUtf8("d\xc3\xa9tails \"quoted\"") << "trace"
                          << QJsonObject{{"X-Action_Details",
                                          QString::fromUtf8("d\xc3\xa9tails \"quoted\"")},
                                         {"X-Crash_Details", "trace"}};
}

// Compares the exact bytes, indentation included, and then parses them again to show that the
// receiver gets the same object back.
void TestTelemetry::body()
{
    QFETCH(QString, details);
    QFETCH(QString, crash);
    QFETCH(QJsonObject, expected);
    const LocalHttpServer::Request request =
        sendAndReceive(makeTelemetry(), Action::AppCrash, details, crash);
    QCOMPARE(request.body, QJsonDocument(expected).toJson(QJsonDocument::Indented));
    QJsonParseError error;
    QCOMPARE(QJsonDocument::fromJson(request.body, &error).object(), expected);
    QCOMPARE(error.error, QJsonParseError::NoError);
}

// A generated id is a UUID in braces and differs between objects; a given id is taken over
// unchanged, even if it is not a UUID.
void TestTelemetry::sessionIds()
{
    const Telemetry first = makeTelemetry();
    const Telemetry second = makeTelemetry();
    QVERIFY(!QUuid::fromString(first.sessionId()).isNull());
    QVERIFY(first.sessionId().startsWith(QLatin1Char('{')));
    QVERIFY(first.sessionId() != second.sessionId());
    QCOMPARE(makeTelemetry(true, QStringLiteral("given")).sessionId(), QStringLiteral("given"));
    // Close is used because it is one of the two actions that send the session id.
    QCOMPARE(sendAndReceive(first, Action::Close).header("X-SessionID"),
             first.sessionId().toUtf8());
}

void TestTelemetry::productCode_data()
{
    QTest::addColumn<Enums::AppTypes>("appType");
    QTest::addColumn<QByteArray>("code");
    QTest::newRow("case manager") << Enums::AppTypes::Sablonet << QByteArray("ZKCOM");
    QTest::newRow("browser") << Enums::AppTypes::TrelkBrowser << QByteArray("TBCOM");
    QTest::newRow("other") << Enums::AppTypes::Quillon << QByteArray("QLCOM");
}

void TestTelemetry::productCode()
{
    QFETCH(Enums::AppTypes, appType);
    QFETCH(QByteArray, code);
    SystemVars::GetInstance()->appType = appType;
    const Telemetry telemetry = makeTelemetry();
    // The type is switched back before sending, so the expected code can appear only if Telemetry
    // fixed it at construction.
    SystemVars::GetInstance()->appType = Enums::AppTypes::Sablonet;
    QCOMPARE(sendAndReceive(telemetry, Action::NewCase).header("X-domain"), code);
}

// The default has to be checked before setApiKey replaces it; cleanup() puts it back for the tests
// that follow.
void TestTelemetry::apiKeySetting()
{
    QCOMPARE(Telemetry::apiKey(), QStringLiteral("k7pwz3dm9xr4hv!8Q5J@@6t"));
    QCOMPARE(Telemetry::apiKey().size(), 23);
    Telemetry::setApiKey(QStringLiteral("deployment-key"));
    QCOMPARE(sendAndReceive(makeTelemetry(), Action::NewCase).header("X-apiauthkey"),
             QByteArray("deployment-key"));
}

// Tries both the waiting and the background form, and expects silence in the log as well as on the
// network.
void TestTelemetry::disabledSendsNothing()
{
    const LogCapture capture;
    const Telemetry telemetry = makeTelemetry(false);
    telemetry.send(Action::Start, QStringLiteral("details"), QString(), false);
    telemetry.send(Action::Close, QString(), QString(), true);
    // A background request would arrive only once the event loop runs, so checking immediately
    // would prove nothing.
    QTest::qWait(300);
    QCOMPARE(m_server->requests().size(), 0);
    QCOMPARE(capture.messages(), QStringList());
}

// The answer is handled later by the event loop; a failing one shows that.
void TestTelemetry::backgroundSend()
{
    LocalHttpServer::Response slow;
    slow.status = 500;
    // The two time checks below use the same 300 ms: send must return before it has passed, and
    // the failure can be logged only after it. Change the three values together.
    slow.delayMs = 300;
    m_server->setResponse("/telemetry", slow);
    const LogCapture capture;
    const Telemetry telemetry = makeTelemetry();
    QElapsedTimer clock;
    clock.start();
    QTest::ignoreMessage(QtCriticalMsg, "Telemetry error InternalServerError");
    telemetry.send(Action::NewEvidence, QStringLiteral("caseID 1"), QString(), true);
    QVERIFY(clock.elapsed() < 300);
    // No events have been processed since the call, so the request cannot have reached the server
    // yet; QTRY_COMPARE then runs the loop until it does.
    QCOMPARE(m_server->requests().size(), 0);
    QTRY_COMPARE(m_server->requests().size(), 1);
    QCOMPARE(m_server->requests().constFirst().header("X-Action_type"), QByteArray("NewEvidence"));
    QTRY_COMPARE(capture.messagesContaining(QStringLiteral("Telemetry error")).size(), 1);
    QVERIFY(clock.elapsed() >= 300);
}

// Pairs an error status and a refused connection with both sending modes; the message depends on
// the kind of failure and not on the mode.
void TestTelemetry::failuresAreLogged_data()
{
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("message");
    QTest::newRow("server error") << false << false << "Telemetry error InternalServerError";
    QTest::newRow("server error, background") << true << false
                                              << "Telemetry error InternalServerError";
    QTest::newRow("refused") << false << true << "Telemetry error ConnectionRefusedError";
    QTest::newRow("refused, background") << true << true
                                         << "Telemetry error ConnectionRefusedError";
}

void TestTelemetry::failuresAreLogged()
{
    QFETCH(bool, background);
    QFETCH(bool, refused);
    QFETCH(QString, message);
    m_server->setResponse("/telemetry", 500, "down");
    if (refused) {
        // A port without a listener makes the system reject the connection at once, so this row
        // involves no timeout.
        SystemVars::GetInstance()->telemetry =
            QStringLiteral("http://127.0.0.1:%1/telemetry").arg(LocalHttpServer::unusedPort());
    }
    const LogCapture capture;
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(message));
    // The Telemetry object is a temporary that is destroyed at the end of this statement. In the
    // background rows the failure is therefore logged after the object is gone.
    makeTelemetry().send(Action::NewCase, QString(), QString(), background);
    QTRY_COMPARE(capture.messagesContaining(message).size(), 1);
}

// A service that never answers holds a waiting send for the deadline only.
void TestTelemetry::deadline()
{
    LocalHttpServer::Response silent;
    silent.delayMs = -1;
    m_server->setResponse("/telemetry", silent);
    // A timeout yields two messages, this warning and then the general error. The text spells out
    // 15000 ms while the bounds below use Telemetry::DeadlineMs, so a different deadline affects
    // both.
    QTest::ignoreMessage(QtWarningMsg, "Telemetry request timed out after 15000 ms");
    QTest::ignoreMessage(QtCriticalMsg, "Telemetry error OperationCanceledError");
    QElapsedTimer clock;
    clock.start();
    makeTelemetry().send(Action::Close, QString(), QString(), false);
    // The lower bound allows 100 ms for timer inaccuracy, the upper one 5 s for a busy machine:
    // with 15000 ms, between 14900 and 20000 is accepted.
    QVERIFY(clock.elapsed() >= Telemetry::DeadlineMs - 100);
    QVERIFY(clock.elapsed() < Telemetry::DeadlineMs + 5000);
    QCOMPARE(m_server->requests().size(), 1);
}

// Sends one successful and one rejected request under a single capture, since error handling is
// where request details could slip into a message.
void TestTelemetry::secretsNeverLogged()
{
    const QString key = QStringLiteral("key-that-must-stay-hidden");
    Telemetry::setApiKey(key);
    const LogCapture capture;
    const Telemetry telemetry = makeTelemetry();
    telemetry.send(Action::Start, QStringLiteral("details"), QString(), false);
    m_server->setResponse("/telemetry", 403, "no");
    QTest::ignoreMessage(QtCriticalMsg, "Telemetry error ContentAccessDenied");
    telemetry.send(Action::Close, QString(), QString(), false);
    // Confirms that both requests really went out; otherwise the empty search results below would
    // mean nothing.
    QCOMPARE(m_server->requests().size(), 2);
    QCOMPARE(capture.messagesContaining(key), QStringList());
    QCOMPARE(capture.messagesContaining(HardwareId), QStringList());
}

// Networking and timers need an event loop but no GUI classes, so a QCoreApplication is enough and
// no display is required.
QTEST_GUILESS_MAIN(TestTelemetry)
#include "tst_telemetry.moc"
