#pragma once

#include "enginebridge/bodycaptureinfo.h"
#include "enginebridge/bodycapturesink.h"
#include "enginebridge/enginefidelity.h"
#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QString>

#include <optional>

// Hands one body to a sink as its bytes come: captureStarted before the first of
// them, chunks of at most kChunkSize with their sequence and offset, then
// captureFinished once. A refusal ends the body at once as "consumer closed";
// later bytes and the finish are then dropped.
class VEVOVOVIRLIB_EXPORT BodySinkWriter
{
public:
    static constexpr qsizetype kChunkSize = 65536;

    BodySinkWriter(BodyCaptureSink &sink, BodyCaptureInfo info);

    // What a refusal reports when known beforehand (else no error and the bytes
    // taken so far).
    void expect(qint64 netError, quint64 totalBytes);
    void write(const QByteArray &bytes);
    // A mark known only at the end goes with captureFinished.
    void addFidelity(EngineFidelity mark);
    void finish(BodyCaptureEndReason reason, qint64 netError, quint64 totalBytes, bool finished,
                const QString &errorText);
    // Bytes handed to the sink so far (and taken).
    qint64 written() const;

private:
    bool start();
    void refused(const QString &errorText);

    BodyCaptureSink &m_sink;
    BodyCaptureInfo m_info;
    bool m_started = false;
    bool m_closed = false;
    qint64 m_netError = 0;
    std::optional<quint64> m_totalBytes;
};
