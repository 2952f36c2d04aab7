#pragma once

#include "database/bodystore/requestresponsebodystore.h"
#include "traffic/har/harrecorder.h"

#include <QByteArray>
#include <QSharedPointer>

class AcquisitionDatabase;

// Reads the bodies that the capture sinks stored back for the HAR recorder, in
// parts of at most 65536 bytes. Each ranged read of the store brings about 1 MiB
// of verified bytes; the parts are cut from that read-ahead, which is read again
// when the asked offset or body leaves it. Takes no lock of its own.
class AcquisitionBodyChunkReader : public HarRecorder::BodyChunkReader
{
public:
    static constexpr qint64 ReadAheadBytes = 1024 * 1024;

    explicit AcquisitionBodyChunkReader(QSharedPointer<AcquisitionDatabase> database);

    HarRecorder::BodyChunk read(const HarRecorder::BodyReference &reference, qint64 offset,
                                qint64 maxBytes) override;

private:
    bool holds(const RequestResponseBodyStore::BodyKey &key, qint64 offset) const;
    QString refill(const RequestResponseBodyStore::BodyKey &key, qint64 offset);

    QSharedPointer<AcquisitionDatabase> m_database;
    RequestResponseBodyStore::BodyKey m_key;
    qint64 m_offset = -1; // -1 when nothing is held
    QByteArray m_bytes;
    bool m_endsBody = false;
};
