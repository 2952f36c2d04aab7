#include "acquisitionbodychunkreader.h"

#include "database/acquisitiondatabase.h"

#include <algorithm>
#include <utility>

AcquisitionBodyChunkReader::AcquisitionBodyChunkReader(
    QSharedPointer<AcquisitionDatabase> database)
    : m_database(std::move(database))
{
}

HarRecorder::BodyChunk AcquisitionBodyChunkReader::read(const HarRecorder::BodyReference &reference,
                                                        qint64 offset, qint64 maxBytes)
{
    using Store = RequestResponseBodyStore;
    HarRecorder::BodyChunk chunk;
    chunk.offset = offset;
    if (!m_database) {
        chunk.error = QStringLiteral("acquisition database is unavailable");
        return chunk;
    }
    const Store::BodyKey key{reference.captureId,
                             reference.direction != HarRecorder::RequestBody
                                 ? Store::Direction::Response
                                 : Store::Direction::Request,
                             reference.redirectIndex, reference.attempt};
    const Store::ReadChunkResult result = m_database->readRequestResponseBodyChunk(
        key, offset, std::clamp<qint64>(maxBytes, 1, 65536));
    if (result.code != Store::ErrorCode::Ok) {
        chunk.error = result.message.isEmpty() ? QStringLiteral("unable to read captured body")
                                               : result.message;
        return chunk;
    }
    chunk.offset = result.offset;
    chunk.data = result.data;
    chunk.atEnd = result.endOfBody;
    return chunk;
}
