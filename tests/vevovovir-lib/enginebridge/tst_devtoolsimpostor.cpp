/*
 * Holds the port from DevToolsEndpoint::port() with a Python listener that prints a line for each
 * connection it accepts, then lets the client and the registry run into it. The checks need that
 * order: the listener has to be confirmed before the client's attempts begin. The listener's
 * output, gathered in m_output, is the evidence of whether anyone connected.
 */
#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolsendpoint.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "signalwait.h"

#include <QProcess>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

// Another local program takes the prepared port before the engine binds it: the
// client must never talk to it, must report itself unavailable, and pages must
// still load.
class TestDevToolsImpostor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_impostor.start("python3", {"-c",
                                     "import socket, sys\n"
                                     "s = socket.socket()\n"
                                     "s.bind(('127.0.0.1', int(sys.argv[1])))\n"
                                     "s.listen()\n"
                                     "print('listening', flush=True)\n"
                                     "while True:\n"
                                     "    c, _ = s.accept()\n"
                                     "    print('accepted', flush=True)\n"
                                     "    c.close()\n",
                                     QString::number(DevToolsEndpoint::port())});
        QVERIFY(m_impostor.waitForStarted());
        // Output may arrive in parts, so it is appended to m_output before the search; a single
        // read could hold only half of the word.
        SignalWait::until(&m_impostor, &QProcess::readyReadStandardOutput, [this] {
            return (m_output += m_impostor.readAllStandardOutput()).contains("listening");
        }, 10000);
        QVERIFY(m_output.contains("listening"));
        QVERIFY(m_server.listen());
        m_server.setResponse("/", 200, "<html><body>page</body></html>",
                             {{"Content-Type", "text/html"}});
    }

    void clientNeverTalksToAForeignListener()
    {
        QWebEngineProfile profile; // off the record
        auto *client = DevToolsClient::instance();
        // Few attempts keep the wait for isGivenUp() short.
        client->setReconnectAttempts(2);
        auto *registry = DevToolsSessionRegistry::instance();
        registry->registerProfile(&profile, QStringLiteral("impostortest"));
        QTRY_VERIFY_WITH_TIMEOUT(client->isGivenUp(), 15000);
        QVERIFY(!client->isAvailable());
        QVERIFY(!registry->isReady());

        // Declared after the profile, so the page is destroyed first; a page must not outlive its
        // profile.
        QWebEnginePage page(&profile);
        registry->registerView(&page, &profile);
        QVERIFY(EngineTestSupport::loadPage(page, m_server.url(), 10000));
        QVERIFY(registry->sessionForView(&page).isEmpty());
        m_output += m_impostor.readAllStandardOutput();
        // The script prints for each accepted connection, even one that sends no byte, so a bare
        // connect fails this too.
        QVERIFY2(!m_output.contains("accepted"), m_output.constData());
    }

    void cleanupTestCase()
    {
        // The script loops forever and ends only by being killed; waiting keeps the QProcess from
        // being destroyed while it runs.
        m_impostor.kill();
        m_impostor.waitForFinished();
    }

private:
    QProcess m_impostor;
    QByteArray m_output;
    LocalHttpServer m_server;
};

ENGINE_TEST_MAIN(TestDevToolsImpostor)
#include "tst_devtoolsimpostor.moc"
