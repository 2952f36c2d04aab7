#include "localhttpserver.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 407:
        return "Proxy Authentication Required";
    case 500:
        return "Internal Server Error";
    default:
        return "Status";
    }
}

bool hasHeaderIn(const LocalHttpServer::Headers &headers, const QByteArray &name)
{
    for (const auto &header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QByteArray LocalHttpServer::Request::header(const QByteArray &name) const
{
    for (const auto &entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return entry.second.isNull() ? QByteArray("") : entry.second;
    }
    return {};
}

bool LocalHttpServer::Request::hasHeader(const QByteArray &name) const
{
    return hasHeaderIn(headers, name);
}

LocalHttpServer::LocalHttpServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LocalHttpServer::acceptConnection);
}

bool LocalHttpServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 LocalHttpServer::port() const
{
    return m_server.serverPort();
}

QString LocalHttpServer::url(const QString &path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void LocalHttpServer::setResponses(const QByteArray &target, const QList<Response> &responses)
{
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

quint16 LocalHttpServer::unusedPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Sockets become children of the server object, not of m_server, so that
// they go only after the connections to this object are gone.
void LocalHttpServer::acceptConnection()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.insert(socket, {});
        connect(socket, &QTcpSocket::readyRead, this,
                [this, socket]() { readFromSocket(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket]() {
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::readFromSocket(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    Request request;
    while (takeRequest(buffer, request)) {
        m_requests.append(request);
        emit requestReceived();
        answer(socket, request);
    }
}

void LocalHttpServer::answer(QTcpSocket *socket, const Request &request)
{
    const Response response = nextResponseFor(request.target);
    if (response.delayMs < 0)
        return;
    const auto send = [socket, response]() {
        if (!response.closeWithoutAnswer)
            socket->write(serialise(response));
        socket->disconnectFromHost();
    };
    if (response.delayMs == 0)
        send();
    else
        QTimer::singleShot(response.delayMs, socket, send);
}

LocalHttpServer::Response LocalHttpServer::nextResponseFor(const QByteArray &target)
{
    const auto script = m_scripts.find(target);
    if (script == m_scripts.end() || script->isEmpty()) {
        Response notFound;
        notFound.status = 404;
        notFound.body = "Not Found";
        return notFound;
    }
    return script->size() > 1 ? script->takeFirst() : script->first();
}

// True when a whole request (head and Content-Length body) was in the buffer;
// it is then removed from the buffer.
bool LocalHttpServer::takeRequest(QByteArray &buffer, Request &request)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return false;
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    Request parsed;
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    parsed.method = requestLine.value(0);
    parsed.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i);
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            parsed.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }
    const qsizetype bodyStart = headEnd + 4;
    const qsizetype length = parsed.header("Content-Length").toLongLong();
    if (buffer.size() - bodyStart < length)
        return false;
    parsed.body = buffer.mid(bodyStart, length);
    buffer.remove(0, bodyStart + length);
    request = parsed;
    return true;
}

QByteArray LocalHttpServer::serialise(const Response &response)
{
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
                       + reasonPhrase(response.status) + "\r\n";
    for (const auto &header : response.headers)
        bytes += header.first + ": " + header.second + "\r\n";
    if (!hasHeaderIn(response.headers, "Content-Length"))
        bytes += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    bytes += "Connection: close\r\n\r\n";
    return bytes + response.body;
}
