#pragma once

#include <QByteArray>

#include <memory>

struct z_stream_s;

// Encodes a stream of bytes in the gzip format (RFC 1952) with zlib, piece by
// piece, so a body can be sent encoded without being held whole.
class GzipEncoder
{
public:
    GzipEncoder();
    ~GzipEncoder();
    GzipEncoder(const GzipEncoder &) = delete;
    GzipEncoder &operator=(const GzipEncoder &) = delete;

    // The encoded bytes zlib has ready after taking plain (possibly none yet).
    QByteArray encode(const QByteArray &plain);
    // The rest of the encoded stream, with the gzip trailer; nothing after it.
    QByteArray finish();

    static QByteArray compress(const QByteArray &plain);

private:
    QByteArray deflateInput(const QByteArray &plain, int flush);

    std::unique_ptr<z_stream_s> m_stream;
    bool m_open = false;
};
