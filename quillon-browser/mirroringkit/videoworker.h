#pragma once

#include "mirroringkit/decoder.h"
#include "mirroringkit/recorder.h"
#include "mirroringkit/videopacket.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <memory>

namespace qsc {

class FrameBuffer;

// Records and decodes the packets of one connection on its own thread; the
// decoded frames go to the frame buffer.
class VideoWorker : public QObject
{
    Q_OBJECT

public:
    // An empty record path records nothing; without display nothing is decoded.
    VideoWorker(FrameBuffer *frames, bool display, const QString &recordPath,
                const QSize &frameSize);

    // On the worker's thread, in stream order.
    void process(const VideoPacket &packet);
    // Completes the recording; true when there was none or it is complete.
    bool finish();

signals:
    // A frame waits in the frame buffer where none waited before.
    void frameAvailable();

private:
    void decode(const VideoPacket &packet);

    FrameBuffer *m_frames;
    std::unique_ptr<Decoder> m_decoder;
    std::unique_ptr<Recorder> m_recorder;
};

} // namespace qsc
