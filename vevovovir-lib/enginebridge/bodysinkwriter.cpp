/*
 * Passes a body to a sink through a start, chunk and finish sequence. Both write() and finish() go
 * through start(), which opens the sink on first use, so a body without bytes still gets its
 * captureStarted and captureFinished. m_closed is set before captureFinished is called, so a sink
 * that calls back into the writer from there is ignored.
 */
#include "bodysinkwriter.h"

BodySinkWriter::BodySinkWriter(BodyCaptureSink &sink, BodyCaptureInfo info)
    : m_sink(sink)
    , m_info(std::move(info))
{
    m_info.sequence = 0;
    m_info.offset = 0;
}

void BodySinkWriter::expect(qint64 netError, quint64 totalBytes)
{
    m_netError = netError;
    m_totalBytes = totalBytes;
}

void BodySinkWriter::write(const QByteArray &bytes)
{
    if (!start())
        return;
    // 150000 bytes go out as chunks of 65536, 65536 and 18928 at offsets 0, 65536 and 131072.
    // m_closed is tested again on each turn because the sink may have finished the body from
    // within chunkCaptured.
    for (qsizetype offset = 0; offset < bytes.size() && !m_closed; offset += kChunkSize) {
        const QByteArray chunk = offset == 0 && bytes.size() <= kChunkSize
                                     ? bytes
                                     : bytes.mid(offset, kChunkSize);
        if (!m_sink.chunkCaptured(m_info, chunk)) {
            refused(QStringLiteral("the sink refused a chunk"));
            return;
        }
        m_info.offset += chunk.size();
        ++m_info.sequence;
    }
}

void BodySinkWriter::addFidelity(EngineFidelity mark)
{
    addEngineFidelity(m_info.fidelity, mark);
}

void BodySinkWriter::finish(BodyCaptureEndReason reason, qint64 netError, quint64 totalBytes,
                            bool finished, const QString &errorText)
{
    expect(netError, totalBytes);
    if (!start())
        return;
    m_closed = true;
    m_sink.captureFinished(m_info, reason, netError, totalBytes, finished, errorText);
}

qint64 BodySinkWriter::written() const
{
    return m_info.offset;
}

bool BodySinkWriter::start()
{
    if (m_closed)
        return false;
    if (!m_started) {
        m_started = true;
        if (!m_sink.captureStarted(m_info)) {
            refused(QStringLiteral("the sink refused the body"));
            return false;
        }
    }
    return true;
}

void BodySinkWriter::refused(const QString &errorText)
{
    m_closed = true;
    // The refused chunk is not in m_info.offset: if the second full chunk is refused and no total
    // was announced, the total reported is 65536.
    m_sink.captureFinished(m_info, BodyCaptureEndReason::ConsumerClosed, m_netError,
                           m_totalBytes.value_or(quint64(m_info.offset)), false, errorText);
}
