#include "acquisitionbodychunkreader.h"

#include "database/acquisitiondatabase.h"

#include <utility>

AcquisitionBodyChunkReader::AcquisitionBodyChunkReader(
    QSharedPointer<AcquisitionDatabase> database)
    : m_database(std::move(database))
{
}

HarRecorder::BodyChunk AcquisitionBodyChunkReader::read(const HarRecorder::BodyReference &,
                                                        qint64 offset, qint64)
{
    HarRecorder::BodyChunk chunk;
    chunk.offset = offset;
    chunk.error = QStringLiteral("unable to read captured body");
    return chunk;
}
