/*
 * Serves stored bodies piece by piece, as a store on disk would, and can spoil the answers in one
 * chosen way. read() first builds the honest chunk from the body filed by add(), then passes it to
 * plant(), which changes it according to the current fault. Both sides build their lookup text
 * with key(), so they must use the same three values.
 */
#include "memorybodychunkreader.h"

#include <algorithm>

MemoryBodyChunkReader::MemoryBodyChunkReader(qint64 chunkBytes) : m_chunkBytes(chunkBytes) {}

QString MemoryBodyChunkReader::key(const QString &captureId, quint32 direction,
                                   qint64 redirectIndex)
{
    return QStringLiteral("%1/%2/%3").arg(captureId).arg(direction).arg(redirectIndex);
}

void MemoryBodyChunkReader::add(const QString &captureId, quint32 direction,
                                qint64 redirectIndex, const QByteArray &bytes)
{
    // A second body under the same three values replaces the first.
    m_bodies.insert(key(captureId, direction, redirectIndex), bytes);
}

HarRecorder::BodyChunk MemoryBodyChunkReader::read(const HarRecorder::BodyReference &reference,
                                                   qint64 offset, qint64 maxBytes)
{
    ++m_reads;
    HarRecorder::BodyChunk chunk;
    const auto found =
        m_bodies.constFind(key(reference.captureId, reference.direction, reference.redirectIndex));
    if (found == m_bodies.constEnd()) {
        chunk.error = QStringLiteral("no such body");
        return chunk;
    }
    const QByteArray &bytes = found.value();
    chunk.offset = offset;
    // The smaller limit wins. A body of 10 bytes with a chunk size of 4 comes as 4, 4 and 2 bytes,
    // and the last is at end because 8 + 2 reaches 10. An empty body is at end on its first read.
    chunk.data = bytes.mid(offset, std::min(maxBytes, m_chunkBytes));
    chunk.atEnd = offset + chunk.data.size() >= bytes.size();
    plant(chunk, bytes);
    return chunk;
}

void MemoryBodyChunkReader::plant(HarRecorder::BodyChunk &chunk, const QByteArray &bytes) const
{
    switch (m_fault) {
    case Fault::None:
        break;
    case Fault::TamperedByte:
        if (chunk.offset == 0 && !chunk.data.isEmpty())
            chunk.data[0] = char(chunk.data.at(0) ^ 0x01);
        break;
    case Fault::Gap:
        // This holds for each read past the start, so a body that fits one chunk shows no gap.
        if (chunk.offset > 0)
            chunk.offset += 1;
        break;
    case Fault::Oversized:
        // Ignores both the offset and the limits. The body must have at least 65537 bytes for the
        // chunk to be too large.
        chunk.data = bytes.left(65537);
        break;
    case Fault::EndsEarly:
        // Whatever would reach the last byte stops one byte before it.
        if (chunk.offset + chunk.data.size() >= bytes.size() - 1) {
            // For 10 bytes read at offset 8, the 2 bytes are cut to 10 - 1 - 8 = 1. The lower
            // bound of 0 covers an empty body, where the sum is -1.
            chunk.data.truncate(qMax<qsizetype>(0, bytes.size() - 1 - chunk.offset));
            chunk.atEnd = true;
        }
        break;
    case Fault::NoProgress:
        chunk.data.clear();
        chunk.atEnd = false;
        break;
    case Fault::ReadError:
        chunk.data.clear();
        chunk.error = QStringLiteral("planted read failure");
        break;
    }
}
