#pragma once

#include "traffic/har/harrecorder.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// Bodies held in memory for the HAR recorder, read in chunks of a chosen size.
// A fault can be planted to see how the recorder treats a reader that lies.
class MemoryBodyChunkReader : public HarRecorder::BodyChunkReader
{
public:
    enum class Fault {
        None,
        TamperedByte,   // the first chunk's first byte flipped
        Gap,            // the second chunk claims an offset one byte ahead
        Oversized,      // one byte more than 65,536 in a chunk
        EndsEarly,      // at end one byte before the stored size
        NoProgress,     // no bytes, not at end
        ReadError       // the store's failure
    };

    explicit MemoryBodyChunkReader(qint64 chunkBytes = 65536);

    void add(const QString &captureId, quint32 direction, qint64 redirectIndex,
             const QByteArray &bytes);
    void setFault(Fault fault) { m_fault = fault; }
    int reads() const { return m_reads; }

    HarRecorder::BodyChunk read(const HarRecorder::BodyReference &reference, qint64 offset,
                                qint64 maxBytes) override;

private:
    static QString key(const QString &captureId, quint32 direction, qint64 redirectIndex);
    void plant(HarRecorder::BodyChunk &chunk, const QByteArray &bytes) const;

    QHash<QString, QByteArray> m_bodies;
    qint64 m_chunkBytes;
    Fault m_fault = Fault::None;
    int m_reads = 0;
};
