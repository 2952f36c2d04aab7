/*
 * Computes a sine as stereo PCM, counting frames across calls so that each piece starts where the
 * last ended.
 */
#include "tonegenerator.h"

#include <QtEndian>

#include <cmath>


ToneGenerator::ToneGenerator(double frequency, int amplitude)
    : m_frequency(frequency)
    , m_amplitude(amplitude)
{
}

QByteArray ToneGenerator::next(qint64 frames)
{
    QByteArray pcm(frames * bytesPerFrame, Qt::Uninitialized);
    char *out = pcm.data();
    for (qint64 i = 0; i < frames; ++i, ++m_frame) {
        // At 1000 Hz the phase gains a full turn every 48 frames.
        const double phase = 2 * M_PI * m_frequency * double(m_frame) / sampleRate;
        const auto sample = qint16(std::lround(m_amplitude * std::sin(phase)));
        for (int channel = 0; channel < channels; ++channel, out += 2)
            qToLittleEndian(sample, out);
    }
    return pcm;
}
