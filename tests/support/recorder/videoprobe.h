#pragma once

#include <QImage>
#include <QList>
#include <QString>

// What ffprobe reads of a recorded file: its streams, duration and every
// video frame's time, counted by decoding. Frames are taken out as images
// with ffmpeg.
class VideoProbe
{
public:
    struct Stream
    {
        QString type; // "video", "audio"
        QString codec;
        QString pixelFormat;
        int width = 0;
        int height = 0;
        qint64 decodedFrames = 0;
        int sampleRate = 0;
        int channels = 0;
        QString sampleFormat;
    };

    // False, with the tool's error text, when ffprobe could not read the file whole.
    bool probe(const QString &path, QString *error);

    QList<Stream> streams;
    qint64 durationMs = -1;
    // Presentation times of the decoded video frames. FFmpeg 5.1 reads no
    // packet durations from fragments of variable frame rate, so a frame's
    // length is the distance to the next one, the last one's to the duration.
    QList<qint64> framePtsMs;

    // Every video frame, decoded in order; none on failure.
    static QList<QImage> decodeFrames(const QString &path);
    // The audio stream decoded whole, mixed to mono at `rate`; none on failure.
    static QList<qint16> decodeAudio(const QString &path, int rate);
};
