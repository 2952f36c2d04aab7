/*
 * Tests the Proxy record: its defaults, its JSON form, its change signals and the lookup of its
 * public address and country. Lookups read their service list from the SystemVars singleton and
 * run against a LocalHttpServer that init creates anew for each test. Most lookup tests fill the
 * list through useServices, call retrieveExitNode and then wait in the event loop for
 * exitNodeAcquired, whose flag tells success from failure. The list, the hosted-session switch and
 * the application proxy are process-wide, so cleanup resets them after each test.
 */
#include "foundation/networkutil.h"
#include "foundation/proxy.h"
#include "foundation/simplecrypt.h"
#include "foundation/systemvars.h"

#include "localhttpserver.h"
#include "logcapture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QNetworkProxy>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// One JSON object split over two adjacent raw strings. A lookup takes the public address from ip
// and the country from ciso2, and keeps the whole text as location data.
const QByteArray LocationAnswer = R"({"ip":"203.0.113.5","ciso2":"IT","liso2":["it"],)"
                                  R"("latitude":"41.9","longitude":"12.5"})";

} // namespace

class TestProxyRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hostPortConstructor();
    void jsonRoundTrip();
    void fromJson_data();
    void fromJson();
    void hostedSessionReadsPlainPassword();
    void setType_data();
    void setType();
    void settersNotifyOnChange_data();
    void settersNotifyOnChange();

    void lookupSwitchOff();
    void lookupAnswer();
    void lookupFallsBackToNextService();
    void lookupAllServicesFail();
    void lookupWithoutServices();
    void lookupSkipsSilentService();
    void laterLookupDropsTheEarlierOne();
    void lookupAcceptsOddAnswer_data();
    void lookupAcceptsOddAnswer();
    void lookupGoesThroughInstalledProxy();

private:
    void useServices(const QStringList &paths);

    std::unique_ptr<LocalHttpServer> m_server;
};

void TestProxyRecord::init()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
}

void TestProxyRecord::cleanup()
{
    m_server.reset();
    // Resetting here rather than at the end of the tests covers a test that stops early at a
    // failed check.
    SystemVars::GetInstance()->ipServices.clear();
    SystemVars::GetInstance()->cloudSession = false;
    QNetworkProxy::setApplicationProxy(QNetworkProxy());
}

void TestProxyRecord::useServices(const QStringList &paths)
{
    QStringList services;
    // "/ip" becomes the local server's URL for that path, while a text starting with "http" stays
    // as it is, so a test can also name a closed port or a foreign host.
    for (const QString &path : paths)
        services.append(path.startsWith(QLatin1String("http")) ? path : m_server->url(path));
    SystemVars::GetInstance()->ipServices = services;
}

void TestProxyRecord::hostPortConstructor()
{
    QObject parent;
    // The parent on the stack owns the record and deletes it, so the test has no delete.
    const Proxy *proxy = new Proxy(QStringLiteral("127.0.0.1"), QStringLiteral("9050"), &parent);
    QCOMPARE(proxy->parent(), &parent);
    // QUuid::fromString gives a null id for text it cannot parse, so this shows that the
    // constructor made a real UUID.
    QVERIFY(!QUuid::fromString(proxy->id()).isNull());
    QCOMPARE(proxy->typeAsProxyTypeEnum(), QNetworkProxy::Socks5Proxy);
    QCOMPARE(proxy->password()->parent(), proxy);
    const QJsonObject expected{{"id", proxy->id()},
                               {"name", ""},
                               {"enabled", true},
                               {"type", "SOCKS"},
                               {"ip", "127.0.0.1"},
                               {"port", "9050"},
                               {"username", ""},
                               {"password", ""},
                               {"publicip", "Not connected"},
                               {"country", "Not connected"}};
    // Compares the whole object, so a key added to or dropped from Save() shows up here, as does a
    // changed default.
    QCOMPARE(proxy->Save(), expected);
}

