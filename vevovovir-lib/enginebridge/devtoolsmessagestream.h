#pragma once

#include "enginebridge/base64chunkdecoder.h"
#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// Reads the incoming DevTools messages piece by piece. A message is assembled
// whole and parsed, within a cap, except the reply to a command that asked for
// its body streamed, when that reply starts with the body as the engine writes it
// ({"id":N,"result":{"body":"..., a "sessionId" member may come before "result"):
// then the body string is base64-decoded as it arrives and handed on in chunks,
// and the rest of the message is parsed with the body left empty. A reply of
// another layout is assembled whole like any message, and its base64 body then
// decoded and handed on in chunks the same way.
// Thread: not thread-safe; one thread feeds it and its handlers run there (the
// DevTools transport's io thread).
class VEVOVOVIRLIB_EXPORT DevToolsMessageStream
{
public:
    struct Handler
    {
        // Whether the reply with this id has its body streamed.
        std::function<bool(qint64 id)> streamsBody;
        std::function<void(qint64 id, const QByteArray &chunk)> bodyChunk;
        // A whole message, or a streamed reply whose "body" is now empty.
        std::function<void(const QJsonObject &message)> message;
        // A message that could not be read; id 0 when it is not a known reply.
        std::function<void(qint64 id, const QString &error)> unreadable;
    };

    DevToolsMessageStream(qsizetype chunkSize, qsizetype maxAssembled, Handler handler);

    void feed(const QByteArray &piece, bool messageEnd);
    // The connection went: a message in progress is dropped.
    void reset();

private:
    enum class Mode { Head, Assemble, Stream, Skip };
    // What a piece gave, handed on in order after the piece is read: a handler
    // may run an event loop that feeds the next piece meanwhile.
    struct Output
    {
        enum Kind { Chunk, Message, Unreadable };
        Kind kind = Chunk;
        qint64 id = 0;
        QByteArray bytes;
        QJsonObject message;
        QString error;
    };

    void decide(bool messageEnd);
    void assemble(const QByteArray &piece);
    void stream(const char *data, qsizetype size);
    void streamFailed(const QString &error);
    void skip(const QString &error);
    void endMessage();
    void endStream();
    void parseWhole(const QByteArray &json);
    bool decodeWholeBody(QJsonObject *message);
    void handOn();

    const qsizetype m_chunkSize;
    const qsizetype m_maxAssembled;
    Handler m_handler;

    Mode m_mode = Mode::Head;
    qint64 m_id = 0;
    QByteArray m_raw;       // the message so far, while it may still be read whole
    bool m_rawKept = true;
    QByteArray m_tail;      // a streamed reply: its text with the body left out
    bool m_inBody = false;
    bool m_escape = false;
    std::optional<Base64ChunkDecoder> m_decoder;
    QString m_skipError;
    QList<Output> m_outputs;
};
