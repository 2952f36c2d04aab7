#include "utf8chunkdecoder.h"

#include <limits>

Utf8ChunkDecoder::Utf8ChunkDecoder()
    : m_codec(QTextCodec::codecForMib(106))
{
}

bool Utf8ChunkDecoder::decode(QByteArrayView bytes, QString *out)
{
    // The codec takes an int length; the reader's pieces are far smaller.
    while (!bytes.isEmpty()) {
        const qsizetype piece = std::min<qsizetype>(bytes.size(), std::numeric_limits<int>::max());
        out->append(m_codec->toUnicode(bytes.data(), int(piece), &m_state));
        bytes = bytes.sliced(piece);
    }
    return m_state.invalidChars == 0;
}

bool Utf8ChunkDecoder::flush()
{
    return m_state.invalidChars == 0 && m_state.remainingChars == 0;
}