// The stored form keeps only the scrambled password, and reading it back
// restores every member.
void TestProxyRecord::jsonRoundTrip()
{
    Proxy original(QStringLiteral("proxy.example"), QStringLiteral("3128"));
    original.setName(QStringLiteral("Office"));
    original.setType(QStringLiteral("HTTP"));
    original.setEnabled(false);
    original.setUserName(QStringLiteral("investigator"));
    // The two escaped bytes are one UTF-8 letter outside ASCII, so the password also tests the
    // text encoding on its way through encryption.
    original.password()->setPlainPassword(QString::fromUtf8("p\xc3\xa4ss:word"));
    original.setPublicIP(QStringLiteral("203.0.113.5"));
    original.setCountry(QStringLiteral("IT"));
    original.setLocationData(QString::fromLatin1(LocationAnswer));
    const QJsonObject saved = original.Save();
    // The ten keys are those listed in hostPortConstructor. Location data is left out of them,
    // which is why the copy further down has none.
    QCOMPARE(saved.size(), 10);
    QVERIFY(!saved.contains(QLatin1String("locationData")));
    const QString stored = saved.value(QLatin1String("password")).toString();
    QVERIFY(!stored.contains(QLatin1String("word")));
    // A separately built SimpleCrypt can read the stored text, so decrypting needs nothing held by
    // this Proxy object.
    QCOMPARE(SimpleCrypt().decryptToString(stored), QString::fromUtf8("p\xc3\xa4ss:word"));

    // Goes through JSON bytes and back, so the copy is built from what a file would hold and not
    // from the same object in memory.
    const QJsonObject reread = QJsonDocument::fromJson(QJsonDocument(saved).toJson()).object();
    const Proxy copy(reread);
    QCOMPARE(copy.id(), original.id());
    QCOMPARE(copy.name(), QStringLiteral("Office"));
    QCOMPARE(copy.type(), QStringLiteral("HTTP"));
    QCOMPARE(copy.enabled(), false);
    QCOMPARE(copy.ip(), QStringLiteral("proxy.example"));
    QCOMPARE(copy.port(), QStringLiteral("3128"));
    QCOMPARE(copy.userName(), QStringLiteral("investigator"));
    QCOMPARE(copy.password()->plainPassword(), QString::fromUtf8("p\xc3\xa4ss:word"));
    QCOMPARE(copy.publicIP(), QStringLiteral("203.0.113.5"));
    QCOMPARE(copy.country(), QStringLiteral("IT"));
    QCOMPARE(copy.locationData(), QString());
    // Saving the copy must give the same object, password text included, so the same password has
    // to come out in the same stored form again.
    QCOMPARE(copy.Save(), saved);
}

void TestProxyRecord::fromJson_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("newId");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("publicIP");
    // The empty object alone gets a fresh id and the default public address. As soon as one key is
    // present, as in the next row, a missing id or public address stays empty.
    QTest::newRow("empty object") << QJsonObject() << false << true << "SOCKS" << "Not connected";
    QTest::newRow("no id") << QJsonObject{{"ip", "10.0.0.1"}, {"enabled", true}} << true << false
                           << "SOCKS" << "";
    // The text "true" is not a JSON bool and reads as false.
    QTest::newRow("enabled not a bool")
        << QJsonObject{{"id", "{x}"}, {"enabled", "true"}, {"type", "HTTP"}} << false << false
        << "HTTP" << "";
    // Numbers where texts are expected read as empty, so port 8080 is lost and is not turned into
    // "8080".
    QTest::newRow("numbers are no texts")
        << QJsonObject{{"id", "{x}"}, {"port", 8080}, {"publicip", 1}} << false << false << "SOCKS"
        << "";
}

void TestProxyRecord::fromJson()
{
    QFETCH(QJsonObject, json);
    QFETCH(bool, enabled);
    QFETCH(bool, newId);
    QFETCH(QString, type);
    QFETCH(QString, publicIP);
    const Proxy proxy(json);
    QCOMPARE(proxy.enabled(), enabled);
    // Works as a test for a new id because the ids given in the rows, such as "{x}", do not parse
    // as UUIDs.
    QCOMPARE(!QUuid::fromString(proxy.id()).isNull(), newId);
    if (!newId)
        QCOMPARE(proxy.id(), json.value(QLatin1String("id")).toString());
    QCOMPARE(proxy.type(), type);
    QCOMPARE(proxy.publicIP(), publicIP);
    // Holds for all rows: the port is either missing or a number.
    QCOMPARE(proxy.port(), QString());
    QVERIFY(proxy.password());
    QCOMPARE(proxy.password()->plainPassword(), QString());
}

