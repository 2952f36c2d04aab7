#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1 for tests: it answers scripted responses
// per request target and records every request it reads. It runs in the thread
// that owns it, so the code under test must turn that thread's event loop
// (local event loops do). Each connection carries one exchange and is closed;
// request bodies are read by Content-Length (no chunked uploads).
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

    explicit LocalHttpServer(QObject *parent = nullptr);

    // Listens on 127.0.0.1 on a port the system picks.
    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port><path>".
    QString url(const QString &path = QStringLiteral("/")) const;

    // Requests for the target get the responses in turn; the last one repeats.
    // Targets without a script get 404.
    void setResponses(const QByteArray &target, const QList<Response> &responses);
    void setResponse(const QByteArray &target, const Response &response);
    void setResponse(const QByteArray &target, int status, const QByteArray &body,
                     const Headers &headers = {});
    void setRedirect(const QByteArray &target, const QString &location, int status = 302);

    QList<Request> requests() const;
    void clearRequests();

    // A port of 127.0.0.1 that nothing listens on (probed, then released).
    static quint16 unusedPort();

signals:
    void requestReceived();

private:
    void acceptConnection();
    void readFromSocket(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    Response nextResponseFor(const QByteArray &target);
    static bool takeRequest(QByteArray &buffer, Request &request);
    static QByteArray serialise(const Response &response);

    QTcpServer m_server;
    QHash<QByteArray, QList<Response>> m_scripts;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    QList<Request> m_requests;
};
