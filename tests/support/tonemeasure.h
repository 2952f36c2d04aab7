#pragma once

#include <QByteArray>

// What a recording of raw PCM (signed 16-bit little-endian, stereo) says about
// a tone in it, read from its first channel independently of how it was made.
struct ToneMeasure
{
    // A stretch of at least minimumMs without a silent millisecond was found.
    bool found = false;
    // Of the last such stretch: the frequency from the median period between
    // rising zero crossings (interpolated), and the largest magnitude.
    double frequency = 0;
    int peak = 0;

    // A millisecond whose magnitude stays below silentBelow counts as silent.
    static ToneMeasure of(const QByteArray &pcm, int sampleRate, int minimumMs = 200,
                          int silentBelow = 500);
};
