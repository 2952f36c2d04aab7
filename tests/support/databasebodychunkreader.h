#pragma once

#include "har/harrecorder.h"

#include <QSharedPointer>

class AcquisitionDatabase;

// Reads the HAR recorder's bodies from an acquisition database's body store,
// one stored chunk part at a time, as the product's reader does.
class DatabaseBodyChunkReader : public HarRecorder::BodyChunkReader
{
public:
    explicit DatabaseBodyChunkReader(QSharedPointer<AcquisitionDatabase> database);

    HarRecorder::BodyChunk read(const HarRecorder::BodyReference &reference, qint64 offset,
                                qint64 maxBytes) override;

private:
    QSharedPointer<AcquisitionDatabase> m_database;
};
