/*
 * Serves scripted answers over HTTP or TLS and keeps what was asked and what was sent. A
 * connection's bytes gather in its buffer, takeRequest() cuts whole requests out of it, and
 * answer() picks the next scripted response and sends, delays, holds or drops it. Everything runs
 * through the event loop of the object's thread, so a test must keep that loop running while it
 * waits.
 */
#include "localhttpserver.h"

#include "heldport.h"
#include "httpresponsewriter.h"

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

#include <unistd.h>

QByteArray LocalHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        // The first header of that name wins. An empty value is returned as a non-null array, so
        // that isNull() on the result means the header was absent.
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second.isNull() ? QByteArray("") : entry.second;
    }
    return {};
}

bool LocalHttpServer::Request::hasHeader(const QByteArray &name) const
{
    return containsHeader(headers, name);
}

LocalHttpServer::Response LocalHttpServer::Response::generated(qint64 size, quint64 seed)
{
    Response response;
    response.generatedSize = size;
    response.generatedSeed = seed;
    return response;
}

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent)
    , m_server(std::make_unique<QTcpServer>())
{
}

bool LocalHttpServer::listen(quint16 port)
{
    return listenOn(std::make_unique<QTcpServer>(), port);
}

bool LocalHttpServer::listen(const QHostAddress &address, quint16 port)
{
    // Kept for later listen calls too, and used by url() as the host.
    m_address = address;
    return listenOn(std::make_unique<QTcpServer>(), port);
}

bool LocalHttpServer::listenTls(quint16 port)
{
    std::unique_ptr<QSslServer> server = makeTlsServer();
    return server && listenOn(std::move(server), port);
}

bool LocalHttpServer::listenTls(const HeldPort &port)
{
    std::unique_ptr<QSslServer> server = makeTlsServer();
    // The socket is asked for only when there is a server to take it, so none is left open when
    // the certificate could not be made.
    const int socket = server ? port.listeningSocket() : -1;
    if (socket < 0)
        return false;
    serveWith(std::move(server));
    // On success the server owns the descriptor and closes it; on failure it still belongs to this
    // function.
    if (m_server->setSocketDescriptor(socket))
        return true;
    ::close(socket);
    return false;
}

std::unique_ptr<QSslServer> LocalHttpServer::makeTlsServer()
{
    // Made once and kept, so listening again shows clients the same certificate. One given through
    // setCertificate() before listening is used instead.
    if (m_certificate.isNull())
        m_certificate = SelfSignedCertificate::create();
    if (m_certificate.isNull())
        return nullptr;
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_certificate.certificate());
    configuration.setPrivateKey(m_certificate.privateKey());
    // Clients are not asked for a certificate of their own.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(configuration);
    return server;
}

bool LocalHttpServer::listenOn(std::unique_ptr<QTcpServer> server, quint16 port)
{
    // The former server is replaced before the new one listens, so its port is closed even when
    // listening then fails.
    serveWith(std::move(server));
    return m_server->listen(m_address, port);
}

// A QSslServer offers a connection once its handshake is done, hence
// pendingConnectionAvailable rather than newConnection.
void LocalHttpServer::serveWith(std::unique_ptr<QTcpServer> server)
{
    m_server = std::move(server);
    connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, this,
            &LocalHttpServer::acceptConnection);
}

void LocalHttpServer::setCertificate(const SelfSignedCertificate &certificate)
{
    m_certificate = certificate;
}

SelfSignedCertificate LocalHttpServer::certificate() const
{
    return m_certificate;
}

bool LocalHttpServer::isTls() const
{
    // Read from the server's type instead of a flag, so the scheme in url() follows the last
    // listen call.
    return qobject_cast<const QSslServer *>(m_server.get()) != nullptr;
}

quint16 LocalHttpServer::port() const
{
    return m_server->serverPort();
}

QString LocalHttpServer::url(const QString &path) const
{
    return url(path, m_address.toString());
}

QString LocalHttpServer::url(const QString &path, const QString &host) const
{
    const QString scheme = isTls() ? QStringLiteral("https") : QStringLiteral("http");
    return QStringLiteral("%1://%2:%3%4").arg(scheme, host).arg(port()).arg(path);
}

void LocalHttpServer::setResponses(const QByteArray &target, const QList<Response> &responses)
{
    // Replaces the whole script of the target, including answers not yet used. The target is
    // compared as it stands in the request line, query included.
    m_scripts.insert(target, responses);
}

void LocalHttpServer::setResponse(const QByteArray &target, const Response &response)
{
    setResponses(target, {response});
}

void LocalHttpServer::setResponse(const QByteArray &target, int status, const QByteArray &body,
                                  const Headers &headers)
{
    Response response;
    response.status = status;
    response.body = body;
    response.headers = headers;
    setResponse(target, response);
}

void LocalHttpServer::setPage(const QByteArray &target, const QByteArray &title,
                              const QByteArray &body)
{
    setResponse(target, 200,
                "<!doctype html><html><head><title>" + title
                    + "</title></head><body style=\"margin:0;background:#ffffff\">" + body
                    + "</body></html>",
                {{"Content-Type", "text/html; charset=utf-8"}});
}

