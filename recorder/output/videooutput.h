#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <mutex>

struct AVCodec;
struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;
struct SwsContext;
class RecordingClock;

// The recording's container: fragmented MP4 with an "mpeg4" video stream, or
// Matroska with FFV1 when no allowed encoder opens. Frames carry millisecond
// time stamps; every video packet lasts until the next one, the last until the
// cut-off, and after a stop nothing reaches past it. Video frames come from
// one thread at a time; packets of another stream may be written from a
// second thread meanwhile.
class VideoOutput
{
public:
    VideoOutput(const RecordingClock &clock, const QSize &canvas);
    ~VideoOutput();

    // The encoders tried before the FFV1 fallback (normally just "mpeg4").
    void setPreferredEncoders(const QStringList &names) { m_preferred = names; }

    bool open(const QString &path) { return openVideo(path) && openFile(); }
    // The container and its video stream; other streams join before openFile().
    bool openVideo(const QString &path);
    // The file and its header.
    bool openFile();
    AVFormatContext *container() const { return m_container; }
    // The path written: the one opened, or its ".mkv" twin in the fallback.
    QString path() const { return m_path; }
    QString encoderName() const { return m_encoderName; }

    bool encodeVideoFrame(const QImage &image, qint64 ptsMs);
    bool flushVideoEncoder();
    bool writeLastVideoPacket(qint64 cutoffMs);
    bool closeOutput();
    // Any stream's packet; after a stop nothing reaches past the cut-off.
    bool writePacket(AVPacket *packet, AVStream *stream);

private:
    Q_DISABLE_COPY_MOVE(VideoOutput)

    bool openPreferredEncoder();
    bool openFallbackEncoder();
    AVCodecContext *configuredContext(const AVCodec *codec, int pixelFormat) const;
    bool openStream();
    bool openFileAndHeader();
    bool prepareFrame();
    bool fillFrame(const QImage &image);
    bool receivePackets(bool flushing);
    bool writeVideoPacket(AVPacket *packet);
    void logRejectedPacket(const AVPacket *packet) const;

    const RecordingClock &m_clock;
    QSize m_canvas;
    QStringList m_preferred;
    QString m_path;
    QString m_encoderName;
    AVFormatContext *m_container = nullptr;
    AVCodecContext *m_codec = nullptr;
    AVStream *m_stream = nullptr;
    AVFrame *m_frame = nullptr;
    SwsContext *m_converter = nullptr;
    AVPacket *m_pending = nullptr;
    std::mutex m_writeMutex; // the container, between the video and the audio thread
    bool m_headerWritten = false;
    qint64 m_lastSubmittedPts = -1;
    qint64 m_lastBufferedDts;
    bool m_videoClosed = false;
    bool m_lastPacketResult = true;
};

// H.264 and HEVC encoders may not be used.
bool isForbiddenVideoEncoder(const AVCodec *codec, const QString &name);
