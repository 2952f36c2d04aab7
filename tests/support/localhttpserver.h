#pragma once

#include "selfsignedcertificate.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QTcpServer>

#include <memory>

class HeldPort;
class QSslServer;
class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: it answers scripted responses
// per request target and records every request it reads and every response it
// sends. It runs in the thread that owns it, so the code under test must turn
// that thread's event loop (local event loops do). Each connection carries one
// exchange and is closed; request bodies are read by Content-Length (no chunked
// uploads). With listenTls() it speaks https with a self-signed certificate.
class LocalHttpServer : public QObject
{
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Response
    {
        int status = 200;
        Headers headers;
        QByteArray body;
        int delayMs = 0;                 // negative: never answer, keep the connection
        bool closeWithoutAnswer = false; // drop the connection instead of answering
        // Kept unanswered until releaseHeld(), so a test decides when it arrives.
        bool held = false;

        // Sent gzip-encoded (Content-Encoding: gzip); body stays the plain bytes.
        bool gzip = false;
        // Non-negative: the body is GeneratedBody(generatedSize, generatedSeed),
        // written as the connection drains and never held whole; body is unused.
        qint64 generatedSize = -1;
        quint64 generatedSeed = 1;
        // Positive: the body goes out in pieces of this many bytes, chunkDelayMs
        // apart (a slow server).
        qint64 chunkBytes = 0;
        int chunkDelayMs = 0;
        // Transfer-Encoding: chunked instead of Content-Length; always so for a
        // generated gzip body, whose encoded length is not known in advance.
        bool chunkedEncoding = false;

        // A 200 response whose body is GeneratedBody(size, seed).
        static Response generated(qint64 size, quint64 seed = 1);
    };

    struct Request
    {
        QByteArray method;
        QByteArray target; // as sent: a path, or an absolute URL when sent to a proxy
        Headers headers;   // in the order received
        QByteArray body;

        // The first value of the header (name compared without regard to case);
        // null when the request has no such header.
        QByteArray header(const QByteArray &name) const;
        bool hasHeader(const QByteArray &name) const;
    };

    // What went out for one answered request.
    struct SentResponse
    {
        QByteArray method; // of the request answered
        QByteArray target;
        int status = 0;
        Headers headers;   // as sent, in order, the server's own included
        // The body bytes as sent: content-coded, without chunk framing.
        qint64 bodySize = 0;
        QByteArray bodySha256;
        QByteArray body;   // those bytes, except for generated bodies
        // The body before content coding (the same as above when not encoded;
        // for a gzip body cut off, what had gone into the encoder).
        qint64 plainSize = 0;
        QByteArray plainSha256;
        bool complete = false; // false: the connection closed before the end
    };

    explicit LocalHttpServer(QObject *parent = nullptr);

    // Listens on 127.0.0.1 on a port the system picks, or on the port given
    // (one that the code under test chose for a server it expects).
    bool listen(quint16 port = 0);
    // The same on another loopback address (127.0.0.2 and up), so that a test
    // may take a fixed port, 80 say, without meeting another test on it. url()
    // then names that address.
    bool listen(const QHostAddress &address, quint16 port);
    // The same over TLS, with a certificate made for the purpose (see
    // certificate()) unless one was set before. A port above 0 is taken instead
    // of a free one.
    bool listenTls(quint16 port = 0);
    // The same on a port held since before the engine started, for a host name
    // the engine maps to it.
    bool listenTls(const HeldPort &port);
    void setCertificate(const SelfSignedCertificate &certificate);
    SelfSignedCertificate certificate() const;
    bool isTls() const;

    quint16 port() const;
    // "http://127.0.0.1:<port><path>" ("https://" with TLS; the address
    // listened on in place of 127.0.0.1).
    QString url(const QString &path = QStringLiteral("/")) const;
    // The same with another host name that reaches 127.0.0.1 ("localhost",
    // "a.localhost").
    QString url(const QString &path, const QString &host) const;

    // Requests for the target get the responses in turn; the last one repeats.
    // Targets without a script get 404.
    void setResponses(const QByteArray &target, const QList<Response> &responses);
    void setResponse(const QByteArray &target, const Response &response);
    void setResponse(const QByteArray &target, int status, const QByteArray &body,
                     const Headers &headers = {});
    void setRedirect(const QByteArray &target, const QString &location, int status = 302);
    // A 200 HTML page with that title and body markup, on white without margins.
    void setPage(const QByteArray &target, const QByteArray &title, const QByteArray &body);

    QList<Request> requests() const;
    void clearRequests();
    // In the order the responses ended (wholly sent or cut off).
    QList<SentResponse> sentResponses() const;
    void clearSentResponses();
    // Answers the held responses of connections still open.
    void releaseHeld();
    int heldCount() const { return int(m_held.size()); }

    // A port of 127.0.0.1 that refuses connections: held, not listening, until the
    // process ends, so that no other program takes it in the meantime.
    static quint16 unusedPort();
    // Whether a header of that name is in the list (compared without regard to case).
    static bool containsHeader(const Headers &headers, const QByteArray &name);

signals:
    void requestReceived();
    void responseSent();

private:
    bool listenOn(std::unique_ptr<QTcpServer> server, quint16 port = 0);
    void serveWith(std::unique_ptr<QTcpServer> server);
    // Null when no certificate could be made.
    std::unique_ptr<QSslServer> makeTlsServer();
    void acceptConnection();
    void readFromSocket(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    void send(QTcpSocket *socket, const Request &request, const Response &response);
    Response nextResponseFor(const QByteArray &target);
    static bool takeRequest(QByteArray &buffer, Request &request);

    std::unique_ptr<QTcpServer> m_server;
    QHostAddress m_address = QHostAddress(QHostAddress::LocalHost);
    SelfSignedCertificate m_certificate;
    QHash<QByteArray, QList<Response>> m_scripts;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
    QList<SentResponse> m_sent;
    struct HeldAnswer
    {
        QPointer<QTcpSocket> socket;
        Request request;
        Response response;
    };
    QList<HeldAnswer> m_held;
};