void LocalHttpServer::setRedirect(const QByteArray &target, const QString &location, int status)
{
    setResponse(target, status, {}, {{"Location", location.toUtf8()}});
}

QList<LocalHttpServer::Request> LocalHttpServer::requests() const
{
    return m_requests;
}

void LocalHttpServer::clearRequests()
{
    m_requests.clear();
}

QList<LocalHttpServer::SentResponse> LocalHttpServer::sentResponses() const
{
    return m_sent;
}

void LocalHttpServer::clearSentResponses()
{
    m_sent.clear();
}

quint16 LocalHttpServer::unusedPort()
{
    // Static, so that each HeldPort lives on after the call, until the process ends. A deque grows
    // at its end without moving the elements it has.
    static std::deque<HeldPort> held;
    return held.emplace_back().port();
}

bool LocalHttpServer::containsHeader(const Headers &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Sockets become children of the server object, not of m_server, so that
// they go only after the connections to this object are gone.
void LocalHttpServer::acceptConnection()
{
    // One signal may stand for several waiting connections, so all are taken until none is left.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket]() { readFromSocket(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_buffers.remove(socket);
            // Deleted later because the socket is still emitting the signal that led here.
            socket->deleteLater();
        });
        // A TLS connection may hold a request decrypted during the handshake.
        if (socket->bytesAvailable() > 0)
            readFromSocket(socket);
    }
}

void LocalHttpServer::readFromSocket(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    // Data arrives in arbitrary pieces: a part of a request stays in the buffer for the next call,
    // and several requests in one piece are all taken by the loop.
    buffer += socket->readAll();
    Request request;
    while (takeRequest(buffer, request)) {
        // Recorded before the signal, so a slot finds the request in requests().
        m_requests.append(request);
        emit requestReceived();
        answer(socket, request);
    }
}

void LocalHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    // Taken when the request arrives, so a held or delayed answer has already used its place in
    // the script and a later request gets the next one.
    const Response response = nextResponseFor(request.target);
    if (response.held) {
        m_held.append({socket, request, response});
        return;
    }
    // A negative delay means no answer at all: the request is recorded and the connection stays
    // open.
    if (response.delayMs < 0)
        return;
    // The socket is the timer's context object, so a delayed answer is dropped when the socket is
    // deleted first.
    if (response.delayMs == 0)
        send(socket, request, response);
    else
        QTimer::singleShot(response.delayMs, socket, [this, socket, request, response]() {
            send(socket, request, response);
        });
}

void LocalHttpServer::releaseHeld()
{
    // The list is emptied before anything is sent; a request held while this loop runs waits for
    // the next release.
    const QList<HeldAnswer> held = std::exchange(m_held, {});
    for (const HeldAnswer &answer : held) {
        if (answer.socket)
            send(answer.socket, answer.request, answer.response);
    }
}

void LocalHttpServer::send(QTcpSocket *socket, const Request &request, const Response &response)
{
    if (response.closeWithoutAnswer) {
        // Such a response leaves no entry in sentResponses() and emits no responseSent().
        socket->disconnectFromHost();
        return;
    }
    auto *writer = new HttpResponseWriter(socket, request, response);
    // Connected before start(), so a writer that finishes at once is still recorded.
    connect(writer, &HttpResponseWriter::finished, this, [this](const SentResponse &sent) {
        m_sent.append(sent);
        emit responseSent();
    });
    writer->start();
}

LocalHttpServer::Response LocalHttpServer::nextResponseFor(const QByteArray &target)
{
    const auto script = m_scripts.find(target);
    // A target without a script, or with an empty one, gets a 404.
    if (script == m_scripts.end() || script->isEmpty()) {
        Response notFound;
        notFound.status = 404;
        notFound.body = "Not Found";
        return notFound;
    }
    // The last response stays and repeats: a script of A and B answers A, B, B and so on.
    return script->size() > 1 ? script->takeFirst() : script->first();
}

// True when a whole request (head and Content-Length body) was in the buffer;
// it is then removed from the buffer.
bool LocalHttpServer::takeRequest(QByteArray &buffer, Request &request)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes
    // below.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    Request parsed;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    // value() gives an empty array where a malformed request line has too few parts, so nothing is
    // read out of range.
    parsed.method = requestLine.value(0);
    parsed.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i);
        // Only the first colon separates: "Host: a:80" becomes "Host" and "a:80". Lines without a
        // name before a colon are skipped.
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            parsed.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const qsizetype bodyStart = headEnd + 4;
    // A missing or unreadable length gives 0, that is, a request without a body.
    const qsizetype length = parsed.header("Content-Length").toLongLong();
    // Nothing has been changed yet, so the same head is simply parsed again when more data has
    // come.
    if (buffer.size() - bodyStart < length)
        return false;
    parsed.body = buffer.mid(bodyStart, length);
    // With the head ending at 40 and a length of 5, the body starts at 44 and 49 bytes go; what
    // follows is the start of the next request.
    buffer.remove(0, bodyStart + length);
    request = parsed;
    return true;
}
