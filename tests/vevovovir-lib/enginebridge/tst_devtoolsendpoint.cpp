#include "enginebridge/devtoolsendpoint.h"

#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTest>

// Preparing the DevTools endpoint, before any application object.
class TestDevToolsEndpoint : public QObject
{
    Q_OBJECT

private slots:
    // An engine switch of its own would open an endpoint the layer does not control.
    void refusesWhileAnEngineDebuggingSwitchIsSet()
    {
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS",
                "--no-sandbox --remote-debugging-address=0.0.0.0 --remote-debugging-port=9222");
        qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "0.0.0.0:9222");
        QCOMPARE(DevToolsEndpoint::prepare(), quint16(0));
        QCOMPARE(DevToolsEndpoint::port(), quint16(0));
        QVERIFY(DevToolsEndpoint::failure().contains("remote-debugging"));
        qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    }

    // An inherited address is replaced by loopback and a free port.
    void preparesAFreeLoopbackPort()
    {
        const quint16 port = DevToolsEndpoint::prepare();
        QVERIFY(port >= 1024);
        QCOMPARE(DevToolsEndpoint::port(), port);
        QVERIFY(DevToolsEndpoint::failure().isEmpty());
        QCOMPARE(qgetenv("QTWEBENGINE_REMOTE_DEBUGGING"), "127.0.0.1:" + QByteArray::number(port));
        QTcpServer server;
        QVERIFY2(server.listen(QHostAddress::LocalHost, port), "the port was left free");
        server.close();
        QCOMPARE(DevToolsEndpoint::prepare(), port);
    }

    // Below the ports the system gives outgoing connections, which come and go by the
    // hundred while pages load and could take the port before the engine binds it.
    void choosesBelowTheSystemsOwnPorts()
    {
        QFile range("/proc/sys/net/ipv4/ip_local_port_range");
        QVERIFY(range.open(QIODevice::ReadOnly));
        const int firstSystem = range.readAll().simplified().split(' ').value(0).toInt();
        if (firstSystem <= 10001)
            QSKIP("this machine leaves no range below the system's own ports");
        QSet<quint16> ports;
        for (int round = 0; round < 20; ++round) {
            const quint16 port = DevToolsEndpoint::freeLoopbackPort();
            QVERIFY2(port >= 10000 && port < firstSystem, qPrintable(QString::number(port)));
            ports.insert(port);
        }
        // Chosen at random, not the same port each time.
        QVERIFY(ports.size() > 1);
    }
};

QTEST_GUILESS_MAIN(TestDevToolsEndpoint)
#include "tst_devtoolsendpoint.moc"
