/*
 * Accepts proxy clients, reads their HTTP head or SOCKS 5 handshake, and then pipes bytes between
 * each of them and one fixed local port. Every client has an entry in m_clients from acceptance to
 * disconnection, and its buffer collects input until a complete message is there. Once the
 * handshake is accepted, route() opens the upstream socket; from then on read() only forwards. The
 * same buffer then holds what must wait until that socket is connected. When either side closes,
 * the other is closed too.
 */
#include "testproxy.h"

#include <QHostAddress>
#include <QTcpSocket>
#include <QtEndian>
#include <QUrl>

#include <initializer_list>

namespace {

constexpr char SocksVersion = 0x05;
constexpr char NoAuthentication = 0x00;
constexpr char UserPassword = 0x02;
constexpr char NoAcceptableMethod = char(0xFF);

// QByteArray{a, b} would be b repeated a times.
QByteArray bytes(std::initializer_list<char> values)
{
    return QByteArray(values.begin(), qsizetype(values.size()));
}

QByteArray headerValue(const QByteArray &head, const QByteArray &name)
{
    // Splitting at the line feed leaves a carriage return, which trimmed() removes. Only the first
    // colon separates, so a value such as "a:80" stays whole; the first header with the name wins.
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().toLower() == name.toLower())
            return line.mid(colon + 1).trimmed();
    }
    return QByteArray();
}

// The request in origin form, without the proxy's own header, on a
// connection that ends with the exchange.
QByteArray originRequest(const QByteArray &head, const QUrl &target)
{
    QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
    QByteArray out = requestLine.value(0) + ' '
                     + target.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority) + ' '
                     + requestLine.value(2) + "\r\n";
    for (const QByteArray &line : lines) {
        // The client's connection headers are dropped so that they cannot contradict the
        // "Connection: close" added at the end. That header makes the server end the connection,
        // which in turn closes the client.
        const QByteArray name = line.left(line.indexOf(':')).trimmed().toLower();
        if (!line.trimmed().isEmpty() && name != "proxy-authorization" && name != "connection"
            && name != "proxy-connection")
            out += line.trimmed() + "\r\n";
    }
    return out + "Connection: close\r\n\r\n";
}

} // namespace

TestProxy::TestProxy(Kind kind, QObject *parent) : QObject(parent), m_kind(kind)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TestProxy::acceptConnection);
}

TestProxy::~TestProxy() = default;

bool TestProxy::listen()
{
    // No port is named, so the system picks a free one; port() is 0 until this has succeeded.
    return m_server.listen(QHostAddress::LocalHost);
}

quint16 TestProxy::port() const
{
    return m_server.serverPort();
}

void TestProxy::requireCredentials(const QString &user, const QString &password)
{
    // Kept as UTF-8 bytes because they are compared with the raw bytes the client sends.
    m_user = user.toUtf8();
    m_password = password.toUtf8();
}

void TestProxy::acceptConnection()
{
    // Several connections may be pending by the time the signal is handled, so the queue is
    // emptied.
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        client->setParent(this);
        m_clients.insert(client, Client());
        connect(client, &QTcpSocket::readyRead, this, [this, client] { read(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            // value() is used here because operator[] would add an entry for a missing key.
            if (QTcpSocket *upstream = m_clients.value(client).upstream)
                upstream->disconnectFromHost();
            // The entry goes before the socket does, as its key is the plain pointer. deleteLater
            // is needed because the socket is still emitting this signal; its upstream socket is
            // its child and is deleted with it.
            m_clients.remove(client);
            client->deleteLater();
        });
    }
}

void TestProxy::read(QTcpSocket *client)
{
    // This reference is valid only while the client's entry exists, and the disconnected handler
    // removes that entry.
    Client &state = m_clients[client];
    if (state.upstream) {
        // Held until the route is open.
        if (state.upstream->state() == QAbstractSocket::ConnectedState)
            state.upstream->write(client->readAll());
        else
            state.buffer += client->readAll();
        return;
    }
    state.buffer += client->readAll();
    if (m_kind == Kind::Http)
        readHttp(client, state);
    else
        readSocks(client, state);
}

bool TestProxy::acceptsHttpCredentials(const QByteArray &head) const
{
    if (m_user.isEmpty())
        return true;
    const QByteArray given = headerValue(head, "Proxy-Authorization");
    // The header must match as a whole: user "u" with password "p" has to arrive as "Basic dTpw",
    // the Base64 form of "u:p".
    return given == "Basic " + (m_user + ':' + m_password).toBase64();
}

