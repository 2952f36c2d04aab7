/*
 * Sends one HTTP response over a plain or TLS socket and records what was sent, with sizes and
 * SHA-256 hashes of the body before and after content coding. The constructor connects the signals
 * and start() sends the head, after which writeRest() is the engine: it writes pieces until it
 * ends, waits for the socket to drain or sets a timer, and is called again by the drain signals or
 * that timer. Every path finishes in end(), which reports the record once.
 */
#include "httpresponsewriter.h"

#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace {

constexpr qint64 PieceBytes = 64 * 1024;
// With more than this waiting in the socket's buffers, a generated body waits
// for them to drain, so that it is never held whole.
constexpr qint64 QueueLimitBytes = 256 * 1024;

// Statuses not listed get a placeholder, as HTTP clients go by the number and not by the phrase.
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

} // namespace

// Being a child of the socket, the writer is deleted with it. A generated gzip body is always
// chunked because its compressed length is unknown when the head is written.
HttpResponseWriter::HttpResponseWriter(QTcpSocket *socket, const LocalHttpServer::Request &request,
                                       const LocalHttpServer::Response &response)
    : QObject(socket)
    , m_socket(socket)
    , m_response(response)
    , m_generated(response.generatedSize, response.generatedSeed)
    , m_chunked(response.chunkedEncoding || (response.gzip && response.generatedSize >= 0))
{
    m_sent.method = request.method;
    m_sent.target = request.target;
    m_sent.status = response.status;
    connect(socket, &QTcpSocket::bytesWritten, this, &HttpResponseWriter::resumeAfterDrain);
    // Under TLS, data leaves the plain buffer before the encrypted one. queuedBytes() counts both,
    // so progress on either has to wake the writer.
    if (auto *tlsSocket = qobject_cast<QSslSocket *>(socket)) {
        connect(tlsSocket, &QSslSocket::encryptedBytesWritten, this,
                &HttpResponseWriter::resumeAfterDrain);
    }
    // After a complete response this does nothing, because end() has already run.
    connect(socket, &QTcpSocket::disconnected, this, [this]() { end(false); });
}

void HttpResponseWriter::start()
{
    // Has to come before head(), which takes the Content-Length from the prepared m_body.
    prepareBody();
    m_socket->write(head());
    writeRest();
}

void HttpResponseWriter::prepareBody()
{
    // A generated body is hashed and counted piece by piece as it is read, so nothing is done for
    // it here beyond creating the encoder.
    if (m_response.generatedSize >= 0) {
        if (m_response.gzip)
            m_encoder = std::make_unique<GzipEncoder>();
        return;
    }
    m_plainHash.addData(m_response.body);
    m_sent.plainSize = m_response.body.size();
    m_body = m_response.gzip ? GzipEncoder::compress(m_response.body) : m_response.body;
}

// The scripted headers, then those the server adds unless the script has them.
QByteArray HttpResponseWriter::head()
{
    using Header = QPair<QByteArray, QByteArray>;
    LocalHttpServer::Headers headers = m_response.headers;
    if (m_response.gzip && !LocalHttpServer::containsHeader(headers, "Content-Encoding"))
        headers.append(Header("Content-Encoding", "gzip"));
    // A scripted length or transfer encoding goes out unchanged, even if the length differs from
    // the body's size.
    if (!LocalHttpServer::containsHeader(headers, "Content-Length")
        && !LocalHttpServer::containsHeader(headers, "Transfer-Encoding")) {
        const bool generatedPlain = m_response.generatedSize >= 0 && !m_response.gzip;
        const qint64 length = generatedPlain ? m_generated.size() : m_body.size();
        headers.append(m_chunked ? Header("Transfer-Encoding", "chunked")
                                 : Header("Content-Length", QByteArray::number(length)));
    }
    headers.append(Header("Connection", "close"));
    // Recorded with the added headers, so the record matches what the client receives.
    m_sent.headers = headers;
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(m_response.status) + ' '
                       + reasonPhrase(m_response.status) + "\r\n";
    for (const auto &header : headers)
        bytes += header.first + ": " + header.second + "\r\n";
    return bytes + "\r\n";
}

