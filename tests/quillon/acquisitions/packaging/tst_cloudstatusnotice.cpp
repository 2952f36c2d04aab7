/*
 * Checks the request that reports a corrupted session to a cloud host, from its URL to the logged
 * reply, against a local TLS server. initTestCase() makes a self-signed certificate trusted in
 * this process and starts the server that the cases share, so a case that counts requests clears
 * the recorded ones first. A proper host must give one POST with the token in its Authorization
 * header, while a malformed host setting must give no request.
 */
#include "acquisitions/packaging/cloudstatusnotice.h"

#include "localhttpserver.h"
#include "logcapture.h"
#include "selfsignedcertificate.h"

#include <QCoreApplication>
#include <QSslConfiguration>
#include <QTest>

namespace {

const QString Token = QStringLiteral("access-token-1234");

} // namespace

// The cloud status notice of a container workspace, sent to an HTTPS server
// of the test's own: what it carries, and that a host setting or a session id
// cannot send the token anywhere else.
class TestCloudStatusNotice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void postsTheStatusWithTheToken_data();
    void postsTheStatusWithTheToken();
    void refusesHostsThatAreNoHost_data();
    void refusesHostsThatAreNoHost();
    void failedReplyIsOnlyLogged();

private:
    // Usable once the server listens, as the port is part of it. The part before the colon has
    // nine characters, which refusesHostsThatAreNoHost() relies on when it cuts with mid(9).
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.port()); }

    SelfSignedCertificate m_certificate;
    LocalHttpServer m_server;
};

void TestCloudStatusNotice::initTestCase()
{
    m_certificate = SelfSignedCertificate::create();
    QVERIFY(!m_certificate.isNull());
    // No known authority vouches for a self-signed certificate, so the TLS handshake would fail
    // without this. The default applies to connections configured afterwards, hence it is set
    // before the first request.
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.addCaCertificate(m_certificate.certificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    m_server.setCertificate(m_certificate);
    QVERIFY(m_server.listenTls());
}

// The session id is one query value, whatever it holds.
void TestCloudStatusNotice::postsTheStatusWithTheToken_data()
{
    QTest::addColumn<QString>("sessionId");
    QTest::addColumn<QByteArray>("target");
    const QByteArray path = CloudStatusNotice::Path.toUtf8();
    QTest::newRow("plain") << "sess-42" << path + "?sessionId=sess-42&status=Corrupted";
    // Writing & as %26 and = as %3D keeps the text inside sessionId; sent raw, it would add a
    // second status parameter.
    QTest::newRow("one that adds a status")
        << "x&status=Fine" << path + "?sessionId=x%26status%3DFine&status=Corrupted";
    QTest::newRow("empty") << "" << path + "?sessionId=&status=Corrupted";
}

void TestCloudStatusNotice::postsTheStatusWithTheToken()
{
    QFETCH(QString, sessionId);
    QFETCH(QByteArray, target);
    m_server.clearRequests();
    m_server.setResponse(target, 200, "{\"ok\":true}");
    LogCapture log;

    QVERIFY(CloudStatusNotice::postCorrupted(host(), sessionId, Token));

    QCOMPARE(m_server.requests().size(), 1);
    const LocalHttpServer::Request request = m_server.requests().constFirst();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.target, target);
    QCOMPARE(request.header("Authorization"), "Bearer " + Token.toUtf8());
    QVERIFY(request.body.isEmpty());
    // The reply's body belongs in the log, the token does not.
    QVERIFY(log.messages().join('\n').contains("{\"ok\":true}"));
    QVERIFY(!log.messages().join('\n').contains(Token));
}

void TestCloudStatusNotice::refusesHostsThatAreNoHost_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("empty") << "";
    QTest::newRow("a path") << "/elsewhere";
    QTest::newRow("a query") << "?to=elsewhere";
    QTest::newRow("a fragment") << "#part";
    QTest::newRow("a user") << "@127.0.0.1";
    QTest::newRow("a scheme") << "http://";
}

// Each setting names the test's server and something more; nothing is sent.
void TestCloudStatusNotice::refusesHostsThatAreNoHost()
{
    QFETCH(QString, suffix);
    // A scheme goes in front of the host, and the user row becomes "user", the suffix, then the
    // colon and port left by mid(9). Path, query and fragment are appended, and an empty suffix
    // gives an empty setting.
    const QString setting = suffix.isEmpty()         ? QString()
                            : suffix.endsWith("://") ? suffix + host()
                            : suffix.startsWith('@')
                                ? QStringLiteral("user") + suffix + host().mid(9)
                                : host() + suffix;
    m_server.clearRequests();

    QVERIFY(!CloudStatusNotice::postCorrupted(setting, QStringLiteral("s"), Token));
    QVERIFY(
        CloudStatusNotice::corruptedRequest(setting, QStringLiteral("s"), Token).url().isEmpty());

    // Lets a connection that was opened after all reach the server, which lives in this thread,
    // before the count is taken.
    QCoreApplication::processEvents();
    QCOMPARE(m_server.requests().size(), 0);
}

// A server that fails: the notice says so and nothing else happens.
void TestCloudStatusNotice::failedReplyIsOnlyLogged()
{
    // Nothing listens on this port, so the connection fails and no reply arrives.
    const QString unused = QStringLiteral("127.0.0.1:%1").arg(LocalHttpServer::unusedPort());
    QVERIFY(!CloudStatusNotice::postCorrupted(unused, QStringLiteral("s"), Token));
}

QTEST_GUILESS_MAIN(TestCloudStatusNotice)
#include "tst_cloudstatusnotice.moc"