void TestProxy::readHttp(QTcpSocket *client, Client &state)
{
    const int end = state.buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // The head keeps the line end of its last header, while the buffer also loses the blank line.
    // What remains there is the start of a request body that arrived with the head.
    const QByteArray head = state.buffer.left(end + 2);
    // Taken out before the credentials are checked, so that after a 407 the next attempt starts at
    // the front of the buffer.
    state.buffer.remove(0, end + 4);
    if (!acceptsHttpCredentials(head)) {
        ++m_refused;
        // Kept open: the client answers the challenge on the same connection.
        client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                      "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    const QUrl target(QString::fromLatin1(head.left(head.indexOf('\n')).split(' ').value(1)));
    const QByteArray host = target.host().toUtf8() + ':' + QByteArray::number(target.port(80));
    route(client, host, originRequest(head, target) + state.buffer);
}

void TestProxy::readSocks(QTcpSocket *client, Client &state)
{
    bool progressed = true;
    // One read can hold several handshake messages, and no new signal comes for bytes already
    // taken, so steps run until one lacks input. progressed is tested first for a reason: a
    // refusing step may have closed the client, and then the entry behind state can be gone.
    while (progressed && !state.upstream && client->state() == QAbstractSocket::ConnectedState) {
        switch (state.stage) {
        case 0: progressed = socksGreeting(client, state); break;
        case 1: progressed = socksCredentials(client, state); break;
        default: progressed = socksRequest(client, state); break;
        }
    }
}

bool TestProxy::socksGreeting(QTcpSocket *client, Client &state)
{
    // The message is a version, a count and that many methods: 05 02 00 02 needs 2 + 2 bytes and
    // offers methods 00 and 02. The quint8 casts keep counts above 127 from turning negative where
    // char is signed.
    if (state.buffer.size() < 2 || state.buffer.size() < 2 + quint8(state.buffer[1]))
        return false;
    const QByteArray methods = state.buffer.mid(2, quint8(state.buffer[1]));
    state.buffer.remove(0, 2 + methods.size());
    const char wanted = m_user.isEmpty() ? NoAuthentication : UserPassword;
    if (!methods.contains(wanted)) {
        ++m_refused;
        client->write(bytes({SocksVersion, NoAcceptableMethod}));
        // disconnectFromHost sends pending data before it closes, so the client still gets the
        // refusal.
        client->disconnectFromHost();
        return false;
    }
    client->write(bytes({SocksVersion, wanted}));
    state.stage = wanted == UserPassword ? 1 : 2;
    return true;
}

bool TestProxy::socksCredentials(QTcpSocket *client, Client &state)
{
    // A reference to the buffer, not a copy: the lengths and the comparison must be done before
    // the bytes are removed below.
    const QByteArray &in = state.buffer;
    if (in.size() < 2)
        return false;
    const int userLength = quint8(in[1]);
    // The 3 covers the version and both length bytes, so the password length at 2 + userLength can
    // be read. User "u" and password "p" arrive as 01 01 75 01 70, which is 3 + 1 + 1 bytes.
    if (in.size() < 3 + userLength)
        return false;
    const int passwordLength = quint8(in[2 + userLength]);
    if (in.size() < 3 + userLength + passwordLength)
        return false;
    const bool accepted = in.mid(2, userLength) == m_user
                          && in.mid(3 + userLength, passwordLength) == m_password;
    state.buffer.remove(0, 3 + userLength + passwordLength);
    client->write(bytes({0x01, char(accepted ? 0x00 : 0x01)}));
    if (!accepted) {
        ++m_refused;
        client->disconnectFromHost();
        return false;
    }
    state.stage = 2;
    return true;
}

bool TestProxy::socksRequest(QTcpSocket *client, Client &state)
{
    const QByteArray &in = state.buffer;
    // Four fixed bytes come first; the fifth is the length when the address is a host name.
    if (in.size() < 5)
        return false;
    const char type = in[3];
    // An IPv4 address has 4 bytes and an IPv6 address 16; a name has its length byte and its
    // letters. "lookup.test" takes 1 + 11, so the whole request is 4 + 12 + 2 = 18 bytes.
    const int addressLength = type == 0x01 ? 4 : type == 0x04 ? 16 : 1 + quint8(in[4]);
    if (in.size() < 4 + addressLength + 2)
        return false;
    const QByteArray address = in.mid(4, addressLength);
    const QByteArray host = type == 0x03 ? address.mid(1)
                            : type == 0x01
                                ? QHostAddress(qFromBigEndian<quint32>(address.constData()))
                                      .toString()
                                      .toLatin1()
                                : QHostAddress(reinterpret_cast<const quint8 *>(address.constData()))
                                      .toString()
                                      .toLatin1();
    // The port comes high byte first: 1F 90 is 8080.
    const quint16 port = (quint8(in[4 + addressLength]) << 8) | quint8(in[5 + addressLength]);
    // Copied out because route() replaces the buffer that `in` refers to.
    const QByteArray rest = in.mid(4 + addressLength + 2);
    // Success is reported before the upstream socket is connected, so the client may send data at
    // once; read() holds it in the buffer until then.
    client->write(bytes({SocksVersion, 0x00, 0x00, 0x01, 0, 0, 0, 0, 0, 0}));
    route(client, host + ':' + QByteArray::number(port), rest);
    // False here means that the handshake is over, which ends the loop in readSocks.
    return false;
}

void TestProxy::route(QTcpSocket *client, const QByteArray &host, const QByteArray &first)
{
    // Recorded when the route is requested, after any credentials check, so refused attempts do
    // not appear here.
    m_routed.append(host);
    auto *upstream = new QTcpSocket(client);
    m_clients[client].upstream = upstream;
    // From here on the buffer is what the server still has to get: these first bytes, then
    // whatever read() adds before the connection is up.
    m_clients[client].buffer = first;
    connect(upstream, &QTcpSocket::connected, this, [this, client, upstream] {
        upstream->write(m_clients[client].buffer);
        m_clients[client].buffer.clear();
    });
    connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] {
        client->write(upstream->readAll());
    });
    connect(upstream, &QTcpSocket::disconnected, client, [client] { client->disconnectFromHost(); });
    // The host the client named is only recorded; the connection goes to m_destination, which must
    // be set before a client's request arrives.
    upstream->connectToHost(QHostAddress::LocalHost, m_destination);
}
