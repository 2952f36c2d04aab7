/*
 * Wraps one zlib deflate stream: every piece goes through the same loop, which feeds the input and
 * collects the output, and finishing runs that loop once more to flush the rest. m_open is true
 * exactly while zlib's state exists, so the state is released once, by finish() or by the
 * destructor. After finish() further calls return nothing.
 */
#include "gzipencoder.h"

#include <zlib.h>

namespace {

// zlib writes a gzip header and trailer instead of its own when 16 is added
// to the window bits.
constexpr int GzipWindowBits = 15 + 16;
// The level deflateInit uses as well, so only the window bits differ from its settings.
constexpr int MemoryLevel = 8;

} // namespace

// The parentheses zero the structure; zlib then finds null allocator pointers and uses its own
// allocator.
GzipEncoder::GzipEncoder()
    : m_stream(std::make_unique<z_stream_s>())
{
    m_open = deflateInit2(m_stream.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, GzipWindowBits,
                          MemoryLevel, Z_DEFAULT_STRATEGY)
             == Z_OK;
}

GzipEncoder::~GzipEncoder()
{
    if (m_open)
        deflateEnd(m_stream.get());
}

QByteArray GzipEncoder::encode(const QByteArray &plain)
{
    return deflateInput(plain, Z_NO_FLUSH);
}

QByteArray GzipEncoder::finish()
{
    QByteArray rest = deflateInput({}, Z_FINISH);
    if (m_open)
        deflateEnd(m_stream.get());
    m_open = false;
    return rest;
}

QByteArray GzipEncoder::compress(const QByteArray &plain)
{
    GzipEncoder encoder;
    const QByteArray encoded = encoder.encode(plain);
    return encoded + encoder.finish();
}

QByteArray GzipEncoder::deflateInput(const QByteArray &plain, int flush)
{
    if (!m_open)
        return {};
    QByteArray encoded;
    char buffer[16384];
    m_stream->next_in = reinterpret_cast<Bytef *>(const_cast<char *>(plain.constData()));
    m_stream->avail_in = uInt(plain.size());
    // A full buffer means more output may be waiting, so the loop goes on until a round leaves
    // room. By then the input is used up, and zlib no longer needs plain.
    do {
        m_stream->next_out = reinterpret_cast<Bytef *>(buffer);
        m_stream->avail_out = sizeof buffer;
        deflate(m_stream.get(), flush);
        encoded.append(buffer, qsizetype(sizeof buffer - m_stream->avail_out));
    } while (m_stream->avail_out == 0);
    return encoded;
}
