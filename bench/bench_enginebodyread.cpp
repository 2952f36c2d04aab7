// The engine's own stall of the GUI thread (its browser side runs there) for a
// 64 MiB response body read through DevTools two ways, by a client on a thread
// of its own while the GUI thread does nothing else:
// - whole: Network.getResponseBody once the body has loaded;
// - streamed: Fetch.takeResponseBodyAsStream at the response stage, IO.read of
//   1 MiB at a time, then Fetch.fulfillRequest with the body, the only way the
//   paused request can go on once its body was taken.
// Prints each way's longest gap of a 10 ms timer on the GUI thread and the
// phase it fell in. Exit code 0 when both ways gave the whole body.

#include "benchtools.h"

#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "signalwait.h"
#include "tickgapwatch.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QWebSocket>

#include <functional>

namespace {

// 67,108,864 bytes, which is 89,478,488 characters once in base64. Raising it means checking the
// Network.enable buffer sizes and the socket's message limits, which have to hold a body of this
// size in one piece.
constexpr qint64 BodyBytes = 64LL * 1024 * 1024;
constexpr int ReadBytes = 1024 * 1024;
constexpr int SlowMs = 180000;

// Speaks DevTools to the page target; lives on a thread of its own.
class Reader : public QObject
{
    Q_OBJECT

public:
    enum Way { Whole, Streamed };

    // Has to run on the reader's own thread, so measure() invokes it instead of calling it: the
    // network manager and the socket are created here and belong to the thread that creates them.
    void start(quint16 port, Way way, const QUrl &page)
    {
        m_way = way;
        m_page = page;
        auto *network = new QNetworkAccessManager(this);
        QNetworkReply *list = network->get(
            QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(port))));
        connect(list, &QNetworkReply::finished, this, [this, list] {
            list->deleteLater();
            // A failed request leaves nothing to parse, so the array is empty, no socket opens and
            // done() is not emitted; measure() then gives up after SlowMs.
            const QJsonArray targets = QJsonDocument::fromJson(list->readAll()).array();
            for (const QJsonValue &target : targets) {
                if (target[QStringLiteral("type")].toString() == QLatin1String("page"))
                    open(QUrl(target[QStringLiteral("webSocketDebuggerUrl")].toString()));
            }
        });
    }

signals:
    void phase(const QString &text);
    // The summary must not be empty, also when whole is false: measure() takes a non-empty text as
    // the sign that the way has ended.
    void done(bool whole, const QString &summary);

