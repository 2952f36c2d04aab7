/*
 * Serves small parts of stored bodies from one held window of bytes. Each read first asks whether
 * the window covers the offset for that body and otherwise replaces it with a new range from the
 * store. Reading forward through one body is therefore cheap, while switching between bodies or
 * jumping about costs a store read each time.
 */
#include "acquisitionbodychunkreader.h"

#include "database/acquisitiondatabase.h"

#include <algorithm>
#include <utility>

using Store = RequestResponseBodyStore;

namespace {

Store::BodyKey keyOf(const HarRecorder::BodyReference &reference)
{
    return Store::BodyKey{reference.captureId,
                          reference.direction != HarRecorder::RequestBody
                              ? Store::Direction::Response
                              : Store::Direction::Request,
                          reference.redirectIndex, reference.attempt};
}

bool sameKey(const Store::BodyKey &a, const Store::BodyKey &b)
{
    return a.captureId == b.captureId && a.direction == b.direction
           && a.redirectIndex == b.redirectIndex && a.attempt == b.attempt;
}

} // namespace

AcquisitionBodyChunkReader::AcquisitionBodyChunkReader(
    QSharedPointer<AcquisitionDatabase> database)
    : m_database(std::move(database))
{
}

// The held bytes answer an offset inside them, and their end when it is the body's.
bool AcquisitionBodyChunkReader::holds(const Store::BodyKey &key, qint64 offset) const
{
    if (m_offset < 0 || !sameKey(key, m_key) || offset < m_offset)
        return false;
    const qint64 end = m_offset + m_bytes.size();
    // For a body of 100 bytes, offset 100 is answered with an empty part marked as the end. If the
    // body goes on past the window, the same position needs a refill.
    return offset < end || (offset == end && m_endsBody);
}

// Empty on success; the held bytes are dropped on failure.
QString AcquisitionBodyChunkReader::refill(const Store::BodyKey &key, qint64 offset)
{
    // Dropped before the read, so a failure cannot leave old bytes that a later call would take as
    // valid.
    m_offset = -1;
    m_bytes.clear();
    const Store::ReadChunkResult result
        = m_database->readRequestResponseBodyRange(key, offset, ReadAheadBytes);
    if (result.code != Store::ErrorCode::Ok)
        return result.message.isEmpty() ? QStringLiteral("unable to read captured body")
                                        : result.message;
    m_key = key;
    m_offset = offset;
    m_bytes = result.data;
    m_endsBody = result.endOfBody;
    return {};
}

HarRecorder::BodyChunk AcquisitionBodyChunkReader::read(const HarRecorder::BodyReference &reference,
                                                        qint64 offset, qint64 maxBytes)
{
    HarRecorder::BodyChunk chunk;
    chunk.offset = offset;
    if (!m_database) {
        chunk.error = QStringLiteral("acquisition database is unavailable");
        return chunk;
    }
    const Store::BodyKey key = keyOf(reference);
    if (!holds(key, offset)) {
        chunk.error = refill(key, offset);
        if (!chunk.error.isEmpty())
            return chunk;
    }
    const qint64 start = offset - m_offset;
    // A limit of 0 or less still asks for one byte. A part may be shorter than asked in mid-body:
    // at offset 1048000 of a window covering 0 to 1048576, only 576 bytes come back and atEnd
    // stays false.
    chunk.data = m_bytes.mid(start, std::clamp<qint64>(maxBytes, 1, 65536));
    chunk.atEnd = m_endsBody && start + chunk.data.size() == m_bytes.size();
    return chunk;
}
