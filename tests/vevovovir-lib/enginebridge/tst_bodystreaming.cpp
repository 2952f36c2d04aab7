#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolstransport.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "recordinginterceptor.h"

#include <QCryptographicHash>
#include <QFile>
#include <QQuickWebEngineProfile>
#include <QTemporaryDir>
#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>
#include <QtWebEngineQuick/private/qquickwebengineview_p.h>
#include <QRegularExpression>
#include <QTest>

namespace {

// Several megabytes: the reply comes in many pieces and many chunks.
constexpr qint64 kBodySize = 6 * 1024 * 1024 + 123;
// A download of the size the engine's download manager is measured with.
constexpr qint64 kDownloadSize = 50 * 1024 * 1024;

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QByteArray fetchingPage(const QByteArray &path)
{
    return "<html><body><script>fetch('" + path + "').then(r => r.arrayBuffer())"
           ".then(b => { document.title = 'got ' + b.byteLength; });</script></body></html>";
}

} // namespace

// Large bodies through the real engine, read in pieces as the engine writes its
// replies: the bytes are exact on both paths, and a connection lost in the
// middle of a body ends that body incomplete with the reason.
class tst_BodyStreaming : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.listen());
        const QList<QPair<QByteArray, QByteArray>> bodies{{"/data.bin", "application/octet-stream"},
                                                          {"/data.txt", "text/plain"},
                                                          {"/drop.bin", "application/octet-stream"}};
        quint64 seed = 11;
        for (const auto &[path, type] : bodies) {
            LocalHttpServer::Response response = LocalHttpServer::Response::generated(kBodySize, seed++);
            response.headers = {{"Content-Type", type}};
            m_server.setResponse(path, response);
            m_server.setResponse("/page" + path, 200, fetchingPage(path),
                                 {{"Content-Type", "text/html"}});
        }
        m_profile = std::make_unique<QQuickWebEngineProfile>();
        m_profile->setStorageName(QStringLiteral("streaming-test"));
        m_profile->setOffTheRecord(true);
        m_profile->setHttpCacheType(QQuickWebEngineProfile::NoCache);
        m_interceptor = std::make_unique<RecordingInterceptor>();
        QVERIFY(m_interceptor->installOn(m_profile.get(), QStringLiteral("streaming-test")));
        QVERIFY(EngineTestSupport::waitForBridge());
        m_view = std::make_unique<EngineTestSupport::View>(m_profile.get());
        m_server.setResponse("/warm", 200, "<html><body>warm</body></html>",
                             {{"Content-Type", "text/html"}});
        QVERIFY(m_view->load(QUrl(m_server.url("/warm"))));
    }

    // The replies of this engine come in the layout that streams (no warning
    // that one was read whole), on the Network path (binary) and the paused
    // Fetch path (text), and give the bytes the server sent.
    void engineRepliesStreamExactly_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("binary, read once loaded") << "/data.bin";
        QTest::newRow("text, read while paused") << "/data.txt";
    }

    void engineRepliesStreamExactly()
    {
        QFETCH(QString, path);
        QTest::failOnWarning(QRegularExpression(QStringLiteral("not in the layout that streams")));
        const auto body = loadAndWait(path);
        QVERIFY(body);
        QVERIFY2(body->reason == BodyCaptureEndReason::Complete && body->finished,
                 qPrintable(body->errorText));
        QCOMPARE(body->bytes.size(), kBodySize);
        QCOMPARE(sha256(body->bytes), sent(path).plainSha256);
        QCOMPARE(body->totalBytes, quint64(kBodySize));
        QVERIFY(body->chunksInOrder);
        QCOMPARE(body->chunks, (kBodySize + 65535) / 65536);
    }

    void droppedConnectionEndsTheBodyIncomplete()
    {
        auto *client = DevToolsClient::instance();
        auto *transport = client->findChild<DevToolsTransport *>();
        QVERIFY(transport);
        // Dropped once the body's reply is well under way.
        qint64 bodyBytes = 0;
        bool dropped = false;
        const auto watch = connect(transport, &DevToolsTransport::bodyChunk, this,
                                   [&](qint64, const QByteArray &chunk) {
                                       bodyBytes += chunk.size();
                                       if (!dropped && bodyBytes > 1536 * 1024) {
                                           dropped = true;
                                           transport->abort();
                                       }
                                   });
        const auto body = loadAndWait(QStringLiteral("/drop.bin"));
        disconnect(watch);
        QVERIFY(dropped);
        QVERIFY(body);
        QCOMPARE(body->reason, BodyCaptureEndReason::SourceError);
        QVERIFY(!body->finished);
        QVERIFY2(body->errorText.contains(QStringLiteral("devtools connection lost")),
                 qPrintable(body->errorText));
        // What came before the loss went out, in order, and is not called whole.
        QVERIFY(body->bytes.size() > 0 && body->bytes.size() < kBodySize);
        QVERIFY(body->chunksInOrder);

        QTRY_VERIFY_WITH_TIMEOUT(client->isAvailable(), 15000);
        bool answered = false;
        QString error = QStringLiteral("no reply");
        client->send(QStringLiteral("Browser.getVersion"), {}, {},
                     [&](const QJsonObject &, const QString &text) {
                         answered = true;
                         error = text;
                     });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 15000);
        QCOMPARE(error, QString());
    }

    // A profile's first page attaches before the bridge knows the profile: its
    // document and first fetch must still be paused and read as the server's bytes
    // (Latin-1 here, which the engine's text would re-encode), not as the engine's text.
    void firstPageOfANewProfileIsReadExactly()
    {
        const QByteArray page = "<html><head><meta charset=\"windows-1252\"></head><body>caf\xe9"
                                "<script>fetch('/first.txt').then(r => r.text())"
                                ".then(t => { document.title = 'fetched'; });</script>"
                                "</body></html>";
        const QByteArray text = "na\xefve r\xe9sum\xe9";
        m_server.setResponse("/first.html", 200, page,
                             {{"Content-Type", "text/html; charset=windows-1252"}});
        m_server.setResponse("/first.txt", 200, text,
                             {{"Content-Type", "text/plain; charset=windows-1252"}});
        QQuickWebEngineProfile profile;
        profile.setStorageName(QStringLiteral("first-page-test"));
        profile.setOffTheRecord(true);
        profile.setHttpCacheType(QQuickWebEngineProfile::NoCache);
        RecordingInterceptor interceptor;
        QVERIFY(interceptor.installOn(&profile, QStringLiteral("first-page-test")));
        EngineTestSupport::View view(&profile);
        QVERIFY(view.load(QUrl(m_server.url("/first.html")), 60000));
        for (const auto &[path, bytes] : {std::pair{"/first.html", page}, {"/first.txt", text}}) {
            const QUrl url(m_server.url(QString::fromLatin1(path)));
            QVERIFY2(QTest::qWaitFor([&] { return !interceptor.bodiesFor(url, true).isEmpty(); },
                                     60000),
                     path);
            const auto body = interceptor.bodiesFor(url, true).first();
            QVERIFY2(body->reason == BodyCaptureEndReason::Complete && body->finished,
                     qPrintable(QStringLiteral("%1: %2").arg(path, body->errorText)));
            QCOMPARE(body->bytes, bytes);
        }
    }

    // A navigation the engine turns into a download: its download manager writes
    // the whole file, and the bridge is handed none of its body (measured).
    void attachmentDownloadAndTheBridge()
    {
        LocalHttpServer::Response attachment =
            LocalHttpServer::Response::generated(kDownloadSize, 21);
        attachment.headers = {{"Content-Type", "application/octet-stream"},
                              {"Content-Disposition", "attachment; filename=\"evidence.bin\""}};
        m_server.setResponse("/evidence.bin", attachment);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QPointer<QQuickWebEngineDownloadRequest> download;
        const auto accept = connect(m_profile.get(), &QQuickWebEngineProfile::downloadRequested,
                                    this, [&](QQuickWebEngineDownloadRequest *request) {
                                        request->setDownloadDirectory(folder.path());
                                        request->accept();
                                        download = request;
                                    });
        const QUrl url(m_server.url(QStringLiteral("/evidence.bin")));
        m_view->item()->setUrl(url);
        QTRY_VERIFY_WITH_TIMEOUT(download && download->isFinished(), 120000);
        disconnect(accept);
        QCOMPARE(download->state(), QWebEngineDownloadRequest::DownloadCompleted);
        QFile file(folder.filePath(download->downloadFileName()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(sha256(file.readAll()), sent(QStringLiteral("/evidence.bin")).plainSha256);
        // A later body of the same view marks the end of what the bridge reports.
        QVERIFY(loadAndWait(QStringLiteral("/data.txt")));
        // The bridge sees the response, and its body ends aborted when the
        // download manager takes the transfer over: none of its bytes come.
        QCOMPARE(m_interceptor->responsesFor(url).size(), 1);
        const auto bodies = m_interceptor->bodiesFor(url, true);
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(bodies.first()->reason, BodyCaptureEndReason::Aborted);
        QVERIFY(!bodies.first()->finished);
        QCOMPARE(bodies.first()->bytes.size(), 0);
        QVERIFY2(bodies.first()->errorText.contains(QStringLiteral("ERR_ABORTED")),
                 qPrintable(bodies.first()->errorText));
    }

    // A page of a profile nobody observes, opened while another profile's probe is out,
    // is paused like any page of an unknown profile; once it is known to be nobody's,
    // it is let go and loads.
    void unobservedPageOpenedDuringAProbeLoads()
    {
        m_server.setResponse("/unobserved.html", 200,
                             "<html><head><title>unobserved</title></head><body>x</body></html>",
                             {{"Content-Type", "text/html"}});
        QQuickWebEngineProfile observed;
        observed.setStorageName(QStringLiteral("probe-out-test"));
        observed.setOffTheRecord(true);
        RecordingInterceptor interceptor;
        QVERIFY(interceptor.installOn(&observed, QStringLiteral("probe-out-test")));
        QQuickWebEngineProfile other;
        other.setOffTheRecord(true);
        EngineTestSupport::View view(&other);
        QVERIFY(view.load(QUrl(m_server.url("/unobserved.html")), 30000));
        QCOMPARE(view.item()->title(), QStringLiteral("unobserved"));
    }

private:
    std::shared_ptr<RecordingInterceptor::Body> loadAndWait(const QString &path)
    {
        const QUrl url(m_server.url(path));
        if (!m_view->load(QUrl(m_server.url("/page" + path)), 60000))
            return {};
        if (!QTest::qWaitFor([&] { return !m_interceptor->bodiesFor(url, true).isEmpty(); }, 60000))
            return {};
        const auto bodies = m_interceptor->bodiesFor(url, true);
        return bodies.size() == 1 ? bodies.first() : nullptr;
    }

    LocalHttpServer::SentResponse sent(const QString &path) const
    {
        for (const auto &answer : m_server.sentResponses()) {
            if (answer.target == path.toLatin1())
                return answer;
        }
        return {};
    }

    LocalHttpServer m_server;
    std::unique_ptr<QQuickWebEngineProfile> m_profile;
    std::unique_ptr<RecordingInterceptor> m_interceptor;
    std::unique_ptr<EngineTestSupport::View> m_view;
};

ENGINE_TEST_MAIN(tst_BodyStreaming)
#include "tst_bodystreaming.moc"
