#include "process/i2p/i2psession.h"

#include "i2prouterstandin.h"

#include "logcapture.h"
#include "signalwait.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Response = LocalHttpServer::Response;
using Replies = QList<LocalHttpServer::Response>;
// QTest carries column values by meta-type, so a list of replies needs this before addColumn and
// QFETCH can use it. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(Replies)

namespace {

const QString connecting = QStringLiteral("I2P: connecting to the network...");
const QString preparing = QStringLiteral("Preparing the I2P address book...");
const QString readyConfirmed =
    QStringLiteral("I2P ready. Internet sites use the configured outproxy.");
const QString readyUnconfirmed =
    QStringLiteral("I2P ready; name resolution is unconfirmed (the router does not report its "
                   "address book). Internet sites use the configured outproxy.");
// Has to equal the bundled version the session compares with; otherwise the session fails before
// any readiness check matters.
const QString version = QStringLiteral("2.45.1");

// A body that is no JSON object gives an empty object. Lookups in it are then undefined, so a
// comparison fails instead of the test crashing.
QJsonObject body(const LocalHttpServer::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

QString method(const LocalHttpServer::Request &request)
{
    return body(request)[QStringLiteral("method")].toString();
}

Response notJson()
{
    Response response;
    response.body = QByteArrayLiteral("this is no JSON");
    return response;
}

// The session sees a broken connection here, not a reply it could read, unlike with notJson() and
// errorReply().
Response dropped()
{
    Response response;
    response.closeWithoutAnswer = true;
    return response;
}

} // namespace

// Readiness as the router's control interface reports it, in both reply forms:
// i2pd's, which leaves the address book out, and one that reports it.
class tst_I2pSessionControl : public QObject
{
    Q_OBJECT

private slots:
    void readyOnTunnelsAloneWithoutAddressBook();
    void reportedAddressBookGatesReadiness();
    void repliesThatFailTheSession_data();
    void repliesThatFailTheSession();
    void authenticationRepeatsUntilAToken();
    void lossAfterReadinessStopsTheRoute_data();
    void lossAfterReadinessStopsTheRoute();
    void oneFailedReplyAfterReadinessIsForgiven();
    void foreignCertificateNeverGetsReady();

private:
    // Until the control server has answered count more requests.
    static bool waitForRequests(I2pRouterStandIn &standIn, int count);
};

// Counts from the replies already sent at the call: with 3 sent and a count of 2, it waits for the
// fifth. A request in progress at the call counts towards the total once it is answered. Returns
// false if the replies do not come within 30 seconds.
bool tst_I2pSessionControl::waitForRequests(I2pRouterStandIn &standIn, int count)
{
    const int target = int(standIn.control().sentResponses().size()) + count;
    return SignalWait::until(
        &standIn.control(), &LocalHttpServer::responseSent,
        [&] { return standIn.control().sentResponses().size() >= target; }, 30000);
}

void tst_I2pSessionControl::readyOnTunnelsAloneWithoutAddressBook()
{
    I2pRouterStandIn standIn;
    LogCapture log;
    // Token first, then tunnels down ("0"), then tunnels up ("1"). The status is text here and a
    // number in other tests, and both have to work. The last version reads "2.45.1 (0.9.57)" and
    // must still pass as 2.45.1.
    const auto session = standIn.startSession(
        {I2pRouterStandIn::authReply(QStringLiteral("token-1")),
         I2pRouterStandIn::infoReply(version, QStringLiteral("0")),
         I2pRouterStandIn::infoReply(version + QStringLiteral(" (0.9.57)"), QStringLiteral("1"))});
    QVERIFY(session);
    QStringList texts;
    // Connected after the start, so texts may lack the earliest changes; the checks below need
    // just the last text and the absence of the address book one.
    connect(session.get(), &I2pSession::changed, this,
            [&] { texts.append(session->statusText); });
    QVERIFY(I2pRouterStandIn::waitUntil(*session, [&] { return session->ready; }));
    QCOMPARE(session->statusText, readyUnconfirmed);
    QVERIFY(!session->nameResolutionConfirmed);
    QVERIFY(!session->busy);
    QVERIFY(!session->failed);
    QCOMPARE(texts.last(), readyUnconfirmed);
    QVERIFY(!texts.contains(preparing));
    // The missing report is logged once, not with each poll.
    QCOMPARE(log.messagesContaining(QStringLiteral("name resolution is unconfirmed")).size(), 1);

    const QList<LocalHttpServer::Request> requests = standIn.control().requests();
    // One authentication and two status queries, one for each scripted reply. The list is read
    // right after readiness, because the session polls on and would add more.
    QCOMPARE(requests.size(), 3);
    for (const LocalHttpServer::Request &request : requests) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
        QCOMPARE(request.header("Connection").toLower(), QByteArray("close"));
        QCOMPARE(body(request)[QStringLiteral("id")].toInt(), 1);
        QCOMPARE(body(request)[QStringLiteral("jsonrpc")].toString(), QStringLiteral("2.0"));
    }
    const QJsonObject authentication = body(requests.at(0))[QStringLiteral("params")].toObject();
    QCOMPARE(method(requests.at(0)), QStringLiteral("Authenticate"));
    QCOMPARE(authentication[QStringLiteral("API")].toInt(), 1);
    // Compared with the password in the router's configuration, since the session and the router
    // have to hold the same one.
    QCOMPARE(authentication[QStringLiteral("Password")].toString(),
             standIn.configured(QStringLiteral("i2pcontrol/password")));
    const QJsonObject info = body(requests.at(1))[QStringLiteral("params")].toObject();
    QCOMPARE(method(requests.at(1)), QStringLiteral("RouterInfo"));
    QCOMPARE(info[QStringLiteral("Token")].toString(), QStringLiteral("token-1"));
    // isNull() is false for an undefined value, so each key has to be present with a JSON null. A
    // query that left a key out would fail here.
    for (const char *key : {"i2p.router.status", "i2p.router.version", "i2p.addressbook.ready"})
        QVERIFY(info.value(QLatin1String(key)).isNull());
}

