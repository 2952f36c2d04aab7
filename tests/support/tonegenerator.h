#pragma once

#include <QByteArray>

// A sine tone as the device's audio app streams it: raw PCM, signed 16-bit
// little-endian, both channels alike, its phase carried on from one piece to
// the next so that the pieces join without a seam.
class ToneGenerator
{
public:
    static constexpr int sampleRate = 48000;
    static constexpr int channels = 2;
    static constexpr int bytesPerFrame = channels * 2;

    explicit ToneGenerator(double frequency = 1000, int amplitude = 8000);

    // The next frames of the tone.
    QByteArray next(qint64 frames);

private:
    double m_frequency;
    int m_amplitude;
    qint64 m_frame = 0;
};
