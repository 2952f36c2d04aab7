/*
 * Synthesises a sine as PCM bytes and measures how strongly one frequency is present in decoded
 * samples, keeping no state between calls.
 */
#include "audiotone.h"

#include <cmath>

namespace AudioTone {

QByteArray samples(double frequency, double seconds)
{
    constexpr int rate = 44100;
    const qsizetype frames = qsizetype(seconds * rate);
    // Four bytes a frame, 16 bits each for left and right: 0.5 s gives 22050 frames and 88200
    // bytes, which the loop fills whole.
    QByteArray bytes(frames * 4, Qt::Uninitialized);
    auto *out = reinterpret_cast<qint16 *>(bytes.data());
    for (qsizetype i = 0; i < frames; ++i) {
        const auto value = qint16(std::lround(16384 * std::sin(2 * M_PI * frequency * double(i) / rate)));
        out[2 * i] = value;
        out[2 * i + 1] = value;
    }
    return bytes;
}

double level(const QList<qint16> &mono, int rate, qsizetype from, qsizetype count,
             double frequency)
{
    const qsizetype end = qMin(mono.size(), from + count);
    const double coefficient = 2 * std::cos(2 * M_PI * frequency / rate);
    double previous = 0;
    double beforePrevious = 0;
    for (qsizetype i = from; i < end; ++i) {
        const double current = mono.at(i) / 32768.0 + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power = previous * previous + beforePrevious * beforePrevious
                         - coefficient * previous * beforePrevious;
    const qsizetype n = end - from;
    // A sine of amplitude A over n samples has a magnitude near A * n / 2: 0.5 over 4410 samples
    // gives 1102.5, scaled back to 0.5. Rounding can push the power just below zero, hence the
    // qMax.
    return n > 0 ? 2 * std::sqrt(qMax(0.0, power)) / double(n) : 0;
}

} // namespace AudioTone
