#pragma once

#include "generatedbody.h"
#include "gzipencoder.h"
#include "localhttpserver.h"

#include <QCryptographicHash>
#include <QObject>

#include <memory>

class QTcpSocket;

// Writes one scripted response on a connection of LocalHttpServer, then closes
// it: a body in memory at once, a generated body in pieces as the connection
// drains, a slow body in pieces with a pause between them. It records what it
// wrote and lives as long as the socket it was made for.
class HttpResponseWriter : public QObject
{
    Q_OBJECT

public:
    HttpResponseWriter(QTcpSocket *socket, const LocalHttpServer::Request &request,
                       const LocalHttpServer::Response &response);

    void start();

signals:
    // Once, when the last byte was handed to the socket or the connection
    // closed before.
    void finished(const LocalHttpServer::SentResponse &sent);

private:
    void prepareBody();
    QByteArray head();
    void writeRest();
    void resumeAfterDrain();
    QByteArray nextPiece(qint64 maxBytes);
    QByteArray nextGeneratedPiece(qint64 maxBytes);
    QByteArray readGenerated(qint64 maxBytes);
    void writeBodyPiece(const QByteArray &piece);
    void end(bool complete);
    qint64 queuedBytes() const;
    bool bodyExhausted() const;
    bool isPaced() const;

    QTcpSocket *m_socket;
    LocalHttpServer::Response m_response;
    LocalHttpServer::SentResponse m_sent;
    QByteArray m_body;    // content-coded, for bodies held in memory
    qint64 m_bodyOffset = 0;
    GeneratedBody m_generated;
    qint64 m_generatedOffset = 0;
    std::unique_ptr<GzipEncoder> m_encoder; // generated gzip bodies
    QByteArray m_encoded;                   // encoder output not yet written
    QCryptographicHash m_bodyHash{QCryptographicHash::Sha256};
    QCryptographicHash m_plainHash{QCryptographicHash::Sha256};
    bool m_chunked = false;
    bool m_waitingForDrain = false;
    bool m_ended = false;
};
