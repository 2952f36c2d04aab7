#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>
#include <QtGui/qrgb.h>

#include <array>

// One vertical band of the test picture: its colour as a renderer shows it
// (8-bit RGB, 75 % amplitude) and the BT.709 limited-range YUV the stream carries.
struct ColourBand
{
    const char *name;
    QRgb rgb;
    int y;
    int cb;
    int cr;
};

// A short H.264 stream (Annex B, constrained baseline, yuv420p, no B frames)
// made by libx264 from a still picture of eight equal vertical colour bands,
// left to right: white, yellow, cyan, green, magenta, red, blue, black.
// Band i covers the columns x with x * 8 / width == i. Decoded band centres
// lie within 3 of the table's values; edges may ring.
// The parameter sets come apart from the frames, as a device's encoder gives
// them: one config packet, then one packet per frame with its time stamp.
class ColourBandStream
{
public:
    struct Frame
    {
        QByteArray data;
        qint64 ptsUs = 0;
        bool keyFrame = false;
    };

    static constexpr int BandCount = 8;
    static const std::array<ColourBand, BandCount> &bands();
    // The band the column x of a picture of the given width lies in.
    static const ColourBand &bandAt(int x, int width);

    // Encodes at once; width and height must be even, 2..8192.
    // A key frame opens the stream and every further second of frames.
    ColourBandStream(const QSize &size, int frameCount, int framesPerSecond);

    bool isValid() const;
    QString error() const;
    QSize size() const;
    int framesPerSecond() const;
    // SPS and PPS NAL units, each behind a start code.
    QByteArray config() const;
    QList<Frame> frames() const;

private:
    QSize m_size;
    int m_framesPerSecond;
    QString m_error;
    QByteArray m_config;
    QList<Frame> m_frames;
};
