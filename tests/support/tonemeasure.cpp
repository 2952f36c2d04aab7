/*
 * Finds the last long enough loud stretch in a recording and measures its pitch and peak. of()
 * reduces the PCM to one channel, walks it backwards in blocks of a millisecond, and hands the
 * stretch it settles on to medianPeriod() and peakOf().
 */
#include "tonemeasure.h"

#include <QList>
#include <QtEndian>

#include <algorithm>
#include <cstdlib>

namespace {

QList<int> firstChannel(const QByteArray &pcm)
{
    QList<int> samples;
    samples.reserve(pcm.size() / 4);
    // One frame is four bytes, two per channel; an incomplete frame at the end is dropped.
    for (qsizetype at = 0; at + 4 <= pcm.size(); at += 4)
        samples << qFromLittleEndian<qint16>(pcm.constData() + at);
    return samples;
}

int peakOf(const QList<int> &samples, qsizetype from, qsizetype to)
{
    int peak = 0;
    for (qsizetype i = from; i < to; ++i)
        peak = std::max(peak, std::abs(samples.at(i)));
    return peak;
}

double medianPeriod(const QList<int> &samples, qsizetype from, qsizetype to)
{
    QList<double> crossings;
    for (qsizetype i = from; i + 1 < to; ++i) {
        const int a = samples.at(i);
        const int b = samples.at(i + 1);
        // Samples -300 at 10 and 100 at 11 put the crossing at 10 + 300 / 400 = 10.75.
        if (a < 0 && b >= 0)
            crossings << double(i) + double(-a) / double(b - a);
    }
    QList<double> periods;
    for (qsizetype i = 1; i < crossings.size(); ++i)
        periods << crossings.at(i) - crossings.at(i - 1);
    if (periods.isEmpty())
        return 0;
    std::sort(periods.begin(), periods.end());
    return periods.at(periods.size() / 2);
}

} // namespace

ToneMeasure ToneMeasure::of(const QByteArray &pcm, int sampleRate, int minimumMs, int silentBelow)
{
    const QList<int> samples = firstChannel(pcm);
    // Whole samples only: 44100 gives 44. The rate must be at least 1000, since block is a divisor
    // below.
    const qsizetype block = sampleRate / 1000;
    const qsizetype needed = qsizetype(minimumMs) * block;
    // From the end backwards: the last run of loud milliseconds long enough.
    qsizetype end = samples.size() - samples.size() % block;
    qsizetype start = end;
    while (start >= block) {
        if (peakOf(samples, start - block, start) >= silentBelow) {
            start -= block;
            continue;
        }
        if (end - start >= needed)
            break;
        // A silent block ends a run that was too short; the next run starts empty before it.
        start -= block;
        end = start;
    }
    ToneMeasure measure;
    if (end - start < needed)
        return measure;
    const double period = medianPeriod(samples, start, end);
    // A loud stretch with fewer than two rising crossings has no period: found stays false, though
    // peak is still set.
    measure.found = period > 0;
    measure.frequency = period > 0 ? sampleRate / period : 0;
    measure.peak = peakOf(samples, start, end);
    return measure;
}