void TestProxyRecord::hostedSessionReadsPlainPassword()
{
    // Set before the record is built, so that its password member is taken as plain text and not
    // as the encrypted form.
    SystemVars::GetInstance()->cloudSession = true;
    // Starts before the record exists, so messages written while it is read and saved are captured
    // too.
    const LogCapture capture;
    const Proxy proxy(QJsonObject{{"id", "{p}"}, {"password", "plain-in-hosted-session"}});
    QCOMPARE(proxy.password()->plainPassword(), QStringLiteral("plain-in-hosted-session"));
    // Save() writes the encrypted form even in a hosted session, so what it returns is not in the
    // form that was read here.
    const QString stored = proxy.Save().value(QLatin1String("password")).toString();
    QCOMPARE(SimpleCrypt().decryptToString(stored), QStringLiteral("plain-in-hosted-session"));
    QCOMPARE(capture.messagesContaining(QStringLiteral("plain-in-hosted-session")), QStringList());
}

void TestProxyRecord::setType_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QNetworkProxy::ProxyType>("proxyType");
    // The match is exact: "HTTP" alone selects the HTTP type, and the other texts here, "http",
    // "HTTPS" and the empty one included, end as SOCKS.
    QTest::newRow("HTTP") << "HTTP" << "HTTP" << QNetworkProxy::HttpProxy;
    QTest::newRow("http") << "http" << "SOCKS" << QNetworkProxy::Socks5Proxy;
    QTest::newRow("HTTPS") << "HTTPS" << "SOCKS" << QNetworkProxy::Socks5Proxy;
    QTest::newRow("socks5") << "socks5" << "SOCKS" << QNetworkProxy::Socks5Proxy;
    QTest::newRow("SOCKS") << "SOCKS" << "SOCKS" << QNetworkProxy::Socks5Proxy;
    QTest::newRow("empty") << "" << "SOCKS" << QNetworkProxy::Socks5Proxy;
}

void TestProxyRecord::setType()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(QNetworkProxy::ProxyType, proxyType);
    Proxy proxy(QStringLiteral("h"), QStringLiteral("1"));
    QSignalSpy changed(&proxy, &Proxy::typeChanged);
    proxy.setType(text);
    proxy.setType(text);
    QCOMPARE(changed.size(), 2); // notifies even without a change
    QCOMPARE(proxy.type(), type);
    QCOMPARE(proxy.typeAsProxyTypeEnum(), proxyType);
}

void TestProxyRecord::settersNotifyOnChange_data()
{
    QTest::addColumn<QByteArray>("property");
    QTest::addColumn<QVariant>("value");
    // These are Qt property names, resolved at run time through the meta-object. The value differs
    // from what the constructor sets, so the first write is a real change.
    for (const char *name : {"ip", "port", "userName", "publicIP", "country", "locationData"})
        QTest::newRow(name) << QByteArray(name) << QVariant(QStringLiteral("new value"));
    // A record built from host and port starts enabled, so false is the value that changes it.
    QTest::newRow("enabled") << QByteArray("enabled") << QVariant(false);
}

void TestProxyRecord::settersNotifyOnChange()
{
    QFETCH(QByteArray, property);
    QFETCH(QVariant, value);
    Proxy proxy(QStringLiteral("h"), QStringLiteral("1"));
    const QMetaProperty meta =
        proxy.metaObject()->property(proxy.metaObject()->indexOfProperty(property));
    // Checked first, because a property without a notify signal would give the spy nothing valid
    // to connect to.
    QVERIFY(meta.hasNotifySignal());
    QSignalSpy changed(&proxy, meta.notifySignal());
    // The first write changes the value and notifies, the second finds it unchanged and stays
    // silent. setType differs here, as it notifies on both calls.
    QVERIFY(meta.write(&proxy, value));
    QVERIFY(meta.write(&proxy, value));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(meta.read(&proxy), value);
}