private:
    using Answer = std::function<void(const QJsonObject &result)>;

    void open(const QUrl &url)
    {
        // start() calls this for each page target in the list; the first one wins and the others
        // are ignored.
        if (m_socket)
            return;
        m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
        // The whole way brings the body back in a single message of about 90 million characters,
        // so the limits on message and frame are both set well above that.
        m_socket->setMaxAllowedIncomingMessageSize(512LL * 1024 * 1024);
        m_socket->setMaxAllowedIncomingFrameSize(512LL * 1024 * 1024);
        connect(m_socket, &QWebSocket::connected, this, &Reader::begin);
        connect(m_socket, &QWebSocket::textMessageReceived, this, [this](const QString &text) {
            received(QJsonDocument::fromJson(text.toUtf8()).object());
        });
        m_socket->open(url);
    }

    // Sends without waiting. The answer is kept under the command's id until received() sees a
    // message with that id; a command given no answer stores an empty function, and its reply is
    // dropped there.
    void command(const QString &method, const QJsonObject &params, Answer answer = {})
    {
        const int id = m_nextId++;
        m_answers.insert(id, std::move(answer));
        m_socket->sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}})
                .toJson(QJsonDocument::Compact)));
    }

    void begin()
    {
        // The domain is enabled ahead of the navigation, so that the events for large.bin are
        // already on when the page asks for it. A reader enables just the one domain its way
        // needs.
        if (m_way == Whole) {
            command(QStringLiteral("Network.enable"),
                    {{"maxTotalBufferSize", 200000000}, {"maxResourceBufferSize", 100000000}});
        } else {
            // Pausing at the response stage means that status and headers are there for
            // takeStream() to keep. The page itself does not match the pattern and loads
            // undisturbed.
            const QJsonObject pattern{{"urlPattern", "*large.bin"},
                                      {"requestStage", "Response"}};
            command(QStringLiteral("Fetch.enable"), {{"patterns", QJsonArray{pattern}}});
        }
        emit phase(QStringLiteral("page load"));
        command(QStringLiteral("Page.navigate"), {{"url", m_page.toString()}});
    }

    void received(const QJsonObject &message)
    {
        // Replies carry the id of their command, events have none.
        if (message.contains(QStringLiteral("id"))) {
            // Taken out of the hash before it is called, because an answer may send further
            // commands and so insert into the same hash while it runs.
            const Answer answer = m_answers.take(message[QStringLiteral("id")].toInt());
            if (answer)
                answer(message[QStringLiteral("result")].toObject());
            return;
        }
        const QString method = message[QStringLiteral("method")].toString();
        const QJsonObject params = message[QStringLiteral("params")].toObject();
        const QString request = params[QStringLiteral("requestId")].toString();
        // Remembers the id of large.bin, so that loadingFinished for the page's own HTML does not
        // start the read: the body is asked for once it has loaded completely.
        if (method == QLatin1String("Network.responseReceived")
            && params["response"]["url"].toString().endsWith(QLatin1String("/large.bin")))
            m_request = request;
        else if (method == QLatin1String("Network.loadingFinished") && request == m_request)
            readWhole();
        else if (method == QLatin1String("Fetch.requestPaused"))
            takeStream(params);
    }

    void readWhole()
    {
        emit phase(QStringLiteral("Network.getResponseBody"));
        m_clock.start();
        command(QStringLiteral("Network.getResponseBody"), {{"requestId", m_request}},
                [this](const QJsonObject &result) {
                    const qint64 bytes
                        = QByteArray::fromBase64(result["body"].toString().toLatin1()).size();
                    emit done(bytes == BodyBytes,
                              QStringLiteral("whole: %1 bytes, answered after %2 ms")
                                  .arg(bytes)
                                  .arg(m_clock.elapsed()));
                });
    }

    void takeStream(const QJsonObject &params)
    {
        // Id, status and headers are kept because fulfil() has to hand the complete response back
        // to the engine after the last read.
        m_request = params[QStringLiteral("requestId")].toString();
        m_status = params[QStringLiteral("responseStatusCode")].toInt();
        m_headers = params[QStringLiteral("responseHeaders")].toArray();
        emit phase(QStringLiteral("IO.read"));
        m_clock.start();
        command(QStringLiteral("Fetch.takeResponseBodyAsStream"), {{"requestId", m_request}},
                [this](const QJsonObject &result) {
                    m_stream = result["stream"].toString();
                    readPart();
                });
    }

    // One read is under way at a time, the next being sent from the answer to the last, which
    // keeps the parts in order. With full parts, 64 reads carry the body. The calls do not nest:
    // each returns after sending, and the answer comes from the event loop.
    void readPart()
    {
        QElapsedTimer trip;
        trip.start();
        command(QStringLiteral("IO.read"), {{"handle", m_stream}, {"size", ReadBytes}},
                [this, trip](const QJsonObject &result) {
                    // Taken before the base64 decoding below, so that the client's decoding does
                    // not count as part of the round trip.
                    m_longestRead = qMax(m_longestRead, trip.elapsed());
                    ++m_reads;
                    const QByteArray data = result["data"].toString().toLatin1();
                    // Added before eof is looked at, since the last answer may carry data too.
                    m_body += result["base64Encoded"].toBool() ? QByteArray::fromBase64(data)
                                                               : data;
                    if (result["eof"].toBool())
                        fulfil();
                    else
                        readPart();
                });
    }

    void fulfil()
    {
        // Read before the body is encoded, and the clock restarts after that, so the encoding
        // falls into neither of the two printed times.
        const qint64 readMs = m_clock.elapsed();
        command(QStringLiteral("IO.close"), {{"handle", m_stream}});
        const QString body = QString::fromLatin1(m_body.toBase64());
        emit phase(QStringLiteral("Fetch.fulfillRequest"));
        m_clock.start();
        command(QStringLiteral("Fetch.fulfillRequest"),
                {{"requestId", m_request}, {"responseCode", m_status},
                 {"responseHeaders", m_headers}, {"body", body}},
                [this, readMs](const QJsonObject &) {
                    emit done(m_body.size() == BodyBytes,
                              QStringLiteral("streamed: %1 bytes in %2 reads of %3 ms at most "
                                             "(%4 ms), fulfilment answered after %5 ms")
                                  .arg(m_body.size())
                                  .arg(m_reads)
                                  .arg(m_longestRead)
                                  .arg(readMs)
                                  .arg(m_clock.elapsed()));
                    command(QStringLiteral("Fetch.disable"), {});
                });
    }

    Way m_way = Whole;
    QUrl m_page;
    QWebSocket *m_socket = nullptr;
    QHash<int, Answer> m_answers;
    int m_nextId = 1;
    // The Network id of large.bin in the whole way, the Fetch id of the paused request in the
    // streamed way.
    QString m_request;
    QString m_stream;
    int m_status = 200;
    QJsonArray m_headers;
    QByteArray m_body;
    int m_reads = 0;
    qint64 m_longestRead = 0;
    // Started anew for each timed phase; the reading phase includes the takeResponseBodyAsStream
    // call.
    QElapsedTimer m_clock;
};

