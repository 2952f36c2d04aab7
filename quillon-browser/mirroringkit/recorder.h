#pragma once

#include "mirroringkit/videopacket.h"

#include <QByteArray>
#include <QSize>
#include <QString>

struct AVFormatContext;
struct AVStream;

namespace qsc {

// Records the device's H.264 packets, copied as they are, into a fragmented
// MP4 file: every key frame closes a fragment, so a killed program leaves a
// readable file. Never replaces a file. Used on one thread at a time.
class Recorder
{
public:
    Recorder() = default;
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;
    // An unfinished recording is finished.
    ~Recorder();

    // Claims the file: the path itself when it does not exist, otherwise the
    // first free "<stem>-2.<suffix>", "<stem>-3.<suffix>" beside it (a second
    // connection must not truncate the first one's recording).
    bool start(const QString &path, const QSize &frameSize);
    // The file being recorded, once started.
    QString path() const;

    // The first config packet opens the file; later ones go in front of the
    // next frame, so nothing the device sent is left out.
    bool write(const VideoPacket &packet);

    // Completes the file and syncs it to disk; a file that never got a packet
    // is removed. True when the recording is complete.
    bool finish();

    QString error() const;

private:
    bool writeHeader(const QByteArray &config);
    bool writeFrame(const VideoPacket &packet);
    bool fail(const QString &error);
    void closeOutput();

    QString m_path;
    QSize m_frameSize;
    // Set once the file's header is written.
    AVFormatContext *m_output = nullptr;
    AVStream *m_stream = nullptr;
    QByteArray m_pendingConfig;
    qint64 m_ptsOrigin = -1;
    bool m_missingConfigReported = false;
    QString m_error;
};

} // namespace qsc