void tst_I2pSessionControl::reportedAddressBookGatesReadiness()
{
    I2pRouterStandIn standIn;
    const auto session =
        standIn.startSession({I2pRouterStandIn::authReply(QStringLiteral("token")),
                              I2pRouterStandIn::infoReply(version, 1, false)});
    QVERIFY(session);
    // Counts change signals sent while the text is the address book one, so a signal repeated
    // without a new state shows up as 2 or more.
    int preparingChanges = 0;
    connect(session.get(), &I2pSession::changed, this, [&] {
        if (session->statusText == preparing)
            ++preparingChanges;
    });
    QVERIFY(I2pRouterStandIn::waitUntil(*session, [&] { return session->statusText == preparing; }));
    QVERIFY(waitForRequests(standIn, 2)); // the same answer again: no new change
    QCOMPARE(preparingChanges, 1);
    QVERIFY(session->busy);

    // Nothing tells the session to look again: its own polling has to pick up the new answer.
    standIn.control().setResponse(QByteArrayLiteral("/"),
                                  I2pRouterStandIn::infoReply(version, 1, true));
    QVERIFY(I2pRouterStandIn::waitUntil(*session, [&] { return session->ready; }));
    QCOMPARE(session->statusText, readyConfirmed);
    QVERIFY(session->nameResolutionConfirmed);
}

void tst_I2pSessionControl::repliesThatFailTheSession_data()
{
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<QString>("reason");
    // Each row begins with a valid token, so the failure comes from the reply after it.
    const Response auth = I2pRouterStandIn::authReply(QStringLiteral("token"));
    const QString versionText =
        QStringLiteral("The I2P router version does not match the bundled version.");
    const QString addressBookText = QStringLiteral("The bundled I2P router does not support "
                                                   "address book readiness. Update the I2P runtime.");
    QTest::newRow("other version")
        << Replies{auth, I2pRouterStandIn::infoReply(QStringLiteral("2.44.0"), 1)} << versionText;
    QTest::newRow("no version")
        << Replies{auth, I2pRouterStandIn::infoReply(QJsonValue(), 1)} << versionText;
    // Without JSON there is no version to compare, so this ends as a version mismatch. Before a
    // token is there, the same body just leads to another attempt, as
    // authenticationRepeatsUntilAToken() shows.
    QTest::newRow("body not JSON") << Replies{auth, notJson()} << versionText;
    // The text "true" is not taken for a boolean, although the tunnel status may come as text.
    QTest::newRow("address book as text")
        << Replies{auth, I2pRouterStandIn::infoReply(version, 1, QStringLiteral("true"))}
        << addressBookText;
    // A null value is not the same as a key left out: leaving it out gives a ready session with
    // unconfirmed name resolution, null fails the session.
    QTest::newRow("address book null")
        << Replies{auth, I2pRouterStandIn::infoReply(version, 1, QJsonValue::Null)}
        << addressBookText;
}

void tst_I2pSessionControl::repliesThatFailTheSession()
{
    QFETCH(Replies, replies);
    QFETCH(QString, reason);
    I2pRouterStandIn standIn;
    // Has to be set before the warning appears. It is also a check, as QTest fails a test whose
    // announced message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("I2P session failed"));
    const auto session = standIn.startSession(replies);
    QVERIFY(session);
    QVERIFY(I2pRouterStandIn::waitUntil(*session, [&] { return session->failed; }));
    QCOMPARE(session->statusText, reason);
    QVERIFY(!session->ready);
    QVERIFY(standIn.sessionFolder().isEmpty()); // the router was stopped
}

