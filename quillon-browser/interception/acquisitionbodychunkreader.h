#pragma once

#include "har/harrecorder.h"

#include <QSharedPointer>

class AcquisitionDatabase;

// Reads the bodies that the capture sinks stored back for the HAR recorder, in
// parts of at most 65536 bytes. Takes no lock of its own.
class AcquisitionBodyChunkReader : public HarRecorder::BodyChunkReader
{
public:
    explicit AcquisitionBodyChunkReader(QSharedPointer<AcquisitionDatabase> database);

    HarRecorder::BodyChunk read(const HarRecorder::BodyReference &reference, qint64 offset,
                                qint64 maxBytes) override;

private:
    QSharedPointer<AcquisitionDatabase> m_database;
};