// One way on a fresh reader; false when the body did not come whole.
bool measure(quint16 port, Reader::Way way, const QUrl &page)
{
    QThread thread;
    // Has no parent, as an object with a parent cannot be moved to another thread.
    auto *reader = new Reader;
    reader->moveToThread(&thread);
    QObject::connect(&thread, &QThread::finished, reader, &QObject::deleteLater);
    TickGapWatch watch(10);
    QObject::connect(reader, &Reader::phase, &watch, &TickGapWatch::noteProgress);
    bool whole = false;
    QString summary;
    // With the watch as context this runs on the GUI thread, where the wait below reads the same
    // two variables, so they need no lock.
    QObject::connect(reader, &Reader::done, &watch, [&](bool gotWhole, const QString &text) {
        whole = gotWhole;
        summary = text;
    });
    thread.start();
    watch.start();
    QMetaObject::invokeMethod(reader, [=] { reader->start(port, way, page); });
    const bool finished = SignalWait::polling([&] { return !summary.isEmpty(); }, SlowMs, 20);
    // Stopped before the thread is waited for, because that wait blocks the GUI thread and would
    // show up as a gap.
    watch.stop();
    thread.quit();
    // The thread must have ended before it goes out of scope; the reader is deleted as it
    // finishes.
    thread.wait();
    out() << (finished ? summary : QStringLiteral("no answer")) << "\n  GUI thread: "
          << watch.describe({watch.longestGapEndMs(), watch.longestGapMs()}) << '\n';
    out().flush();
    return finished && whole;
}

} // namespace

int main(int argc, char *argv[])
{
    const quint16 port = EngineTestSupport::prepare();
    const auto app = EngineTestSupport::createApplication(argc, argv);
    LocalHttpServer server;
    // Exit code 2 stands for a setup that failed, 1 for a body that did not come whole.
    if (!port || !server.listen())
        return 2;
    LocalHttpServer::Response large = LocalHttpServer::Response::generated(BodyBytes, 63);
    large.headers = {{"Content-Type", "application/octet-stream"}};
    server.setResponse("/large.bin", large);
    server.setResponse("/", 200,
                       "<html><body><script>fetch('/large.bin').then(r => r.arrayBuffer())"
                       ".then(b => { document.title = 'done ' + b.byteLength; });"
                       "</script></body></html>",
                       {{"Content-Type", "text/html"}});
    server.setResponse("/blank", 200, "<html><body></body></html>",
                       {{"Content-Type", "text/html"}});
    EngineTestSupport::View view;
    // Gives the engine a page target for the reader to find in the list; the reader itself then
    // navigates it to the measured page.
    if (!view.load(QUrl(server.url(QStringLiteral("/blank")))))
        return 2;
    const QUrl page(server.url(QStringLiteral("/")));
    const bool whole = measure(port, Reader::Whole, page);
    // Kept in a variable of its own, so that the streamed way is measured and printed even when
    // the whole one failed.
    const bool streamed = measure(port, Reader::Streamed, page);
    return whole && streamed ? 0 : 1;
}

#include "bench_enginebodyread.moc"