void TestProxyRecord::lookupSwitchOff()
{
    // A service is listed so that the missing request can be put down to the argument 0 and not to
    // an empty list.
    useServices({QStringLiteral("/ip")});
    Proxy proxy(QStringLiteral("h"), QStringLiteral("1"));
    proxy.setLocationData(QStringLiteral("old"));
    QSignalSpy acquired(&proxy, &Proxy::exitNodeAcquired);
    QSignalSpy locationChanged(&proxy, &Proxy::locationDataChanged);
    QVERIFY(!proxy.hasAcquiredExitNode());
    // With 0 the lookup is off: the call itself marks the exit node as acquired, emits success and
    // clears the old location data, without going through the event loop. The public address keeps
    // its earlier text.
    proxy.retrieveExitNode(0);
    QVERIFY(proxy.hasAcquiredExitNode());
    QCOMPARE(acquired.size(), 1);
    QCOMPARE(acquired.first().first().toBool(), true);
    QCOMPARE(locationChanged.size(), 1);
    QCOMPARE(proxy.locationData(), QString());
    QCOMPARE(proxy.publicIP(), QStringLiteral("Not connected"));
    // Runs the event loop for a moment so that a request sent late would still reach the server
    // and be counted.
    QTest::qWait(100);
    QCOMPARE(m_server->requests().size(), 0);
}

void TestProxyRecord::lookupAnswer()
{
    m_server->setResponse("/ip", 200, LocationAnswer);
    useServices({QStringLiteral("/ip")});
    Proxy proxy(QStringLiteral("h"), QStringLiteral("1"));
    QSignalSpy acquired(&proxy, &Proxy::exitNodeAcquired);
    // Sets the flag by hand first, so that finding it false after the call proves that a new
    // lookup resets it.
    proxy.markExitNodeAcquired();
    proxy.retrieveExitNode(1);
    // The placeholder texts are set before retrieveExitNode returns; the answer can come only once
    // the event loop runs.
    QCOMPARE(proxy.publicIP(), QStringLiteral("ACQUIRING..."));
    QCOMPARE(proxy.country(), QStringLiteral("ACQUIRING..."));
    QVERIFY(!proxy.hasAcquiredExitNode());
    // Registered before the wait, during which the message is logged. The text must match exactly,
    // and the test fails if the message does not come.
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable("reply from " + m_server->url(QStringLiteral("/ip")) + ' '
                                    + QString::fromLatin1(LocationAnswer)));
    QVERIFY(acquired.wait(5000));
    QCOMPARE(acquired.first().first().toBool(), true);
    QVERIFY(proxy.hasAcquiredExitNode());
    QCOMPARE(proxy.publicIP(), QStringLiteral("203.0.113.5"));
    QCOMPARE(proxy.country(), QStringLiteral("IT"));
    QCOMPARE(proxy.locationData(), QString::fromLatin1(LocationAnswer));
    const LocalHttpServer::Request request = m_server->requests().constFirst();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("User-Agent"), QByteArray("TRElKBROWSER-1.0"));
}

void TestProxyRecord::lookupFallsBackToNextService()
{
    m_server->setResponse("/second", 200, LocationAnswer);
    useServices({QStringLiteral("/first"), QStringLiteral("/second"), QStringLiteral("/third")});
    Proxy proxy(QStringLiteral("h"), QStringLiteral("1"));
    QSignalSpy acquired(&proxy, &Proxy::exitNodeAcquired);
    // No response is set for /first, and the server's answer to it shows up as a not-found error,
    // which moves the lookup on to /second.
    QTest::ignoreMessage(QtWarningMsg, "Public IP lookup failed; host=127.0.0.1 "
                                       "networkError=ContentNotFoundError");
    proxy.retrieveExitNode(1);
    QVERIFY(acquired.wait(5000));
    QCOMPARE(acquired.size(), 1);
    QCOMPARE(acquired.first().first().toBool(), true);
    QCOMPARE(proxy.publicIP(), QStringLiteral("203.0.113.5"));
    // Leaves time for a request to /third, so that the count of two shows that the lookup stops at
    // the first success.
    QTest::qWait(100);
    const QList<LocalHttpServer::Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).target, QByteArray("/first"));
    QCOMPARE(requests.at(1).target, QByteArray("/second"));
}

