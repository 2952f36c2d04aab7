// WebRTC on a route through a proxy, in a real engine started with the
// browser's switches: a page's peer connection names no address of this
// machine and sends nothing to a STUN server of the test's own.
#include "process/startup/engineswitches.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "sealedproxy.h"
#include "signalwait.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QTest>
#include <QUdpSocket>
#include <QWebEnginePage>

namespace {

// Gathers the candidates of one peer connection and puts them in the title.
QByteArray peerPage(quint16 stunPort)
{
    return QByteArrayLiteral(
               "<!doctype html><title>gathering</title><script>"
               "const found = [];"
               "const pc = new RTCPeerConnection({iceServers: [{urls: 'stun:127.0.0.1:")
           + QByteArray::number(stunPort)
           + QByteArrayLiteral(
               "'}]});"
               "pc.createDataChannel('probe');"
               "pc.onicecandidate = e => { if (e.candidate) found.push(e.candidate.candidate); };"
               "pc.onicegatheringstatechange = () => {"
               "  if (pc.iceGatheringState === 'complete')"
               "    document.title = 'done ' + JSON.stringify(found); };"
               "pc.createOffer().then(offer => pc.setLocalDescription(offer));"
               "</script>");
}

} // namespace

class TestWebRtcRoute : public QObject
{
    Q_OBJECT

private slots:
    void peerConnectionStaysBehindTheProxy();
};

void TestWebRtcRoute::peerConnectionStaysBehindTheProxy()
{
    QUdpSocket stun;
    QVERIFY(stun.bind(QHostAddress::LocalHost, 0));
    int datagrams = 0;
    connect(&stun, &QUdpSocket::readyRead, this, [&] {
        while (stun.hasPendingDatagrams()) {
            stun.receiveDatagram();
            ++datagrams;
        }
    });
    LocalHttpServer site;
    QVERIFY(site.listen());
    site.setResponse("/peer", 200, peerPage(stun.localPort()), {{"Content-Type", "text/html"}});
    // The route: an HTTP proxy, installed as the browser does before its first
    // page (the test's own servers listen first: a proxy of that kind cannot).
    SealedProxy proxy;
    QVERIFY(proxy.listen());
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));

    QWebEnginePage page;
    QVERIFY(EngineTestSupport::loadPage(page, QUrl(QStringLiteral("http://127.0.0.1:%1/peer")
                                                        .arg(site.port()))));
    QVERIFY(SignalWait::until(&page, &QWebEnginePage::titleChanged,
                              [&page] { return page.title().startsWith("done "); }, 60000));
    const QJsonArray candidates =
        QJsonDocument::fromJson(page.title().mid(5).toUtf8()).array();
    for (const QHostAddress &address : QNetworkInterface::allAddresses()) {
        const QString text = address.toString().section(QLatin1Char('%'), 0, 0);
        for (const QJsonValue &candidate : candidates)
            QVERIFY2(!candidate.toString().contains(QLatin1Char(' ') + text + QLatin1Char(' ')),
                     qPrintable(candidate.toString()));
    }
    // Binding requests come before gathering ends; take any still queued.
    while (stun.hasPendingDatagrams()) {
        stun.receiveDatagram();
        ++datagrams;
    }
    QCOMPARE(datagrams, 0);
}

int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    // Without them the page names this machine and asks the STUN server.
    QList<QByteArray> switches;
    for (const QString &option : EngineSwitches::webRtcArguments(true))
        switches << option.toUtf8();
    std::vector<char *> arguments = EngineTestSupport::engineArguments(argc, argv, switches);
    int count = int(arguments.size());
    const auto app = EngineTestSupport::createApplication(count, arguments.data());
    TestWebRtcRoute test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webrtcroute.moc"
