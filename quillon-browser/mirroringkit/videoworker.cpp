/*
 * Passes each packet to the recorder and then to the decoder. Either pointer may be null, and a
 * part that could not start is dropped in the constructor, so the other one works on without it.
 */
#include "mirroringkit/videoworker.h"

#include "mirroringkit/framebuffer.h"

#include <QDebug>

namespace qsc {

VideoWorker::VideoWorker(FrameBuffer *frames, bool display, const QString &recordPath,
                         const QSize &frameSize)
    : m_frames(frames)
{
    if (display) {
        m_decoder = std::make_unique<Decoder>();
        if (!m_decoder->open()) {
            qWarning().noquote() << "Decoder:" << m_decoder->error() << "- nothing is shown";
            m_decoder.reset();
        }
    }
    if (!recordPath.isEmpty()) {
        m_recorder = std::make_unique<Recorder>();
        if (!m_recorder->start(recordPath, frameSize))
            m_recorder.reset();
    }
}

void VideoWorker::process(const VideoPacket &packet)
{
    if (m_recorder)
        m_recorder->write(packet);
    if (m_decoder)
        decode(packet);
}

// The recorder is gone afterwards: later packets are not recorded, and a second call returns true
// whatever the first one returned.
bool VideoWorker::finish()
{
    if (!m_recorder)
        return true;
    const bool complete = m_recorder->finish();
    m_recorder.reset();
    return complete;
}

void VideoWorker::decode(const VideoPacket &packet)
{
    // The callback runs for a decoded frame, and the signal depends on what offer() returns, so
    // not every frame has to raise one.
    const bool decoded = m_decoder->decode(packet, [this](AVFrame *frame) {
        if (m_frames->offer(frame))
            emit frameAvailable();
    });
    // A damaged packet spoils a few frames; the stream goes on.
    if (!decoded)
        qWarning().noquote() << "Decoder:" << m_decoder->error();
}

} // namespace qsc