void TestProxyRecord::lookupAllServicesFail()
{
    m_server->setResponse("/broken", 500, "oops");
    // Nothing listens on this port, so the first service fails on connecting and the second with
    // an HTTP status. The two kinds of failure must both lead on to the next service.
    const QString refused =
        QStringLiteral("http://127.0.0.1:%1/ip").arg(LocalHttpServer::unusedPort());
    useServices({refused, QStringLiteral("/broken")});
    Proxy proxy(QStringLiteral("h"), QStringLiteral("1"));
    QSignalSpy acquired(&proxy, &Proxy::exitNodeAcquired);
    QTest::ignoreMessage(QtWarningMsg, "Public IP lookup failed; host=127.0.0.1 "
                                       "networkError=ConnectionRefusedError");
    QTest::ignoreMessage(QtWarningMsg, "Public IP lookup failed; host=127.0.0.1 "
                                       "networkError=InternalServerError");
    proxy.retrieveExitNode(1);
    QVERIFY(acquired.wait(5000));
    // Waits on so that a second signal, one for each failed service for instance, would be
    // counted. One false result has to stand for the whole lookup.
    QTest::qWait(200);
    QCOMPARE(acquired.size(), 1);
    QCOMPARE(acquired.first().first().toBool(), false);
    QVERIFY(!proxy.hasAcquiredExitNode());
    QCOMPARE(proxy.publicIP(), QStringLiteral("Not reachable"));
    QCOMPARE(proxy.country(), QStringLiteral("Unknown"));
    QCOMPARE(proxy.locationData(), QString());
}

void TestProxyRecord::lookupWithoutServices()
{
    Proxy proxy(QStringLiteral("h"), QStringLiteral("1"));
    QSignalSpy acquired(&proxy, &Proxy::exitNodeAcquired);
    // Relies on the list being empty, as cleanup leaves it. With nothing to ask, the failure is
    // signalled inside the call, so the test checks at once and does not wait.
    proxy.retrieveExitNode(1);
    QCOMPARE(acquired.size(), 1);
    QCOMPARE(acquired.first().first().toBool(), false);
    QCOMPARE(proxy.publicIP(), QStringLiteral("Not reachable"));
    QCOMPARE(proxy.country(), QStringLiteral("Unknown"));
}

// A service that never answers is given up after its time-out.
void TestProxyRecord::lookupSkipsSilentService()
{
    LocalHttpServer::Response silent;
    // A delay of -1 keeps the server from answering at all, so the request can end only by the
    // lookup's own time-out.
    silent.delayMs = -1;
    m_server->setResponse("/silent", silent);
    m_server->setResponse("/ip", 200, LocationAnswer);
    useServices({QStringLiteral("/silent"), QStringLiteral("/ip")});
    Proxy proxy(QStringLiteral("h"), QStringLiteral("1"));
    QSignalSpy acquired(&proxy, &Proxy::exitNodeAcquired);
    QTest::ignoreMessage(QtWarningMsg, "Public IP lookup failed; host=127.0.0.1 "
                                       "networkError=OperationCanceledError");
    QElapsedTimer clock;
    clock.start();
    proxy.retrieveExitNode(1);
    // Allows the full time-out of the first service and five more seconds for the second one to
    // answer.
    QVERIFY(acquired.wait(Proxy::LookupTimeoutMs + 5000));
    // The lower bound shows that the silent service was really waited for; the 500 ms leave room
    // for a timer that fires a little early.
    QVERIFY(clock.elapsed() >= Proxy::LookupTimeoutMs - 500);
    QCOMPARE(acquired.first().first().toBool(), true);
    QCOMPARE(proxy.country(), QStringLiteral("IT"));
}