// Writes pieces until the body ends, the socket holds enough or, for a slow
// body, until the pause before the next piece. The end is known with the last
// piece: a client that has all the bytes may close at once.
void HttpResponseWriter::writeRest()
{
    while (!m_ended) {
        if (bodyExhausted()) {
            end(true);
            return;
        }
        if (queuedBytes() >= QueueLimitBytes) {
            m_waitingForDrain = true;
            return;
        }
        writeBodyPiece(nextPiece(isPaced() ? m_response.chunkBytes : PieceBytes));
        // No pause follows the last piece: an in-memory body of 10 bytes with chunkBytes 4 goes
        // out as 4, 4 and 2 with two pauses, and the loop then ends it at once.
        if (isPaced() && !bodyExhausted()) {
            QTimer::singleShot(m_response.chunkDelayMs, this, &HttpResponseWriter::writeRest);
            return;
        }
    }
}

void HttpResponseWriter::resumeAfterDrain()
{
    // Drain signals also arrive during the pauses of a slow body; the flag keeps them from cutting
    // a pause short.
    if (!m_waitingForDrain || queuedBytes() >= QueueLimitBytes)
        return;
    m_waitingForDrain = false;
    writeRest();
}

// A body held in memory goes out whole unless it is paced.
QByteArray HttpResponseWriter::nextPiece(qint64 maxBytes)
{
    if (m_response.generatedSize >= 0)
        return nextGeneratedPiece(maxBytes);
    // A length of -1 makes mid() return everything from the offset on.
    const QByteArray piece = m_body.mid(m_bodyOffset, isPaced() ? maxBytes : -1);
    m_bodyOffset += piece.size();
    return piece;
}

// A gzip body is encoded ahead of what is written: zlib gives output in its
// own steps.
QByteArray HttpResponseWriter::nextGeneratedPiece(qint64 maxBytes)
{
    if (!m_response.gzip)
        return readGenerated(maxBytes);
    // Collects output until a full piece is ready or the encoder is gone; a single encode() may
    // return nothing yet.
    while (m_encoded.size() < maxBytes && m_encoder) {
        m_encoded += m_encoder->encode(readGenerated(PieceBytes));
        // Taking the encoder out ensures that finish() runs once, and the null pointer tells
        // bodyExhausted() that no more output will come.
        if (m_generatedOffset == m_generated.size())
            m_encoded += std::exchange(m_encoder, nullptr)->finish();
    }
    const QByteArray piece = m_encoded.left(maxBytes);
    m_encoded.remove(0, piece.size());
    return piece;
}

QByteArray HttpResponseWriter::readGenerated(qint64 maxBytes)
{
    const QByteArray plain = m_generated.read(m_generatedOffset, maxBytes);
    m_generatedOffset += plain.size();
    m_plainHash.addData(plain);
    m_sent.plainSize += plain.size();
    return plain;
}

void HttpResponseWriter::writeBodyPiece(const QByteArray &piece)
{
    // An empty chunk would end a chunked body.
    if (piece.isEmpty())
        return;
    // Covers the content-coded bytes without the chunk framing added below.
    m_bodyHash.addData(piece);
    m_sent.bodySize += piece.size();
    // A generated body is recorded by size and hash only, so that it does not pile up in memory.
    if (m_response.generatedSize < 0)
        m_sent.body += piece;
    // Chunk sizes are hexadecimal: a piece of 65536 bytes is announced as "10000".
    if (m_chunked)
        m_socket->write(QByteArray::number(piece.size(), 16) + "\r\n");
    m_socket->write(piece);
    if (m_chunked)
        m_socket->write("\r\n");
}

void HttpResponseWriter::end(bool complete)
{
    if (m_ended)
        return;
    // Set before the signal and the disconnect, since the latter's disconnected signal leads back
    // here.
    m_ended = true;
    if (complete && m_chunked)
        m_socket->write("0\r\n\r\n");
    m_sent.complete = complete;
    m_sent.bodySha256 = m_bodyHash.result();
    m_sent.plainSha256 = m_plainHash.result();
    emit finished(m_sent);
    // Closes only after the pending bytes have been written, so the tail of the body is not lost.
    if (complete)
        m_socket->disconnectFromHost();
}

qint64 HttpResponseWriter::queuedBytes() const
{
    const auto *tlsSocket = qobject_cast<const QSslSocket *>(m_socket);
    return m_socket->bytesToWrite() + (tlsSocket ? tlsSocket->encryptedBytesToWrite() : 0);
}

bool HttpResponseWriter::bodyExhausted() const
{
    if (m_response.generatedSize < 0)
        return m_bodyOffset >= m_body.size();
    // All three are needed: the source may be fully read while the encoder or m_encoded still
    // holds output.
    return !m_encoder && m_encoded.isEmpty() && m_generatedOffset >= m_generated.size();
}

bool HttpResponseWriter::isPaced() const
{
    return m_response.chunkBytes > 0;
}