void tst_I2pSessionControl::authenticationRepeatsUntilAToken()
{
    I2pRouterStandIn standIn;
    // The first two replies carry no token, so the session asks again; the third has one, and the
    // fourth answers the first status query. That makes three Authenticate calls and one
    // RouterInfo, with no query sent before the token.
    const auto session = standIn.startSession(
        {notJson(), I2pRouterStandIn::errorReply(),
         I2pRouterStandIn::authReply(QStringLiteral("token")),
         I2pRouterStandIn::infoReply(version, QStringLiteral("1"))});
    QVERIFY(session);
    QVERIFY(I2pRouterStandIn::waitUntil(*session, [&] { return session->ready; }, 60000));
    QStringList methods;
    for (const LocalHttpServer::Request &request : standIn.control().requests())
        methods.append(method(request));
    QCOMPARE(methods, QStringList({"Authenticate", "Authenticate", "Authenticate", "RouterInfo"}));
}

void tst_I2pSessionControl::lossAfterReadinessStopsTheRoute_data()
{
    QTest::addColumn<Replies>("replies");
    QTest::addColumn<bool>("foreignCertificate");
    QTest::addColumn<QString>("reason");
    const QString controlLost =
        QStringLiteral("I2P control connection was lost. Browsing has been stopped.");
    QTest::newRow("tunnels")
        << Replies{I2pRouterStandIn::infoReply(version, QStringLiteral("0"))} << false
        << "I2P tunnels became unavailable. Browsing has been stopped.";
    // The ready session starts with its name resolution unconfirmed, so a router that first
    // reports its address book now, and as not ready, counts as a loss too.
    QTest::newRow("address book")
        << Replies{I2pRouterStandIn::infoReply(version, 1, false)} << false
        << "I2P name resolution became unavailable. Browsing has been stopped.";
    QTest::newRow("error replies") << Replies{I2pRouterStandIn::errorReply()} << false
                                   << controlLost;
    QTest::newRow("dropped connections") << Replies{dropped()} << false << controlLost;
    // The reply itself is good, so the certificate alone has to cause the failure.
    QTest::newRow("another certificate")
        << Replies{I2pRouterStandIn::infoReply(version, 1)} << true << controlLost;
}

void tst_I2pSessionControl::lossAfterReadinessStopsTheRoute()
{
    QFETCH(Replies, replies);
    QFETCH(bool, foreignCertificate);
    QFETCH(QString, reason);
    I2pRouterStandIn standIn;
    const auto session = standIn.startReadySession();
    QVERIFY(session);
    // Kept now, because sessionFolder() is empty once the router has been stopped.
    const QString folder = standIn.sessionFolder();

    standIn.control().setResponses(QByteArrayLiteral("/"), replies);
    // Puts a newly made certificate in place of the one in the session folder, so that the two
    // sides of the control connection no longer match. The file is flushed and closed at the end
    // of this block, before the wait begins.
    if (foreignCertificate) {
        QFile file(folder + QStringLiteral("/i2pcontrol.crt.pem"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(SelfSignedCertificate::create().toPem());
    }
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("I2P session failed"));
    QVERIFY(I2pRouterStandIn::waitUntil(*session, [&] { return session->failed; }, 60000));
    QCOMPARE(session->statusText, reason);
    QVERIFY(!session->ready);
    QVERIFY(!QFileInfo::exists(folder));
    // Further failing polls must not add a second event.
    QCOMPARE(session->failureEvents().size(), 1);
}

void tst_I2pSessionControl::oneFailedReplyAfterReadinessIsForgiven()
{
    I2pRouterStandIn standIn;
    const auto session = standIn.startReadySession();
    QVERIFY(session);
    // The two errors are separated by a good reply. If failures were added up instead of counted
    // in a row, the second error would stop the route.
    standIn.control().setResponses(QByteArrayLiteral("/"),
                                   {I2pRouterStandIn::errorReply(),
                                    I2pRouterStandIn::infoReply(version, 1),
                                    I2pRouterStandIn::errorReply(),
                                    I2pRouterStandIn::infoReply(version, 1)});
    // One more than the four scripted replies, so the session has gone on polling past the second
    // error and the good reply after it before its state is read.
    QVERIFY(waitForRequests(standIn, 5));
    QVERIFY(session->ready);
    QVERIFY(!session->failed);
    QCOMPARE(session->statusText, readyUnconfirmed);
}

void tst_I2pSessionControl::foreignCertificateNeverGetsReady()
{
    I2pRouterStandIn standIn;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("I2P session failed"));
    // A wrong certificate before readiness has no failure text of its own: the session keeps
    // trying until its time limit and ends with the general text. That text names 5 minutes even
    // though the failure has to come within the 60 seconds waited here.
    const auto session = standIn.startSession(
        {I2pRouterStandIn::authReply(QStringLiteral("token")),
         I2pRouterStandIn::infoReply(version, 1)},
        true, 7000);
    QVERIFY(session);
    QVERIFY(I2pRouterStandIn::waitUntil(*session, [&] { return session->failed; }, 60000));
    QCOMPARE(session->statusText,
             QStringLiteral("I2P tunnels and the address book did not become ready within 5 "
                            "minutes. Check network access and retry."));
    // No request got through: the password never went to the impostor.
    QVERIFY(standIn.control().requests().isEmpty());
}

// The class with Q_OBJECT is defined in this source file, so its moc output has to be included
// after it.
QTEST_MAIN(tst_I2pSessionControl)
#include "tst_i2psessioncontrol.moc"