// The earlier lookup's failure, answered first, neither ends the later lookup nor shows.
void TestProxyRecord::laterLookupDropsTheEarlierOne()
{
    LocalHttpServer::Response failing;
    failing.status = 500;
    // Held responses stay in the server until releaseHeld, so the test decides when the answers go
    // out.
    failing.held = true;
    m_server->setResponse("/earlier", failing);
    LocalHttpServer::Response answering;
    answering.body = LocationAnswer;
    answering.held = true;
    m_server->setResponse("/later", answering);
    Proxy proxy(QStringLiteral("h"), QStringLiteral("1"));
    QSignalSpy acquired(&proxy, &Proxy::exitNodeAcquired);
    QSignalSpy received(m_server.get(), &LocalHttpServer::requestReceived);
    useServices({QStringLiteral("/earlier")});
    proxy.retrieveExitNode(1);
    // The first request must have reached the server before the second lookup starts; otherwise
    // there might be no earlier answer to drop.
    QVERIFY(received.wait(5000));
    useServices({QStringLiteral("/later")});
    proxy.retrieveExitNode(1);
    QVERIFY(received.wait(5000));
    // Both requests are now waiting, so the failure of the first lookup and the answer to the
    // second are let go together.
    m_server->releaseHeld();
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable("reply from " + m_server->url(QStringLiteral("/later")) + ' '
                                    + QString::fromLatin1(LocationAnswer)));
    QVERIFY(acquired.wait(5000));
    QTest::qWait(100);
    // One signal for two calls: the dropped lookup reports nothing, not even a failure.
    QCOMPARE(acquired.size(), 1);
    QCOMPARE(acquired.first().first().toBool(), true);
    QCOMPARE(proxy.publicIP(), QStringLiteral("203.0.113.5"));
}

void TestProxyRecord::lookupAcceptsOddAnswer_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("publicIP");
    QTest::addColumn<QString>("country");
    // An answer with status 200 ends the lookup as a success whatever its body holds. Values that
    // are missing or not texts become empty, and the body is kept unparsed as location data.
    QTest::newRow("not JSON") << QByteArray("<html>hello</html>") << "" << "";
    QTest::newRow("no country") << QByteArray(R"({"ip":"198.51.100.1"})") << "198.51.100.1" << "";
    QTest::newRow("wrong types") << QByteArray(R"({"ip":7,"ciso2":["IT"]})") << "" << "";
    QTest::newRow("empty body") << QByteArray() << "" << "";
}

void TestProxyRecord::lookupAcceptsOddAnswer()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, publicIP);
    QFETCH(QString, country);
    m_server->setResponse("/ip", 200, body);
    useServices({QStringLiteral("/ip")});
    Proxy proxy(QStringLiteral("h"), QStringLiteral("1"));
    QSignalSpy acquired(&proxy, &Proxy::exitNodeAcquired);
    // The argument 2 starts a lookup just as 1 does in the other tests; 0 is the value shown to
    // switch it off.
    proxy.retrieveExitNode(2);
    QVERIFY(acquired.wait(5000));
    QCOMPARE(acquired.first().first().toBool(), true);
    QCOMPARE(proxy.publicIP(), publicIP);
    QCOMPARE(proxy.country(), country);
    QCOMPARE(proxy.locationData(), QString::fromUtf8(body));
}

// The caller measures a route by installing it first: the lookup then reaches
// the service through that proxy. Its credentials never reach the log.
void TestProxyRecord::lookupGoesThroughInstalledProxy()
{
    const QString secret = QStringLiteral("route-secret-42");
    // The local server plays the HTTP proxy here, so the record points at the server's own port.
    Proxy route(QStringLiteral("127.0.0.1"), QString::number(m_server->port()));
    route.setType(QStringLiteral("HTTP"));
    route.setUserName(QStringLiteral("investigator"));
    route.password()->setPlainPassword(secret);
    // A client sends the full URL in its request line to an HTTP proxy, so the response is
    // registered under that URL and not under a path. The host name is left to the proxy and need
    // not exist.
    m_server->setResponse("http://exit-node.test/json", 200, LocationAnswer);
    useServices({QStringLiteral("http://exit-node.test/json")});
    // Created before the proxy is installed, so that messages from SetProxy are searched for the
    // password too.
    const LogCapture capture;
    NetworkUtil::SetProxy(&route, false);
    QSignalSpy acquired(&route, &Proxy::exitNodeAcquired);
    route.retrieveExitNode(1);
    QVERIFY(acquired.wait(5000));
    // Undone as soon as the lookup has ended. If the wait above fails, this line is skipped and
    // cleanup restores the default application proxy instead.
    NetworkUtil::RemoveProxy();
    QCOMPARE(acquired.first().first().toBool(), true);
    QCOMPARE(route.publicIP(), QStringLiteral("203.0.113.5"));
    QCOMPARE(m_server->requests().constFirst().target, QByteArray("http://exit-node.test/json"));
    QCOMPARE(capture.messagesContaining(secret), QStringList());
}

QTEST_GUILESS_MAIN(TestProxyRecord)
#include "tst_proxy.moc"
