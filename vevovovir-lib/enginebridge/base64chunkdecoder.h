#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>

#include <functional>

// Decodes base64 text given in pieces of any size (split anywhere, even inside a
// group of four) and hands the bytes on in chunks of a fixed size, the last one
// shorter, so that neither the text nor the bytes are ever held whole. Strict:
// anything outside the alphabet, or data after the padding, stops it.
class VEVOVOVIRLIB_EXPORT Base64ChunkDecoder
{
public:
    using ChunkHandler = std::function<void(const QByteArray &chunk)>;

    Base64ChunkDecoder(qsizetype chunkSize, ChunkHandler handler);

    // False once the text is not base64; later calls change nothing.
    bool feed(const char *text, qsizetype size);
    // Hands on the last chunk; false when the text stopped inside a group or was
    // not base64.
    bool finish();
    bool failed() const;
    // Whether any chunk has gone out.
    bool started() const;
    qint64 decodedBytes() const;

private:
    void put(char byte);
    void flush();

    const qsizetype m_chunkSize;
    ChunkHandler m_handler;
    QByteArray m_chunk;
    char *m_out = nullptr;
    qsizetype m_fill = 0;
    quint32 m_group = 0;
    int m_groupChars = 0;
    int m_padding = 0;
    bool m_failed = false;
    bool m_started = false;
    qint64 m_decoded = 0;
};
